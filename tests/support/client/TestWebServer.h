#pragma once
// A web server on a free loopback port, in its own thread, serving the files
// and redirects a test puts in.
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace qv::upgrade::testing {

class TestWebServer {
public:
    TestWebServer();
    ~TestWebServer();
    TestWebServer(const TestWebServer&) = delete;
    TestWebServer& operator=(const TestWebServer&) = delete;

    void Put(const std::string& path, std::string body);
    void Redirect(const std::string& path, std::string location);
    // Serves the first `heldAfter` bytes of the body and the rest only after Release().
    void PutHeld(const std::string& path, std::string body, std::size_t heldAfter);
    void Release();
    void Clear();
    std::string Url(const std::string& path) const;
    int port() const { return port_; }

private:
    struct Entry {
        int status = 200;
        std::string body;
        std::string location;
        std::size_t heldAfter = 0;  // 0: the whole body at once
    };
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
    std::condition_variable released_;
    bool release_ = false;
};

// A loopback TCP port that nothing listens on at the moment of the call.
int ClosedTcpPort();

}  // namespace qv::upgrade::testing

// The anchor of the server benchmark: the least a cpp-httplib server can do per request with the
// settings of ours (keep-alive without a request limit, TCP_NODELAY, a pool of the same number
// of threads, the same address pattern): answer every POST with the bytes of a file.
//   bench_http_anchor REPLY_FILE THREADS
// Prints "listening on 127.0.0.1:PORT" once it accepts connections.
#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <httplib.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_http_anchor REPLY_FILE THREADS\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string reply((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t threads = static_cast<size_t>(std::stoul(argv[2]));
    httplib::Server http;
    http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http.set_tcp_nodelay(true);
    http.set_keep_alive_max_count(INT_MAX);
    http.set_keep_alive_timeout(5);
    http.set_read_timeout(60, 0);
    http.set_write_timeout(60, 0);
    http.Post(R"(/QRVSrv/22\.2/TServerMethods1/([A-Za-z0-9_]{1,64})/)",
              [&reply](const httplib::Request&, httplib::Response& res) {
                  res.set_content(reply, "application/json; charset=utf-8");
              });
    const int port = http.bind_to_any_port("127.0.0.1");
    if (port <= 0) return 1;
    std::printf("listening on 127.0.0.1:%d\n", port);
    std::fflush(stdout);
    http.listen_after_bind();
    return 0;
}

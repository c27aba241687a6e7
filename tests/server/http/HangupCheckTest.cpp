// Asking whether the client of a running request hung up: a closed or reset connection says
// so; one whose client only sent more (its next request) or sent nothing does not, and asking
// leaves those bytes for the next request.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "server/http/ConnectionStream.h"

using namespace qv::server;

namespace {

constexpr std::string_view kNext = "POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n";

// A loopback TCP connection: the server's end and the client's.
struct Loopback {
    int server = -1, client = -1;
    Loopback() {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(listener, 1) == 0 &&
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
            client = ::socket(AF_INET, SOCK_STREAM, 0);
            if (::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) server = ::accept(listener, nullptr, nullptr);
        }
        ::close(listener);
    }
    ~Loopback() {
        for (int fd : {server, client})
            if (fd >= 0) ::close(fd);
    }
    void close(bool reset) {
        if (reset) {
            const linger now{1, 0};
            ::setsockopt(client, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        }
        ::close(client);
        client = -1;
    }
};

// What the client did reached the server's end within a hang guard (never a measured time).
bool SaysHungUp(int fd) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!PeerHungUp(fd) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return PeerHungUp(fd);
}

}  // namespace

TEST(HangupCheckTest, OnlyAClosedOrResetConnectionIsAHangUp) {
    const struct {
        const char* what;
        bool sendsNext, closes, resets, hungUp;
    } cases[] = {
        {"sends nothing", false, false, false, false},
        {"sends its next request", true, false, false, false},
        {"closes", false, true, false, true},
        {"sends its next request and closes", true, true, false, true},
        {"resets", false, true, true, true},
    };
    for (const auto& k : cases) {
        Loopback pair;
        ASSERT_GE(pair.server, 0) << k.what;
        if (k.sendsNext) {
            ASSERT_EQ(::send(pair.client, kNext.data(), kNext.size(), 0), static_cast<ssize_t>(kNext.size()));
        }
        if (k.closes) pair.close(k.resets);
        if (k.hungUp) {
            EXPECT_TRUE(SaysHungUp(pair.server)) << k.what;
            continue;
        }
        // The bytes sent arrived (or nothing did) before the question, and are still there after.
        if (k.sendsNext) {
            char byte = 0;
            ASSERT_EQ(::recv(pair.server, &byte, 1, MSG_PEEK), 1) << k.what;
        }
        EXPECT_FALSE(PeerHungUp(pair.server)) << k.what;
        if (k.sendsNext) {
            std::string got(kNext.size() + 1, '\0');
            EXPECT_EQ(::recv(pair.server, got.data(), got.size(), MSG_DONTWAIT), static_cast<ssize_t>(kNext.size()))
                << k.what;
        }
    }
}

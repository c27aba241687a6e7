// The watch of running requests: a client that hangs up sets its request's flag; one that only
// sends more (its next request) does not, and neither does one no longer watched.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "server/http/HangupWatch.h"

using namespace qv::server;

namespace {

// The flag turned true within a hang guard (never a measured time).
bool TurnsTrue(const std::atomic<bool>& flag) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!flag && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return flag;
}

struct Pair {
    int server = -1, client = -1;
    Pair() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
            server = fds[0];
            client = fds[1];
        }
    }
    ~Pair() {
        for (int fd : {server, client})
            if (fd >= 0) ::close(fd);
    }
    void hangUp() {
        ::close(client);
        client = -1;
    }
};

}  // namespace

TEST(HangupWatchTest, OnlyAHangUpOfAWatchedConnectionSetsItsFlag) {
    HangupWatch watch;
    Pair sending, hanging, removed, hungBefore;
    std::atomic<bool> sends{false}, hangs{false}, left{false}, before{false};
    hungBefore.hangUp();
    watch.add(sending.server, &sends);
    watch.add(hanging.server, &hangs);
    watch.add(removed.server, &left);
    watch.add(hungBefore.server, &before);
    ASSERT_EQ(::send(sending.client, "POST / HTTP/1.1\r\n\r\n", 19, 0), 19);
    watch.remove(removed.server);
    removed.hangUp();
    hanging.hangUp();
    EXPECT_TRUE(TurnsTrue(hangs));
    EXPECT_TRUE(TurnsTrue(before)) << "a client gone before its request ran";
    // Every event of the watch came by now (the hang-ups after them were seen).
    EXPECT_FALSE(sends) << "more bytes are no hang-up";
    EXPECT_FALSE(left) << "a connection no longer watched";
    watch.remove(sending.server);
    watch.remove(hanging.server);
    watch.remove(hungBefore.server);
}

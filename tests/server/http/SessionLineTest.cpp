// The session's line: each session's share of places, its waiting requests in the order they
// came, waits that end, and many workers of one session taking and giving back places at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "server/http/SessionLine.h"
#include "tests/server/http/LineConnections.h"

using namespace qv::server;
using namespace qv::test;
using Clock = std::chrono::steady_clock;

TEST(SessionLineTest, ASessionHoldsItsShareAndItsWaitingRequestsTakeFreedPlacesInTurn) {
    SessionLine line(2);
    auto a = line.find("session-a"), b = line.find("session-b");
    EXPECT_EQ(a, line.find("session-a")) << "one session's connections share its places";
    EXPECT_NE(a, b);
    EXPECT_TRUE(line.enter(*a, Conn("1")));
    EXPECT_TRUE(line.enter(*a, Conn("2")));
    EXPECT_FALSE(line.enter(*a, Conn("3"))) << "past the share";
    EXPECT_FALSE(line.enter(*a, Conn("4")));
    EXPECT_TRUE(line.enter(*b, Conn("x"))) << "another session has places of its own";
    // A freed place goes over to the first waiting request; a new one queues behind the rest.
    EXPECT_EQ(Names(line.leave(*a)), "3");
    EXPECT_FALSE(line.enter(*a, Conn("5")));
    EXPECT_EQ(Names(line.leave(*a)), "4");
    EXPECT_EQ(Names(line.leave(*a)), "5");
    EXPECT_EQ(Names(line.leave(*a)), "");
    EXPECT_EQ(Names(line.leave(*a)), "");
    EXPECT_TRUE(line.enter(*a, Conn("6"))) << "the places given back are free";
    EXPECT_TRUE(line.enter(*a, Conn("7")));
    EXPECT_FALSE(line.enter(*a, Conn("8")));
    EXPECT_EQ(Names(line.takeAll()), "8");
}

TEST(SessionLineTest, AWaitEndsAtItsDeadlineOrWhenTheClientLeft) {
    SessionLine line(1);
    auto a = line.find("session-a");
    const auto now = Clock::now();
    ASSERT_TRUE(line.enter(*a, Conn("A")));
    auto due = Conn("B", now - std::chrono::seconds(1));
    auto gone = Conn("C");
    gone->fd = 7;
    auto waiting = Conn("D");
    for (const auto& c : {due, gone, waiting}) EXPECT_FALSE(line.enter(*a, c));
    EXPECT_EQ(Names(line.takeOut(now, [](const ClientConnection& c) { return c.fd == 7; })), "BC");
    EXPECT_EQ(Names(line.leave(*a)), "D") << "the ones taken out lost their turn";
    EXPECT_EQ(Names(line.leave(*a)), "");
    EXPECT_TRUE(line.enter(*a, Conn("E"))) << "their places were not kept for them";
    EXPECT_TRUE(line.takeAll().empty());
}

TEST(SessionLineTest, ASessionStillCarriedKeepsItsPlacesWhileOthersComeAndGo) {
    SessionLine line(1);
    auto kept = line.find("kept");
    ASSERT_TRUE(line.enter(*kept, Conn("A")));
    // Many sessions that nobody carries any longer: the line forgets them meanwhile.
    for (int i = 0; i < 1000; ++i) line.find("other-" + std::to_string(i));
    EXPECT_EQ(line.find("kept"), kept);
    EXPECT_FALSE(line.enter(*line.find("kept"), Conn("B"))) << "its place is still held";
    EXPECT_EQ(Names(line.leave(*kept)), "B");
}

// Workers of one session at once: never more than the share run, and every request that had to
// wait is handed a place (a lost hand-over would leave its worker waiting for ever).
TEST(SessionLineTest, ManyWorkersOfOneSessionNeverPassTheShareNorLoseAWaitingRequest) {
    constexpr size_t kShare = 2;
    constexpr int kWorkers = 8, kRounds = 20000;
    SessionLine line(kShare);
    auto places = line.find("session");
    std::atomic<bool> handed[kWorkers] = {};
    std::atomic<int> running{0}, most{0};
    std::atomic<bool> lost{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            auto c = Conn(std::to_string(w));
            c->fd = w;
            for (int r = 0; r < kRounds && !lost; ++r) {
                if (!line.enter(*places, c)) {
                    // Whoever gives a place back hands it to this one.
                    const auto giveUp = Clock::now() + std::chrono::seconds(30);
                    while (!handed[w].exchange(false)) {
                        if (Clock::now() > giveUp) {
                            lost = true;
                            return;
                        }
                        std::this_thread::yield();
                    }
                }
                const int now = ++running;
                for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {
                }
                std::this_thread::yield();  // holds its place a moment, so that others come meanwhile
                --running;
                for (auto& next : line.leave(*places)) handed[next->fd] = true;
            }
        });
    for (auto& t : workers) t.join();
    EXPECT_FALSE(lost) << "a waiting request was never handed a place";
    EXPECT_LE(most.load(), static_cast<int>(kShare));
    EXPECT_TRUE(line.takeAll().empty());
    // Every place came back.
    for (size_t i = 0; i < kShare; ++i) EXPECT_TRUE(line.enter(*places, Conn("after")));
    EXPECT_FALSE(line.enter(*places, Conn("after")));
}

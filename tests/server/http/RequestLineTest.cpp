// The line of the front's costly requests: places, each address's share, turns and waits.
#include <gtest/gtest.h>

#include "server/http/RequestLine.h"
#include "tests/server/http/LineConnections.h"

using namespace qv::server;
using namespace qv::test;
using Clock = std::chrono::steady_clock;

TEST(RequestLineTest, FreedPlacesGoToTheWaitingAddressesInTurn) {
    RequestLine line(3, 2);
    // A storm from A: two places, the rest waits behind them.
    std::vector<RequestLine::ConnPtr> storm;
    int placed = 0;
    for (int i = 0; i < 6; ++i) {
        storm.push_back(Conn("A"));
        placed += line.enter(storm.back()) ? 1 : 0;
    }
    EXPECT_EQ(placed, 2) << "an address holds its share only";
    EXPECT_TRUE(line.enter(Conn("B"))) << "another address finds the free place";
    EXPECT_FALSE(line.enter(Conn("C"))) << "no place left";
    EXPECT_FALSE(line.enter(Conn("D")));
    // Each freed place goes to the next address in turn, not all to A.
    EXPECT_EQ(Names(line.leave("A")), "A");
    EXPECT_EQ(Names(line.leave("A")), "C");
    EXPECT_EQ(Names(line.leave("B")), "D");
    EXPECT_EQ(Names(line.leave("C")), "A");
    // A at its share is passed over while a place is free; its waiting ones keep their turn.
    EXPECT_EQ(Names(line.leave("D")), "");
    EXPECT_TRUE(line.enter(Conn("E")));
    EXPECT_EQ(Names(line.leave("A")), "A");
}

TEST(RequestLineTest, AWaitEndsAtItsDeadlineOrWhenTheClientLeft) {
    RequestLine line(1, 1);
    const auto now = Clock::now();
    ASSERT_TRUE(line.enter(Conn("A")));
    auto due = Conn("B", now - std::chrono::seconds(1));
    auto gone = Conn("C");
    gone->fd = 7;
    auto waiting = Conn("D");
    for (const auto& c : {due, gone, waiting}) EXPECT_FALSE(line.enter(c));
    const auto out = line.takeOut(now, [](const ClientConnection& c) { return c.fd == 7; });
    EXPECT_EQ(Names(out), "BC");
    EXPECT_EQ(Names(line.leave("A")), "D") << "the ones taken out lost their turn";
    EXPECT_TRUE(line.takeAll().empty());
}

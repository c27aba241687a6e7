// The line of password hashes shared between addresses.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "server/storage/PasswordHash.h"

using namespace qv::server;

// Fills the line of password hashes from several addresses and checks who is still admitted. A
// HashingTurn takes a place when constructed, converts to true if it got one, and gives it back
// when destroyed, so the vectors keep places occupied.
TEST(HashingLineTest, EachAddressHoldsOnlyItsShareOfTheLine) {
    SetPasswordHashingLimits(2, 6, 3);
    std::vector<std::unique_ptr<HashingTurn>> storm;
    for (int i = 0; i < 3; ++i) {
        storm.push_back(std::make_unique<HashingTurn>("192.0.2.1"));
        EXPECT_TRUE(*storm.back()) << i;
    }
    EXPECT_FALSE(HashingTurn("192.0.2.1")) << "past the address's share";
    {
        HashingTurn office("192.0.2.2");
        EXPECT_TRUE(office) << "another address still finds room";
    }
    storm.pop_back();
    EXPECT_TRUE(HashingTurn("192.0.2.1")) << "a place given back is free again";
    // The whole line is bounded as well: 8 places, 3 addresses of 3.
    std::vector<std::unique_ptr<HashingTurn>> full;
    for (const char* a : {"192.0.2.3", "192.0.2.4"})
        for (int i = 0; i < 3; ++i) full.push_back(std::make_unique<HashingTurn>(a));
    int admitted = 0;
    for (const auto& t : full) admitted += *t ? 1 : 0;
    EXPECT_EQ(admitted, 6);  // 2 held above + 6 = the line of 8
    // This address holds no place yet, so only the full line can refuse it.
    EXPECT_FALSE(HashingTurn("192.0.2.5"));
    // Puts the default limits back for tests that run later.
    SetPasswordHashingLimits(DefaultPasswordHashingParallel(), 2 * DefaultPasswordHashingParallel());
}

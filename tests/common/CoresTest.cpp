#include <sched.h>

#include <thread>

#include <gtest/gtest.h>

#include "common/Cores.h"

namespace {

// A process limited to some processors sizes its work by those, not by the machine's count.
TEST(UsableCores, CountsTheProcessorsOfTheAffinityMask) {
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(qv::UsableCores(), static_cast<unsigned>(CPU_COUNT(&all)));
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    unsigned seen = 0;
    std::thread limited([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        if (::sched_setaffinity(0, sizeof one, &one) == 0) seen = qv::UsableCores();
    });
    limited.join();
    EXPECT_EQ(seen, 1u);
}

}  // namespace

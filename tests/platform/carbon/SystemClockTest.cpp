// The system clock behind Microseconds and the reference-date time, and the test clock that
// replaces it.
#include "carbon/SystemClock.h"
#include "carbon/Timer.h"

#include <gtest/gtest.h>

namespace {

std::uint64_t microseconds() {
    UnsignedWide w{};
    Microseconds(&w);
    return (std::uint64_t{w.hi} << 32) | w.lo;
}

TEST(SystemClock, RealClockMovesForward) {
    ASSERT_FALSE(standin::testClockInstalled());
    const std::uint64_t a = microseconds();
    const double ra = standin::secondsSinceReferenceDate();
    standin::waitUntilUptime(a + 2000);
    EXPECT_GE(microseconds(), a + 2000);
    EXPECT_GT(standin::secondsSinceReferenceDate(), ra);
    // Some time after 2020, in seconds since 2001.
    EXPECT_GT(ra, 6.0e8);
    Microseconds(nullptr);
}

TEST(SystemClock, TestClockReplacesItAndMovesOnlyWhenTold) {
    {
        standin::TestClock clock(5'000'000, 1000.0);
        EXPECT_TRUE(standin::testClockInstalled());
        EXPECT_EQ(microseconds(), 5'000'000u);
        EXPECT_EQ(microseconds(), 5'000'000u);
        clock.advanceMilliseconds(16);
        EXPECT_EQ(microseconds(), 5'016'000u);
        EXPECT_DOUBLE_EQ(standin::secondsSinceReferenceDate(), 1000.016);
        clock.advanceMilliseconds(-20);
        EXPECT_EQ(microseconds(), 4'996'000u);
        EXPECT_DOUBLE_EQ(standin::secondsSinceReferenceDate(), 999.996);
        // Waiting moves a test clock forward at once, and never back.
        standin::waitUntilUptime(6'000'000);
        EXPECT_EQ(microseconds(), 6'000'000u);
        standin::waitUntilUptime(1'000);
        EXPECT_EQ(microseconds(), 6'000'000u);
    }
    EXPECT_FALSE(standin::testClockInstalled());
}

TEST(SystemClock, MillisecondsThirtyTwoBitsCanBePinnedNearTheWrap) {
    standin::TestClock clock;
    clock.setMilliseconds32(0xFFFFFFF0u);
    EXPECT_EQ(static_cast<std::uint32_t>(microseconds() / 1000), 0xFFFFFFF0u);
    clock.advanceMilliseconds(0x20);
    EXPECT_EQ(static_cast<std::uint32_t>(microseconds() / 1000), 0x10u);
    // The 64-bit count carries into the high word rather than wrapping.
    UnsignedWide w{};
    Microseconds(&w);
    EXPECT_GE((std::uint64_t{w.hi} << 32) | w.lo, std::uint64_t{0x100000000ull} * 1000);
}

}  // namespace

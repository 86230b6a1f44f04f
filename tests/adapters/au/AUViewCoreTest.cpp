// The Audio Unit view's own decisions: frames counted from the system time with the fraction
// carried, its key table and its cursor table.
#include <gtest/gtest.h>

#include "AUViewCore.h"

namespace vexo::au {
namespace {

// Seconds since the reference date. At this size a double resolves about 0.1 us, so frame counts
// are compared to within 1e-4.
constexpr double kNow = 700'000'000.0;

TEST(FrameClock, TenMillisecondsAreNoStepAndTwentyAreOneWithTheFractionCarried) {
    FrameClock clock;
    clock.set(kNow, 0.0);
    EXPECT_EQ(clock.advance(kNow + 0.010), 0);
    EXPECT_NEAR(clock.remainder(), 0.6, 1e-4);
    EXPECT_EQ(clock.advance(kNow + 0.020), 1);
    EXPECT_NEAR(clock.remainder(), 0.2, 1e-4);
    EXPECT_EQ(clock.previous(), kNow + 0.020);
}

// Counted from time 0, the first call is a stall: one step, and a whole frame kept for the next.
TEST(FrameClock, TheFirstCallStepsOnceAndKeepsAFrame) {
    FrameClock clock;
    clock.reset();
    EXPECT_EQ(clock.advance(kNow), 1);
    EXPECT_DOUBLE_EQ(clock.remainder(), 1.0);
    // That frame is run at the next call, however soon it comes.
    EXPECT_EQ(clock.advance(kNow + 0.001), 1);
}

struct Advance {
    const char* name;
    double remainder;
    double elapsed;  // seconds since the last call
    int steps;
    double left;
};

void PrintTo(const Advance& c, std::ostream* os) { *os << c.name; }

class FrameClockCases : public ::testing::TestWithParam<Advance> {};

TEST_P(FrameClockCases, StepsAtMostOncePerCall) {
    const Advance& c = GetParam();
    FrameClock clock;
    clock.set(kNow, c.remainder);
    EXPECT_EQ(clock.advance(kNow + c.elapsed), c.steps);
    EXPECT_NEAR(clock.remainder(), c.left, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, FrameClockCases,
    ::testing::Values(Advance{"ExactlyOneFrameWaits", 0.0, 1.0 / 60, 0, 1.0},
                      Advance{"OneAndABitSteps", 0.5, 0.010, 1, 0.1},
                      Advance{"AStallIsCappedAtTwoFrames", 0.0, 1.0, 1, 1.0},
                      Advance{"TwoFramesLeaveOne", 0.0, 2.0 / 60, 1, 1.0},
                      // A clock set back (the wall clock corrected) is no time passed: the editor
                      // keeps stepping instead of waiting for the lost time to come round again.
                      Advance{"AClockSetBackKeepsTheRemainder", 0.7, -3600.0, 0, 0.7}),
    [](const ::testing::TestParamInfo<Advance>& info) { return std::string(info.param.name); });

TEST(FrameClock, ASetBackClockStepsAgainAtTheNextFrame) {
    FrameClock clock;
    clock.set(kNow, 0.0);
    EXPECT_EQ(clock.advance(kNow - 3600.0), 0);
    EXPECT_EQ(clock.advance(kNow - 3600.0 + 0.020), 1);
}

struct KeyCase {
    unsigned short keyCode;
    int32_t virtualKey;
};

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, GivesTheVirtualKey) {
    EXPECT_EQ(auKeyToVirtualKey(GetParam().keyCode), GetParam().virtualKey) << GetParam().keyCode;
}

// Every row of the table, and keys outside it (letters, the keypad, F1, Shift) give 0.
INSTANTIATE_TEST_SUITE_P(Rows, KeyTable,
                         ::testing::Values(KeyCase{36, 13}, KeyCase{76, 13}, KeyCase{48, 9}, KeyCase{51, 8},
                                           KeyCase{53, 27}, KeyCase{114, 47}, KeyCase{115, 36},
                                           KeyCase{116, 33}, KeyCase{117, 46}, KeyCase{119, 35},
                                           KeyCase{121, 34}, KeyCase{123, 37}, KeyCase{124, 39},
                                           KeyCase{125, 40}, KeyCase{126, 38}, KeyCase{0, 0}, KeyCase{87, 0},
                                           KeyCase{122, 0}, KeyCase{56, 0}));

struct CursorCase {
    int32_t kind;
    NSCursor* (*cursor)();  // null: the cursor is left unchanged
};

class CursorTable : public ::testing::TestWithParam<CursorCase> {};

TEST_P(CursorTable, PicksTheSystemCursor) {
    const CursorCase& c = GetParam();
    EXPECT_EQ(auSystemCursorForKind(c.kind), c.cursor != nullptr ? c.cursor() : nullptr) << c.kind;
}

// The three kinds where this view differs from the generic one, a few shared rows, and the ends.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CursorTable,
    ::testing::Values(CursorCase{14, &NSCursor::operationNotAllowedCursor},
                      CursorCase{19, &NSCursor::dragCopyCursor}, CursorCase{21, &NSCursor::dragLinkCursor},
                      CursorCase{0, &NSCursor::arrowCursor}, CursorCase{4, &NSCursor::IBeamCursor},
                      CursorCase{13, &NSCursor::pointingHandCursor}, CursorCase{20, &NSCursor::arrowCursor},
                      CursorCase{22, nullptr}, CursorCase{-1, nullptr}));

}  // namespace
}  // namespace vexo::au

// What the Audio Unit editor view decides on its own, apart from AppKit: the frame count of its
// timer, its key table and its cursor table.
#pragma once

#include <cstdint>

#include "appkit/AppKit.h"

namespace vexo::au {

// Counts 1/60 s frames between timer calls from the system time and carries the fraction, so the
// editor steps at 60 Hz on average whatever the timer's jitter, one step per call at most.
class FrameClock {
public:
    static constexpr double kFramesPerSecond = 60.0;
    static constexpr double kMaxFrames = 2.0;

    // Entering a window: the next call counts from the beginning of time, so it steps at once.
    void reset() {
        previous_ = 0.0;
        remainder_ = 0.0;
    }
    // The steps to run at `now` (seconds since the reference date): 1 when a whole frame has
    // passed, else 0. A frame count above 2 counts as 2, so a stall gives one step now and one at
    // the next call; a clock set back counts as no time passed, so it never stops the editor.
    int advance(double now);

    double previous() const { return previous_; }
    double remainder() const { return remainder_; }
    // For tests: the state after a call at `previous` that left `remainder`.
    void set(double previous, double remainder) {
        previous_ = previous;
        remainder_ = remainder;
    }

private:
    double previous_ = 0.0;   // the time of the last call, 0 before the first
    double remainder_ = 0.0;  // the part of a frame carried to the next call
};

// The Audio Unit view's key table: the virtual key of a Mac hardware key code, or 0 for a key
// that is not in it (whose typed text goes to the editor instead).
int32_t auKeyToVirtualKey(unsigned short keyCode);

// The Audio Unit view's cursor table: the system cursor for a Cursor kind, or null for a value
// outside 0 to 21. Unlike the generic view's table, FORBIDDEN, DRAGCOPY and DRAGLINK have one.
NSCursor* auSystemCursorForKind(int32_t kind);

}  // namespace vexo::au

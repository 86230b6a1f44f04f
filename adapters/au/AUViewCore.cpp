// The Audio Unit view's frame clock, key table and cursor table.
#include "AUViewCore.h"

#include "vexo/CocoaEvents.h"

namespace vexo::au {
namespace {

struct KeyRow {
    unsigned short keyCode;
    int32_t virtualKey;
};

constexpr KeyRow kKeyTable[] = {
    {36, 13},   // Return
    {76, 13},   // keypad Enter
    {48, 9},    // Tab
    {51, 8},    // Delete (backspace)
    {53, 27},   // Escape
    {114, 47},  // Help
    {115, 36},  // Home
    {116, 33},  // Page Up
    {117, 46},  // Forward Delete
    {119, 35},  // End
    {121, 34},  // Page Down
    {123, 37},  // Left arrow
    {124, 39},  // Right arrow
    {125, 40},  // Down arrow
    {126, 38},  // Up arrow
};

constexpr int32_t kForbidden = 14;
constexpr int32_t kDragCopy = 19;
constexpr int32_t kDragLink = 21;

}  // namespace

int FrameClock::advance(double now) {
    double elapsed = now - previous_;
    if (!(elapsed >= 0.0)) elapsed = 0.0;  // a clock set back (or NaN) is no time at all
    double frames = elapsed * kFramesPerSecond + remainder_;
    if (frames > kMaxFrames) frames = kMaxFrames;
    int steps = 0;
    // With the cap of 2 this runs once at most; the remainder keeps the rest.
    while (frames > 1.0) {
        ++steps;
        frames -= 1.0;
    }
    remainder_ = frames;
    previous_ = now;
    return steps;
}

int32_t auKeyToVirtualKey(unsigned short keyCode) {
    for (const KeyRow& row : kKeyTable)
        if (row.keyCode == keyCode) return row.virtualKey;
    return 0;
}

// The generic view's table, completed with the three kinds it leaves unchanged.
NSCursor* auSystemCursorForKind(int32_t kind) {
    switch (kind) {
        case kForbidden: return NSCursor::operationNotAllowedCursor();
        case kDragCopy: return NSCursor::dragCopyCursor();
        case kDragLink: return NSCursor::dragLinkCursor();
        default: return systemCursorForKind(kind);
    }
}

}  // namespace vexo::au

// Checks that only the stand-in offers, for tests: live objects and the pixels of a window.
#pragma once

#include "appkit/Foundation.h"

#include <cstdint>

class NSWindow;

namespace standin {

// NSObjects allocated and not yet deallocated (shared system objects such as the system
// cursors, the run loops and the application count as well: compare before and after).
std::int64_t liveObjects();

// A canvas pixel as 0xAARRGGBB (premultiplied), x from the left and y from the top of the
// content area; 0 outside it.
std::uint32_t canvasPixel(const NSWindow* window, NSInteger x, NSInteger y);

}  // namespace standin

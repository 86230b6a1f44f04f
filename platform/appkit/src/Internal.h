// Links between the AppKit stand-in's source files.
#pragma once

namespace standin::appkit {

// Redraws every window that has views needing display (the main run loop's end of a pass).
void displayWindowsIfNeeded();

}  // namespace standin::appkit

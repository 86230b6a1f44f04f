// Whether a pointer is a live NSView of this process's AppKit: what a plug-in asks before it
// treats a window handle from its host as an NSView (a Linux host passes an X11 window id where a
// Mac host passes its NSView).
#pragma once

namespace standin {

// True while the pointer is an NSView (or a subclass) of this AppKit that has been created and
// not yet deallocated. Never dereferences the pointer, so any value is safe to ask about; any
// thread.
bool isLiveView(const void* pointer);

}  // namespace standin

// A host's window on the AppKit stand-in, for the tests of the editor views: its content view is
// the parent view the host hands to the plug-in's editor.
#pragma once

#include "appkit/AppKit.h"

namespace vexo::testing {

struct HostWindow {
    explicit HostWindow(CGFloat width = 800, CGFloat height = 600) {
        window = new NSWindow();
        window->initWithContentRect(NSMakeRect(0, 0, width, height), NSWindowStyleMaskTitled,
                                    NSBackingStoreBuffered, NO);
    }
    ~HostWindow() { window->close(); }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;
    NSView* parent() const { return window->contentView(); }
    NSWindow* window;
};

}  // namespace vexo::testing

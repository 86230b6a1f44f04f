// Test subclasses that count their deallocations, and a window helper.
#pragma once

#include "appkit/AppKit.h"

template <class Base>
class Tracked : public Base {
public:
    explicit Tracked(int* deallocs) : counter(deallocs) {}
    void dealloc() override {
        ++*counter;
        Base::dealloc();
    }

private:
    int* counter;
};

// A window with a content view of the given size; released when the test closes it.
inline NSWindow* makeWindow(CGFloat width, CGFloat height) {
    auto* window = new NSWindow();
    window->initWithContentRect(NSMakeRect(0, 0, width, height), NSWindowStyleMaskTitled,
                                NSBackingStoreBuffered, NO);
    return window;
}

// Graphics contexts: the Core Graphics context a view draws into, and the per-thread current one.
#pragma once

#include "appkit/NSObject.h"
#include "coregraphics/CGContext.h"

class NSGraphicsContext : public NSObject {
public:
    // Autoreleased; retains the Core Graphics context.
    static NSGraphicsContext* graphicsContextWithCGContext(CGContextRef context, BOOL flipped);
    // The current context of this thread (retained while current), or NULL.
    static NSGraphicsContext* currentContext();
    static void setCurrentContext(NSGraphicsContext* context);
    // Push and pop the current context together with its Core Graphics state.
    static void saveGraphicsState();
    static void restoreGraphicsState();

    // The CGContextRef, untyped as in AppKit's older interface.
    virtual void* graphicsPort() const { return context; }
    virtual CGContextRef CGContext() const { return context; }
    virtual BOOL isFlipped() const { return flipped ? YES : NO; }
    virtual void flushGraphics() { CGContextFlush(context); }

    void dealloc() override;

private:
    NSGraphicsContext() = default;
    CGContextRef context = nullptr;
    bool flipped = false;
};

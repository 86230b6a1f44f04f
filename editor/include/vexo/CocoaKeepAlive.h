// Keeping a Cocoa view alive through one of its handlers, for every editor view.
#pragma once

#include "appkit/NSObject.h"

namespace vexo {

// Holds a reference for the length of a handler: an editor call may end in the host closing the
// editor, which removes and releases the view while its handler still runs.
class KeepAlive {
public:
    explicit KeepAlive(NSObject* object) : object_(object) { object_->retain(); }
    ~KeepAlive() { object_->release(); }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    NSObject* object_;
};

}  // namespace vexo

// Retain, release and equality call-backs for the collections, and the CF-type defaults.
#pragma once

#include "CFObject.h"

namespace vexo::cf {

// One element's call-backs, whatever collection they came with; null entries mean "as is".
struct ElementCallbacks {
    const void* (*retain)(CFAllocatorRef, const void*) = nullptr;
    void (*release)(CFAllocatorRef, const void*) = nullptr;
    Boolean (*equal)(const void*, const void*) = nullptr;
    CFHashCode (*hash)(const void*) = nullptr;

    const void* take(const void* v) const { return retain != nullptr ? retain(nullptr, v) : v; }
    void drop(const void* v) const {
        if (release != nullptr) release(nullptr, v);
    }
    bool same(const void* a, const void* b) const { return equal != nullptr ? equal(a, b) != 0 : a == b; }
    CFHashCode hashOf(const void* v) const {
        return hash != nullptr ? hash(v) : reinterpret_cast<CFHashCode>(v);
    }
};

const void* typeRetain(CFAllocatorRef, const void* value);
void typeRelease(CFAllocatorRef, const void* value);
Boolean typeEqual(const void* a, const void* b);
CFHashCode typeHash(const void* value);

}  // namespace vexo::cf

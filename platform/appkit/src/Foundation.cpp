// Foundation: NSObject's reference counting, autorelease pools, classes by name, and geometry.
#include "appkit/NSObject.h"
#include "appkit/Standin.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::atomic<std::int64_t> liveCount{0};

// This thread's pools, innermost last.
thread_local std::vector<NSAutoreleasePool*> poolStack;

std::mutex& classMutex() {
    static std::mutex m;
    return m;
}
std::vector<const objc_class*>& classList() {
    static std::vector<const objc_class*> list;
    return list;
}

}  // namespace

NSObject::NSObject() { liveCount.fetch_add(1, std::memory_order_relaxed); }
NSObject::~NSObject() { liveCount.fetch_sub(1, std::memory_order_relaxed); }

NSObject* NSObject::retain() {
    refs.fetch_add(1, std::memory_order_relaxed);
    return this;
}

void NSObject::release() {
    const NSUInteger before = refs.fetch_sub(1, std::memory_order_acq_rel);
    if (before == 0) {
        // A release of a deallocated object: on the Mac a crash a moment later; here at once.
        std::fputs("NSObject: over-released object\n", stderr);
        std::abort();
    }
    if (before == 1) dealloc();
}

NSObject* NSObject::autorelease() {
    if (poolStack.empty()) {
        std::fputs("NSObject: autorelease with no pool in place, object leaked\n", stderr);
        return this;
    }
    poolStack.back()->addObject(this);
    return this;
}

void NSObject::dealloc() { delete this; }

NSAutoreleasePool::NSAutoreleasePool() { poolStack.push_back(this); }

void NSAutoreleasePool::addObject(NSObject* object) {
    if (object != nullptr) objects.push_back(object);
}

void NSAutoreleasePool::releaseContents() {
    // Last in, first out; a dealloc that autoreleases again lands in this pool and is drained too.
    while (!objects.empty()) {
        NSObject* o = objects.back();
        objects.pop_back();
        o->release();
    }
}

void NSAutoreleasePool::dealloc() {
    auto it = std::find(poolStack.begin(), poolStack.end(), this);
    if (it != poolStack.end()) {
        // Pools still nested inside this one go first, innermost first.
        while (poolStack.back() != this) poolStack.back()->release();
        releaseContents();
        poolStack.pop_back();
    } else {
        releaseContents();  // released on another thread than its own: just empty it
    }
    NSObject::dealloc();
}

Class NSClassFromString(const NSString& name) {
    std::lock_guard<std::mutex> lock(classMutex());
    for (const objc_class* c : classList())
        if (std::strcmp(c->name, name.UTF8String()) == 0) return c;
    return nullptr;
}

NSString NSStringFromClass(Class cls) { return cls != nullptr ? NSString(cls->name) : NSString(); }

NSObject* class_createInstance(Class cls, std::size_t /*extraBytes*/) {
    return cls != nullptr && cls->allocate != nullptr ? cls->allocate() : nullptr;
}

namespace standin {

ClassRegistration::ClassRegistration(const char* name, NSObject* (*allocate)()) : cls{name, allocate} {
    std::lock_guard<std::mutex> lock(classMutex());
    // Appended, so a name registered earlier keeps winning the look-up.
    classList().push_back(&cls);
}

ClassRegistration::~ClassRegistration() {
    std::lock_guard<std::mutex> lock(classMutex());
    auto& list = classList();
    list.erase(std::remove(list.begin(), list.end(), &cls), list.end());
}

std::int64_t liveObjects() { return liveCount.load(std::memory_order_relaxed); }

}  // namespace standin

NSRect NSIntersectionRect(NSRect a, NSRect b) {
    const CGRect r = CGRectIntersection(a, b);
    return CGRectIsNull(r) || CGRectIsEmpty(r) ? NSZeroRect : r;
}

BOOL NSMouseInRect(NSPoint p, NSRect r, BOOL flipped) {
    if (!(p.x >= NSMinX(r) && p.x < NSMaxX(r))) return NO;
    if (flipped) return p.y >= NSMinY(r) && p.y < NSMaxY(r) ? YES : NO;
    return p.y > NSMinY(r) && p.y <= NSMaxY(r) ? YES : NO;
}

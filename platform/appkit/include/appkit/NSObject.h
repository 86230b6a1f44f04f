// The root object: manual reference counting, dealloc, autorelease pools, and the runtime's
// classes by name.
//
// Objects start with a retain count of 1 (alloc + init). The last release calls dealloc; a
// subclass's dealloc releases what it owns and ends by calling its base class's dealloc, and
// NSObject::dealloc frees the object. Retain and release are atomic, as they are on the Mac.
//
// Selectors are virtual member functions of the same name (multi-part selectors take the first
// keyword, plus the second where two would collide: convertPointFromView). A message to nil does
// nothing in Objective-C; here the caller checks the pointer (a view's window() is NULL until the
// view is in a window).
#pragma once

#include "appkit/NSString.h"

#include <atomic>
#include <vector>

class NSObject {
public:
    NSObject();
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;

    virtual NSObject* init() { return this; }
    virtual NSObject* retain();
    virtual void release();
    // Hands one reference to the innermost autorelease pool of this thread. Without a pool the
    // object leaks (Foundation logs the same complaint).
    virtual NSObject* autorelease();
    virtual NSUInteger retainCount() const { return refs.load(std::memory_order_acquire); }

    virtual void dealloc();

protected:
    // Only dealloc destroys an object.
    virtual ~NSObject();

private:
    std::atomic<NSUInteger> refs{1};
};

// Typed forms of retain, release and autorelease, as the runtime's entry points of those names.
template <class T>
T* objc_retain(T* object) {
    if (object != nullptr) object->retain();
    return object;
}
template <class T>
void objc_release(T* object) {
    if (object != nullptr) object->release();
}
template <class T>
T* objc_autorelease(T* object) {
    if (object != nullptr) object->autorelease();
    return object;
}

// A pool of autoreleased objects. Pools nest per thread; creating one makes it the innermost,
// and releasing (or draining) it releases what it holds, after draining any pool still nested
// inside it.
class NSAutoreleasePool : public NSObject {
public:
    NSAutoreleasePool();
    virtual void addObject(NSObject* object);
    virtual void drain() { release(); }
    void dealloc() override;

private:
    void releaseContents();
    std::vector<NSObject*> objects;
};

// The runtime's class objects: a bundle registers its classes by name when it loads (as the
// Objective-C runtime does from the bundle's image), a host finds them by name.
struct objc_class {
    const char* name;
    NSObject* (*allocate)();
};
using Class = const objc_class*;

// NULL when no class of that name is loaded.
Class NSClassFromString(const NSString& name);
NSString NSStringFromClass(Class cls);
// A new instance (retain count 1, not yet initialised by any init method); NULL for NULL.
NSObject* class_createInstance(Class cls, std::size_t extraBytes);

namespace standin {

// Registers a class for the lifetime of this object (a static in the bundle that defines it).
// When two images register one name, the first stays in use, as the runtime warns and does.
class ClassRegistration {
public:
    ClassRegistration(const char* name, NSObject* (*allocate)());
    ~ClassRegistration();
    ClassRegistration(const ClassRegistration&) = delete;
    ClassRegistration& operator=(const ClassRegistration&) = delete;

    // This image's own class, as [ClassName class] names it, whichever NSClassFromString finds.
    Class registeredClass() const { return &cls; }

private:
    objc_class cls;
};

}  // namespace standin

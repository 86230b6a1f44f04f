// Retain, release, type ids, equality and hashing shared by every Core Foundation object.
#include <climits>

#include "CFObject.h"
#include "corefoundation/CFTesting.h"

namespace {
// Counts references and answers type, equality and hash queries through the runtime object behind
// each reference. An object starts with one reference, CFRetain adds one, and CFRelease deletes
// the object when the last one goes; immortal objects skip both. Construction and destruction keep
// the shared counter below, which liveObjectCount reads and which leaves immortal objects out.
std::atomic<CFIndex> liveObjects{0};
}

const CFAllocatorRef kCFAllocatorDefault = nullptr;

CFRuntimeObject::CFRuntimeObject(CFTypeID type) : typeID(type) {
    liveObjects.fetch_add(1, std::memory_order_relaxed);
}

CFRuntimeObject::~CFRuntimeObject() {
    if (!immortal) liveObjects.fetch_sub(1, std::memory_order_relaxed);
}

CFIndex vexo::cf::liveObjectCount() { return liveObjects.load(std::memory_order_relaxed); }

CFTypeRef CFRetain(CFTypeRef cf) {
    if (cf == nullptr) return nullptr;
    const CFRuntimeObject* o = cfObject(cf);
    if (!o->immortal) const_cast<CFRuntimeObject*>(o)->retainCount.fetch_add(1, std::memory_order_relaxed);
    return cf;
}

void CFRelease(CFTypeRef cf) {
    // The platform traps on a null release; a no-op keeps a careless caller alive.
    if (cf == nullptr) return;
    CFRuntimeObject* o = const_cast<CFRuntimeObject*>(cfObject(cf));
    if (o->immortal) return;
    // fetch_sub gives the count before the subtraction, so 1 means this was the last reference.
    // Acquire-release order makes other threads' earlier writes to the object visible before it is
    // destroyed.
    if (o->retainCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete o;
}

CFIndex CFGetRetainCount(CFTypeRef cf) {
    if (cf == nullptr) return 0;
    const CFRuntimeObject* o = cfObject(cf);
    return o->immortal ? LONG_MAX : o->retainCount.load(std::memory_order_relaxed);
}

CFTypeID CFGetTypeID(CFTypeRef cf) { return cf == nullptr ? 0 : cfObject(cf)->typeID; }

Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2) {
    if (cf1 == cf2) return true;
    if (cf1 == nullptr || cf2 == nullptr) return false;
    const CFRuntimeObject* a = cfObject(cf1);
    const CFRuntimeObject* b = cfObject(cf2);
    return a->typeID == b->typeID && a->equals(*b);
}

CFHashCode CFHash(CFTypeRef cf) { return cf == nullptr ? 0 : cfObject(cf)->hash(); }

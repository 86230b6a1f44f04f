// Arrays: a vector of references whose ownership follows the array's call-backs.
#include <vector>

#include "CFCallbacks.h"
#include "corefoundation/CFArray.h"

using vexo::cf::ElementCallbacks;

namespace vexo::cf {

// Implements arrays of plain pointers whose retain, release and equality rules are stored in each
// array. Creating and appending pass values through take, while removing and destroying pass them
// through drop, so the array gives back exactly what its call-backs took. The public functions
// first resolve the reference through asArray or asMutableArray, so a null reference, another type
// or, for changes, an immutable array gives null, zero or no effect. The four functions here adapt
// CFRetain and its companions to the call-back signatures, and the dictionaries use them too.
const void* typeRetain(CFAllocatorRef, const void* value) { return CFRetain(value); }
void typeRelease(CFAllocatorRef, const void* value) { CFRelease(value); }
Boolean typeEqual(const void* a, const void* b) { return CFEqual(a, b); }
CFHashCode typeHash(const void* value) { return CFHash(value); }

}  // namespace vexo::cf

const CFArrayCallBacks kCFTypeArrayCallBacks = {0, vexo::cf::typeRetain, vexo::cf::typeRelease, nullptr,
                                                vexo::cf::typeEqual};

struct __CFArray final : CFRuntimeObject {
    __CFArray(const ElementCallbacks& c, const CFArrayCallBacks* declared, bool m)
        : CFRuntimeObject(kVexoTypeArray), callbacks(c), isMutable(m) {
        if (declared != nullptr) declaredCallbacks = *declared;
    }
    ~__CFArray() override {
        for (const void* v : values) callbacks.drop(v);
    }

    // Elements are compared in order with this array's equal call-back, not the other array's;
    // without one, the pointers themselves must match.
    bool equals(const CFRuntimeObject& o) const override {
        const __CFArray& a = static_cast<const __CFArray&>(o);
        if (values.size() != a.values.size()) return false;
        for (size_t i = 0; i < values.size(); ++i)
            if (!callbacks.same(values[i], a.values[i])) return false;
        return true;
    }
    // Equal arrays have equal counts, so the count alone is a valid hash, though every
    // three-element array collides with every other.
    CFHashCode hash() const override { return values.size(); }

    void append(const void* v) {
        values.reserve(values.size() + 1);  // may throw before the value is taken
        values.push_back(callbacks.take(v));
    }

    const ElementCallbacks callbacks;
    // Kept in the caller's form so that copyOf can build a copy with the same rules; it stays
    // zeroed when none were given, which again means no call-backs.
    CFArrayCallBacks declaredCallbacks{};
    std::vector<const void*> values;
    const bool isMutable;
};

namespace {

ElementCallbacks fromArrayCallbacks(const CFArrayCallBacks* c) {
    ElementCallbacks e;
    if (c != nullptr) {
        e.retain = c->retain;
        e.release = c->release;
        e.equal = c->equal;
    }
    return e;
}

const __CFArray* asArray(CFArrayRef a) { return cfCast<__CFArray>(a, kVexoTypeArray); }

__CFArray* asMutableArray(CFMutableArrayRef a) {
    __CFArray* array = cfCastMutable<__CFArray>(a, kVexoTypeArray);
    return array != nullptr && array->isMutable ? array : nullptr;
}

__CFArray* copyOf(const __CFArray& a, bool isMutable) {
    __CFArray* copy = new __CFArray(a.callbacks, &a.declaredCallbacks, isMutable);
    try {
        for (const void* v : a.values) copy->append(v);
    } catch (...) {
        // Deleting the partial copy runs its destructor, which drops the values taken so far.
        delete copy;
        throw;
    }
    return copy;
}

}  // namespace

CFTypeID CFArrayGetTypeID(void) { return kVexoTypeArray; }

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex numValues,
                         const CFArrayCallBacks* callBacks) {
    if (numValues < 0 || (values == nullptr && numValues > 0)) return nullptr;
    __CFArray* a = new __CFArray(fromArrayCallbacks(callBacks), callBacks, false);
    try {
        for (CFIndex i = 0; i < numValues; ++i) a->append(values[i]);
    } catch (...) {
        delete a;
        throw;
    }
    return a;
}

CFArrayRef CFArrayCreateCopy(CFAllocatorRef, CFArrayRef theArray) {
    const __CFArray* a = asArray(theArray);
    if (a == nullptr) return nullptr;
    // An immutable array cannot change, so the copy is the same object with one more reference;
    // the caller still owes a release.
    if (!a->isMutable) return static_cast<CFArrayRef>(CFRetain(theArray));
    return copyOf(*a, false);
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex capacity, const CFArrayCallBacks* callBacks) {
    // The capacity is only checked for its sign; it neither reserves space nor limits growth.
    if (capacity < 0) return nullptr;
    return new __CFArray(fromArrayCallbacks(callBacks), callBacks, true);
}

CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef, CFIndex capacity, CFArrayRef theArray) {
    const __CFArray* a = asArray(theArray);
    if (a == nullptr || capacity < 0) return nullptr;
    return copyOf(*a, true);
}

CFIndex CFArrayGetCount(CFArrayRef theArray) {
    const __CFArray* a = asArray(theArray);
    return a != nullptr ? static_cast<CFIndex>(a->values.size()) : 0;
}

// The value is borrowed: it is not retained for the caller, and removing it from the array may
// free it.
const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx) {
    const __CFArray* a = asArray(theArray);
    if (a == nullptr || idx < 0 || static_cast<size_t>(idx) >= a->values.size()) return nullptr;
    return a->values[static_cast<size_t>(idx)];
}

void CFArrayAppendValue(CFMutableArrayRef theArray, const void* value) {
    if (__CFArray* a = asMutableArray(theArray)) a->append(value);
}

void CFArrayRemoveValueAtIndex(CFMutableArrayRef theArray, CFIndex idx) {
    __CFArray* a = asMutableArray(theArray);
    if (a == nullptr || idx < 0 || static_cast<size_t>(idx) >= a->values.size()) return;
    const void* v = a->values[static_cast<size_t>(idx)];
    a->values.erase(a->values.begin() + idx);
    // Dropped last, because a release can run other code, which then finds the array already
    // without the element.
    a->callbacks.drop(v);
}

void CFArrayRemoveAllValues(CFMutableArrayRef theArray) {
    __CFArray* a = asMutableArray(theArray);
    if (a == nullptr) return;
    std::vector<const void*> old;
    // The array is empty before the first release runs, so code called from a release cannot
    // disturb this loop.
    old.swap(a->values);
    for (const void* v : old) a->callbacks.drop(v);
}

// The one runtime object behind every Core Foundation reference: type, retain count, equality.
#pragma once

#include <atomic>

#include "corefoundation/CFBase.h"

// Type ids handed out by the *GetTypeID functions; fixed, so they agree in every process.
enum : CFTypeID {
    kVexoTypeString = 7,
    kVexoTypeNumber = 22,
    kVexoTypeBoolean = 21,
    kVexoTypeData = 20,
    kVexoTypeDictionary = 18,
    kVexoTypeArray = 19,
    kVexoTypeURL = 29,
    kVexoTypeError = 31,
};

struct CFRuntimeObject {
    struct Immortal {};

    explicit CFRuntimeObject(CFTypeID type);
    // Constant objects (CFSTR strings, the booleans) ignore retain and release and are never freed.
    CFRuntimeObject(CFTypeID type, Immortal) : typeID(type), immortal(true) {}
    virtual ~CFRuntimeObject();
    CFRuntimeObject(const CFRuntimeObject&) = delete;
    CFRuntimeObject& operator=(const CFRuntimeObject&) = delete;

    // Called only with another object of the same type id.
    virtual bool equals(const CFRuntimeObject& other) const { return this == &other; }
    virtual CFHashCode hash() const { return reinterpret_cast<CFHashCode>(this); }

    const CFTypeID typeID;
    std::atomic<CFIndex> retainCount{1};
    const bool immortal = false;
};

inline const CFRuntimeObject* cfObject(CFTypeRef cf) { return static_cast<const CFRuntimeObject*>(cf); }

// The object behind a reference when it has the expected type, else null, so that a reference
// of the wrong kind gives a failure result rather than a misread.
template <class T>
const T* cfCast(CFTypeRef cf, CFTypeID type) {
    if (cf == nullptr || cfObject(cf)->typeID != type) return nullptr;
    return static_cast<const T*>(cfObject(cf));
}

template <class T>
T* cfCastMutable(CFTypeRef cf, CFTypeID type) {
    return const_cast<T*>(cfCast<T>(cf, type));
}

// Hash mixing shared by the value types.
inline CFHashCode cfHashBytes(const void* data, size_t size, CFHashCode seed = 1469598103934665603ull) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    CFHashCode h = seed;
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

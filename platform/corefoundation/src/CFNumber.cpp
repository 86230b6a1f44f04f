// Numbers keep their value as a 64-bit integer or a double together with their sized type.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "CFObject.h"
#include "corefoundation/CFNumber.h"

// Represents numbers as either a 64-bit integer or a double, and booleans as two permanent
// objects. CFNumberCreate reduces the requested type to a sized one, reads that many bytes from
// the caller and widens them. CFNumberGetValue goes the other way, converting to the wanted type
// and reporting whether the value survived exactly. The conversion helpers write a result even
// when it is inexact, so a false return does not mean the output is untouched.
struct __CFNumber final : CFRuntimeObject {
    __CFNumber(CFNumberType t, SInt64 i)
        : CFRuntimeObject(kVexoTypeNumber), type(t), isFloat(false), integer(i) {}
    __CFNumber(CFNumberType t, Float64 d)
        : CFRuntimeObject(kVexoTypeNumber), type(t), isFloat(true), real(d) {}

    bool equals(const CFRuntimeObject& o) const override {
        const __CFNumber& n = static_cast<const __CFNumber&>(o);
        // Two integers are compared as integers, since a double cannot hold every 64-bit value.
        // Any other pair is compared as doubles, so 3 equals 3.0 whatever their sized types.
        if (!isFloat && !n.isFloat) return integer == n.integer;
        const double a = asDouble(), b = n.asDouble();
        // NaN differs from itself under ==, so two NaN numbers need their own case to count as
        // equal.
        return a == b || (std::isnan(a) && std::isnan(b));
    }
    CFHashCode hash() const override {
        // Integral values hash alike whatever their type, as equal numbers must.
        const double d = asDouble();
        // A double of 3.0 takes this branch and hashes as the integer 3, while 2.5 hashes by its
        // own bytes. The magnitude limit keeps the cast within the range of SInt64. Negative zero
        // also becomes integer 0 here, matching its equality with zero.
        if (!isFloat || (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18)) {
            const SInt64 i = isFloat ? static_cast<SInt64>(d) : integer;
            return cfHashBytes(&i, sizeof i);
        }
        return cfHashBytes(&d, sizeof d);
    }
    double asDouble() const { return isFloat ? real : static_cast<double>(integer); }

    const CFNumberType type;
    const bool isFloat;
    SInt64 integer = 0;
    Float64 real = 0;
};

// Inherits equality and hash by address, which works because true and false each have a single
// object. Being immortal, they ignore retain and release.
struct __CFBoolean final : CFRuntimeObject {
    explicit __CFBoolean(bool v) : CFRuntimeObject(kVexoTypeBoolean, Immortal{}), value(v) {}
    const bool value;
};

namespace {

const __CFNumber* asNumber(CFNumberRef n) { return cfCast<__CFNumber>(n, kVexoTypeNumber); }

// The sized type and byte size behind each number type; 0 for unknown types.
CFNumberType sizedType(CFNumberType t) {
    switch (t) {
        case kCFNumberSInt8Type:
        case kCFNumberCharType: return kCFNumberSInt8Type;
        case kCFNumberSInt16Type:
        case kCFNumberShortType: return kCFNumberSInt16Type;
        case kCFNumberSInt32Type:
        case kCFNumberIntType: return kCFNumberSInt32Type;
        case kCFNumberSInt64Type:
        // The C long and index types count as 64 bits, so callers must pass eight bytes for them.
        case kCFNumberLongType:
        case kCFNumberLongLongType:
        case kCFNumberCFIndexType:
        case kCFNumberNSIntegerType: return kCFNumberSInt64Type;
        case kCFNumberFloat32Type:
        case kCFNumberFloatType: return kCFNumberFloat32Type;
        case kCFNumberFloat64Type:
        case kCFNumberDoubleType:
        case kCFNumberCGFloatType: return kCFNumberFloat64Type;
        default: return 0;
    }
}

template <class T>
T load(const void* p) {
    T v;
    // Copying bytes lets the caller's pointer have any alignment and avoids reading it through a
    // mismatched type.
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void store(void* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

template <class T>
bool storeInteger(void* p, SInt64 v) {
    // Stores the low bits even when the value does not fit: 300 as SInt8 leaves 44, and the range
    // test below returns false.
    store<T>(p, static_cast<T>(v));
    return v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max();
}

// A double as an integer type: the nearest representable value, exact only when integral and in range.
template <class T>
bool storeIntegerFromReal(void* p, double d) {
    if (std::isnan(d)) {
        store<T>(p, 0);
        return false;
    }
    const double lo = static_cast<double>(std::numeric_limits<T>::min());
    const double hi = static_cast<double>(std::numeric_limits<T>::max());
    // Out-of-range values are clamped before any cast, because converting such a double to an
    // integer is undefined. The minimum is a power of two and so exact as a double: -128.0 as
    // SInt8 is exact, but -128.5 stores -128 and returns false.
    if (d <= lo) {
        store<T>(p, std::numeric_limits<T>::min());
        return d == lo;
    }
    if (d >= hi) {
        store<T>(p, std::numeric_limits<T>::max());
        // For SInt8, 127.0 is exact while 200.0 stores 127 and returns false. The 64-bit maximum
        // becomes 2^63 as a double, one more than the type can hold, so reaching it is never
        // exact.
        return d == hi && sizeof(T) < 8;  // for 64 bits, hi has rounded up past the range
    }
    // Rounds toward zero, so 3.7 stores 3 and -3.7 stores -3, both reported as inexact.
    const double t = std::trunc(d);
    store<T>(p, static_cast<T>(t));
    return t == d;
}

}  // namespace

CFTypeID CFNumberGetTypeID(void) { return kVexoTypeNumber; }

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType theType, const void* valuePtr) {
    if (valuePtr == nullptr) return nullptr;
    const CFNumberType sized = sizedType(theType);
    switch (sized) {
        // The object records the sized type, so a number created as kCFNumberIntType later reports
        // kCFNumberSInt32Type.
        case kCFNumberSInt8Type: return new __CFNumber(sized, static_cast<SInt64>(load<SInt8>(valuePtr)));
        case kCFNumberSInt16Type: return new __CFNumber(sized, static_cast<SInt64>(load<SInt16>(valuePtr)));
        case kCFNumberSInt32Type: return new __CFNumber(sized, static_cast<SInt64>(load<SInt32>(valuePtr)));
        case kCFNumberSInt64Type: return new __CFNumber(sized, load<SInt64>(valuePtr));
        case kCFNumberFloat32Type:
            return new __CFNumber(sized, static_cast<Float64>(load<Float32>(valuePtr)));
        case kCFNumberFloat64Type: return new __CFNumber(sized, load<Float64>(valuePtr));
        default: return nullptr;
    }
}

CFNumberType CFNumberGetType(CFNumberRef number) {
    const __CFNumber* n = asNumber(number);
    return n != nullptr ? n->type : 0;
}

CFIndex CFNumberGetByteSize(CFNumberRef number) {
    // Only sized types need cases, because stored types have already been reduced; a wrong
    // reference reports type 0 and so gives size 0.
    switch (CFNumberGetType(number)) {
        case kCFNumberSInt8Type: return 1;
        case kCFNumberSInt16Type: return 2;
        case kCFNumberSInt32Type:
        case kCFNumberFloat32Type: return 4;
        case kCFNumberSInt64Type:
        case kCFNumberFloat64Type: return 8;
        default: return 0;
    }
}

Boolean CFNumberIsFloatType(CFNumberRef number) {
    const __CFNumber* n = asNumber(number);
    return n != nullptr && n->isFloat;
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr) {
    const __CFNumber* n = asNumber(number);
    if (n == nullptr || valuePtr == nullptr) return false;
    const CFNumberType sized = sizedType(theType);
    if (!n->isFloat) {
        const SInt64 v = n->integer;
        switch (sized) {
            case kCFNumberSInt8Type: return storeInteger<SInt8>(valuePtr, v);
            case kCFNumberSInt16Type: return storeInteger<SInt16>(valuePtr, v);
            case kCFNumberSInt32Type: return storeInteger<SInt32>(valuePtr, v);
            case kCFNumberSInt64Type: return storeInteger<SInt64>(valuePtr, v);
            case kCFNumberFloat32Type: {
                const Float32 f = static_cast<Float32>(v);
                store(valuePtr, f);
                // Converts back to see whether anything was lost: 16777217 becomes 16777216 as a
                // float, so the result is false. The limit is tested first because values near the
                // SInt64 maximum round up to 2^63, which cannot be cast back.
                return static_cast<double>(f) < 9.2233720368547758e18 && static_cast<SInt64>(f) == v;
            }
            case kCFNumberFloat64Type: {
                const Float64 d = static_cast<Float64>(v);
                store(valuePtr, d);
                return d < 9.2233720368547758e18 && static_cast<SInt64>(d) == v;
            }
            default: return false;
        }
    }
    const double d = n->real;
    switch (sized) {
        case kCFNumberSInt8Type: return storeIntegerFromReal<SInt8>(valuePtr, d);
        case kCFNumberSInt16Type: return storeIntegerFromReal<SInt16>(valuePtr, d);
        case kCFNumberSInt32Type: return storeIntegerFromReal<SInt32>(valuePtr, d);
        case kCFNumberSInt64Type: return storeIntegerFromReal<SInt64>(valuePtr, d);
        case kCFNumberFloat32Type: {
            const Float32 f = static_cast<Float32>(d);
            store(valuePtr, f);
            // 0.5 survives the trip through float, while 0.1 is stored rounded and returns false.
            // NaN never compares equal, so it is accepted explicitly.
            return static_cast<double>(f) == d || std::isnan(d);
        }
        case kCFNumberFloat64Type: store(valuePtr, d); return true;
        default: return false;
    }
}

CFTypeID CFBooleanGetTypeID(void) { return kVexoTypeBoolean; }

// Created once and never destroyed, so they outlive every static that refers to them.
const CFBooleanRef kCFBooleanTrue = new __CFBoolean(true);
const CFBooleanRef kCFBooleanFalse = new __CFBoolean(false);

Boolean CFBooleanGetValue(CFBooleanRef boolean) {
    const __CFBoolean* b = cfCast<__CFBoolean>(boolean, kVexoTypeBoolean);
    // A null reference or an object of another type reads as false.
    return b != nullptr && b->value;
}

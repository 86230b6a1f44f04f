// Byte buffers over a vector; the mutable kind may grow, the immutable one never changes.
#include <cstring>
#include <vector>

#include "CFObject.h"
#include "corefoundation/CFData.h"

// Stores bytes in a vector owned by a reference-counted object, with a flag that decides whether
// the changing functions accept it. Each public function resolves its reference through asData or
// asMutableData first, so a wrong kind gives null, zero or no effect. Creation copies the caller's
// bytes, and readers get either a pointer into the vector or a clamped copy. A pointer handed out
// earlier may be invalid once the data's length changes.
struct __CFData final : CFRuntimeObject {
    __CFData(const UInt8* p, size_t n, bool m)
        : CFRuntimeObject(kVexoTypeData), bytes(p, p + n), isMutable(m) {}

    bool equals(const CFRuntimeObject& o) const override {
        return bytes == static_cast<const __CFData&>(o).bytes;
    }
    // Computed from the contents on each call, so equal bytes hash alike and changing mutable data
    // changes its hash.
    CFHashCode hash() const override { return cfHashBytes(bytes.data(), bytes.size()); }

    std::vector<UInt8> bytes;
    const bool isMutable;
};

namespace {

const __CFData* asData(CFDataRef d) { return cfCast<__CFData>(d, kVexoTypeData); }

__CFData* asMutableData(CFMutableDataRef d) {
    __CFData* data = cfCastMutable<__CFData>(d, kVexoTypeData);
    return data != nullptr && data->isMutable ? data : nullptr;
}

// An empty vector may return a null data pointer; this byte gives empty data a non-null address,
// so that null from the pointer getters means a wrong reference.
const UInt8 emptyBytes[1] = {0};

}  // namespace

CFTypeID CFDataGetTypeID(void) { return kVexoTypeData; }

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) {
    if (length < 0 || (bytes == nullptr && length > 0)) return nullptr;
    return new __CFData(bytes, static_cast<size_t>(length), false);
}

CFDataRef CFDataCreateCopy(CFAllocatorRef, CFDataRef theData) {
    const __CFData* d = asData(theData);
    if (d == nullptr) return nullptr;
    // Immutable data is shared by adding a reference; only mutable data needs its bytes
    // duplicated.
    if (!d->isMutable) return static_cast<CFDataRef>(CFRetain(theData));
    return new __CFData(d->bytes.data(), d->bytes.size(), false);
}

CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex capacity) {
    if (capacity < 0) return nullptr;
    // The new object has length zero whatever the capacity, which is only checked for its sign.
    return new __CFData(nullptr, 0, true);
}

CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef, CFIndex capacity, CFDataRef theData) {
    const __CFData* d = asData(theData);
    if (d == nullptr || capacity < 0) return nullptr;
    return new __CFData(d->bytes.data(), d->bytes.size(), true);
}

CFIndex CFDataGetLength(CFDataRef theData) {
    const __CFData* d = asData(theData);
    return d != nullptr ? static_cast<CFIndex>(d->bytes.size()) : 0;
}

const UInt8* CFDataGetBytePtr(CFDataRef theData) {
    const __CFData* d = asData(theData);
    if (d == nullptr) return nullptr;
    return d->bytes.empty() ? emptyBytes : d->bytes.data();
}

UInt8* CFDataGetMutableBytePtr(CFMutableDataRef theData) {
    __CFData* d = asMutableData(theData);
    if (d == nullptr) return nullptr;
    return d->bytes.empty() ? const_cast<UInt8*>(emptyBytes) : d->bytes.data();
}

void CFDataGetBytes(CFDataRef theData, CFRange range, UInt8* buffer) {
    const __CFData* d = asData(theData);
    if (d == nullptr || buffer == nullptr || range.location < 0 || range.length <= 0) return;
    const size_t start = static_cast<size_t>(range.location);
    if (start >= d->bytes.size()) return;
    // Clamps the range to the bytes that exist: with 10 bytes stored, location 8 and length 5 copy
    // 2 bytes. The caller is not told how many were copied. The start check above keeps this
    // subtraction from wrapping.
    const size_t count = std::min(static_cast<size_t>(range.length), d->bytes.size() - start);
    std::memcpy(buffer, d->bytes.data() + start, count);
}

void CFDataSetLength(CFMutableDataRef theData, CFIndex length) {
    __CFData* d = asMutableData(theData);
    // Shrinking cuts off the tail, and growing fills the new bytes with zero.
    if (d != nullptr && length >= 0) d->bytes.resize(static_cast<size_t>(length), 0);
}

void CFDataIncreaseLength(CFMutableDataRef theData, CFIndex extraLength) {
    __CFData* d = asMutableData(theData);
    if (d != nullptr && extraLength > 0)
        d->bytes.resize(d->bytes.size() + static_cast<size_t>(extraLength), 0);
}

void CFDataAppendBytes(CFMutableDataRef theData, const UInt8* bytes, CFIndex length) {
    __CFData* d = asMutableData(theData);
    if (d == nullptr || bytes == nullptr || length <= 0) return;
    d->bytes.insert(d->bytes.end(), bytes, bytes + length);
}

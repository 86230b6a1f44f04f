// UTF-16 and fixed-field string helpers for VST3 records.
#pragma once

#include <cstddef>

#include "vst3/Unknown.h"

namespace Steinberg {

// Widens 8-bit text one byte per unit into a field of `units` units, always terminated; the
// rest of the field is zeroed so repeated queries give identical records.
inline void widenInto(TChar* dst, std::size_t units, const char* src) {
    if (dst == nullptr || units == 0) return;
    std::size_t i = 0;
    if (src != nullptr)
        for (; i + 1 < units && src[i] != 0; ++i)
            dst[i] = static_cast<TChar>(static_cast<unsigned char>(src[i]));
    for (; i < units; ++i) dst[i] = 0;
}

// Narrows UTF-16 to its low bytes, at most `size` - 1 characters and a NUL.
inline void narrowInto(char* dst, std::size_t size, const TChar* src) {
    if (dst == nullptr || size == 0) return;
    std::size_t i = 0;
    if (src != nullptr)
        for (; i + 1 < size && src[i] != 0; ++i) dst[i] = static_cast<char>(src[i] & 0xFF);
    dst[i] = 0;
}

// Copies 8-bit text into a fixed field, truncating, and zero-fills the remainder.
inline void copyField(char* dst, std::size_t size, const char* src) {
    if (dst == nullptr || size == 0) return;
    std::size_t i = 0;
    if (src != nullptr)
        for (; i + 1 < size && src[i] != 0; ++i) dst[i] = src[i];
    for (; i < size; ++i) dst[i] = 0;
}

template <std::size_t N>
inline void copyField(char (&dst)[N], const char* src) {
    copyField(dst, N, src);
}

template <std::size_t N>
inline void widenInto(TChar (&dst)[N], const char* src) {
    widenInto(dst, N, src);
}

}  // namespace Steinberg

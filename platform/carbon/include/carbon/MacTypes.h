// Basic integer types of the Carbon interfaces, as laid out on x86-64.
#pragma once

#include <cstdint>

using UInt8 = std::uint8_t;
using SInt8 = std::int8_t;
using UInt16 = std::uint16_t;
using SInt16 = std::int16_t;
using UInt32 = std::uint32_t;
using SInt32 = std::int32_t;
using UInt64 = std::uint64_t;
using SInt64 = std::int64_t;
using OSStatus = SInt32;
using OSErr = SInt16;

// A 64-bit value as two 32-bit halves; on a little-endian machine the low half comes first.
struct UnsignedWide {
    UInt32 lo;
    UInt32 hi;
};
static_assert(sizeof(UnsignedWide) == 8);

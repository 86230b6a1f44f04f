// Reading and writing of the data model's own chunk, bounded by the bytes the host gives.
#include "DefaultChunk.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace aax_detail {
namespace {

// Turns parameter values into a byte sequence and back, with the same limits on identifiers on
// both sides. Numbers are taken apart and rebuilt with shifts, so the bytes do not depend on the
// processor's byte order. A single parameter "Gain" takes 4 + 4 + 4 + 8 = 20 bytes.
constexpr std::size_t kMaxIdLength = 255;

void putU32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

uint32_t getU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

std::vector<unsigned char> writeDefaultChunk(const ChunkValues& values) {
    std::vector<unsigned char> out;
    uint32_t count = 0;
    // The count must leave out exactly the records the loop below skips, or the reader would
    // refuse the chunk.
    for (const auto& v : values)
        if (!v.first.empty() && v.first.size() <= kMaxIdLength) ++count;
    putU32(out, count);
    for (const auto& [id, value] : values) {
        if (id.empty() || id.size() > kMaxIdLength) continue;
        putU32(out, static_cast<uint32_t>(id.size()));
        out.insert(out.end(), id.begin(), id.end());
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        putU32(out, static_cast<uint32_t>(bits));
        putU32(out, static_cast<uint32_t>(bits >> 32));
    }
    return out;
}

bool readDefaultChunk(const void* data, std::size_t size, ChunkValues* out) {
    const auto* p = static_cast<const unsigned char*>(data);
    if (p == nullptr || size < 4) return false;
    const uint32_t count = getU32(p);
    std::size_t pos = 4;
    ChunkValues values;
    // pos never passes size, so size - pos cannot wrap. A count larger than the data fails at the
    // first missing record.
    for (uint32_t r = 0; r < count; ++r) {
        if (size - pos < 4) return false;
        const uint32_t n = getU32(p + pos);
        pos += 4;
        if (n == 0 || n > kMaxIdLength || size - pos < n + 8) return false;
        std::string id(reinterpret_cast<const char*>(p + pos), n);
        // Identifiers are later looked up as C strings; a zero byte inside would cut one short.
        if (id.find('\0') != std::string::npos) return false;
        pos += n;
        const uint64_t bits =
            static_cast<uint64_t>(getU32(p + pos)) | static_cast<uint64_t>(getU32(p + pos + 4)) << 32;
        pos += 8;
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) return false;
        values.emplace_back(std::move(id), value);
    }
    // Leftover bytes mean that the count does not match the data; out is written only after this
    // test.
    if (pos != size) return false;
    *out = std::move(values);
    return true;
}

}  // namespace aax_detail

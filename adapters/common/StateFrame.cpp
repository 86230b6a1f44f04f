// Reading and writing the framed state: header, chunk, bypass trailer.
#include "common/StateFrame.h"

#include <cstring>
#include <vector>

namespace vexo::adapters {

namespace {

// Moves the plug-in's state through a host stream in one forward pass, without seeking. Reading
// tells a framed stream from a bare one by its first four bytes, hands over the chunk if there is
// one, and looks at the trailer only after that, so a refused chunk leaves the bypass flag
// untouched. Writing fetches the chunk, then sends header, chunk and trailer in that order. The
// integer helpers work by shifts, so the layout is the same whatever the machine's byte order.
void putLE32(uint8_t out[4], uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t getLE32(const uint8_t in[4]) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[i]) << (8 * i);
    return v;
}

// The trailer's flag, or false when what follows the chunk is not a whole trailer.
bool readBypassTrailer(StateSource& source, int64_t left) {
    uint8_t trailer[kBypassTrailerSize];
    if (left < kBypassTrailerSize || !source.read(trailer, kBypassTrailerSize)) return false;
    // A payload longer than 4 bytes is accepted, its first four bytes still being the flags.
    if (std::memcmp(trailer, kBypassTrailerTag, 4) != 0 || getLE32(trailer + 4) < 4) return false;
    return (getLE32(trailer + 8) & 1u) != 0;
}

}  // namespace

StateResult readStateFrame(StateSource& source, PluginInterface& plugin, bool* bypassed) {
    const int64_t length = source.remaining();
    if (length == 0) return StateResult::Loaded;
    if (length < kStateHeaderSize) return StateResult::Malformed;

    uint8_t head[4];
    if (!source.read(head, 4)) return StateResult::Malformed;
    const bool framed = std::memcmp(head, kStateTag, 4) == 0;
    int64_t chunkLength = length;  // a bare chunk fills the stream, its first 4 bytes read already
    int64_t left = length;
    if (framed) {
        uint8_t n[4];
        if (!source.read(n, 4)) return StateResult::Malformed;
        // Through int32, a stored length of 0xFFFFFFFF becomes -1 and fails the check below.
        chunkLength = static_cast<int32_t>(getLE32(n));
        left = length - kStateHeaderSize;
    }
    // Checked before allocating: in a framed stream of 100 bytes, 92 are left after the header, so
    // a length of 93 is refused here.
    if (chunkLength < 0 || chunkLength > left || chunkLength > INT32_MAX) return StateResult::Malformed;

    if (chunkLength > 0) {
        std::vector<uint8_t> chunk;
        try {
            chunk.resize(static_cast<std::size_t>(chunkLength));
        } catch (...) {
            return StateResult::OutOfMemory;
        }
        int32_t got = 0;
        if (!framed) {
            // The four bytes read to look for the tag belong to a bare chunk and cannot be read
            // again, so they are put back at its start.
            std::memcpy(chunk.data(), head, 4);
            got = 4;
        }
        if (!source.read(chunk.data() + got, static_cast<int32_t>(chunkLength) - got))
            return StateResult::Malformed;
        if (!plugin.loadState(chunk.data(), static_cast<int32_t>(chunkLength))) return StateResult::Refused;
    }
    const bool bypass = framed && readBypassTrailer(source, left - chunkLength);
    if (bypassed != nullptr) *bypassed = bypass;
    return StateResult::Loaded;
}

StateResult writeStateFrame(StateSink& sink, PluginInterface& plugin, bool bypassed) {
    void* chunk = nullptr;
    int32_t size = 0;
    try {
        size = plugin.saveState(&chunk);
    } catch (...) {
        return StateResult::OutOfMemory;
    }
    // Without a chunk the frame is still written, with length 0; reading it back skips loadState
    // and restores only the bypass flag.
    if (size < 0 || chunk == nullptr) size = 0;
    uint8_t length[4];
    putLE32(length, static_cast<uint32_t>(size));
    uint8_t trailer[kBypassTrailerSize];
    std::memcpy(trailer, kBypassTrailerTag, 4);
    putLE32(trailer + 4, 4);
    putLE32(trailer + 8, bypassed ? 1u : 0u);
    // Stops at the first failed write, which can leave part of a frame in the sink; the plug-in's
    // buffer is released either way.
    const bool ok = sink.write(kStateTag, 4) && sink.write(length, 4) &&
                    (size == 0 || sink.write(chunk, size)) && sink.write(trailer, kBypassTrailerSize);
    plugin.freeBuffer(chunk);
    return ok ? StateResult::Saved : StateResult::WriteFailed;
}

}  // namespace vexo::adapters

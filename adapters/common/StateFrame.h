// The state container of a format whose host keeps one opaque blob per instance: the plug-in's
// chunk behind a length header, followed by the adapter's own bypass state.
#pragma once

#include <cstdint>

#include "vexo/PluginInterface.h"

namespace vexo::adapters {

// Layout (integers little-endian):
//   0      'S' 'i' 'z' 'e'
//   4      uint32 N: the chunk's length
//   8      N bytes: the plug-in's state chunk (saveState / loadState)
//   8 + N  the bypass trailer: 'B' 'y' 'p' 's', uint32 payload length 4, uint32 flags (bit 0:
//          bypassed). Readers that predate it stop after the chunk; a stream without it (older
//          or bare) loads as not bypassed.
// A stream that does not begin with 'Size' is read as a bare chunk filling the whole stream.
constexpr char kStateTag[4] = {'S', 'i', 'z', 'e'};
constexpr char kBypassTrailerTag[4] = {'B', 'y', 'p', 's'};
constexpr int32_t kStateHeaderSize = 8;
constexpr int32_t kBypassTrailerSize = 12;

// The host's stream, read from its current position.
class StateSource {
public:
    // Bytes from the current position to the end.
    virtual int64_t remaining() = 0;
    // Exactly `size` bytes, or false (a failed or short read).
    virtual bool read(void* buffer, int32_t size) = 0;

protected:
    ~StateSource() = default;
};

class StateSink {
public:
    // All `size` bytes, or false.
    virtual bool write(const void* buffer, int32_t size) = 0;

protected:
    ~StateSink() = default;
};

enum class StateResult {
    Loaded,       // the plug-in took the chunk (or the stream was empty)
    Refused,      // the plug-in's loadState refused the chunk (damaged, or another product's)
    Malformed,    // too short, a bad length, or a failed read: nothing loaded
    OutOfMemory,  // no room for the chunk: nothing loaded
    Saved,
    WriteFailed,
};

// Reads a framed or bare state and hands its chunk to the plug-in. `bypassed` receives the
// trailer's flag when the plug-in took the chunk, and is left alone for an empty stream, a
// refused chunk or a failure.
// Main thread; allocates the chunk.
StateResult readStateFrame(StateSource& source, PluginInterface& plugin, bool* bypassed);

// Writes the header, the plug-in's chunk and the trailer. Main thread.
StateResult writeStateFrame(StateSink& sink, PluginInterface& plugin, bool bypassed);

}  // namespace vexo::adapters

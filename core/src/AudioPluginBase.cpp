// Toolkit base: description-table readers, bypass copy, MIDI queueing and the state chunk records.
#include "vexo/AudioPluginBase.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vexo {
namespace {

// Stores the low byte first whatever the host's byte order, so a saved chunk reads the same
// everywhere: 0x01020304 becomes the bytes 04 03 02 01. p needs no alignment.
void put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Inverse of put32. Each byte is widened to unsigned before its shift; a promoted int shifted by
// 24 could run into the sign bit.
uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Size of a name with its NUL, rounded up to a multiple of 4: length 3 gives 4, length 4 gives 8.
// The writers and readStateRecords must agree on it.
int32_t paddedNameLength(size_t length) { return static_cast<int32_t>((length + 1 + 3) & ~size_t{3}); }

// Bounds the search in getInfo even if getInfoTable never answers null.
constexpr int32_t kMaxInfoBlocks = 64;

}  // namespace

// Walks NUL-separated entries up to the empty one that ends the table. The result points into the
// table, so it lives only as long as the table does; the first matching entry wins.
const char* findDescriptionEntry(const char* table, const char* key) {
    if (!table || !key) return nullptr;
    const size_t n = std::strlen(key);
    for (const char* entry = table; *entry; entry += std::strlen(entry) + 1) {
        // Only a prefix test: key "name" also passes for "name2^x". The separator checks below
        // reject that entry and the walk goes on.
        if (std::strncmp(entry, key, n) != 0) continue;
        const char* p = entry + n;
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '^') return p + 1;
        // After '^' the value is taken verbatim, but after ':' leading blanks are dropped: "synth
        // : true" yields "true".
        if (*p == ':') {
            ++p;
            while (*p == ' ' || *p == '\t') ++p;
            return p;
        }
    }
    return nullptr;
}

const char* AudioPluginBase::getInfo(const char* key) {
    if (!key) return nullptr;
    for (int32_t block = 0; block < kMaxInfoBlocks; ++block) {
        const char* table = getInfoTable(block);
        if (!table) return nullptr;
        if (const char* value = findDescriptionEntry(table, key)) return value;
    }
    return nullptr;
}

// -1 in cache means not read yet. A missing or non-numeric entry stores the fallback, so the
// fallback of the first call stays in force.
int32_t AudioPluginBase::cachedInfoInt(int32_t& cache, const char* key, int32_t fallback) {
    if (cache == -1) {
        int32_t n = 0;
        const char* value = getInfo(key);
        cache = (value && std::sscanf(value, "%d", &n) == 1) ? n : fallback;
    }
    return cache;
}

bool AudioPluginBase::isSynth() {
    if (synthCache_ == -1) {
        const char* v = getInfo("synth");
        // Only the start of the value counts and case matters: "yes" and "1" make a synth, "True"
        // does not. A missing entry means an effect.
        synthCache_ =
            (v && (std::strncmp(v, "true", 4) == 0 || v[0] == '1' || v[0] == 'Y' || v[0] == 'y')) ? 1 : 0;
    }
    return synthCache_ == 1;
}

int32_t AudioPluginBase::getMidiInputCount() {
    return cachedInfoInt(midiInputCache_, "midi", isSynth() ? 1 : 0);
}

const char* AudioPluginBase::getName() {
    // Keeps the pointer, not a copy, so the table behind it must stay alive. A missing name is
    // searched for again on each call.
    if (!name_) name_ = getInfo("name");
    return name_;
}

int32_t AudioPluginBase::getInputCount() {
    return cachedInfoInt(inputCountCache_, "inputs", isSynth() ? 0 : 2);
}
int32_t AudioPluginBase::getOutputCount() { return cachedInfoInt(outputCountCache_, "outputs", 2); }
int32_t AudioPluginBase::getLatency() { return cachedInfoInt(latencyCache_, "latency", 0); }
int32_t AudioPluginBase::getTail() { return cachedInfoInt(tailCache_, "tail", 0); }

// Appends behind the events already queued. When the queue fills up, the first events of the batch
// are kept and the rest dropped: with room for 3, a batch of 5 adds 3.
void AudioPluginBase::addMidiEvents(const MidiEvent* events, int32_t count) {
    if (!events || count <= 0 || !hasMidiInput()) return;
    int32_t room = kMaxMidiEvents - midiCount_;
    int32_t n = count < room ? count : room;
    if (n <= 0) return;
    std::memcpy(&midiQueue_[midiCount_], events, static_cast<size_t>(n) * sizeof(MidiEvent));
    midiCount_ += n;
}

void AudioPluginBase::processBypass(float** inputs, float** outputs, int32_t stride, int32_t frames) {
    if (!outputs) return;
    const int32_t ins = getInputCount();
    const int32_t outs = getOutputCount();
    for (int32_t i = 0; i < outs; ++i) {
        float* out = outputs[i];
        if (!out) continue;
        // An output without a matching input is filled with silence: with one input and two
        // outputs, the second output gets zeros.
        const float* in = (ins != 0 && inputs && i < ins) ? inputs[i] : nullptr;
        for (int32_t n = 0; n < frames; ++n)
            out[static_cast<ptrdiff_t>(n) * stride] = in ? in[static_cast<ptrdiff_t>(n) * stride] : 0.0f;
    }
}

bool AudioPluginBase::requestTimeInfo(TimeInfo* out) {
    if (!out) return false;
    return callCallback(CALLBACK_TIME_INFO, "", out, static_cast<int32_t>(sizeof(TimeInfo)), EXT_WRITE) != 0;
}

// Works in two passes: the first writes nothing and yields the size, the second fills the buffer
// allocated from it. Both must arrive at the same size. With a null out only the size is returned.
int32_t AudioPluginBase::saveState(void** out) {
    const int32_t size = writeState(nullptr);
    if (!out) return size;
    *out = allocateBuffer(size);
    return writeState(*out);
}

// Default: no custom records. An override is also called with null while measuring and must then
// return the same byte count as when it writes.
int32_t AudioPluginBase::writeCustomState(void*) { return 0; }

// Layout: header word, padded name, data. The header has the type in its top 8 bits and the length
// after the header in the lower 24, so name plus data must stay below 2^24 bytes. Name "abc" with
// 10 data bytes has length 14 and returns 18.
int32_t AudioPluginBase::writeNamedChunk(void* out, const char* name, const void* data, int32_t size) {
    if (!name) name = "";
    if (size < 0) size = 0;
    const size_t length = std::strlen(name);
    const int32_t n = paddedNameLength(length);
    if (out) {
        uint8_t* p = static_cast<uint8_t*>(out);
        put32(p, (CHUNK_DATA << 24) | static_cast<uint32_t>(n + size));
        std::memset(p + 4, 0, static_cast<size_t>(n));
        std::memcpy(p + 4, name, length);
        if (size > 0 && data) std::memcpy(p + 4 + n, data, static_cast<size_t>(size));
    }
    return 4 + n + size;
}

// Writes one record per parameter, then the custom records and the end word; with a null out it
// only counts. An id "gain" pads to 8 bytes, so its record takes 16: header, name and the value's
// float bits. The result leaves out offset.
int32_t AudioPluginBase::writeStateAt(void* out, int32_t offset) {
    uint8_t* pos = out ? static_cast<uint8_t*>(out) + offset : nullptr;
    int32_t total = 0;
    const int32_t count = getParameterCount();
    for (int32_t i = 0; i < count; ++i) {
        // Zero-filled because the copy below takes the padding bytes too. Ids are cut to 255
        // characters, which pad to exactly 256. A parameter without an id is stored as "#index",
        // which readStateRecords turns back into the index.
        char scratch[256] = {};
        if (const char* id = getParameterId(i))
            std::strncpy(scratch, id, sizeof(scratch) - 1);
        else
            std::snprintf(scratch, sizeof(scratch), "#%d", i);
        const int32_t n = paddedNameLength(std::strlen(scratch));
        if (pos) {
            put32(pos, (CHUNK_PARAM << 24) | static_cast<uint32_t>(n + 4));
            std::memcpy(pos + 4, scratch, static_cast<size_t>(n));
            uint32_t bits;
            const float value = getParameter(i);
            std::memcpy(&bits, &value, 4);
            put32(pos + 4 + n, bits);
            pos += n + 8;
        }
        total += n + 8;
    }
    const int32_t custom = writeCustomState(pos);
    if (pos) put32(pos + custom, kChunkEndWord);
    return total + custom + 4;
}

// Returns the bytes consumed, including the end word, or 0 when a record claims more than is left.
// Parameters from records before that one have already been set.
int32_t AudioPluginBase::readStateRecords(const void* data, int32_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    int32_t pos = 0;
    while (size - pos >= 4) {
        const uint32_t header = get32(bytes + pos);
        if (header == kChunkEndWord) return pos + 4;
        const uint32_t type = header >> 24;
        const int32_t length = static_cast<int32_t>(header & 0xFFFFFFu);
        if (length > size - pos - 4) return 0;
        const uint8_t* payload = bytes + pos + 4;
        const char* name = reinterpret_cast<const char*>(payload);
        // The NUL must lie inside the payload before name may be used as a string; -1 makes both
        // record branches skip it.
        const void* nul = std::memchr(payload, 0, static_cast<size_t>(length));
        const int32_t nameLength =
            nul ? static_cast<int32_t>(static_cast<const uint8_t*>(nul) - payload) : -1;
        if (type == CHUNK_PARAM && nameLength >= 0 && nameLength + 1 + 4 <= length) {
            int32_t index = -1;
            if (name[0] == '#') {
                if (std::sscanf(name + 1, "%d", &index) != 1) index = -1;
            } else {
                index = findParameterById(name);
            }
            // The value is the last four bytes of the payload, wherever the name's padding ends.
            uint32_t bits = get32(payload + length - 4);
            float value;
            std::memcpy(&value, &bits, 4);
            // A chunk is outside data: values that are not finite are ignored, others kept in 0..1
            // (-0 becomes 0, so a reloaded chunk has the same bytes).
            if (index >= 0 && std::isfinite(value))
                setParameter(index, value <= 0.0f ? 0.0f : value > 1.0f ? 1.0f : value);
        } else if (type == CHUNK_DATA && nameLength >= 0) {
            const int32_t padded = paddedNameLength(static_cast<size_t>(nameLength));
            if (padded <= length)
                extension(name, const_cast<uint8_t*>(payload + padded), length - padded, EXT_READ);
        }
        // Records of unknown type or with a malformed name are stepped over by their length.
        pos += 4 + length;
    }
    return pos;
}

int32_t AudioPluginBase::readState(const void* data, int32_t size) {
    if (!data || size == 0) return 0;
    return readStateRecords(data, size);
}

}  // namespace vexo

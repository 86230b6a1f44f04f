// Saving and restoring a plug-in's chunks and bypass the way a host's session does.
#include "aaxhost/Session.h"

#include <cstring>

namespace aaxhost {
namespace {

constexpr uint8_t kTag[4] = {'A', 'X', 's', 's'};
constexpr uint32_t kVersion = 1;
// The header is the tag at byte 0, the version at 4, the flags at 8 and the chunk count at 12.
// Each chunk follows as a 4-byte ID, a 4-byte size and its data.
constexpr std::size_t kHeaderSize = 16;

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    // The low byte goes first whatever the machine's byte order: 0x01020304 is written as 04 03 02
    // 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t getU32(const uint8_t* p) {
    // Each byte is widened to unsigned before the shift, as a plain byte would become a signed int
    // and the top one could shift into its sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Reads the session's chunks; false for anything but a whole, well-formed session.
bool parse(const std::vector<uint8_t>& in, Chunks* chunks, bool* bypassed) {
    // The tag is not checked here; loadSession has already compared it.
    if (in.size() < kHeaderSize || getU32(in.data() + 4) != kVersion) return false;
    *bypassed = (getU32(in.data() + 8) & 1) != 0;
    const uint32_t count = getU32(in.data() + 12);
    std::size_t pos = kHeaderSize;
    for (uint32_t i = 0; i < count; ++i) {
        // pos never passes the end of the input, so the subtraction cannot wrap. Comparing what
        // remains, rather than adding size to pos, also rules out overflow from a huge stored
        // size.
        if (in.size() - pos < 8) return false;
        const AAX_CTypeID id = getU32(in.data() + pos);
        const uint32_t size = getU32(in.data() + pos + 4);
        pos += 8;
        if (in.size() - pos < size) return false;
        chunks->emplace_back(id, std::vector<uint8_t>(in.begin() + static_cast<long>(pos),
                                                      in.begin() + static_cast<long>(pos + size)));
        pos += size;
    }
    // Trailing bytes make the session invalid. One chunk of 5 bytes must give exactly 16 + 8 + 5 =
    // 29.
    return pos == in.size();
}

AAX_Result setChunk(AAX_IEffectParameters& effect, AAX_CTypeID id, const std::vector<uint8_t>& bytes) {
    // Header and data share one block, because the plug-in expects the data to follow the header
    // directly. The block lasts only for the SetChunk call.
    std::vector<uint8_t> memory(sizeof(AAX_SPlugInChunkHeader) + bytes.size());
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(memory.data());
    chunk->fSize = static_cast<int32_t>(bytes.size());
    chunk->fVersion = 1;
    chunk->fChunkID = id;
    if (!bytes.empty()) std::memcpy(chunk->fData, bytes.data(), bytes.size());
    return effect.SetChunk(id, chunk);
}

}  // namespace

std::vector<uint8_t> makeSession(const Chunks& chunks, bool bypassed) {
    std::vector<uint8_t> out(kTag, kTag + 4);
    putU32(out, kVersion);
    putU32(out, bypassed ? 1u : 0u);
    putU32(out, static_cast<uint32_t>(chunks.size()));
    for (const auto& [id, bytes] : chunks) {
        putU32(out, id);
        putU32(out, static_cast<uint32_t>(bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

bool saveSession(Instance& instance, std::vector<uint8_t>* out, std::string* error) {
    AAX_IEffectParameters& effect = *instance.parameters();
    int32_t count = 0;
    if (effect.GetNumberOfChunks(&count) != AAX_SUCCESS || count < 0) {
        *error = "the plug-in did not say how many chunks it has";
        return false;
    }
    Chunks chunks;
    for (int32_t i = 0; i < count; ++i) {
        AAX_CTypeID id = 0;
        uint32_t size = 0;
        // The limit keeps the size within int32_t, the type of the chunk's fSize.
        if (effect.GetChunkIDFromIndex(i, &id) != AAX_SUCCESS ||
            effect.GetChunkSize(id, &size) != AAX_SUCCESS || size > 0x7FFFFFF0u) {
            *error = "the plug-in did not describe chunk " + std::to_string(i);
            return false;
        }
        std::vector<uint8_t> memory(sizeof(AAX_SPlugInChunkHeader) + size);
        auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(memory.data());
        chunk->fSize = static_cast<int32_t>(size);
        // The plug-in may use less than it announced but not more: with 100 bytes announced and
        // fSize set to 80, only 80 are stored.
        if (effect.GetChunk(id, chunk) != AAX_SUCCESS || chunk->fSize < 0 ||
            static_cast<uint32_t>(chunk->fSize) > size) {
            *error = "the plug-in did not save chunk " + std::to_string(i);
            return false;
        }
        const uint8_t* data = reinterpret_cast<const uint8_t*>(chunk->fData);
        chunks.emplace_back(id, std::vector<uint8_t>(data, data + chunk->fSize));
    }
    AAX_CString bypassId;
    double bypass = 0.0;
    // A plug-in without a bypass parameter, or whose value cannot be read, is saved as not
    // bypassed and does not fail the save.
    const bool bypassed = effect.GetMasterBypassParameter(&bypassId) == AAX_SUCCESS &&
                          effect.GetParameterNormalizedValue(bypassId.Get(), &bypass) == AAX_SUCCESS &&
                          bypass >= 0.5;
    *out = makeSession(chunks, bypassed);
    return true;
}

bool loadSession(Instance& instance, const std::vector<uint8_t>& in, AAX_CTypeID bareChunkID,
                 std::string* error) {
    Chunks chunks;
    bool bypassed = false;
    // Data without the tag, including anything shorter than 4 bytes, is taken whole as a single
    // chunk under bareChunkID.
    const bool framed = in.size() >= 4 && std::memcmp(in.data(), kTag, 4) == 0;
    if (!framed) {
        chunks.emplace_back(bareChunkID, in);
    } else if (!parse(in, &chunks, &bypassed)) {
        *error = "the session is damaged";
        return false;
    }
    AAX_IEffectParameters& effect = *instance.parameters();
    // A refused chunk does not stop the rest from being tried, so a failed load can leave some of
    // them applied.
    bool all = true;
    for (const auto& [id, bytes] : chunks)
        if (setChunk(effect, id, bytes) != AAX_SUCCESS) all = false;
    if (!all) {
        *error = "the plug-in refused the state";
        return false;
    }
    // Bypass is set after the chunks, so the session's flag has the last word over any bypass
    // value they carry. Bare chunks have no flag, and the bypass is left as the plug-in restored
    // it.
    if (framed) {
        AAX_CString bypassId;
        if (effect.GetMasterBypassParameter(&bypassId) == AAX_SUCCESS)
            instance.setParameter(bypassId.Get(), bypassed ? 1.0 : 0.0);
    }
    return true;
}

}  // namespace aaxhost

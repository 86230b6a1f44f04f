// The in-memory zip archive of factory presets and minizip's I/O functions over it.
#include "vexo/presets/PresetArchive.h"

#include <algorithm>
#include <cstring>

namespace vexo::presets {
namespace {

// Only a label: the I/O functions ignore it.
constexpr const char* kArchiveLabel = "::/presets.zip";

// Buffer growth while an entry decompresses: memory follows the bytes that really arrive, not
// the size that the entry's header claims.
constexpr size_t kReadStep = 1 << 20;

// Entry names are read into a 256-byte buffer, so one holds at most 255 bytes.
constexpr uLong kNameBuffer = 256;

MemoryZipStream* streamOf(voidpf stream) { return static_cast<MemoryZipStream*>(stream); }

}  // namespace

// Rewinds the one shared stream and returns it as minizip's handle, so the later callbacks get it
// as their second argument. A null opaque comes back as null, which minizip takes as a failed
// open.
voidpf memoryZipOpen(voidpf opaque, const char*, int) {
    if (MemoryZipStream* s = streamOf(opaque)) s->pos = 0;
    return opaque;
}

// Reads short at the end instead of failing: with size 100 and pos 90, a request for 20 bytes
// copies 10 and leaves pos at 100, and the next call returns 0.
uLong memoryZipRead(voidpf, voidpf stream, void* buffer, uLong length) {
    MemoryZipStream* s = streamOf(stream);
    if (s == nullptr || buffer == nullptr || s->pos >= s->size) return 0;
    const uLong n = std::min<uLong>(static_cast<uLong>(s->size - s->pos), length);
    std::memcpy(buffer, s->data + s->pos, n);
    s->pos += static_cast<int32_t>(n);
    return n;
}

uLong memoryZipWrite(voidpf, voidpf, const void*, uLong) { return 0; }

long memoryZipTell(voidpf, voidpf stream) {
    const MemoryZipStream* s = streamOf(stream);
    return s ? s->pos : -1;
}

long memoryZipSeek(voidpf, voidpf stream, uLong offset, int origin) {
    MemoryZipStream* s = streamOf(stream);
    if (s == nullptr) return -1;
    // The offset arrives unsigned, and uLong may be 32 or 64 bits wide. Going through 32 bits
    // restores the sign in both cases: 0xFFFFFFFC becomes -4, a step back.
    const int64_t delta = static_cast<int32_t>(static_cast<uint32_t>(offset));
    int64_t pos;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET: pos = delta; break;
        case ZLIB_FILEFUNC_SEEK_CUR: pos = int64_t{s->pos} + delta; break;
        case ZLIB_FILEFUNC_SEEK_END: pos = int64_t{s->size} + delta; break;
        default: return -1;
    }
    // Keeps pos within 0 and size, which the subtraction in memoryZipRead relies on. A seek beyond
    // either end still reports success: with size 100, ten past the end lands on 100.
    s->pos = static_cast<int32_t>(std::clamp<int64_t>(pos, 0, s->size));
    return 0;
}

// The stream belongs to its PresetArchive, which outlives minizip's handle; closing frees nothing.
int memoryZipClose(voidpf, voidpf stream) { return stream == nullptr ? -1 : 0; }

int memoryZipError(voidpf, voidpf) { return 0; }

zlib_filefunc_def memoryZipFunctions(MemoryZipStream* stream) {
    zlib_filefunc_def f{};
    f.zopen_file = memoryZipOpen;
    f.zread_file = memoryZipRead;
    f.zwrite_file = memoryZipWrite;
    f.ztell_file = memoryZipTell;
    f.zseek_file = memoryZipSeek;
    f.zclose_file = memoryZipClose;
    f.zerror_file = memoryZipError;
    f.opaque = stream;
    return f;
}

PresetArchive::PresetArchive(const void* data, int64_t size) {
    // Positions are kept as int32_t, so larger archives are refused. After this return zip_ stays
    // null, and names() and read() give empty results.
    if (data == nullptr || size <= 0 || size > INT32_MAX) return;
    const auto* first = static_cast<const unsigned char*>(data);
    bytes_.assign(first, first + size);
    // The stream points into bytes_ and the callbacks point at stream_, so neither may move or be
    // reallocated while zip_ is open.
    stream_ = MemoryZipStream{bytes_.data(), static_cast<int32_t>(size), 0};
    io_ = memoryZipFunctions(&stream_);
    zip_ = unzOpen2(kArchiveLabel, &io_);
}

PresetArchive::~PresetArchive() {
    if (zip_ != nullptr) unzClose(zip_);
}

PresetNames PresetArchive::names() {
    PresetNames names;
    if (zip_ == nullptr) return names;
    for (int r = unzGoToFirstFile(zip_); r == UNZ_OK; r = unzGoToNextFile(zip_)) {
        // Zeroed, and minizip is told of one byte less, because it adds no terminator to a name
        // that fills its buffer. A longer name is cut to 255 bytes.
        char name[kNameBuffer] = {};
        unz_file_info info{};
        if (unzGetCurrentFileInfo(zip_, &info, name, kNameBuffer - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        names.emplace_back(name);
    }
    sortUnique(names);
    return names;
}

PresetBytes PresetArchive::read(const std::string& name) {
    if (zip_ == nullptr || name.empty() || name.size() >= kNameBuffer) return {};
    constexpr int kCaseSensitive = 1;
    unz_file_info info{};
    // Locating makes the entry minizip's current one, which the following calls work on. The
    // claimed size is checked before the entry is opened.
    if (unzLocateFile(zip_, name.c_str(), kCaseSensitive) != UNZ_OK ||
        unzGetCurrentFileInfo(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size > static_cast<uLong>(kMaxPresetBytes) || unzOpenCurrentFile(zip_) != UNZ_OK)
        return {};
    const size_t expected = info.uncompressed_size;
    PresetBytes bytes;
    bool complete = true;
    while (bytes.size() < expected) {
        const size_t done = bytes.size();
        const size_t step = std::min(kReadStep, expected - done);
        // Grows by at most one step, then shrinks below to what was read, so size() is also the
        // progress. If each read fills its step, 2,500,000 bytes arrive as 1,048,576 twice and
        // then 402,848.
        bytes.resize(done + step);
        const int n = unzReadCurrentFile(zip_, bytes.data() + done, static_cast<unsigned>(step));
        // Zero means the data ended before the claimed size, a negative value is an error; both
        // discard what was read so far.
        if (n <= 0) {
            complete = false;
            break;
        }
        bytes.resize(done + static_cast<size_t>(n));
    }
    // Closing checks the CRC once the whole entry was read.
    if (unzCloseCurrentFile(zip_) != UNZ_OK || !complete) return {};
    return bytes;
}

}  // namespace vexo::presets

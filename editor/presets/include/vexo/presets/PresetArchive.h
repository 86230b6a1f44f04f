// Factory presets from a zip archive in memory: minizip reads the archive through the memory
// I/O functions below, over a copy of the bytes that the archive owns.
#pragma once

#include <cstdint>
#include <string>

#include <minizip/unzip.h>

#include "vexo/presets/PresetFiles.h"

namespace vexo::presets {

// The stream the memory I/O functions work on (the `opaque` of their function table).
struct MemoryZipStream {
    const unsigned char* data;
    int32_t size;
    int32_t pos;
};

// minizip's I/O over a MemoryZipStream. The archive is read-only: writes write nothing. A seek
// takes the offset as a signed 32-bit value, refuses an unknown origin with -1 and clamps the
// position to 0..size.
voidpf memoryZipOpen(voidpf opaque, const char* filename, int mode);
uLong memoryZipRead(voidpf opaque, voidpf stream, void* buffer, uLong length);
uLong memoryZipWrite(voidpf opaque, voidpf stream, const void* buffer, uLong length);
long memoryZipTell(voidpf opaque, voidpf stream);
long memoryZipSeek(voidpf opaque, voidpf stream, uLong offset, int origin);
int memoryZipClose(voidpf opaque, voidpf stream);
int memoryZipError(voidpf opaque, voidpf stream);

// The function table over `stream`, in the fields' published order.
zlib_filefunc_def memoryZipFunctions(MemoryZipStream* stream);

class PresetArchive {
public:
    // Copies the bytes, so the archive does not depend on whoever held them. Null data or a
    // size of 0 or less gives an archive that is not open; so does anything minizip refuses.
    PresetArchive(const void* data, int64_t size);
    ~PresetArchive();
    PresetArchive(const PresetArchive&) = delete;
    PresetArchive& operator=(const PresetArchive&) = delete;

    bool isOpen() const { return zip_ != nullptr; }

    // Every entry's name (folder entries too, at most 255 bytes each), sorted, each once.
    PresetNames names();

    // The content of the entry of exactly that name; empty when there is none, when it is
    // larger than kMaxPresetBytes or when it does not decompress completely with a good CRC.
    PresetBytes read(const std::string& name);

private:
    PresetBytes bytes_;
    MemoryZipStream stream_{};
    zlib_filefunc_def io_{};
    unzFile zip_ = nullptr;
};

}  // namespace vexo::presets

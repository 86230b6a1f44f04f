// Zip archives made in memory with minizip's zip API, for the preset store's tests and the seeds
// of its archive fuzzer.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <minizip/zip.h>

namespace preset_test {

// minizip's writer over a growing byte vector (it seeks back to finish each local header).
struct ZipSink {
    std::vector<unsigned char> bytes;
    size_t pos = 0;

    static voidpf open(voidpf opaque, const char*, int) { return opaque; }
    static uLong read(voidpf, voidpf, void*, uLong) { return 0; }
    static uLong write(voidpf, voidpf stream, const void* buffer, uLong size) {
        auto* s = static_cast<ZipSink*>(stream);
        if (s->bytes.size() < s->pos + size) s->bytes.resize(s->pos + size);
        std::memcpy(s->bytes.data() + s->pos, buffer, size);
        s->pos += size;
        return size;
    }
    static long tell(voidpf, voidpf stream) { return static_cast<long>(static_cast<ZipSink*>(stream)->pos); }
    static long seek(voidpf, voidpf stream, uLong offset, int origin) {
        auto* s = static_cast<ZipSink*>(stream);
        const size_t base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                            : origin == ZLIB_FILEFUNC_SEEK_CUR ? s->pos
                                                               : s->bytes.size();
        s->pos = base + offset;
        return 0;
    }
    static int close(voidpf, voidpf) { return 0; }
    static int error(voidpf, voidpf) { return 0; }
};

struct ZipEntry {
    std::string name;
    std::string content;
};

// An archive of the entries, deflated (or stored), made with minizip's zip API; empty when
// minizip fails.
inline std::vector<unsigned char> makeZip(const std::vector<ZipEntry>& entries, bool deflate = true) {
    ZipSink sink;
    zlib_filefunc_def io{ZipSink::open, ZipSink::read,  ZipSink::write, ZipSink::tell,
                         ZipSink::seek, ZipSink::close, ZipSink::error, &sink};
    zipFile zip = zipOpen2("memory.zip", APPEND_STATUS_CREATE, nullptr, &io);
    if (zip == nullptr) return {};
    bool ok = true;
    for (const ZipEntry& e : entries) {
        zip_fileinfo info{};
        ok = ok &&
             zipOpenNewFileInZip(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                 deflate ? Z_DEFLATED : 0, deflate ? Z_DEFAULT_COMPRESSION : 0) == ZIP_OK &&
             zipWriteInFileInZip(zip, e.content.data(), static_cast<unsigned>(e.content.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    }
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    return ok ? sink.bytes : std::vector<unsigned char>{};
}

}  // namespace preset_test

// The loader of script images in memory: compiled streams by their tag, everything else as source.
#include "vexo/ScriptLoader.h"

#include <algorithm>
#include <cstring>

namespace vexo {

SQInteger memoryLexRead(SQUserPointer cursor) {
    auto* c = static_cast<MemoryReadCursor*>(cursor);
    if (c->remaining <= 0) return 0;  // the compiler's end of input
    --c->remaining;
    return *c->data++;
}

SQInteger memoryStreamRead(SQUserPointer cursor, SQUserPointer destination, SQInteger size) {
    auto* c = static_cast<MemoryReadCursor*>(cursor);
    if (c->remaining <= 0) return -1;
    const SQInteger n = std::min<SQInteger>(std::max<SQInteger>(size, 0), c->remaining);
    std::memcpy(destination, c->data, static_cast<size_t>(n));
    c->data += n;
    c->remaining -= n;
    return n;
}

SQRESULT loadScriptImage(HSQUIRRELVM vm, const void* data, int32_t size, const char* sourceName) {
    if (!data || size < 0) return sq_throwerror(vm, "invalid buffer passed");
    const auto* bytes = static_cast<const unsigned char*>(data);
    MemoryReadCursor cursor{bytes, size};
    if (size >= 2) {
        const unsigned tag = bytes[0] | bytes[1] << 8;  // little-endian
        // The stream reader reads the tag again, so the cursor starts at the image's first byte.
        if (tag == SQ_BYTECODE_STREAM_TAG) return sq_readclosure(vm, memoryStreamRead, &cursor);
        if (tag == 0xBBEF) return sq_throwerror(vm, "Unrecognized encoding");  // EF BB: a UTF-8 BOM
    }
    return sq_compile(vm, memoryLexRead, &cursor, sourceName, SQTrue);
}

}  // namespace vexo

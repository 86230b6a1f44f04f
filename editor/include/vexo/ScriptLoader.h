// Loading a script image held in memory: a compiled stream or source text.
#pragma once

#include <cstdint>

#include "squirrel.h"
#include "vexo/CairoBinding.h"  // MemoryReadCursor

namespace vexo {

// The compiler's reader over a cursor: the next byte (0 to 255) and advances, or 0 at the end.
SQInteger memoryLexRead(SQUserPointer cursor);

// The stream reader over a cursor: copies up to size bytes and returns the count; -1 at the end.
SQInteger memoryStreamRead(SQUserPointer cursor, SQUserPointer destination, SQInteger size);

// Pushes the main closure of the image onto vm's stack. An image starting with the compiled
// stream's tag 0xFAFA is read as a stream; one starting with a UTF-8 byte-order mark fails with
// "Unrecognized encoding"; a null image (or a negative size) fails with "invalid buffer passed";
// anything else, one byte included, is compiled as source named sourceName with errors raised.
// On failure nothing is pushed and the VM's last error says why.
SQRESULT loadScriptImage(HSQUIRRELVM vm, const void* data, int32_t size, const char* sourceName = "buffer");

}  // namespace vexo

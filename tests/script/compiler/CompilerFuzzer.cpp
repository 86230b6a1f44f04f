// libFuzzer target: any input compiles or fails with a message; no crash, no leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "squirrel.h"
#include "DumpFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HSQUIRRELVM v = sq_open(1024);
    if (!v) return 0;
    std::string text((const char*)data, size);
    std::string error;
    // Both with and without line instructions: they take different peephole paths.
    SQFunctionProto* f = SqDumpCompile(v, text, "fuzz.nut", (size & 1) != 0, &error);
    if (f) {
        std::string listing = SqDumpProto(f);
        SqDumpRelease(f);
    }
    sq_close(v);
    return 0;
}

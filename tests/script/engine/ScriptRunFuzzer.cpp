// libFuzzer target: compiles and runs arbitrary script text under an execution budget and a
// lowered allocation limit; any crash, sanitizer report or leak is a finding.
#include <cstddef>
#include <cstdint>

#include "squirrel.h"
#include "sqstate.h"
#include "sqvm.h"
#include "sqstdblob.h"
#include "sqstdmath.h"
#include "sqstdstring.h"

static void QuietPrint(HSQUIRRELVM, const SQChar*, ...) {}

// A low allocation limit lets growing containers reach "not enough memory" long before RSS.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sq_setalloclimit(1u << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    HSQUIRRELVM v = sq_open(1024);
    sq_setprintfunc(v, QuietPrint);
    // Only libraries without side effects outside the process (no files, no system()).
    sq_pushroottable(v);
    sqstd_register_bloblib(v);
    sqstd_register_mathlib(v);
    sqstd_register_stringlib(v);
    sq_pop(v, 1);
    _ss(v)->_opsleft = 4000;
    if (SQ_SUCCEEDED(sq_compilebuffer(v, (const SQChar*)data, (SQInteger)size, "fuzz", SQFalse))) {
        sq_pushroottable(v);
        sq_call(v, 1, SQFalse, SQFalse);
        sq_pop(v, 1);
    }
    sq_close(v);
    return 0;
}

// One registration of the five standard libraries, so the editor, the tools and the tests build
// the same VM.
#include "vexo/StandardLibraries.h"

#include "sqstdblob.h"
#include "sqstdio.h"
#include "sqstdmath.h"
#include "sqstdstring.h"
#include "sqstdsystem.h"

namespace vexo {

SQRESULT registerStandardLibraries(HSQUIRRELVM v) {
    // Each library registers into the table on top and leaves the stack as it found it.
    bool ok = SQ_SUCCEEDED(sqstd_register_bloblib(v));
    ok = SQ_SUCCEEDED(sqstd_register_iolib(v)) && ok;
    ok = SQ_SUCCEEDED(sqstd_register_systemlib(v)) && ok;
    ok = SQ_SUCCEEDED(sqstd_register_mathlib(v)) && ok;
    ok = SQ_SUCCEEDED(sqstd_register_stringlib(v)) && ok;
    return ok ? SQ_OK : SQ_ERROR;
}

}  // namespace vexo

// Standard blob library: growable in-memory byte streams.
#ifndef SQSTDBLOB_H
#define SQSTDBLOB_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

// Lets native code create blobs on the script stack and reach their bytes; a buffer pointer goes
// stale once its blob reallocates.
SQUIRREL_API SQUserPointer sqstd_createblob(HSQUIRRELVM v, SQInteger size);
SQUIRREL_API SQRESULT sqstd_getblob(HSQUIRRELVM v, SQInteger idx, SQUserPointer* ptr);
SQUIRREL_API SQInteger sqstd_getblobsize(HSQUIRRELVM v, SQInteger idx);

SQUIRREL_API SQRESULT sqstd_register_bloblib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif

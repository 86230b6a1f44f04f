// Standard math library.
#ifndef SQSTDMATH_H
#define SQSTDMATH_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

// Expects the target table on top of the stack and leaves it there.
SQUIRREL_API SQRESULT sqstd_register_mathlib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif

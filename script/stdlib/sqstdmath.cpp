// Math library: the C math functions on script numbers, computed in double and stored as float.
#include <cmath>
#include <cstdlib>

#include "sqstdmath.h"
#include "sqstdstream.h"

// Defines math_<name> for a one-argument function. Argument 1 is this, so the number is at slot 2.
// Out-of-range input gives whatever the C function yields, such as NaN for the square root of -1.
#define SINGLE_ARG_FUNC(_funcname)                           \
    static SQInteger math_##_funcname(HSQUIRRELVM v) {       \
        SQFloat f = 0;                                       \
        sq_getfloat(v, 2, &f);                               \
        sq_pushfloat(v, (SQFloat)std::_funcname((double)f)); \
        return 1;                                            \
    }

// The two-argument form keeps the script's order: atan2 takes y first, and pow takes the base
// first.
#define TWO_ARGS_FUNC(_funcname)                                          \
    static SQInteger math_##_funcname(HSQUIRRELVM v) {                    \
        SQFloat p1 = 0, p2 = 0;                                           \
        sq_getfloat(v, 2, &p1);                                           \
        sq_getfloat(v, 3, &p2);                                           \
        sq_pushfloat(v, (SQFloat)std::_funcname((double)p1, (double)p2)); \
        return 1;                                                         \
    }

static SQInteger math_srand(HSQUIRRELVM v) {
    SQInteger i;
    if (SQ_FAILED(sq_getinteger(v, 2, &i))) return sq_throwerror(v, _SC("invalid param"));
    // Seeds the C library's generator, which belongs to the process and not to this VM. The cast
    // wraps negative seeds, so -1 becomes the largest unsigned value.
    srand((unsigned int)i);
    return 0;
}

// Returns a value from 0 to RAND_MAX; equal seeds repeat the same sequence. Without a call to
// srand the generator behaves as if seeded with 1.
static SQInteger math_rand(HSQUIRRELVM v) {
    sq_pushinteger(v, (SQInteger)rand());
    return 1;
}

// Works on integers: a float argument is truncated first, so -2.7 gives 2, whereas fabs keeps the
// fraction.
static SQInteger math_abs(HSQUIRRELVM v) {
    SQInteger n = 0;
    sq_getinteger(v, 2, &n);
    // Wraps for the most negative integer instead of overflowing.
    uint32_t u = (uint32_t)n;
    // Negating in unsigned arithmetic is defined for every value: -5 becomes 4294967291, and 0
    // minus that wraps to 5.
    if (n < 0) u = 0u - u;
    sq_pushinteger(v, (SQInteger)u);
    return 1;
}

// Each line generates one wrapper, which mathlib_funcs below refers to by its math_ name. Angles
// are in radians.
SINGLE_ARG_FUNC(sqrt)
SINGLE_ARG_FUNC(fabs)
SINGLE_ARG_FUNC(sin)
SINGLE_ARG_FUNC(cos)
SINGLE_ARG_FUNC(asin)
SINGLE_ARG_FUNC(acos)
SINGLE_ARG_FUNC(log)
SINGLE_ARG_FUNC(log10)
SINGLE_ARG_FUNC(tan)
SINGLE_ARG_FUNC(atan)
TWO_ARGS_FUNC(atan2)
TWO_ARGS_FUNC(pow)
SINGLE_ARG_FUNC(floor)
SINGLE_ARG_FUNC(ceil)
SINGLE_ARG_FUNC(exp)

#define _DECL_FUNC(name, nparams, tycheck) \
    { _SC(#name), math_##name, nparams, tycheck }
static const SQRegFunction mathlib_funcs[] = {
    _DECL_FUNC(sqrt, 2, _SC(".n")),
    _DECL_FUNC(sin, 2, _SC(".n")),
    _DECL_FUNC(cos, 2, _SC(".n")),
    _DECL_FUNC(asin, 2, _SC(".n")),
    _DECL_FUNC(acos, 2, _SC(".n")),
    _DECL_FUNC(log, 2, _SC(".n")),
    _DECL_FUNC(log10, 2, _SC(".n")),
    _DECL_FUNC(tan, 2, _SC(".n")),
    _DECL_FUNC(atan, 2, _SC(".n")),
    _DECL_FUNC(atan2, 3, _SC(".nn")),
    _DECL_FUNC(pow, 3, _SC(".nn")),
    _DECL_FUNC(floor, 2, _SC(".n")),
    _DECL_FUNC(ceil, 2, _SC(".n")),
    _DECL_FUNC(exp, 2, _SC(".n")),
    _DECL_FUNC(srand, 2, _SC(".n")),
    _DECL_FUNC(rand, 1, NULL),
    _DECL_FUNC(fabs, 2, _SC(".n")),
    _DECL_FUNC(abs, 2, _SC(".n")),
    {0, 0, 0, 0},
};
#undef _DECL_FUNC

// The target table must be on top of the stack, since the constants are stored into the slot at
// -3.
SQRESULT sqstd_register_mathlib(HSQUIRRELVM v) {
    sqstd_register_functions(v, mathlib_funcs, true);
    // Published so that scripts can scale the result of rand without assuming the platform's
    // range.
    sq_pushstring(v, _SC("RAND_MAX"), -1);
    sq_pushinteger(v, RAND_MAX);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, _SC("PI"), -1);
    sq_pushfloat(v, (SQFloat)3.14159265358979323846);
    sq_newslot(v, -3, SQFalse);
    return SQ_OK;
}

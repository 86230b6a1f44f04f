// System library: environment variables, commands, clocks, calendar dates, removing and renaming files.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "sqstdstream.h"
#include "sqstdsystem.h"

// Exposes C runtime calls to Squirrel scripts as native functions. Each wrapper reads its
// arguments from the VM stack, where slot 1 is the environment object and slot 2 the script's
// first argument, and returns the number of results it pushed or the value of sq_throwerror. The
// table at the end gives the parameter counts and type masks the VM checks before a call; remove
// and rename rely on them for string arguments.
static SQInteger _system_getenv(HSQUIRRELVM v) {
    const SQChar* s;
    if (SQ_SUCCEEDED(sq_getstring(v, 2, &s))) {
        sq_pushstring(v, getenv(s), -1);
        return 1;
    }
    return 0;
}

static SQInteger _system_system(HSQUIRRELVM v) {
    const SQChar* s;
    if (SQ_SUCCEEDED(sq_getstring(v, 2, &s))) {
        sq_pushinteger(v, system(s));
        return 1;
    }
    return sq_throwerror(v, _SC("wrong param"));
}

static SQInteger _system_clock(HSQUIRRELVM v) {
    // Converting before dividing keeps fractions: half of CLOCKS_PER_SEC ticks gives 0.5.
    sq_pushfloat(v, ((SQFloat)clock()) / (SQFloat)CLOCKS_PER_SEC);
    return 1;
}

static SQInteger _system_time(HSQUIRRELVM v) {
    time_t t;
    time(&t);
    sq_pushinteger(v, (SQInteger)t);
    return 1;
}

static SQInteger _system_remove(HSQUIRRELVM v) {
    const SQChar* s;
    sq_getstring(v, 2, &s);
    if (remove(s) == -1) return sq_throwerror(v, _SC("remove() failed"));
    return 0;
}

static SQInteger _system_rename(HSQUIRRELVM v) {
    const SQChar *oldn, *newn;
    sq_getstring(v, 2, &oldn);
    sq_getstring(v, 3, &newn);
    if (rename(oldn, newn) == -1) return sq_throwerror(v, _SC("rename() failed"));
    return 0;
}

// Needs the table on top of the stack. The two pushes move it to -3 and sq_rawset pops both, so
// calls can follow one another.
static void _set_integer_slot(HSQUIRRELVM v, const SQChar* name, SQInteger val) {
    sq_pushstring(v, name, -1);
    sq_pushinteger(v, val);
    sq_rawset(v, -3);
}

static SQInteger _system_date(HSQUIRRELVM v) {
    time_t t;
    SQInteger it;
    SQInteger format = 'l';
    if (sq_gettop(v) > 1) {
        sq_getinteger(v, 2, &it);
        t = it;
        if (sq_gettop(v) > 2) sq_getinteger(v, 3, &format);
    } else {
        time(&t);
    }
    struct tm result;
    struct tm* date = (format == 'u') ? gmtime_r(&t, &result) : localtime_r(&t, &result);
    if (!date) return sq_throwerror(v, _SC("crt api failure"));
    sq_newtable(v);
    _set_integer_slot(v, _SC("sec"), date->tm_sec);
    _set_integer_slot(v, _SC("min"), date->tm_min);
    _set_integer_slot(v, _SC("hour"), date->tm_hour);
    _set_integer_slot(v, _SC("day"), date->tm_mday);
    // Stays zero-based, so January is 0, while a tm_year of 124 becomes 2024.
    _set_integer_slot(v, _SC("month"), date->tm_mon);
    _set_integer_slot(v, _SC("year"), date->tm_year + 1900);
    _set_integer_slot(v, _SC("wday"), date->tm_wday);
    _set_integer_slot(v, _SC("yday"), date->tm_yday);
    return 1;
}

#define _DECL_FUNC(name, nparams, pmask) \
    { _SC(#name), _system_##name, nparams, pmask }
// A negative count is a minimum: date may be called without arguments. The zero row ends the list.
static const SQRegFunction systemlib_funcs[] = {
    _DECL_FUNC(getenv, 2, _SC(".s")),  _DECL_FUNC(system, 2, _SC(".s")),
    _DECL_FUNC(clock, 1, NULL),        _DECL_FUNC(time, 1, NULL),
    _DECL_FUNC(date, -1, _SC(".nn")),  _DECL_FUNC(remove, 2, _SC(".s")),
    _DECL_FUNC(rename, 3, _SC(".ss")), {0, 0, 0, 0}};
#undef _DECL_FUNC

SQInteger sqstd_register_systemlib(HSQUIRRELVM v) {
    sqstd_register_functions(v, systemlib_funcs, true);
    return 1;
}

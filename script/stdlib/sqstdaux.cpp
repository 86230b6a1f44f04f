// Error reporting through the print function: compile errors, run-time errors with the
// call stack and the locals of the innermost frames (stock texts).
#include "sqstdaux.h"

// Reports script errors as text through the VM's print function, and prints nothing when none is
// set. sqstd_seterrorhandlers installs two handlers: the compile handler prints a single line,
// while the run-time handler prints the error and then calls this function for the call stack and
// locals. The walk starts above the handler's own frame and leaves the VM stack at the height it
// had.
void sqstd_printcallstack(HSQUIRRELVM v) {
    SQPRINTFUNCTION pf = sq_getprintfunc(v);
    if (!pf) return;
    SQStackInfos si;
    SQInteger i;
    SQFloat f;
    const SQChar* s;
    SQInteger level = 1;  // level 0 is the handler itself
    const SQChar* name = 0;
    SQInteger seq = 0;
    pf(v, _SC("\nCALLSTACK\n"));
    // The query fails once level passes the outermost frame, which is what ends the walk.
    while (SQ_SUCCEEDED(sq_stackinfos(v, level, &si))) {
        const SQChar* fn = _SC("unknown");
        const SQChar* src = _SC("unknown");
        if (si.funcname) fn = si.funcname;
        if (si.source) src = si.source;
        pf(v, _SC("*FUNCTION [%s()] %s line [%d]\n"), fn, src, si.line);
        level++;
    }
    pf(v, _SC("\nLOCALS\n"));
    // The locals pass covers levels 0 to 9 at most, so a deep recursion cannot flood the output;
    // the call list above has no such limit.
    for (level = 0; level < 10; level++) {
        seq = 0;
        // Each successful sq_getlocal also pushes the variable's value, which the type switch
        // reads at -1. Null means the level has no further locals, or does not exist, and nothing
        // was pushed.
        while ((name = sq_getlocal(v, level, seq))) {
            seq++;
            switch (sq_gettype(v, -1)) {
                case OT_NULL: pf(v, _SC("[%s] NULL\n"), name); break;
                case OT_INTEGER:
                    sq_getinteger(v, -1, &i);
                    pf(v, _SC("[%s] %d\n"), name, i);
                    break;
                case OT_FLOAT:
                    sq_getfloat(v, -1, &f);
                    pf(v, _SC("[%s] %.14g\n"), name, (double)f);
                    break;
                case OT_USERPOINTER: pf(v, _SC("[%s] USERPOINTER\n"), name); break;
                case OT_STRING:
                    sq_getstring(v, -1, &s);
                    pf(v, _SC("[%s] \"%s\"\n"), name, s);
                    break;
                case OT_TABLE: pf(v, _SC("[%s] TABLE\n"), name); break;
                case OT_ARRAY: pf(v, _SC("[%s] ARRAY\n"), name); break;
                case OT_CLOSURE: pf(v, _SC("[%s] CLOSURE\n"), name); break;
                case OT_NATIVECLOSURE: pf(v, _SC("[%s] NATIVECLOSURE\n"), name); break;
                case OT_GENERATOR: pf(v, _SC("[%s] GENERATOR\n"), name); break;
                case OT_USERDATA: pf(v, _SC("[%s] USERDATA\n"), name); break;
                case OT_THREAD: pf(v, _SC("[%s] THREAD\n"), name); break;
                case OT_CLASS: pf(v, _SC("[%s] CLASS\n"), name); break;
                case OT_INSTANCE: pf(v, _SC("[%s] INSTANCE\n"), name); break;
                case OT_WEAKREF: pf(v, _SC("[%s] WEAKREF\n"), name); break;
                case OT_BOOL: {
                    SQBool b = SQFalse;
                    sq_getbool(v, -1, &b);
                    pf(v, _SC("[%s] %s\n"), name, b ? _SC("true") : _SC("false"));
                } break;
                default: break;
            }
            // Balances the push by sq_getlocal; without it each printed local would leave a value
            // on the stack.
            sq_pop(v, 1);
        }
    }
}

static SQInteger _sqstd_aux_printerror(HSQUIRRELVM v) {
    SQPRINTFUNCTION pf = sq_getprintfunc(v);
    if (pf) {
        const SQChar* sErr = 0;
        if (sq_gettop(v) >= 1) {
            // Slot 1 is `this` and slot 2 the thrown value. Scripts may throw any type, and one
            // that is not a string fails here and is reported as unknown.
            if (SQ_SUCCEEDED(sq_getstring(v, 2, &sErr))) {
                pf(v, _SC("\nAN ERROR HAS OCCURED [%s]\n"), sErr);
            } else {
                pf(v, _SC("\nAN ERROR HAS OCCURED [unknown]\n"));
            }
            sqstd_printcallstack(v);
        }
    }
    return 0;
}

static void _sqstd_compiler_error(HSQUIRRELVM v, const SQChar* sErr, const SQChar* sSource, SQInteger line,
                                  SQInteger column) {
    SQPRINTFUNCTION pf = sq_getprintfunc(v);
    if (pf) {
        pf(v, _SC("%s line = (%d) column = (%d) : error %s\n"), sSource, line, column, sErr);
    }
}

// The compile handler is a plain C function and is set directly. The run-time handler must be a
// closure on the stack, which sq_seterrorhandler pops, so the stack height is unchanged
// afterwards.
void sqstd_seterrorhandlers(HSQUIRRELVM v) {
    sq_setcompilererrorhandler(v, _sqstd_compiler_error);
    sq_newclosure(v, _sqstd_aux_printerror, 0);
    sq_seterrorhandler(v);
}

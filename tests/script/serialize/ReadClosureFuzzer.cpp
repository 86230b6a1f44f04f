// libFuzzer targets: read an arbitrary compiled stream, then call what was loaded. Built twice:
// fuzz_readclosure runs only tamed programs (below), so what it finds is the reader's own;
// fuzz_readclosure_run (VEXO_FUZZ_UNRESTRICTED) runs whatever loads, with the base library,
// under an execution budget and a lowered allocation limit, so the loader's checks are tried
// against everything the interpreter does.
#include <cstdint>
#include <cstring>

#include "squirrel.h"
#include "sqstdblob.h"
#include "sqstdmath.h"
#include "sqstdstring.h"

#include "sqpcheader.h"
#include "sqclosure.h"
#include "sqfuncproto.h"
#include "sqobject.h"
#include "sqopcodes.h"
#include "sqstate.h"
#include "sqvm.h"

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

SQInteger read_input(SQUserPointer up, SQUserPointer p, SQInteger n) {
    Input* in = (Input*)up;
    size_t left = in->size - in->pos;
    size_t take = (size_t)n < left ? (size_t)n : left;
    memcpy(p, in->data + in->pos, take);
    in->pos += take;
    return (SQInteger)take;
}

void quiet_print(HSQUIRRELVM, const SQChar*, ...) {}

#ifndef VEXO_FUZZ_UNRESTRICTED
// Running arbitrary valid code can loop or grow without end, which says nothing about the reader.
// So before a loaded program runs, every backward branch is cut (a backward jump returns, other
// backward branches fall through), calls are allowed only from the top level (no recursion), no
// delegates or classes are made (no metamethods) and only a few additions run (string doubling).
// Natives and default delegates are out of reach (see below). Programs outside these rules are
// only read, not run.
struct Budget {
    int additions = 0;
    bool ok = true;
};

void tame(SQFunctionProto* f, bool top, Budget& b) {
    for (SQInteger i = 0; i < f->_ninstructions && b.ok; i++) {
        SQInstruction& ins = f->_instructions[i];
        switch (ins.op) {
            case _OP_JMP:
                if (ins._arg1 < 0) ins = SQInstruction(_OP_RETURN, 0xFF);
                break;
            case _OP_JNZ:
            case _OP_JZ:
            case _OP_AND:
            case _OP_OR:
            case _OP_FOREACH:
            case _OP_PUSHTRAP:
                if (ins._arg1 < 0) ins = SQInstruction(_OP_LINE);
                break;
            case _OP_POSTFOREACH:
                if (ins._arg1 < 1) ins = SQInstruction(_OP_LINE);
                break;
            case _OP_CALL:
            case _OP_TAILCALL:
            case _OP_RESUME:
                if (!top) b.ok = false;
                break;
            case _OP_DELEGATE:
            case _OP_CLASS: b.ok = false; break;
            case _OP_ARITH:
            case _OP_COMPARITH:
            case _OP_COMPARITHL:
                if (ins._arg3 == '+' && (!top || ++b.additions > 12)) b.ok = false;
                break;
            default: break;
        }
    }
    for (SQInteger i = 0; i < f->_nfunctions && b.ok; i++) tame(_funcproto(f->_functions[i]), false, b);
}
#endif

}  // namespace

#ifdef VEXO_FUZZ_UNRESTRICTED
// Loops and calls a run may make; growth stops at the allocation limit long before RSS does.
constexpr long long kExecutionBudget = 20000;
constexpr SQUnsignedInteger kAllocLimit = 1u << 20;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sq_setalloclimit(kAllocLimit);
    return 0;
}

// Whatever loaded runs as it is, with the libraries that touch nothing outside the process;
// a closure the program returns is called too.
void run_unrestricted(HSQUIRRELVM v) {
    sq_pushroottable(v);
    sqstd_register_bloblib(v);
    sqstd_register_mathlib(v);
    sqstd_register_stringlib(v);
    sq_pop(v, 1);
    _ss(v)->_opsleft = kExecutionBudget;
    sq_pushroottable(v);
    if (SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse)) && sq_gettype(v, -1) == OT_CLOSURE) {
        sq_pushroottable(v);
        sq_call(v, 1, SQFalse, SQFalse);
    }
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HSQUIRRELVM v = sq_open(1024);
    sq_setprintfunc(v, quiet_print);
    Input in{data, size, 0};
    SQInteger top = sq_gettop(v);
    if (SQ_SUCCEEDED(sq_readclosure(v, read_input, &in))) {
#ifdef VEXO_FUZZ_UNRESTRICTED
        run_unrestricted(v);
#else
        HSQOBJECT o;
        sq_getstackobj(v, -1, &o);
        Budget b;
        tame(_funcproto(_closure(o)->_function), true, b);
        if (b.ok) {
            // An empty root table and emptied default delegates leave no native reachable.
            const SQObjectType delegated[] = {OT_TABLE,  OT_ARRAY,     OT_STRING,   OT_INTEGER,
                                              OT_FLOAT,  OT_GENERATOR, OT_CLOSURE,  OT_NATIVECLOSURE,
                                              OT_THREAD, OT_CLASS,     OT_INSTANCE, OT_WEAKREF};
            for (SQObjectType t : delegated) {
                if (SQ_SUCCEEDED(sq_getdefaultdelegate(v, t))) {
                    sq_clear(v, -1);
                    sq_pop(v, 1);
                }
            }
            sq_newtable(v);
            sq_setroottable(v);
            sq_pushroottable(v);
            sq_call(v, 1, SQFalse, SQFalse);
        }
#endif
    } else if (sq_gettop(v) != top) {
        __builtin_trap();  // a failed read must leave the stack as it was
    }
    sq_settop(v, 0);
    sq_close(v);
    return 0;
}

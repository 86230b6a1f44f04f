// Debug information: call-stack levels and function information.
#include "sqpcheader.h"
#include "sqclosure.h"
#include "sqfuncproto.h"
#include "sqstring.h"
#include "sqvm.h"

// Reads facts about a VM's active calls from its frame array into a struct supplied by the caller.
// Both functions count levels from the innermost frame: with three frames, level 0 reads
// _callsstack[2] and level 2 reads _callsstack[0]. Names and sources found there are handed out as
// pointers into the strings held by the prototype or native closure, not as copies.
SQRESULT sq_getfunctioninfo(HSQUIRRELVM v, SQInteger level, SQFunctionInfo* fi) {
    SQInteger cssize = v->_callsstacksize;
    if (level >= 0 && cssize > level) {
        SQVM::CallInfo& ci = v->_callsstack[cssize - level - 1];
        // A native closure fails this test and ends in the same error as a level out of range.
        if (sq_isclosure(ci._closure)) {
            SQClosure* c = _closure(ci._closure);
            SQFunctionProto* proto = _funcproto(c->_function);
            fi->funcid = proto;
            fi->name = sq_type(proto->_name) == OT_STRING ? _stringval(proto->_name) : _SC("unknown");
            fi->source = (sq_type(proto->_name) == OT_STRING && sq_type(proto->_sourcename) == OT_STRING)
                             ? _stringval(proto->_sourcename)
                             : _SC("unknown");
            return SQ_OK;
        }
    }
    return sq_throwerror(v, _SC("the object is not a closure"));
}

SQRESULT sq_stackinfos(HSQUIRRELVM v, SQInteger level, SQStackInfos* si) {
    SQInteger cssize = v->_callsstacksize;
    if (level >= 0 && cssize > level) {
        // Cleared only after the range check, so a bad level leaves si untouched and a frame
        // without a usable name yields null pointers.
        memset(si, 0, sizeof(SQStackInfos));
        SQVM::CallInfo& ci = v->_callsstack[cssize - level - 1];
        switch (sq_type(ci._closure)) {
            case OT_CLOSURE: {
                SQFunctionProto* func = _funcproto(_closure(ci._closure)->_function);
                if (sq_type(func->_name) == OT_STRING) si->funcname = _stringval(func->_name);
                if (sq_type(func->_sourcename) == OT_STRING) si->source = _stringval(func->_sourcename);
                si->line = func->GetLine(ci._ip);
            } break;
            case OT_NATIVECLOSURE:
                si->source = _SC("NATIVE");
                si->funcname = _SC("unknown");
                if (sq_type(_nativeclosure(ci._closure)->_name) == OT_STRING)
                    si->funcname = _stringval(_nativeclosure(ci._closure)->_name);
                // Native code has no line records to search, so -1 stands in for the line.
                si->line = -1;
                break;
            default: break;
        }
        return SQ_OK;
    }
    return SQ_ERROR;
}

// Function prototype storage, line lookup and local-variable lookup.
#include "sqfuncproto.h"

#include "sqstring.h"

// Allocates and frees the arrays of a compiled function and answers lookups on its debug records.
// Create() sizes the arrays from the given counts and leaves their contents to the caller, and
// Release() destroys the whole object. GetLine() and GetLocal() scan records whose order matters:
// line records by ascending instruction, local records in the order the locals were closed. A
// negative count makes Create() return null before anything is allocated, while a zero count still
// gets a one-element array, so the array pointers are non-null.
SQFunctionProto* SQFunctionProto::Create(SQInteger ninstructions, SQInteger nliterals, SQInteger nparameters,
                                         SQInteger nfunctions, SQInteger noutervalues, SQInteger nlineinfos,
                                         SQInteger nlocalvarinfos, SQInteger ndefaultparams) {
    if (ninstructions < 0 || nliterals < 0 || nparameters < 0 || nfunctions < 0 || noutervalues < 0 ||
        nlineinfos < 0 || nlocalvarinfos < 0 || ndefaultparams < 0)
        return nullptr;
    SQFunctionProto* f = new SQFunctionProto();
    f->_ninstructions = ninstructions;
    f->_instructions = new SQInstruction[ninstructions ? ninstructions : 1];
    f->_nliterals = nliterals;
    f->_literals = new SQObjectPtr[nliterals ? nliterals : 1];
    f->_nparameters = nparameters;
    f->_parameters = new SQObjectPtr[nparameters ? nparameters : 1];
    f->_nfunctions = nfunctions;
    f->_functions = new SQObjectPtr[nfunctions ? nfunctions : 1];
    f->_noutervalues = noutervalues;
    f->_outervalues = new SQOuterVar[noutervalues ? noutervalues : 1];
    f->_nlineinfos = nlineinfos;
    f->_lineinfos = new SQLineInfo[nlineinfos ? nlineinfos : 1]();
    f->_nlocalvarinfos = nlocalvarinfos;
    f->_localvarinfos = new SQLocalVarInfo[nlocalvarinfos ? nlocalvarinfos : 1];
    f->_ndefaultparams = ndefaultparams;
    f->_defaultparams = new SQInteger[ndefaultparams ? ndefaultparams : 1]();
    return f;
}

SQFunctionProto::~SQFunctionProto() {
    delete[] _instructions;
    delete[] _literals;
    delete[] _parameters;
    delete[] _functions;
    delete[] _outervalues;
    delete[] _lineinfos;
    delete[] _localvarinfos;
    delete[] _defaultparams;
}

// The destructor is private, so outside code ends a prototype here; this works only because
// Create() makes it with new.
void SQFunctionProto::Release() { delete this; }

SQInteger SQFunctionProto::GetLine(SQInteger op) const {
    if (_nlineinfos <= 0) return 0;
    SQInteger line = _lineinfos[0]._line;
    for (SQInteger i = 1; i < _nlineinfos; i++) {
        if (_lineinfos[i]._op >= op) return line;
        line = _lineinfos[i]._line;
    }
    return line;
}

const SQChar* SQFunctionProto::GetLocal(SQUnsignedInteger nseq, SQUnsignedInteger nop,
                                        SQInteger& slot) const {
    SQUnsignedInteger nvars = (SQUnsignedInteger)_nlocalvarinfos;
    if (nvars < nseq) return nullptr;
    for (SQUnsignedInteger i = 0; i < nvars; i++) {
        const SQLocalVarInfo& lvi = _localvarinfos[i];
        // Both ends are inclusive. Each live record passed over lowers nseq, so nseq 1 skips one
        // live local and returns the next; slot is written only when that record is reached.
        if (lvi._start_op <= nop && lvi._end_op >= nop) {
            if (nseq == 0) {
                slot = (SQInteger)lvi._pos;
                return sq_type(lvi._name) == OT_STRING ? _stringval(lvi._name) : nullptr;
            }
            nseq--;
        }
    }
    return nullptr;
}

const char* sq_opcode_name(int op) {
    // Indexed directly by opcode, so the order of the names has to follow the opcode enum;
    // inserting an opcode there means inserting its name at the same place here.
    static const char* const names[SQ_OPCODE_COUNT] = {
        "_OP_LINE",        "_OP_LOAD",          "_OP_LOADINT",    "_OP_LOADFLOAT",
        "_OP_DLOAD",       "_OP_TAILCALL",      "_OP_CALL",       "_OP_PREPCALL",
        "_OP_PREPCALLK",   "_OP_GETK",          "_OP_MOVE",       "_OP_NEWSLOT",
        "_OP_DELETE",      "_OP_SET",           "_OP_GET",        "_OP_EQ",
        "_OP_NE",          "_OP_ARITH",         "_OP_BITW",       "_OP_RETURN",
        "_OP_LOADNULLS",   "_OP_LOADROOTTABLE", "_OP_LOADBOOL",   "_OP_DMOVE",
        "_OP_JMP",         "_OP_JNZ",           "_OP_JZ",         "_OP_LOADFREEVAR",
        "_OP_VARGC",       "_OP_GETVARGV",      "_OP_NEWTABLE",   "_OP_NEWARRAY",
        "_OP_APPENDARRAY", "_OP_GETPARENT",     "_OP_COMPARITH",  "_OP_COMPARITHL",
        "_OP_INC",         "_OP_INCL",          "_OP_PINC",       "_OP_PINCL",
        "_OP_CMP",         "_OP_EXISTS",        "_OP_INSTANCEOF", "_OP_AND",
        "_OP_OR",          "_OP_NEG",           "_OP_NOT",        "_OP_BWNOT",
        "_OP_CLOSURE",     "_OP_YIELD",         "_OP_RESUME",     "_OP_FOREACH",
        "_OP_POSTFOREACH", "_OP_DELEGATE",      "_OP_CLONE",      "_OP_TYPEOF",
        "_OP_PUSHTRAP",    "_OP_POPTRAP",       "_OP_THROW",      "_OP_CLASS",
        "_OP_NEWSLOTA"};
    if (op < 0 || op >= SQ_OPCODE_COUNT) return nullptr;
    return names[op];
}

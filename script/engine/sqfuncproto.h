// Function prototype: the compiled, immutable form of one script function.
#pragma once

#include "sqobject.h"
#include "sqopcodes.h"

enum SQOuterType { otLOCAL = 0, otSYMBOL = 1, otOUTER = 2 };

// One captured outer value: where the closure takes its value from when it is created.
struct SQOuterVar {
    SQOuterVar() : _type(otLOCAL) {}
    SQOuterVar(const SQObjectPtr& name, const SQObjectPtr& src, SQOuterType t)
        : _type(t), _name(name), _src(src) {}
    SQOuterType _type;
    SQObjectPtr _name;
    SQObjectPtr _src;  // otLOCAL: enclosing slot, otOUTER: enclosing outer index, otSYMBOL: name
};

// A named local live in [_start_op, _end_op] in stack slot _pos.
struct SQLocalVarInfo {
    SQLocalVarInfo() : _start_op(0), _end_op(0), _pos(0) {}
    SQObjectPtr _name;
    SQUnsignedInteger _start_op;
    SQUnsignedInteger _end_op;
    SQUnsignedInteger _pos;
};

struct SQLineInfo {
    SQInteger _line;
    SQInteger _op;
};

struct SQVM;

struct SQFunctionProto : public SQRefCounted {
    static SQFunctionProto* Create(SQInteger ninstructions, SQInteger nliterals, SQInteger nparameters,
                                   SQInteger nfunctions, SQInteger noutervalues, SQInteger nlineinfos,
                                   SQInteger nlocalvarinfos, SQInteger ndefaultparams);
    void Release() override;
    // Compiled-script stream (defined with the stream format).
    bool Save(SQVM* v, SQUserPointer up, SQWRITEFUNC write);
    static bool Load(SQVM* v, SQUserPointer up, SQREADFUNC read, SQObjectPtr& ret);

    // Source line of the instruction at ip (index form and pointer form).
    SQInteger GetLine(SQInteger op) const;
    SQInteger GetLine(const SQInstruction* ip) const { return GetLine((SQInteger)(ip - _instructions)); }
    // The nseq-th local alive at instruction nop (in closing order): its name and its slot
    // relative to the frame base; NULL when there is none.
    const SQChar* GetLocal(SQUnsignedInteger nseq, SQUnsignedInteger nop, SQInteger& slot) const;

    SQObjectPtr _sourcename;
    SQObjectPtr _name;
    SQInteger _stacksize = 0;
    bool _bgenerator = false;
    bool _varparams = false;

    SQInteger _ninstructions = 0;
    SQInstruction* _instructions = nullptr;
    SQInteger _nliterals = 0;
    SQObjectPtr* _literals = nullptr;
    SQInteger _nparameters = 0;
    SQObjectPtr* _parameters = nullptr;
    SQInteger _nfunctions = 0;
    SQObjectPtr* _functions = nullptr;  // nested SQFunctionProto objects
    SQInteger _noutervalues = 0;
    SQOuterVar* _outervalues = nullptr;
    SQInteger _nlineinfos = 0;
    SQLineInfo* _lineinfos = nullptr;
    SQInteger _nlocalvarinfos = 0;
    SQLocalVarInfo* _localvarinfos = nullptr;
    SQInteger _ndefaultparams = 0;
    SQInteger* _defaultparams = nullptr;  // enclosing-frame slots evaluated before _OP_CLOSURE

private:
    SQFunctionProto() = default;
    ~SQFunctionProto();
};

// Per-function compile state: registers, locals, literals, jumps and the peephole optimiser.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "sqpcheader.h"
#include "sqobject.h"
#include "sqopcodes.h"
#include "sqfuncproto.h"
#include "sqcompiler.h"

// Gathers the output of compiling one function: its instructions plus the literals, parameters,
// outer values, default parameters, line records and local variable records that go with them.
// Instructions are appended to _instructions and can be changed afterwards by position, as a jump
// needs when its target is not known at the time it is emitted. Stack bookkeeping runs beside this
// in _vlocals and _targetstack. Nested functions form a tree in which a state points to its parent
// and owns its children. BuildProto returns the result as an SQFunctionProto.
class SQFuncState {
public:
    SQFuncState(SQSharedState* ss, SQFuncState* parent, CompilerErrorFunc efunc, void* ed);
    ~SQFuncState();
    SQFuncState(const SQFuncState&) = delete;
    SQFuncState& operator=(const SQFuncState&) = delete;

    [[noreturn]] void Error(const SQChar* err);

    void AddInstruction(SQOpcode op, SQInteger arg0 = 0, SQInteger arg1 = 0, SQInteger arg2 = 0,
                        SQInteger arg3 = 0) {
        SQInstruction i(op, arg0, arg1, arg2, arg3);
        // The other overload takes a non-const reference, which a temporary cannot bind to, hence
        // the named local.
        AddInstruction(i);
    }
    void AddInstruction(SQInstruction& i);
    void SetIntructionParams(SQInteger pos, SQInteger arg0, SQInteger arg1, SQInteger arg2 = 0,
                             SQInteger arg3 = 0);
    void SetIntructionParam(SQInteger pos, SQInteger arg, SQInteger val);
    void SetIntructionArg(SQInteger pos, SQInteger arg, SQInteger val) { SetIntructionParam(pos, arg, val); }
    // Returns a copy, so editing the result leaves _instructions as it was; use SetIntructionParam
    // to patch in place. The index is not range checked.
    SQInstruction GetInstruction(SQInteger pos) const { return _instructions[(size_t)pos]; }
    void PopInstructions(SQInteger size);
    void SnoozeOpt() { _optimization = false; }

    // Index of the last instruction, not of the next free slot: 2 after three instructions, and -1
    // while there are none.
    SQInteger GetCurrentPos() const { return (SQInteger)_instructions.size() - 1; }
    SQInteger GetNumericConstant(SQInteger cons);
    SQInteger GetNumericConstant(SQFloat cons);
    SQInteger GetConstant(const SQObject& cons);

    SQInteger PushLocalVariable(const SQObject& name);
    void AddParameter(const SQObject& name);
    void AddOuterValue(const SQObject& name);
    void AddDefaultParam(SQInteger trg) { _defaultparams.push_back(trg); }
    SQInteger GetLocalVariable(const SQObject& name) const;
    SQInteger GetOuterVariable(const SQObject& name) const;
    bool IsConstant(const SQObject& name, SQObject& e) const;
    bool IsLocal(SQUnsignedInteger stkpos) const;

    // Counts the entries of _vlocals and is independent of the _stacksize field.
    SQInteger GetStackSize() const { return (SQInteger)_vlocals.size(); }
    void SetStackSize(SQInteger n);
    SQInteger AllocStackPos();
    SQInteger PushTarget(SQInteger n = -1);
    SQInteger PopTarget();
    SQInteger TopTarget() const;
    SQInteger GetUpTarget(SQInteger n) const;

    void AddLineInfos(SQInteger line, bool lineop, bool force = false);

    SQFunctionProto* BuildProto();
    SQFuncState* PushChildState(SQSharedState* ss);
    void PopChildState();

    // Objects made during compilation that must live as long as the compilation.
    SQObject CreateString(const SQChar* s, SQInteger len = -1);
    SQObject CreateTable();
    void KeepObject(const SQObjectPtr& o) { _strings.push_back(o); }

    SQObjectPtr _name;
    SQObjectPtr _sourcename;
    SQInteger _returnexp = 0;
    SQInteger _traps = 0;
    SQInteger _stacksize = 0;
    bool _varparams = false;
    bool _bgenerator = false;
    std::vector<SQInteger> _breaktargets;
    std::vector<SQInteger> _continuetargets;
    std::vector<SQInteger> _unresolvedbreaks;
    std::vector<SQInteger> _unresolvedcontinues;
    std::vector<SQObjectPtr> _functions;
    std::vector<SQInstruction> _instructions;
    std::vector<SQLocalVarInfo> _localvarinfos;
    std::vector<SQLineInfo> _lineinfos;
    std::vector<SQObjectPtr> _parameters;
    std::vector<SQOuterVar> _outervalues;
    std::vector<SQInteger> _defaultparams;
    SQFuncState* _parent;

private:
    // Literals are keyed by type and raw value, so 1 and 1.0 (and every userdata) stay apart.
    std::map<std::pair<SQUnsignedInteger, SQRawObjectVal>, SQInteger> _literalindex;
    std::vector<SQObjectPtr> _literals;
    std::vector<SQObjectPtr> _strings;
    std::vector<SQLocalVarInfo> _vlocals;
    std::vector<SQInteger> _targetstack;
    // The unique_ptrs own the nested states, so a raw pointer to a child dangles once its entry is
    // removed or this state is destroyed.
    std::vector<std::unique_ptr<SQFuncState>> _childstates;
    SQInteger _lastline = 0;
    bool _optimization = true;
    SQSharedState* _sharedstate;
    CompilerErrorFunc _errfunc;
    void* _errtarget;
};

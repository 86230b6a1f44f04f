// Code generation for one function: register allocation, literal table, line and local-variable
// records and the peephole rules that make the bytecode match the reference compiler's.
#include "sqfuncstate.h"

#include "sqstate.h"
#include "sqstring.h"
#include "sqtable.h"

// Collects the bytecode and side tables of one function while it is being compiled, then copies
// them into a prototype. Stack slots are modelled by _vlocals, where the index is the slot and a
// null name marks a temporary; _targetstack lists the slots that hold pending expression results.
// AddInstruction() merges an incoming instruction into the previous one where it can, so an emit
// does not necessarily lengthen the code. Nested functions get child states, whose _parent link is
// used to resolve captured variables. Locals have to be closed with SetStackSize() before
// BuildProto(), or their debug records are missing.
SQFuncState::SQFuncState(SQSharedState* ss, SQFuncState* parent, CompilerErrorFunc efunc, void* ed)
    : _parent(parent), _sharedstate(ss), _errfunc(efunc), _errtarget(ed) {}

SQFuncState::~SQFuncState() = default;

// Callers carry on as if this never returns; the throw guarantees it even when no handler is set.
void SQFuncState::Error(const SQChar* err) {
    if (_errfunc) _errfunc(_errtarget, err);
    throw SQCompileAbort();
}

SQInteger SQFuncState::GetNumericConstant(SQInteger cons) { return GetConstant(SQObjectPtr(cons)); }

SQInteger SQFuncState::GetNumericConstant(SQFloat cons) { return GetConstant(SQObjectPtr(cons)); }

SQInteger SQFuncState::GetConstant(const SQObject& cons) {
    // The type is part of the key, so values of different types with equal raw bits get separate
    // literals.
    std::pair<SQUnsignedInteger, SQRawObjectVal> key((SQUnsignedInteger)sq_type(cons), _rawval(cons));
    auto it = _literalindex.find(key);
    if (it != _literalindex.end()) return it->second;
    // Tested only after the lookup, so a value already in the table can still be used when the
    // table is full.
    if ((SQInteger)_literals.size() >= SQ_MAX_LITERALS) Error("internal compiler error: too many literals");
    SQInteger idx = (SQInteger)_literals.size();
    _literals.push_back(SQObjectPtr(cons));
    _literalindex.emplace(key, idx);
    return idx;
}

// Patches an instruction already emitted, such as one whose operands were not yet known. Operands
// 0, 2 and 3 keep only 8 bits, so 300 would be stored as 44; operand 1 keeps 32. A position out of
// range is ignored.
void SQFuncState::SetIntructionParams(SQInteger pos, SQInteger arg0, SQInteger arg1, SQInteger arg2,
                                      SQInteger arg3) {
    if (pos < 0 || (size_t)pos >= _instructions.size()) return;
    SQInstruction& i = _instructions[(size_t)pos];
    i._arg0 = (uint8_t)arg0;
    i._arg1 = (int32_t)arg1;
    i._arg2 = (uint8_t)arg2;
    i._arg3 = (uint8_t)arg3;
}

void SQFuncState::SetIntructionParam(SQInteger pos, SQInteger arg, SQInteger val) {
    if (pos < 0 || (size_t)pos >= _instructions.size()) return;
    SQInstruction& i = _instructions[(size_t)pos];
    switch (arg) {
        case 0: i._arg0 = (uint8_t)val; break;
        case 1:
        // Selector 4 is an alias for operand 1.
        case 4: i._arg1 = (int32_t)val; break;
        case 2: i._arg2 = (uint8_t)val; break;
        case 3: i._arg3 = (uint8_t)val; break;
    }
}

void SQFuncState::PopInstructions(SQInteger size) {
    for (SQInteger i = 0; i < size && !_instructions.empty(); i++) _instructions.pop_back();
}

SQInteger SQFuncState::AllocStackPos() {
    SQInteger npos = (SQInteger)_vlocals.size();
    _vlocals.push_back(SQLocalVarInfo());
    // _stacksize is a high-water mark: it grows with the deepest use and does not shrink when
    // slots are released, because the frame must fit the peak.
    if ((SQInteger)_vlocals.size() > _stacksize) {
        if (_stacksize > SQ_MAX_FUNC_STACKSIZE) Error("internal compiler error: too many locals");
        _stacksize = (SQInteger)_vlocals.size();
    }
    return npos;
}

// Passing -1 reserves a fresh temporary; any other n names an existing slot, such as a local, and
// reserves nothing.
SQInteger SQFuncState::PushTarget(SQInteger n) {
    if (n != -1) {
        _targetstack.push_back(n);
        return n;
    }
    n = AllocStackPos();
    _targetstack.push_back(n);
    return n;
}

// Counts down from the top: with targets 2, 5, 6, n = 0 gives 6 and n = 2 gives 2. The caller must
// keep n below the number of targets.
SQInteger SQFuncState::GetUpTarget(SQInteger n) const {
    return _targetstack[_targetstack.size() - 1 - (size_t)n];
}

SQInteger SQFuncState::TopTarget() const {
    if (_targetstack.empty()) return 0;
    return _targetstack.back();
}

// Undoes PushTarget(). A target that refers to a named local leaves _vlocals alone, since the
// variable outlives the expression.
SQInteger SQFuncState::PopTarget() {
    if (_targetstack.empty()) return 0;
    SQInteger npos = _targetstack.back();
    // Temporaries are always the topmost stack slots, so releasing one drops the last slot.
    if ((size_t)npos < _vlocals.size() && sq_type(_vlocals[(size_t)npos]._name) == OT_NULL &&
        !_vlocals.empty())
        _vlocals.pop_back();
    _targetstack.pop_back();
    return npos;
}

// Drops slots from the top until n remain. Named locals are moved to _localvarinfos with their end
// position, temporaries vanish without a record. Going from 5 slots to 3 closes slot 4 before slot
// 3, which gives the closing order GetLocal() counts in.
void SQFuncState::SetStackSize(SQInteger n) {
    SQInteger size = (SQInteger)_vlocals.size();
    while (size > n) {
        size--;
        SQLocalVarInfo lvi = _vlocals.back();
        if (sq_type(lvi._name) != OT_NULL) {
            lvi._end_op = (SQUnsignedInteger)GetCurrentPos();
            _localvarinfos.push_back(lvi);
        }
        _vlocals.pop_back();
    }
}

bool SQFuncState::IsConstant(const SQObject& name, SQObject& e) const {
    SQObjectPtr val;
    // While _consts is not a table there are no constants to find; e is written only on a hit.
    if (sq_type(_sharedstate->_consts) == OT_TABLE &&
        _table(_sharedstate->_consts)->Get(SQObjectPtr(name), val)) {
        e = val;
        return true;
    }
    return false;
}

// The merges in AddInstruction() depend on this: a load into a temporary may be folded away, but a
// load into a named local must stay because later code can read the variable.
bool SQFuncState::IsLocal(SQUnsignedInteger stkpos) const {
    if (stkpos >= _vlocals.size()) return false;
    return sq_type(_vlocals[stkpos]._name) != OT_NULL;
}

SQInteger SQFuncState::PushLocalVariable(const SQObject& name) {
    SQInteger pos = (SQInteger)_vlocals.size();
    // Slots are 8-bit operands: refuse what cannot be encoded instead of aliasing slots.
    if (pos > SQ_MAX_FUNC_STACKSIZE) Error("internal compiler error: too many locals");
    SQLocalVarInfo lvi;
    lvi._name = name;
    lvi._start_op = (SQUnsignedInteger)(GetCurrentPos() + 1);
    lvi._pos = (SQUnsignedInteger)pos;
    _vlocals.push_back(lvi);
    if ((SQInteger)_vlocals.size() > _stacksize) _stacksize = (SQInteger)_vlocals.size();
    return pos;
}

SQInteger SQFuncState::GetLocalVariable(const SQObject& name) const {
    SQInteger locals = (SQInteger)_vlocals.size();
    // Searching from the top makes the innermost declaration win over an outer one of the same
    // name. Names are compared by pointer, which requires equal strings to share one SQString.
    while (locals >= 1) {
        const SQLocalVarInfo& lvi = _vlocals[(size_t)locals - 1];
        if (sq_type(lvi._name) == OT_STRING && _string(lvi._name) == _string(name)) return locals - 1;
        locals--;
    }
    return -1;
}

SQInteger SQFuncState::GetOuterVariable(const SQObject& name) const {
    for (size_t i = 0; i < _outervalues.size(); i++)
        if (sq_type(_outervalues[i]._name) == OT_STRING && _string(_outervalues[i]._name) == _string(name))
            return (SQInteger)i;
    return -1;
}

// Decides where the closure will fetch a captured name. A local of the parent in slot 2 is stored
// as otLOCAL with 2; failing that, a name the parent captured at index 1 becomes otOUTER with 1;
// otherwise the name itself is kept as otSYMBOL. Locals are tried first so that they hide the
// parent's captures.
void SQFuncState::AddOuterValue(const SQObject& name) {
    if (_parent) {
        SQInteger pos = _parent->GetLocalVariable(name);
        if (pos == -1) {
            pos = _parent->GetOuterVariable(name);
            if (pos != -1) {
                _outervalues.push_back(SQOuterVar(SQObjectPtr(name), SQObjectPtr(pos), otOUTER));
                return;
            }
        } else {
            _outervalues.push_back(SQOuterVar(SQObjectPtr(name), SQObjectPtr(pos), otLOCAL));
            return;
        }
    }
    _outervalues.push_back(SQOuterVar(SQObjectPtr(name), SQObjectPtr(name), otSYMBOL));
}

void SQFuncState::AddParameter(const SQObject& name) {
    // A parameter is also a local, so adding the parameters in order before any other slot is
    // taken puts parameter n in slot n.
    PushLocalVariable(name);
    _parameters.push_back(SQObjectPtr(name));
}

void SQFuncState::AddLineInfos(SQInteger line, bool lineop, bool force) {
    if (_lastline != line || force) {
        SQLineInfo li;
        li._line = line;
        li._op = GetCurrentPos() + 1;
        // Must run before the push below: when the previous instruction is also _OP_LINE,
        // AddInstruction() removes the last line record, which would otherwise be the new one.
        if (lineop) AddInstruction(_OP_LINE, 0, line);
        _lineinfos.push_back(li);
        _lastline = line;
    }
}

void SQFuncState::AddInstruction(SQInstruction& i) {
    size_t size = _instructions.size();
    // _optimization being false blocks merging for one instruction; the append at the end switches
    // it on again.
    if (size > 0 && _optimization) {
        SQInstruction& pi = _instructions[size - 1];
        switch (i.op) {
            case _OP_RETURN:
                // Applies to a call whose value is returned from a nested function. With 10
                // instructions the call sits at index 9, and _returnexp has to be below 9. The
                // return itself is still appended.
                if (_parent && i._arg0 != SQ_MAX_FUNC_STACKSIZE && pi.op == _OP_CALL &&
                    _returnexp < (SQInteger)size - 1)
                    pi.op = _OP_TAILCALL;
                break;
            case _OP_GET:
                // Folds a key load into the access. LOAD 4, literal 7 followed by GET 4, 2, 4
                // becomes GETK 4, 7, 2: _arg1 keeps the literal index and _arg2 takes the object
                // slot.
                if (pi.op == _OP_LOAD && pi._arg0 == i._arg2 && !IsLocal(pi._arg0)) {
                    pi._arg2 = (uint8_t)i._arg1;
                    pi.op = _OP_GETK;
                    pi._arg0 = i._arg0;
                    return;
                }
                break;
            case _OP_PREPCALL:
                if (pi.op == _OP_LOAD && pi._arg0 == i._arg1 && !IsLocal(pi._arg0)) {
                    pi.op = _OP_PREPCALLK;
                    pi._arg0 = i._arg0;
                    pi._arg2 = i._arg2;
                    pi._arg3 = i._arg3;
                    return;
                }
                break;
            case _OP_APPENDARRAY:
                if (pi.op == _OP_LOAD && pi._arg0 == i._arg1 && !IsLocal(pi._arg0)) {
                    pi.op = _OP_APPENDARRAY;
                    pi._arg0 = i._arg0;
                    // SQ_MAX_FUNC_STACKSIZE fills the operands that this form leaves unused, while
                    // _arg1 still holds the literal index from the load.
                    pi._arg2 = SQ_MAX_FUNC_STACKSIZE;
                    pi._arg3 = SQ_MAX_FUNC_STACKSIZE;
                    return;
                }
                break;
            case _OP_MOVE:
                if ((pi.op == _OP_GET || pi.op == _OP_ARITH || pi.op == _OP_BITW) &&
                    (SQInteger)pi._arg0 == i._arg1) {
                    pi._arg0 = i._arg0;
                    // Blocks a second redirect. GET into 5 and MOVE 2 from 5 become GET into 2; if
                    // a following MOVE 3 from 2 were merged too, slot 2 would never be written.
                    _optimization = false;
                    return;
                }
                if (pi.op == _OP_MOVE) {
                    pi.op = _OP_DMOVE;
                    pi._arg2 = i._arg0;
                    pi._arg3 = (uint8_t)i._arg1;
                    return;
                }
                break;
            case _OP_LOAD:
                // The second literal index has to fit the 8-bit _arg3, hence the limit of 256; the
                // first stays in the 32-bit _arg1 and may be larger.
                if (pi.op == _OP_LOAD && i._arg1 < 256) {
                    pi.op = _OP_DLOAD;
                    pi._arg2 = i._arg0;
                    pi._arg3 = (uint8_t)i._arg1;
                    return;
                }
                break;
            case _OP_EQ:
            case _OP_NE:
                if (pi.op == _OP_LOAD && pi._arg0 == i._arg1 && !IsLocal(pi._arg0)) {
                    pi.op = i.op;
                    pi._arg0 = i._arg0;
                    pi._arg2 = i._arg2;
                    // Marks that _arg1 is now a literal index rather than a slot, taken over from
                    // the load.
                    pi._arg3 = SQ_MAX_FUNC_STACKSIZE;
                    return;
                }
                break;
            case _OP_LOADNULLS:
                // Joins neighbouring slots: a run starting at 4 with count 1 followed by slot 5
                // becomes count 2. The count rises by exactly one, so the incoming instruction
                // must cover a single slot.
                if (pi.op == _OP_LOADNULLS && pi._arg0 + pi._arg1 == i._arg0) {
                    pi._arg1 = pi._arg1 + 1;
                    return;
                }
                break;
            case _OP_LINE:
                // Two line markers in a row mean the first covers no code, so it is dropped with
                // its record and the new one takes its place.
                if (pi.op == _OP_LINE) {
                    _instructions.pop_back();
                    if (!_lineinfos.empty()) _lineinfos.pop_back();
                }
                break;
        }
    }
    _optimization = true;
    _instructions.push_back(i);
}

SQObject SQFuncState::CreateString(const SQChar* s, SQInteger len) {
    SQObjectPtr ns(SQString::Create(_sharedstate, s, len));
    // Keeps a counted reference for the life of this state, since the plain SQObject returned does
    // not hold one.
    _strings.push_back(ns);
    return ns;
}

SQObject SQFuncState::CreateTable() {
    SQObjectPtr nt(SQTable::Create(_sharedstate, 0));
    _strings.push_back(nt);
    return nt;
}

SQFunctionProto* SQFuncState::BuildProto() {
    // The array sizes come from the same vectors that are copied below, so the loops stay in
    // bounds. The vectors are copied, not moved, and this state remains intact.
    SQFunctionProto* f = SQFunctionProto::Create(
        (SQInteger)_instructions.size(), (SQInteger)_literals.size(), (SQInteger)_parameters.size(),
        (SQInteger)_functions.size(), (SQInteger)_outervalues.size(), (SQInteger)_lineinfos.size(),
        (SQInteger)_localvarinfos.size(), (SQInteger)_defaultparams.size());
    f->_stacksize = _stacksize;
    f->_sourcename = _sourcename;
    f->_bgenerator = _bgenerator;
    f->_name = _name;
    for (size_t n = 0; n < _literals.size(); n++) f->_literals[n] = _literals[n];
    for (size_t n = 0; n < _functions.size(); n++) f->_functions[n] = _functions[n];
    for (size_t n = 0; n < _parameters.size(); n++) f->_parameters[n] = _parameters[n];
    for (size_t n = 0; n < _outervalues.size(); n++) f->_outervalues[n] = _outervalues[n];
    for (size_t n = 0; n < _localvarinfos.size(); n++) f->_localvarinfos[n] = _localvarinfos[n];
    for (size_t n = 0; n < _lineinfos.size(); n++) f->_lineinfos[n] = _lineinfos[n];
    for (size_t n = 0; n < _defaultparams.size(); n++) f->_defaultparams[n] = _defaultparams[n];
    for (size_t n = 0; n < _instructions.size(); n++) f->_instructions[n] = _instructions[n];
    f->_varparams = _varparams;
    return f;
}

// The child is owned here and shares the error handler. The returned pointer survives further
// pushes, because only the unique_ptr moves when the vector grows.
SQFuncState* SQFuncState::PushChildState(SQSharedState* ss) {
    _childstates.push_back(std::make_unique<SQFuncState>(ss, this, _errfunc, _errtarget));
    return _childstates.back().get();
}

// Destroys the newest child and releases its strings, so its prototype has to be built first.
void SQFuncState::PopChildState() {
    if (!_childstates.empty()) _childstates.pop_back();
}

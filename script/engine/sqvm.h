// The virtual machine: register stack, call frames, the interpreter loop and the
// operations behind the instructions (get/set/newslot, arithmetic, calls, errors).
//
// The compiler may use: SQVM::_lasterror, SQVM::_sharedstate (through _ss(vm)),
// Raise_Error(fmt, ...).
#pragma once

#include "sqclosure.h"
#include "sqobject.h"
#include "sqopcodes.h"
#include "sqstate.h"

#include "sqconfig.h"

void sq_base_register(HSQUIRRELVM v);

// A stack of values reserved once at its maximum size and filled lazily, so it never
// moves. The interpreter keeps `SQObjectPtr&` into it (an operand, the target register) across
// operations that may push: a metamethod, a native, a nested call. With a stack that grew by
// reallocation those references would dangle, which is why stock engines re-fetch after every
// call. Here growth only constructs slots in address space reserved up front (without backing
// store until touched), so references and the interpreter's cached frame pointer stay valid.
struct SQStack {
    SQStack() : _vals(nullptr), _size(0), _capacity(0), _highwater(0), _mapped(0) {}
    ~SQStack();
    bool Reserve(SQInteger capacity);
    // Constructs or destroys values so that `n` slots exist; false beyond the capacity.
    bool resize(SQInteger n);
    SQInteger size() const { return _size; }
    SQInteger capacity() const { return _capacity; }
    SQObjectPtr& operator[](SQInteger i) const { return _vals[i]; }
    SQObjectPtr* _vals;
    SQInteger _size;
    SQInteger _capacity;
    SQInteger _highwater;  // most slots ever constructed
    size_t _mapped;
};

struct SQVM : public SQ_CHAINABLE_OBJ {
    struct VarArgsInfo {
        unsigned short size;
        unsigned short base;
    };

    typedef SQCallInfo CallInfo;

    enum ExecutionType { ET_CALL, ET_RESUME_GENERATOR, ET_RESUME_VM, ET_RESUME_THROW_VM };
    SQVM(SQSharedState* ss);
    ~SQVM();
    bool Init(SQVM* friendvm, SQInteger stacksize, SQInteger maxslots = SQ_MAX_STACK_SLOTS);
    bool Execute(SQObjectPtr& func, SQInteger target, SQInteger nargs, SQInteger stackbase,
                 SQObjectPtr& outres, SQBool raiseerror, ExecutionType et = ET_CALL);
    // Calls a native closure whose arguments are at stackbase..stackbase+nargs-1.
    bool CallNative(SQNativeClosure* nclosure, SQInteger nargs, SQInteger stackbase, SQObjectPtr& retval,
                    bool& suspend);
    // Sets up a frame for a script closure (no execution).
    bool StartCall(SQClosure* closure, SQInteger target, SQInteger nargs, SQInteger stackbase, bool tailcall);
    bool CreateClassInstance(SQClass* theclass, SQObjectPtr& inst, SQObjectPtr& constructor);
    // Calls any callable with nparams arguments at stackbase (the first is `this`).
    bool Call(SQObjectPtr& closure, SQInteger nparams, SQInteger stackbase, SQObjectPtr& outres,
              SQBool raiseerror);
    SQRESULT Suspend();

    void CallDebugHook(SQInteger type, SQInteger forcedline = 0);
    void CallErrorHandler(SQObjectPtr& e);
    bool Get(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest, bool raw, bool fetchroot);
    bool FallBackGet(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest, bool raw);
    bool Set(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val, bool fetchroot);
    bool NewSlot(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val, bool bstatic);
    bool DeleteSlot(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& res);
    bool Clone(const SQObjectPtr& self, SQObjectPtr& target);
    bool ObjCmp(const SQObjectPtr& o1, const SQObjectPtr& o2, SQInteger& res);
    bool StringCat(const SQObjectPtr& str, const SQObjectPtr& obj, SQObjectPtr& dest);
    bool IsEqual(const SQObjectPtr& o1, const SQObjectPtr& o2, bool& res);
    void ToString(const SQObjectPtr& o, SQObjectPtr& res);
    SQString* PrintObjVal(const SQObject& o);

    void Raise_Error(const SQChar* s, ...);
    void Raise_Error(const SQObjectPtr& desc);
    void Raise_IdxError(const SQObject& o);
    void Raise_CompareError(const SQObject& o1, const SQObject& o2);
    void Raise_ParamTypeError(SQInteger nparam, SQInteger typemask, SQInteger type);

    void TypeOf(const SQObjectPtr& obj1, SQObjectPtr& dest);
    bool CallMetaMethod(SQDelegable* del, SQMetaMethod mm, SQInteger nparams, SQObjectPtr& outres);
    bool ArithMetaMethod(SQInteger op, const SQObjectPtr& o1, const SQObjectPtr& o2, SQObjectPtr& dest);
    bool Return(SQInteger _arg0, SQInteger _arg1, SQObjectPtr& retval);

    bool ARITH_OP(SQUnsignedInteger op, SQObjectPtr& trg, const SQObjectPtr& o1, const SQObjectPtr& o2);
    bool BW_OP(SQUnsignedInteger op, SQObjectPtr& trg, const SQObjectPtr& o1, const SQObjectPtr& o2);
    bool NEG_OP(SQObjectPtr& trg, const SQObjectPtr& o1);
    bool CMP_OP(CmpOP op, const SQObjectPtr& o1, const SQObjectPtr& o2, SQObjectPtr& res);
    bool CLOSURE_OP(SQObjectPtr& target, SQFunctionProto* func);
    bool GETVARGV_OP(SQObjectPtr& target, const SQObjectPtr& idx, CallInfo* ci);
    bool CLASS_OP(SQObjectPtr& target, SQInteger base, SQInteger attrs);
    bool GETPARENT_OP(SQObjectPtr& o, SQObjectPtr& target);
    bool FOREACH_OP(SQObjectPtr& o1, SQObjectPtr& o2, SQObjectPtr& o3, SQObjectPtr& o4, SQInteger arg_2,
                    int exitpos, int& jump);
    bool DELEGATE_OP(SQObjectPtr& trg, SQObjectPtr& o1, SQObjectPtr& o2);
    bool LOCAL_INC(SQInteger op, SQObjectPtr& target, SQObjectPtr& a, const SQObjectPtr& incr);
    bool PLOCAL_INC(SQInteger op, SQObjectPtr& target, SQObjectPtr& a, const SQObjectPtr& incr);
    bool DerefInc(SQInteger op, SQObjectPtr& target, const SQObjectPtr& self, const SQObjectPtr& key,
                  const SQObjectPtr& incr, bool postfix);
    void PopVarArgs(VarArgsInfo& vargs);
    // Drops the variable arguments a leaving frame pushed.
    void PopFrameVarArgs(CallInfo* c) {
        for (SQInteger n = 0; n < c->_vargs_size && !_vargsstack.empty(); n++) _vargsstack.pop_back();
        c->_vargs_size = 0;
    }
    void ClearStack(SQInteger last_top);
    bool EnterFrame(SQInteger newbase, SQInteger newtop, bool tailcall);
    void LeaveFrame();
    // Grows the stack so that `top` slots (plus the overhead) exist; raises on overflow.
    bool EnsureStack(SQInteger top, bool native = false);

    void Finalize() override;
    void Mark(SQSharedState* ss) override;
    void Release() override;

    void Pop();
    void Pop(SQInteger n);
    void Remove(SQInteger n);
    void Push(const SQObjectPtr& o);
    SQObjectPtr& Top() { return _stack[_top - 1]; }
    SQObjectPtr& PopGet() { return _stack[--_top]; }
    SQObjectPtr& GetUp(SQInteger n) { return _stack[_top + n]; }
    SQObjectPtr& GetAt(SQInteger n) { return _stack[n]; }

    SQStack _stack;
    SQObjectPtrVec _vargsstack;
    SQInteger _top;
    SQInteger _stackbase;
    SQObjectPtr _roottable;
    SQObjectPtr _lasterror;
    SQObjectPtr _errorhandler;
    SQObjectPtr _debughook;

    SQObjectPtr temp_reg;

    CallInfo* _callsstack;
    SQInteger _callsstacksize;
    SQInteger _alloccallsstacksize;  // frames the reserved call stack can hold
    size_t _callsmapped;
    SQInteger _callshighwater;
    bool PushCallInfo(const CallInfo& nci);
    void PopCallInfo();

    ExceptionsTraps _etraps;
    CallInfo* ci;
    void* _foreignptr;
    // Nesting depth of Execute/native calls on this VM.
    SQInteger _nnativecalls;
    SQBool _suspended;
    SQBool _suspended_root;
    SQInteger _suspended_target;
    SQInteger _suspended_traps;
    SQInteger _suspended_vargs_size;
    SQInteger _suspended_vargs_base;
    SQInteger _nmetamethodscall;
    // Set while the debug hook runs, so it is not called for itself.
    bool _inhook;
    // Nesting of delegate-chain lookups (bounded so that long chains cannot exhaust the C stack).
    SQInteger _lookupdepth;
    bool ChargeBudget(long long cost = 1) {
        long long& left = _sharedstate->_opsleft;
        if (left < 0) return true;
        if (left < cost) {
            left = 0;
            Raise_Error(_SC("execution budget exhausted"));
            return false;
        }
        left -= cost;
        return true;
    }
};

struct AutoDec {
    AutoDec(SQInteger* n) { _n = n; }
    ~AutoDec() { (*_n)--; }
    SQInteger* _n;
};

// A stack slot by API index; an index outside the stack yields a scratch null slot
// instead of memory outside it.
inline SQObjectPtr& stack_get(HSQUIRRELVM v, SQInteger idx) {
    SQInteger abs = (idx >= 0) ? (idx + v->_stackbase - 1) : (v->_top + idx);
    if (abs < 0 || abs >= v->_stack.size()) {
        v->temp_reg.Null();
        return v->temp_reg;
    }
    return v->_stack[abs];
}

#define _ss(_vm_) (_vm_)->_sharedstate

// Script closures, native closures and generators.
#pragma once

#include "sqobject.h"

// Declares the callable objects of the engine and the records a generator needs to stop and go on.
// A script closure joins a function prototype with outer values, default parameters and an
// environment; a native closure joins a native function with outer values and argument checks. A
// generator wraps a script closure and holds its stack, variable arguments, exception traps and
// call record. The constructors of all three are private, so objects come from Create() or a
// method such as Clone().
struct SQFunctionProto;
struct SQVM;

struct SQClosure : public SQ_CHAINABLE_OBJ {
private:
    SQClosure(SQSharedState* ss, SQFunctionProto* func);

public:
    static SQClosure* Create(SQSharedState* ss, SQFunctionProto* func);
    void Release() override;
    SQClosure* Clone();
    ~SQClosure();
    bool Save(SQVM* v, SQUserPointer up, SQWRITEFUNC write);
    static bool Load(SQVM* v, SQUserPointer up, SQREADFUNC read, SQObjectPtr& ret);
    void Mark(SQSharedState* ss) override;
    // An outer value may lead back to the closure itself; dropping the values breaks such a cycle.
    void Finalize() override { _outervalues.resize(0); }
    SQObjectPtr _env;  // weak reference to the bound environment, or null
    SQObjectPtr _function;
    SQObjectPtrVec _outervalues;
    SQObjectPtrVec _defaultparams;
};

struct SQVM;
// A call frame's record, saved inside a suspended generator.
struct SQCallInfo {
    const struct SQInstruction* _ip;
    SQObjectPtr* _literals;
    SQObjectPtr _closure;
    // Plain pointer without a reference; _generatorref is what keeps the object alive.
    struct SQGenerator* _generator;
    SQObjectPtr _generatorref;  // keeps a running generator alive while its frame runs
    SQInt32 _etraps;
    SQInt32 _prevstkbase;
    SQInt32 _prevtop;
    SQInt32 _target;
    SQInt32 _ncalls;
    SQBool _root;
    SQInt32 _vargs_size;
    SQInt32 _vargs_base;
};

struct SQExceptionTrap {
    SQExceptionTrap() {}
    // The first argument goes to _stacksize although _stackbase is declared first, so brace
    // initialization in member order would swap the two.
    SQExceptionTrap(SQInteger ss, SQInteger stackbase, const SQInstruction* ip, SQInteger ex_target) {
        _stacksize = ss;
        _stackbase = stackbase;
        _ip = ip;
        _extarget = ex_target;
    }
    SQInteger _stackbase;
    SQInteger _stacksize;
    const SQInstruction* _ip;
    SQInteger _extarget;
};
typedef sqvector<SQExceptionTrap> ExceptionsTraps;

struct SQGenerator : public SQ_CHAINABLE_OBJ {
    enum SQGeneratorState { eRunning, eSuspended, eDead };

private:
    SQGenerator(SQSharedState* ss, SQClosure* closure);

public:
    static SQGenerator* Create(SQSharedState* ss, SQClosure* closure);
    ~SQGenerator();
    // Releases the saved stack and the closure at once instead of waiting for the generator itself
    // to be released.
    void Kill() {
        _state = eDead;
        _stack.resize(0);
        _closure.Null();
    }
    void Release() override;
    bool Yield(SQVM* v);
    bool Resume(SQVM* v, SQInteger target);
    void Mark(SQSharedState* ss) override;
    void Finalize() override {
        _state = eDead;
        _stack.resize(0);
        _closure.Null();
    }
    SQObjectPtr _closure;
    SQObjectPtrVec _stack;
    SQObjectPtrVec _vargsstack;
    SQCallInfo _ci;
    ExceptionsTraps _etraps;
    SQGeneratorState _state;
};

struct SQNativeClosure : public SQ_CHAINABLE_OBJ {
private:
    SQNativeClosure(SQSharedState* ss, SQFUNCTION func);

public:
    static SQNativeClosure* Create(SQSharedState* ss, SQFUNCTION func);
    SQNativeClosure* Clone();
    ~SQNativeClosure();
    void Release() override;
    void Mark(SQSharedState* ss) override;
    void Finalize() override { _outervalues.resize(0); }
    SQInteger _nparamscheck = 0;
    SQIntVec _typecheck;
    SQObjectPtrVec _outervalues;
    SQObjectPtr _env;
    SQFUNCTION _function;
    SQObjectPtr _name;
};

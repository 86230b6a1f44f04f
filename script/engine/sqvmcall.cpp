// Calls: entering and leaving script frames, native calls with their parameter checks, the
// generic Call used by the API and metamethods, error and debug hooks, and generators, which
// move a frame off the stack and back.
#include "sqpcheader.h"
#include "sqarray.h"
#include "sqclass.h"
#include "sqclosure.h"
#include "sqfuncproto.h"
#include "sqopcodes.h"
#include "sqstring.h"
#include "sqtable.h"
#include "squserdata.h"
#include "sqvm.h"

// ---- calls ---------------------------------------------------------------------

bool SQVM::StartCall(SQClosure* closure, SQInteger target, SQInteger args, SQInteger stackbase,
                     bool tailcall) {
    // Arguments already sit at stackbase and up, slot 0 being `this`. This sets up the frame only;
    // the callee's instructions run later from ci->_ip.
    SQFunctionProto* func = _funcproto(closure->_function);
    const SQInteger paramssize = func->_nparameters;
    const SQInteger newtop = stackbase + func->_stacksize;
    SQInteger nargs = args;
    // A negative _opsleft means calls are not charged. A refused charge ends the call before any
    // slot or frame has changed.
    if (_sharedstate->_opsleft >= 0 && !ChargeBudget()) return false;
    // Asks for stackbase + 2 * _stacksize slots up front, because the default and vararg loops
    // below write to _stack without checking.
    if (!EnsureStack(newtop + func->_stacksize)) return false;
    if (paramssize != nargs) {
        SQInteger ndef = func->_ndefaultparams;
        SQInteger diff;
        // Defaults belong to the last ndef parameters. With 4 parameters, 2 defaults and 3
        // arguments, diff is 1, so n starts at 1 and only the second default is copied, into
        // stackbase + 3.
        if (ndef && nargs < paramssize && (diff = paramssize - nargs) <= ndef &&
            (SQInteger)closure->_defaultparams.size() >= ndef) {
            for (SQInteger n = ndef - diff; n < ndef; n++) {
                _stack[stackbase + (nargs++)] = closure->_defaultparams[n];
            }
        } else if (func->_varparams) {
            if (nargs < paramssize) {
                Raise_Error(_SC("wrong number of parameters"));
                return false;
            }
            // Room is checked before the first push, so a refusal leaves the extra arguments where
            // they were.
            if (!_vargsstack.can_grow((SQUnsignedInteger)(nargs - paramssize))) {
                Raise_Error(_SC("not enough memory"));
                return false;
            }
            // With 2 parameters and 5 arguments, slots stackbase + 2 to 4 move to _vargsstack in
            // order. They are nulled because the frame reuses them and must not start with stale
            // values.
            for (SQInteger n = 0; n < nargs - paramssize; n++) {
                _vargsstack.push_back(_stack[stackbase + paramssize + n]);
                _stack[stackbase + paramssize + n].Null();
            }
        } else {
            Raise_Error(_SC("wrong number of parameters"));
            return false;
        }
    }

    // A bound environment replaces whatever the caller passed as `this`.
    if (sq_type(closure->_env) == OT_WEAKREF) {
        _stack[stackbase] = _weakref(closure->_env)->_obj;
    }

    if (!tailcall) {
        CallInfo lc;
        lc._ip = NULL;
        lc._literals = NULL;
        lc._generator = NULL;
        lc._etraps = 0;
        // Positions are saved relative to the caller's base. With _stackbase 10, _top 30 and
        // stackbase 25 this stores 15 and 20, from which Return gets back 25 - 15 = 10 and 10 + 20
        // = 30.
        lc._prevstkbase = (SQInt32)(stackbase - _stackbase);
        lc._target = (SQInt32)target;
        lc._prevtop = (SQInt32)(_top - _stackbase);
        lc._ncalls = 1;
        lc._root = SQFalse;
        lc._vargs_size = 0;
        lc._vargs_base = 0;
        if (!PushCallInfo(lc)) return false;
    } else {
        // A tail call reuses the current frame, keeping its _target, _root and saved positions, so
        // the result goes straight to the original caller. The count lets Return report each
        // folded call to the hook.
        ci->_ncalls++;
    }
    // Zero unless extra arguments were moved, since filling in defaults brings nargs up to
    // paramssize. With 3 extras and 7 values now on _vargsstack, the base is 4.
    ci->_vargs_size = (SQInt32)(nargs - paramssize);
    ci->_vargs_base = (SQInt32)(_vargsstack.size() - (ci->_vargs_size));
    ci->_closure = closure;
    ci->_literals = func->_literals;
    ci->_ip = func->_instructions;

    _top = newtop;
    _stackbase = stackbase;
    // Runs after _top and _stackbase are set, because the hook's arguments are pushed at _top. The
    // hook's own closure is not reported, nor is anything called while it runs.
    if (sq_type(_debughook) != OT_NULL && _rawval(_debughook) != _rawval(ci->_closure) && !_inhook)
        CallDebugHook(_SC('c'));
    return true;
}

bool SQVM::Return(SQInteger _arg0, SQInteger _arg1, SQObjectPtr& retval) {
    // The hook must run while the frame is still current, as CallDebugHook reads the function and
    // line from ci.
    if (sq_type(_debughook) != OT_NULL && _rawval(_debughook) != _rawval(ci->_closure) && !_inhook)
        for (SQInteger i = 0; i < ci->_ncalls; i++) CallDebugHook(_SC('r'));

    // Everything needed from the frame is read now: PopCallInfo destroys the record and moves ci
    // to the caller. The return value is true only for a root frame.
    SQBool broot = ci->_root;
    SQInteger last_top = _top;
    SQInteger target = ci->_target;
    SQInteger oldstackbase = _stackbase;
    _stackbase -= ci->_prevstkbase;
    _top = _stackbase + ci->_prevtop;
    PopFrameVarArgs(ci);
    PopCallInfo();
    if (broot) {
        // SQ_MAX_FUNC_STACKSIZE in _arg0 marks a return without a value; otherwise _arg1 is a
        // register counted from the finished frame's base.
        if (_arg0 != SQ_MAX_FUNC_STACKSIZE)
            retval = _stack[oldstackbase + _arg1];
        else
            retval.Null();
    } else {
        // A target of -1 means the caller wants no result.
        if (target != -1) {
            if (_arg0 != SQ_MAX_FUNC_STACKSIZE)
                _stack[_stackbase + target] = _stack[oldstackbase + _arg1];
            else
                _stack[_stackbase + target].Null();
        }
    }
    // Must follow the copy above, since the result is still in the finished frame, whose slots are
    // nulled here down to the restored _top.
    ClearStack(last_top);
    return broot ? true : false;
}

bool SQVM::CallNative(SQNativeClosure* nclosure, SQInteger nargs, SQInteger stackbase, SQObjectPtr& retval,
                      bool& suspend) {
    // The first limit covers this VM, the second all VMs that share this state, so nesting across
    // threads is bounded too.
    if (_nnativecalls + 1 > SQ_MAX_NATIVE_CALLS ||
        _ss(this)->_totalnativecalls + 1 > SQ_MAX_TOTAL_NATIVE_CALLS) {
        Raise_Error(_SC("Native stack overflow"));
        return false;
    }
    // A positive value demands exactly that many arguments, a negative one sets a minimum (-2
    // accepts 2 or more), and 0 skips the check.
    SQInteger nparamscheck = nclosure->_nparamscheck;
    if (((nparamscheck > 0) && (nparamscheck != nargs)) ||
        ((nparamscheck < 0) && (nargs < (-nparamscheck)))) {
        Raise_Error(_SC("wrong number of parameters"));
        return false;
    }

    SQInteger tcs;
    // Each mask is a set of type bits and -1 accepts any type. Arguments beyond the last mask go
    // unchecked, as do masks beyond the last argument.
    if ((tcs = (SQInteger)nclosure->_typecheck.size())) {
        for (SQInteger i = 0; i < nargs && i < tcs; i++)
            if ((nclosure->_typecheck[i] != -1) &&
                !(sq_type(_stack[stackbase + i]) & nclosure->_typecheck[i])) {
                Raise_ParamTypeError(i, nclosure->_typecheck[i], sq_type(_stack[stackbase + i]));
                return false;
            }
    }
    SQInteger outers = (SQInteger)nclosure->_outervalues.size();
    if (!EnsureStack(stackbase + nargs + outers + SQ_MIN_STACK_OVERHEAD, true)) return false;
    SQInteger oldtop = _top;
    SQInteger oldstackbase = _stackbase;
    CallInfo lci;
    lci._ip = NULL;
    lci._literals = NULL;
    lci._closure = nclosure;
    lci._generator = NULL;
    lci._etraps = 0;
    lci._prevstkbase = (SQInt32)(stackbase - _stackbase);
    lci._ncalls = 1;
    lci._prevtop = (SQInt32)(oldtop - oldstackbase);
    lci._target = -1;
    lci._root = SQFalse;
    lci._vargs_size = 0;
    lci._vargs_base = 0;
    if (!PushCallInfo(lci)) return false;
    _nnativecalls++;
    _ss(this)->_totalnativecalls++;
    _top = stackbase + nargs;
    _stackbase = stackbase;
    // Outer values go right above the arguments, so with 2 arguments the first outer is at stack
    // position 3. _top has to be set before these pushes.
    for (SQInteger i = 0; i < outers; i++) {
        Push(nclosure->_outervalues[i]);
    }
    if (sq_type(nclosure->_env) == OT_WEAKREF) {
        _stack[stackbase] = _weakref(nclosure->_env)->_obj;
    }

    // Holds the closure for the whole call, even if the native overwrites the slot it was called
    // from.
    SQObjectPtr keepalive(nclosure);
    SQInteger ret = (nclosure->_function)(this);
    _nnativecalls--;
    _ss(this)->_totalnativecalls--;
    suspend = false;
    // Tested before the sign, so that a suspend request is never treated as an error.
    if (ret == SQ_SUSPEND_FLAG)
        suspend = true;
    else if (ret < 0) {
        // The frame is undone before the error is raised, so the caller's frame is current again.
        // The native has already left its error in _lasterror.
        SQInteger last_top = _top;
        _stackbase = oldstackbase;
        _top = oldtop;
        PopCallInfo();
        ClearStack(last_top);
        Raise_Error(_lasterror);
        return false;
    }
    // Any nonzero result, the suspend flag included, means the value on top of the stack is the
    // result; 0 means null.
    if (ret != 0 && _top > 0) {
        retval = Top();
        if (!suspend) Top().Null();
    } else {
        retval.Null();
    }
    SQInteger last_top = _top;
    _stackbase = oldstackbase;
    _top = oldtop;
    PopCallInfo();
    ClearStack(last_top);
    return true;
}

bool SQVM::CreateClassInstance(SQClass* theclass, SQObjectPtr& inst, SQObjectPtr& constructor) {
    inst = theclass->CreateInstance();
    // A class without a constructor is not a failure: the null tells Call to skip the constructor
    // step.
    if (!theclass->GetConstructor(constructor)) {
        constructor.Null();
    }
    return true;
}

bool SQVM::Call(SQObjectPtr& closure, SQInteger nparams, SQInteger stackbase, SQObjectPtr& outres,
                SQBool raiseerror) {
    // The arguments must be the topmost nparams values, because the script case finds them from
    // _top and the others from stackbase. They are left on the stack for the caller to pop.
    switch (sq_type(closure)) {
        case OT_CLOSURE: return Execute(closure, _top - nparams, nparams, stackbase, outres, raiseerror);
        case OT_NATIVECLOSURE: {
            bool suspend;
            return CallNative(_nativeclosure(closure), nparams, stackbase, outres, suspend);
        }
        case OT_CLASS: {
            SQObjectPtr constr;
            SQObjectPtr temp;
            // Keeps the class referenced even if outres is the same object as closure, which the
            // next line overwrites.
            SQObjectPtr cls = closure;
            CreateClassInstance(_class(cls), outres, constr);
            if (sq_type(constr) != OT_NULL) {
                // The new instance becomes the constructor's `this`. What the constructor returns
                // lands in temp and is dropped.
                _stack[stackbase] = outres;
                return Call(constr, nparams, stackbase, temp, raiseerror);
            }
            return true;
        }
        default: return false;
    }
}

bool SQVM::CallMetaMethod(SQDelegable* del, SQMetaMethod mm, SQInteger nparams, SQObjectPtr& outres) {
    SQObjectPtr closure;
    // The caller pushes the operands first. They are popped on each path, found or not, and outres
    // is written only on success.
    if (del->GetMetaMethod(this, mm, closure)) {
        _nmetamethodscall++;
        SQObjectPtr res;
        bool ok = Call(closure, nparams, _top - nparams, res, SQFalse);
        _nmetamethodscall--;
        Pop(nparams);
        if (ok) outres = res;
        return ok;
    }
    Pop(nparams);
    return false;
}

void SQVM::CallErrorHandler(SQObjectPtr& error) {
    if (sq_type(_errorhandler) != OT_NULL) {
        SQObjectPtr out;
        // Local copies, because the handler may replace _errorhandler or the very object that
        // error refers to.
        SQObjectPtr err = error;
        SQObjectPtr handler = _errorhandler;
        Push(_roottable);
        Push(err);
        Call(handler, 2, _top - 2, out, SQFalse);
        Pop(2);
    }
}

void SQVM::CallDebugHook(SQInteger type_, SQInteger forcedline) {
    if (sq_type(ci->_closure) != OT_CLOSURE) return;
    SQObjectPtr tr;
    SQInteger nparams = 5;
    SQFunctionProto* func = _funcproto(_closure(ci->_closure)->_function);
    SQObjectPtr hook = _debughook;
    // Saved and put back at the end, so an error inside the hook cannot replace the one the script
    // is handling.
    SQObjectPtr err = _lasterror;
    Push(_roottable);
    Push(SQObjectPtr((SQInteger)type_));
    Push(func->_sourcename);
    Push(SQObjectPtr((SQInteger)(forcedline ? forcedline : func->GetLine(ci->_ip))));
    Push(func->_name);
    // Stops StartCall and Return from calling the hook for functions the hook itself calls.
    _inhook = true;
    Call(hook, nparams, _top - nparams, tr, SQFalse);
    _inhook = false;
    Pop(nparams);
    _lasterror = err;
}

SQRESULT SQVM::Suspend() {
    if (_suspended) return sq_throwerror(this, _SC("cannot suspend an already suspended vm"));
    // The count includes the native now running, since CallNative raises it before the function
    // starts.
    if (_nnativecalls != 2)
        return sq_throwerror(this, _SC("cannot suspend through native calls/metamethods"));
    // The native has to return this value itself; CallNative then sets its suspend output.
    return SQ_SUSPEND_FLAG;
}

// ---- generators ------------------------------------------------------------------

bool SQGenerator::Yield(SQVM* v) {
    if (_state == eSuspended) {
        v->Raise_Error(_SC("internal vm error, yielding dead generator"));
        return false;
    }
    if (_state == eDead) {
        v->Raise_Error(_SC("internal vm error, yielding a dead generator"));
        return false;
    }
    // Only the live part of the frame, up to _top, is moved out.
    SQInteger size = v->_top - v->_stackbase;
    _ci = *v->ci;
    _stack.resize(size);
    for (SQInteger n = 0; n < size; n++) {
        _stack[n] = v->_stack[v->_stackbase + n];
        v->_stack[v->_stackbase + n].Null();
    }
    SQInteger nvargs = v->ci->_vargs_size;
    SQInteger vargsbase = v->ci->_vargs_base;
    // Stored last to first: a, b, c is kept as c, b, a, and Resume, which takes from the back,
    // restores a, b, c.
    for (SQInteger j = nvargs - 1; j >= 0; j--) {
        _vargsstack.push_back(v->_vargsstack[vargsbase + j]);
    }
    // A generator holding a reference to itself would never be freed. Resume fills these fields in
    // again from `this` and _closure.
    _ci._generator = NULL;
    _ci._generatorref.Null();
    _ci._closure.Null();
    // Traps are kept relative to the generator's frame, so a resume at another depth works.
    for (SQInteger i = 0; i < _ci._etraps && !v->_etraps.empty(); i++) {
        // Traps come off newest first, so Resume pushes them back oldest first and the innermost
        // ends on top again. With the frame at 40, a trap base of 40 is kept as 0 and becomes 55
        // when resumed at 55.
        SQExceptionTrap t = v->_etraps.top();
        t._stackbase -= v->_stackbase;
        t._stacksize -= v->_stackbase;
        _etraps.push_back(t);
        v->_etraps.pop_back();
    }
    _state = eSuspended;
    return true;
}

bool SQGenerator::Resume(SQVM* v, SQInteger target) {
    SQInteger size = (SQInteger)_stack.size();
    if (_state == eDead) {
        v->Raise_Error(_SC("resuming dead generator"));
        return false;
    }
    if (_state == eRunning) {
        v->Raise_Error(_SC("resuming active generator"));
        return false;
    }
    if (sq_type(_closure) != OT_CLOSURE) {
        v->Raise_Error(_SC("resuming dead generator"));
        return false;
    }
    // Checked before anything is moved, so a failed resume leaves the generator suspended and
    // complete.
    if (!v->EnsureStack(v->_top + size + SQ_MIN_STACK_OVERHEAD)) return false;
    SQInteger prevtop = v->_top - v->_stackbase;
    SQCallInfo nci = _ci;
    nci._closure = _closure;
    if (!v->PushCallInfo(nci)) return false;
    SQInteger oldstackbase = v->_stackbase;
    // The frame is rebuilt at the current _top, wherever that is now, and not where it was when it
    // yielded.
    v->_stackbase = v->_top;
    v->ci->_target = (SQInt32)target;
    v->ci->_generator = this;
    // This counted reference keeps the generator alive while its frame runs; _generator is a plain
    // pointer.
    v->ci->_generatorref = this;
    v->ci->_vargs_size = (SQInt32)_vargsstack.size();

    for (SQInteger i = 0; i < _ci._etraps && !_etraps.empty(); i++) {
        SQExceptionTrap t = _etraps.top();
        t._stackbase += v->_stackbase;
        t._stacksize += v->_stackbase;
        v->_etraps.push_back(t);
        _etraps.pop_back();
    }
    for (SQInteger n = 0; n < size; n++) {
        v->_stack[v->_stackbase + n] = _stack[n];
        _stack[n].Null();
    }
    while (_vargsstack.size()) {
        v->_vargsstack.push_back(_vargsstack.back());
        _vargsstack.pop_back();
    }
    // Computed after the loop, when the values are in place, from the size recorded before the
    // loop emptied the generator's copy.
    v->ci->_vargs_base = (SQInt32)(v->_vargsstack.size() - v->ci->_vargs_size);
    v->_top = v->_stackbase + size;
    // The saved positions in _ci belong to an earlier caller, so they are replaced with the
    // present one's for Return to restore.
    v->ci->_prevtop = (SQInt32)prevtop;
    v->ci->_prevstkbase = (SQInt32)(v->_stackbase - oldstackbase);
    _state = eRunning;
    if (sq_type(v->_debughook) != OT_NULL && _rawval(v->_debughook) != _rawval(v->ci->_closure) &&
        !v->_inhook)
        v->CallDebugHook(_SC('c'));
    return true;
}

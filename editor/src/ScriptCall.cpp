// The call protocol: lookup, arguments, the parameter lock around the call, results, stack height.
#include "ScriptCall.h"

#include "vexo/CairoBinding.h"
#include "vexo/PluginInterface.h"

namespace vexo {

// The null test here and in the destructor reads the same stored pointer, so each lock is paired
// with exactly one unlock.
ParameterLockScope::ParameterLockScope(PluginInterfaceExt* plugin) : plugin_(plugin) {
    if (plugin_) plugin_->lockParameters(true);
}

ParameterLockScope::~ParameterLockScope() {
    if (plugin_) plugin_->lockParameters(false);
}

ScriptCall::ScriptCall(HSQUIRRELVM vm, const char* name) : vm_(vm) {
    if (!vm_) return;
    top_ = sq_gettop(vm_);
    sq_pushroottable(vm_);
    sq_pushstring(vm_, name, -1);
    // sq_get removes the key and, on success, leaves the value above the root table. An early
    // return leaves both for the destructor to drop, with found_ still false.
    if (SQ_FAILED(sq_get(vm_, -2))) return;
    const SQObjectType type = sq_gettype(vm_, -1);
    if (type != OT_CLOSURE && type != OT_NATIVECLOSURE) return;
    found_ = true;
    // sq_call expects the closure directly below `this`, with the arguments following in push
    // order.
    sq_pushroottable(vm_);  // `this`
}

ScriptCall::~ScriptCall() {
    if (vm_) sq_settop(vm_, top_);
}

void ScriptCall::push(SQInteger value) {
    sq_pushinteger(vm_, value);
    ++arguments_;
}

void ScriptCall::push(float value) {
    sq_pushfloat(vm_, value);
    ++arguments_;
}

void ScriptCall::push(const char* text) {
    if (text)
        sq_pushstring(vm_, text, -1);
    else
        sq_pushnull(vm_);
    ++arguments_;
}

bool ScriptCall::invoke(PluginInterfaceExt* lockOwner, bool wantResult) {
    if (!found_) return false;
    bool ok;
    {
        // The inner block ends the lock as soon as the script returns, so results are read after
        // the unlock.
        ParameterLockScope lock(lockOwner);
        // The count includes `this`: two pushed arguments give 3.
        ok = SQ_SUCCEEDED(sq_call(vm_, 1 + arguments_, wantResult ? SQTrue : SQFalse, SQTrue));
    }
    // After a failed or void call the top slot holds no result, and this flag keeps the readers
    // off it.
    hasResult_ = ok && wantResult;
    return ok;
}

bool ScriptCall::resultBool(bool fallback) const {
    SQBool b = SQFalse;
    if (!hasResult_ || sq_gettype(vm_, -1) != OT_BOOL || SQ_FAILED(sq_getbool(vm_, -1, &b))) return fallback;
    return b != SQFalse;
}

SQInteger ScriptCall::resultInteger(SQInteger fallback) const {
    SQInteger i = 0;
    // The type test matters because sq_getinteger also converts floats: a script returning 2.0
    // gets the fallback, not 2.
    if (!hasResult_ || sq_gettype(vm_, -1) != OT_INTEGER || SQ_FAILED(sq_getinteger(vm_, -1, &i)))
        return fallback;
    return i;
}

void* ScriptCall::resultPointer() const {
    if (!hasResult_ || sq_gettype(vm_, -1) != OT_USERDATA) return nullptr;
    return scriptHandlePointer(vm_, -1);
}

}  // namespace vexo

// The protocol of every call the host makes to a GUI-script root function.
#pragma once

#include "squirrel.h"

namespace vexo {

class PluginInterfaceExt;

// Holds the plug-in's parameter lock for a scope; nothing for a null plug-in. Released on every
// way out of the scope.
class ParameterLockScope {
public:
    explicit ParameterLockScope(PluginInterfaceExt* plugin);
    ~ParameterLockScope();
    ParameterLockScope(const ParameterLockScope&) = delete;
    ParameterLockScope& operator=(const ParameterLockScope&) = delete;

private:
    PluginInterfaceExt* plugin_;
};

// One call: the constructor remembers the stack height and looks the function up in the root
// table; the arguments are pushed; invoke calls it with the root table as `this` under the
// parameter lock; the results are read; the destructor restores the stack height, so the VM's
// stack is as it was after every call, whatever the script did.
class ScriptCall {
public:
    ScriptCall(HSQUIRRELVM vm, const char* name);
    ~ScriptCall();
    ScriptCall(const ScriptCall&) = delete;
    ScriptCall& operator=(const ScriptCall&) = delete;

    // The name is a function (a script or native closure) of the root table.
    bool found() const { return found_; }

    void push(SQInteger value);
    void push(float value);
    void push(const char* text);  // null pushes null

    // Calls with the arguments pushed so far; errors are raised, so the error handler reports
    // them. True when the call returned normally.
    bool invoke(PluginInterfaceExt* lockOwner, bool wantResult);

    // The result read as the protocol reads it; the fallback for a failed call, no result or a
    // result of another type.
    bool resultBool(bool fallback) const;
    SQInteger resultInteger(SQInteger fallback) const;
    void* resultPointer() const;  // a handle's pointer; null for anything else

private:
    HSQUIRRELVM vm_;
    SQInteger top_ = 0;
    SQInteger arguments_ = 0;  // pushed after `this`
    bool found_ = false;
    bool hasResult_ = false;
};

}  // namespace vexo

// The registration scopes that bind a script VM to its editor's installer while the plug-in's
// registerSquirrel method runs.
#include "vexo/ScriptFunctions.h"

#include <cassert>

namespace vexo {
namespace {

// Innermost scope of this thread. Per thread, so editors on different threads (which the
// design does not have, but tests do) never see each other's VMs.
thread_local ScriptRegistrationScope* tInnermost = nullptr;

}  // namespace

ScriptRegistrationScope::ScriptRegistrationScope(const void* vm, ScriptFunctionInstaller& installer)
    : vm_(vm), installer_(installer), outer_(tInnermost) {
    tInnermost = this;
}

ScriptRegistrationScope::~ScriptRegistrationScope() {
    assert(tInnermost == this && "registration scopes end in reverse order");
    tInnermost = outer_;
}

ScriptFunctionInstaller* ScriptRegistrationScope::installerFor(const void* vm) {
    if (!vm) return nullptr;
    for (ScriptRegistrationScope* s = tInnermost; s; s = s->outer_)
        if (s->vm_ == vm) return &s->installer_;
    return nullptr;
}

}  // namespace vexo

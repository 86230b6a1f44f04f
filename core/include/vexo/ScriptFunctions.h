// How the plug-in gives the editor's GUI script functions of its own while the core stays free of
// the script engine: the core lists its functions as plain data, and the editor installs them
// with the engine into each script VM it builds.
//
// The handshake: the editor asks getMethod("registerSquirrel", ...) for the plug-in's method and
// calls it with the VM it is building, inside a ScriptRegistrationScope that binds that VM to
// the editor's installer. The method hands its functions to the installer bound to the VM it was
// given. There is no process-wide registrar: a call outside a scope, or for another VM, installs
// nothing, so an outside loader passing its own VM handle cannot reach our engine.
#pragma once

namespace vexo {

class PluginInterface;

// One script function of the plug-in: the name of the root-table global, and what a call does to
// the plug-in that owns the calling VM (the editor's plug-in). The script calls it without
// arguments and gets null back. Records are static data of the plug-in's class, so an installed
// native may keep a pointer to its record for as long as the VM lives.
struct ScriptFunction {
    const char* name;
    void (*call)(PluginInterface& plugin);
};

// Installs the plug-in's functions into one script VM; the engine side of the seam, which the
// editor implements. Not owned by the plug-in, and never kept past the registration.
class ScriptFunctionInstaller {
public:
    // Makes the function a native global of the VM's root table; the VM's stack is left as it was.
    virtual void install(const ScriptFunction& function) = 0;

protected:
    ~ScriptFunctionInstaller() = default;
};

// Binds an installer to the script VM an editor is building, on the calling thread (the editor's
// UI thread), for the scope's lifetime. Scopes nest; the innermost binding of a VM wins.
class ScriptRegistrationScope {
public:
    ScriptRegistrationScope(const void* vm, ScriptFunctionInstaller& installer);
    ~ScriptRegistrationScope();
    ScriptRegistrationScope(const ScriptRegistrationScope&) = delete;
    ScriptRegistrationScope& operator=(const ScriptRegistrationScope&) = delete;

    // The installer bound to vm on this thread, or null when none is (also for a null vm).
    static ScriptFunctionInstaller* installerFor(const void* vm);

private:
    const void* vm_;
    ScriptFunctionInstaller& installer_;
    ScriptRegistrationScope* outer_;
};

}  // namespace vexo

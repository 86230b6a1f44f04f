// Installs the plug-in's script functions as natives of an editor VM.
#include "vexo/PluginScriptFunctions.h"

#include "vexo/PluginInterface.h"
#include "vexo/ScriptFunctions.h"
#include "vexo/ScriptHost.h"

namespace vexo {
namespace {

// Free variables of every installed native, pushed after its one parameter when it runs. The
// function record is static data of the plug-in, so the pointer stays valid for the VM's life.
constexpr SQInteger kResolverSlot = 2;  // the PluginOfVM
constexpr SQInteger kFunctionSlot = 3;  // the ScriptFunction

// The native behind every plug-in script function. The parameter check has already made sure
// the script passed nothing but `this`, so the free variables sit in their slots.
SQInteger callPluginFunction(HSQUIRRELVM vm) {
    SQUserPointer resolver = nullptr, function = nullptr;
    if (SQ_FAILED(sq_getuserpointer(vm, kResolverSlot, &resolver)) ||
        SQ_FAILED(sq_getuserpointer(vm, kFunctionSlot, &function)) || !resolver || !function)
        return 0;
    if (PluginInterface* plugin = reinterpret_cast<PluginOfVM>(resolver)(vm))
        static_cast<const ScriptFunction*>(function)->call(*plugin);
    return 0;  // no result: the script sees null
}

class NativeInstaller final : public ScriptFunctionInstaller {
public:
    NativeInstaller(HSQUIRRELVM vm, PluginOfVM pluginOf) : vm_(vm), pluginOf_(pluginOf) {}

    void install(const ScriptFunction& function) override {
        const SQInteger top = sq_gettop(vm_);
        sq_pushroottable(vm_);
        sq_pushstring(vm_, function.name, -1);
        // sq_newclosure takes the free variables from the top down: the last pushed is the first.
        sq_pushuserpointer(vm_, const_cast<ScriptFunction*>(&function));
        sq_pushuserpointer(vm_, reinterpret_cast<SQUserPointer>(pluginOf_));
        sq_newclosure(vm_, callPluginFunction, 2);
        sq_setparamscheck(vm_, 1, ".");
        sq_setnativeclosurename(vm_, -1, function.name);
        sq_newslot(vm_, -3, SQFalse);
        sq_settop(vm_, top);
    }

private:
    HSQUIRRELVM vm_;
    PluginOfVM pluginOf_;
};

}  // namespace

void registerPluginScriptFunctions(HSQUIRRELVM vm, PluginInterface* plugin, PluginOfVM pluginOf) {
    if (!vm || !plugin || !plugin->supportsMethodQuery()) return;
    const SQInteger top = sq_gettop(vm);
    const PluginMethod method = plugin->getMethod(kRegisterSquirrelMethod, kRegisterSquirrelMethodType);
    if (!method.empty()) {
        NativeInstaller installer(vm, pluginOf);
        ScriptRegistrationScope scope(vm, installer);
        (plugin->*method.method)(vm);
    } else {
        plugin->extension(kRegisterSquirrelMethod, vm, static_cast<int32_t>(sizeof(vm)),
                          EXT_READ | EXT_HANDLE);
    }
    sq_settop(vm, top);
}

}  // namespace vexo

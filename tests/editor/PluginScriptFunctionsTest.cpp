// The plug-in's own script functions in a real VM: what registration leaves in the root table,
// what a script sees when it calls them, and the extension fallback for plug-ins without the method.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ScriptRunner.h"
#include "vexo/LimiterPlugin.h"
#include "vexo/PluginScriptFunctions.h"
#include "vexo/ScriptHost.h"

using namespace vexo;

namespace {

constexpr const char* kProductPageFunction = "__fnf0543736bdab449c341461d96c98e726";
constexpr const char* kNoActionFunction = "__fn45a6372516610969373ad8a0ef81a4c7";

// The VMs here are owned by no editor; their foreign pointer is the plug-in itself.
int gLookups = 0;
PluginInterface* pluginOfTestVM(HSQUIRRELVM vm) {
    ++gLookups;
    return static_cast<PluginInterface*>(sq_getforeignptr(vm));
}

struct VM {
    HSQUIRRELVM vm = sq_open(kEditorStackSize);
    ~VM() { sq_close(vm); }

    // Type of a root-table global, OT_NULL when there is none.
    SQObjectType globalType(const char* name) {
        const SQInteger top = sq_gettop(vm);
        sq_pushroottable(vm);
        sq_pushstring(vm, name, -1);
        const SQObjectType type = SQ_SUCCEEDED(sq_get(vm, -2)) ? sq_gettype(vm, -1) : OT_NULL;
        sq_settop(vm, top);
        return type;
    }

    // The result of source run with the root table as `this` as text, or "error: ..." with the
    // engine's message.
    std::string run(const std::string& source) { return vexo::test::ScriptRunner(vm).run(source); }
};

// A DSP class that offers no method, so the editor falls back to the extension call.
class NoMethodDSP : public AudioPluginBase {
public:
    bool extension(const char* name, void* buffer, int32_t size, uint32_t flags) override {
        if (name && std::strcmp(name, kRegisterSquirrelMethod) == 0) {
            calls++;
            seenBuffer = buffer;
            seenSize = size;
            seenFlags = flags;
        }
        return false;
    }
    int calls = 0;
    void* seenBuffer = nullptr;
    int32_t seenSize = 0;
    uint32_t seenFlags = 0;
};

}  // namespace

TEST(PluginScriptFunctions, BecomeNativeGlobalsThatTakeNoArguments) {
    PluginInterface* plugin = createPluginInstance();
    VM v;
    sq_setforeignptr(v.vm, plugin);
    const SQInteger top = sq_gettop(v.vm);
    registerPluginScriptFunctions(v.vm, plugin, pluginOfTestVM);
    EXPECT_EQ(sq_gettop(v.vm), top);

    for (const char* name : {kProductPageFunction, kNoActionFunction}) {
        EXPECT_EQ(v.globalType(name), OT_NATIVECLOSURE) << name;
        EXPECT_EQ(v.run(std::string(name) + "(1)"), "error: wrong number of parameters") << name;
    }
    // Every call looks the plug-in up again, so it follows the editor's current plug-in.
    gLookups = 0;
    EXPECT_EQ(v.run(std::string("return ") + kNoActionFunction + "()"), "null");
    EXPECT_EQ(v.run(std::string("return ") + kNoActionFunction + "()"), "null");
    EXPECT_EQ(gLookups, 2);
    // Without a plug-in behind the VM the call still succeeds and does nothing.
    sq_setforeignptr(v.vm, nullptr);
    EXPECT_EQ(v.run(std::string("return ") + kProductPageFunction + "()"), "null");
    plugin->destroy();
}

TEST(PluginScriptFunctions, PluginWithoutTheMethodGetsTheExtensionCall) {
    auto* plugin = new AudioPluginFinal<NoMethodDSP>();
    VM v;
    registerPluginScriptFunctions(v.vm, plugin, pluginOfTestVM);
    EXPECT_EQ(plugin->calls, 1);
    EXPECT_EQ(plugin->seenBuffer, static_cast<void*>(v.vm));
    EXPECT_EQ(plugin->seenSize, 8);
    EXPECT_EQ(plugin->seenFlags, EXT_READ | EXT_HANDLE);
    EXPECT_EQ(v.globalType(kNoActionFunction), OT_NULL);
    registerPluginScriptFunctions(v.vm, nullptr, pluginOfTestVM);  // no plug-in: nothing to ask
    plugin->destroy();
}

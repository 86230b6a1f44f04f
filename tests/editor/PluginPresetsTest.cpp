// The script class PluginPresets in a plain VM with the standard libraries and the drawing
// binding: its methods and their checks, the blocks it hands out, instances without a store,
// and an archive whose handle the script drops.
#include <gtest/gtest.h>

#include <cstring>

#include "PresetTestSupport.h"
#include "ScriptRunner.h"
#include "vexo/CairoBinding.h"
#include "vexo/PluginPresets.h"
#include "vexo/StandardLibraries.h"

namespace {

using namespace preset_test;

class PluginPresetsTest : public PresetFolderTest {
protected:
    void SetUp() override {
        PresetFolderTest::SetUp();
        vm = sq_open(1024);
        sq_pushroottable(vm);
        vexo::registerStandardLibraries(vm);
        registerCairoBinding(vm);
        sq_pop(vm, 1);
        const SQInteger top = sq_gettop(vm);
        vexo::registerPluginPresets(vm);
        EXPECT_EQ(sq_gettop(vm), top);
        setString("folder", kFolder);
    }
    void TearDown() override {
        sq_close(vm);
        PresetFolderTest::TearDown();
    }

    void setGlobal(const char* name) {  // the value on top of the stack
        sq_pushroottable(vm);
        sq_pushstring(vm, name, -1);
        sq_push(vm, -3);
        sq_newslot(vm, -3, SQFalse);
        sq_pop(vm, 2);
    }
    void setString(const char* name, const std::string& value) {
        sq_pushstring(vm, value.c_str(), static_cast<SQInteger>(value.size()));
        setGlobal(name);
    }
    // A MemoryBlock with the bytes, owned by the script under `name`, and its size as name + "Size".
    void setBlock(const char* name, const void* data, size_t size) {
        void* block = newMemoryBlock(static_cast<int32_t>(size));
        std::memcpy(block, data, size);
        pushOwnedMemoryBlock(vm, block);
        setGlobal(name);
        sq_pushinteger(vm, static_cast<SQInteger>(size));
        setGlobal((std::string(name) + "Size").c_str());
    }

    // Runs the script; its result as text ("error: ..." on failure). A block result reads as
    // "block:" and its bytes.
    std::string run(const std::string& source) {
        auto block = [](HSQUIRRELVM v, std::string* text) {
            if (sq_gettype(v, -1) != OT_USERDATA) return false;
            const void* data = scriptHandlePointer(v, -1);
            const auto* bytes = static_cast<const char*>(data);
            *text = "block:" + std::string(bytes ? bytes : "", bytes ? memoryBlockSize(data) : 0);
            return true;
        };
        return vexo::test::ScriptRunner(vm, "test", false, block).run(source);
    }

    // The array in `expr` joined with ',' (a script helper, since arrays have no text form).
    std::string list(const std::string& expr) {
        return run("var a = " + expr +
                   "; var s = \"\"; foreach (i, n in a) s += (i ? \",\" : \"\") + n; return s;");
    }

    HSQUIRRELVM vm = nullptr;
};

TEST_F(PluginPresetsTest, ScriptSavesListsLoadsAndDeletes) {
    setBlock("state", "saved state", 11);
    setBlock("nothing", "", 0);
    const auto zip = makeZip({{"Factory/One", "one"}});
    setBlock("zip", zip.data(), zip.size());
    ASSERT_EQ(run("::p := PluginPresets(folder, zip, zipSize); return typeof p;"), "instance");

    EXPECT_EQ(run("return p.savePreset(\"mine\", state);"), "true");
    EXPECT_EQ(readFile(userPresets() + "/mine"), "saved state");
    EXPECT_EQ(run("return p.savePreset(\"empty\", nothing);"), "true");
    EXPECT_EQ(list("p.userPresets()"), "empty,mine");
    EXPECT_EQ(run("return p.loadUserPreset(\"mine\");"), "block:saved state");
    EXPECT_EQ(run("return cairo_byteptr_size(p.loadUserPreset(\"missing\"));"), "0");
    EXPECT_EQ(run("return p.deletePreset(\"mine\");"), "true");
    EXPECT_EQ(run("return p.deletePreset(\"mine\");"), "false");
    EXPECT_EQ(run("return p.savePreset(\"../escape\", state);"), "false");

    writeFile(factoryPresets() + "/Factory/Two", "two");
    EXPECT_EQ(list("p.systemPresets()"), "Factory/One,Factory/Two");
    EXPECT_EQ(run("return p.loadSystemPreset(\"Factory/One\");"), "block:one");
    EXPECT_EQ(run("return p.loadSystemPreset(\"Factory/Two\");"), "block:two");
    EXPECT_EQ(run("return cairo_byteptr_size(p.loadSystemPreset(\"none\"));"), "0");
}

TEST_F(PluginPresetsTest, TheArchiveOutlivesTheHandleItCameFrom) {
    const auto zip = makeZip({{"f", "factory bytes"}});
    setBlock("zip", zip.data(), zip.size());
    // Dropping the last reference frees the block at once; the store reads its own copy.
    EXPECT_EQ(
        run("::p := PluginPresets(folder, ::zip, zipSize); ::zip = null; return p.loadSystemPreset(\"f\");"),
        "block:factory bytes");
    // A size beyond the block the binding made is cut to the block.
    setBlock("zip", zip.data(), zip.size());
    EXPECT_EQ(run("::q := PluginPresets(folder, zip, zipSize + 100000); return q.loadSystemPreset(\"f\");"),
              "block:factory bytes");
}

TEST_F(PluginPresetsTest, EngineChecksCountsAndTypes) {
    setBlock("state", "s", 1);
    run("::p := PluginPresets(folder, state, 0);");
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"PluginPresets(folder)", "wrong number of parameters"},
        {"PluginPresets(folder, null, 0)", "parameter 2 has an invalid type 'null' ; expected: 'userdata'"},
        {"PluginPresets(1, state, 0)", "parameter 1 has an invalid type 'integer' ; expected: 'string'"},
        {"PluginPresets(folder, state, \"0\")",
         "parameter 3 has an invalid type 'string' ; expected: 'integer|float'"},
        {"p.savePreset(\"x\")", "wrong number of parameters"},
        {"p.savePreset(\"x\", 1)", "parameter 2 has an invalid type 'integer' ; expected: 'userdata'"},
        {"p.loadUserPreset(1)", "parameter 1 has an invalid type 'integer' ; expected: 'string'"},
        {"p.userPresets(1)", "wrong number of parameters"},
        {"PluginPresets.userPresets()", "parameter 0 has an invalid type 'table' ; expected: 'instance'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(std::string("return ") + c.call + ";"), std::string("error: ") + c.error);
}

TEST_F(PluginPresetsTest, InstancesWithoutAStoreDoNothing) {
    setBlock("state", "s", 1);
    run("::p := PluginPresets(folder, state, 0); class Other { } ::o := Other();");
    // A clone holds no native object; another class's instance is never taken for one.
    EXPECT_EQ(run("return (clone p).savePreset(\"x\", state);"), "null");
    EXPECT_EQ(run("return (clone p).userPresets();"), "null");
    EXPECT_EQ(run("return PluginPresets.savePreset.call(o, \"x\", state);"), "null");
    EXPECT_EQ(run("return PluginPresets.constructor.call(o, folder, state, 0);"),
              "error: cannot create presets");
    EXPECT_FALSE(fs::exists(userPresets() + "/x"));

    // A script subclass inherits the store, and a second constructor call replaces it.
    EXPECT_EQ(run("class Mine extends PluginPresets { constructor() { PluginPresets.constructor(folder, "
                  "state, 0); } }"
                  "::m := Mine(); PluginPresets.constructor.call(m, folder, state, 0); return "
                  "m.savePreset(\"x\", state);"),
              "true");
    EXPECT_EQ(readFile(userPresets() + "/x"), "s");
}

}  // namespace

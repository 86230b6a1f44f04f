// PluginPresets in a real editor: every editor VM offers the class, and a GUI script keeps the
// plug-in's state as a user preset and brings it back.
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "PresetTestSupport.h"

namespace {

using namespace preset_test;
using vexo::test::EditorOnScript;

class PresetEditorTest : public PresetFolderTest {};

TEST_F(PresetEditorTest, AGuiScriptSavesAndLoadsThePluginStateAsAPreset) {
    const std::string script = std::string("::presets := PluginPresets(\"") + kFolder +
                               "\", saveState(), 0);\n"
                               "function init() { ::saved := presets.savePreset(\"Init\", saveState()); }\n"
                               "function restore() { return loadState(presets.loadUserPreset(\"Init\")); }\n";
    EditorOnScript e(script);
    ASSERT_EQ(e.eval("typeof PluginPresets"), "class");
    EXPECT_EQ(e.eval("saved"), "true");
    EXPECT_EQ(e.eval("presets.userPresets()[0]"), "Init");
    ASSERT_TRUE(fs::is_regular_file(userPresets() + "/Init"));

    const float before = e.plugin->getParameter(0);
    e.plugin->setParameter(0, before < 0.5f ? 0.9f : 0.1f);
    EXPECT_EQ(e.eval("restore()"), "true");
    EXPECT_FLOAT_EQ(e.plugin->getParameter(0), before);
    EXPECT_EQ(e.eval("presets.deletePreset(\"Init\")"), "true");
    EXPECT_EQ(e.eval("presets.userPresets().len()"), "0");
}

}  // namespace

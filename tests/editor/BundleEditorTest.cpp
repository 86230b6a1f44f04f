// The editor as an outside loader of the bundle gets it: through the exported factories of the
// built module, with the drawing stack and the script host inside it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "vexo/PluginGuiInterface.h"
#include "vexo/PluginInterface.h"

TEST(BundleEditor, TheExportedFactoriesOpenAnEditorOnTheBundlesPlugin) {
    void* module = dlopen(VEXO_BUNDLE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto createPlugin = reinterpret_cast<vexo::PluginInterface* (*)()>(dlsym(module, "createToolkitPlugin"));
    auto createGui =
        reinterpret_cast<vexo::PluginGuiInterface* (*)()>(dlsym(module, "createToolkitPluginGui"));
    ASSERT_NE(createPlugin, nullptr);
    ASSERT_NE(createGui, nullptr);
    EXPECT_EQ(dlsym(module, "FcPatternCreate"), nullptr);  // the font queries stay inside

    vexo::PluginInterface* plugin = createPlugin();
    vexo::PluginGuiInterface* gui = createGui();
    vexo::PluginGuiInterface* other = createGui();
    EXPECT_NE(gui, other);
    other->destroy();
    // The built-in GUI script opens quietly and paints the panel.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(gui->open(plugin, nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    void* pixels = nullptr;
    int w = -1, h = -1, stride = -1;
    EXPECT_TRUE(gui->getBitmap(&pixels, &w, &h, &stride));
    EXPECT_NE(pixels, nullptr);
    EXPECT_EQ(w, 478);
    EXPECT_EQ(h, 235);
    EXPECT_EQ(stride, 4 * 478);
    EXPECT_EQ(gui->paramAt(0, 0), -1);
    EXPECT_EQ(gui->mouseDown(1, 1, 1), 1);
    gui->destroy();
    plugin->destroy();
    dlclose(module);
}

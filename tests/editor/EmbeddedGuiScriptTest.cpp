// Editors opened on the embedded GUI script: the state its main body and init leave, the fonts
// it registers once per process, the frame it paints, and a load whose inflate fails.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "vexo/FontStore.h"
#include "vexo/GuiScript.h"

using namespace vexo;
using namespace vexo::test;

namespace {

// An editor on a fresh plug-in, built from the embedded script (no image supplied).
struct EmbeddedEditor {
    EmbeddedEditor() : plugin(new ProbePlugin()), editor(std::make_unique<AudioPluginEditor>(plugin)) {
        editor->setOSInterface(&os);
        editor->initScript();
    }
    ~EmbeddedEditor() {
        editor.reset();
        plugin->destroy();
    }
    std::string eval(const std::string& expression) {
        std::string text;
        return editor->evaluate(expression, &text) ? text : "error";
    }
    std::vector<unsigned char> frame() {
        const auto* pixels = static_cast<const unsigned char*>(editor->getPixels());
        return std::vector<unsigned char>(pixels, pixels + editor->getStride() * editor->getHeight());
    }

    ProbePlugin* plugin;
    RecordingOS os;
    std::unique_ptr<AudioPluginEditor> editor;
};

size_t registeredFonts() { return FontStore::instance()->files().size(); }

TEST(EmbeddedGuiScript, OpensQuietlyWithThePanelsState) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EmbeddedEditor e;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(guiScriptPacked, 0);

    EXPECT_EQ(e.eval("frameCounter"), "1");  // the main body's one tick, before init
    EXPECT_EQ(e.eval("gamma1_lev0"), "0.1");
    EXPECT_EQ(e.eval("gamma1_lev1"), "1");
    EXPECT_EQ(e.eval("gamma1_fade"), "0.1");
    // Where the definitions in force come from: later sources replace earlier ones.
    EXPECT_EQ(e.eval("updateParams.getinfos().src"), "script");
    EXPECT_EQ(e.eval("fadeoutRect.getinfos().src"), "widgets");
    EXPECT_EQ(e.eval("tick.getinfos().src"), "../../toolkit/scripts/toolkitx");
    EXPECT_EQ(e.eval("colorProc.getinfos().src"), "../../toolkit/scripts/cairo");
    EXPECT_EQ(e.eval("\"updateSingleParam\" in getroottable() || \"dragEnter\" in getroottable()"), "false");
    EXPECT_EQ(e.eval("screen.width + \"x\" + screen.height"), "478x235");
    EXPECT_EQ(e.editor->getWidth(), 478);
    EXPECT_EQ(e.editor->getHeight(), 235);
    EXPECT_EQ(e.editor->paramAt(10, 10), -1);

    const auto& families = FontStore::instance()->families();
    for (const char* family : {"ifont", "keltofont-cond", "keltofont"}) {
        EXPECT_EQ(families.count(family), 1u) << family;
    }
    EXPECT_EQ(families.at("ifont").front().style, "Medium");
    EXPECT_EQ(families.at("keltofont-cond").front().style, "Condensed");
    EXPECT_EQ(families.at("keltofont").front().style, "Regular");
}

TEST(EmbeddedGuiScript, ASecondEditorAddsNoFontsAndPaintsTheSameFrame) {
    EmbeddedEditor first;
    const size_t fonts = registeredFonts();
    testing::internal::CaptureStdout();
    EmbeddedEditor second;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(registeredFonts(), fonts);
    EXPECT_EQ(first.frame(), second.frame());
    // Ticks, parameter refreshes and hovering over the panel print nothing either.
    testing::internal::CaptureStdout();
    for (int i = 0; i < 5; i++) second.editor->tick();
    second.editor->updateParams();
    second.editor->mouseMove(430, 20);
    second.editor->mouseMove(200, 100);
    second.editor->paint();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(EmbeddedGuiScript, AFailedInflateIsReportedAndRetried) {
    PackedScript& blob = embeddedGuiScriptBlob();
    const PackedScript intact = blob;
    const std::vector<unsigned char> damaged(64, 0x5A);
    blob.compressed = damaged.data();
    blob.compressedLength = static_cast<int32_t>(damaged.size());
    guiScriptPacked = 1;
    testing::internal::CaptureStderr();
    {
        EmbeddedEditor failed;
        EXPECT_EQ(failed.editor->getWidth(), 0);  // no script: the 0 x 0 fallback frame
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "script error\n");
    EXPECT_EQ(guiScriptPacked, 1);

    blob = intact;
    EmbeddedEditor retried;
    EXPECT_EQ(guiScriptPacked, 0);
    EXPECT_EQ(retried.editor->getWidth(), 478);
}

}  // namespace

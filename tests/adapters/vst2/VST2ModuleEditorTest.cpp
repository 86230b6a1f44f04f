// The built module's editor as a Linux host meets it, through dlopen and literal opcodes: the
// module is one file that needs nothing from the build tree, measures its editor while closed,
// and opens it only in an NSView of its own AppKit (never in an X11 window id or a view of
// another AppKit).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BuiltModule.h"
#include "appkit/AppKit.h"

namespace vst2test {
namespace {

bool isPanelSize(const ERect* rect) {
    return rect != nullptr && rect->top == 0 && rect->left == 0 && rect->bottom == 235 && rect->right == 478;
}

// A user copies the module alone into ~/.vst/: it loads with the system's libraries only.
TEST_F(Vst2Module, IsOneFileThatNeedsNothingFromTheBuildTree) {
    const ElfNames names = readElfNames(VEXO_VST2_MODULE);
    EXPECT_FALSE(names.needed.empty());
    for (const std::string& library : names.needed)
        EXPECT_EQ(library.rfind("libplatform_", 0), std::string::npos) << library;
    EXPECT_TRUE(names.runPaths.empty()) << names.runPaths.front();

    char folder[] = "/tmp/vexo-vst2-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::filesystem::path copy = std::filesystem::path(folder) / "Vexo Limiter.so";
    std::filesystem::copy_file(VEXO_VST2_MODULE, copy);
    {
        Module alone(copy.c_str());
        ASSERT_NE(alone.handle, nullptr) << dlerror();
        Effect fx(alone.entry("VSTPluginMain")(ScriptedHost::callback));
        ASSERT_NE(fx.get(), nullptr);
        EXPECT_EQ(fx->flags, 0x31);
        ERect* rect = nullptr;
        EXPECT_EQ(fx.dispatch(op::EditGetRect, 0, 0, &rect), 1);
        EXPECT_TRUE(isPanelSize(rect));
    }
    std::filesystem::remove_all(folder);
}

// Hosts ask for the size before they open the editor: a temporary editor measures the panel, and
// the rectangle stays where the host was pointed.
TEST_F(Vst2Module, ClosedEditorMeasuresTheLimiterPanel) {
    auto fx = create();
    ERect* rect = nullptr;
    ASSERT_EQ(fx->dispatch(op::EditGetRect, 0, 0, &rect), 1);
    EXPECT_TRUE(isPanelSize(rect));
    ERect* again = nullptr;
    ASSERT_EQ(fx->dispatch(op::EditGetRect, 0, 0, &again), 1);
    EXPECT_EQ(again, rect);
    EXPECT_TRUE(isPanelSize(rect));
    EXPECT_EQ(fx->dispatch(op::EditGetRect, 0, 0, nullptr), 0);
}

// Ardour, Carla, Qtractor and JUCE hosts pass an X11 window id to effEditOpen. Nothing that is
// not a live NSView of the module's own AppKit is ever treated as one: the open is refused, and
// the effect carries on closed.
TEST_F(Vst2Module, EditOpenRefusesWhatIsNoViewOfItsOwn) {
    auto fx = create();
    fx->start();
    // A real NSView, but of the test's AppKit: the module carries its own copy.
    NSView* foreignView = (new NSView())->initWithFrame(NSMakeRect(0, 0, 800, 600));
    unsigned char bytes[256] = {};
    void* const foreign[] = {
        reinterpret_cast<void*>(std::uintptr_t{0x3e00004}),  // an X11 window id
        bytes,
        foreignView,
        nullptr,
    };
    for (void* parent : foreign) {
        EXPECT_EQ(fx->dispatch(op::EditOpen, 0, 0, parent), 0) << parent;
        EXPECT_EQ(fx->dispatch(op::EditKeyDown, 'a', 0), 0);
        EXPECT_EQ(fx->dispatch(op::EditKeyUp, 'a', 0), 0);
        EXPECT_EQ(fx->dispatch(op::EditIdle), 0);
    }
    EXPECT_EQ(bytes[0], 0);
    EXPECT_TRUE(foreignView->subviews().empty());
    EXPECT_EQ(fx->dispatch(op::EditClose), 0);
    ERect* rect = nullptr;
    EXPECT_EQ(fx->dispatch(op::EditGetRect, 0, 0, &rect), 1);
    EXPECT_TRUE(isPanelSize(rect));
    Channels in = testSignal(2, 128), out(2, std::vector<float>(128, 1.0f));
    fx->replacing(in, out, 128);
    EXPECT_EQ(out[0][0], 0.0f);  // the limiter still runs: its look-ahead starts silent
    foreignView->release();
}

}  // namespace
}  // namespace vst2test

// The editor view of the built VST3 bundle, reached only through the bundle's own interfaces
// and attached to a host window of the stand-ins the test shares with it.
#include <memory>
#include <string>

#include "ViewTestSupport.h"
#include "carbon/SystemClock.h"
#include "vexo/PluginGuiInterface.h"
#include "vexo/PluginInterface.h"
#include "vst3host/Module.h"

namespace vexo::testing {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using ::testing::IsEmpty;
using vst3host::HostApplication;
using vst3host::Module;
using vst3host::PluginInstance;

class BundleView : public ::testing::Test {
protected:
    void SetUp() override {
        pool = new NSAutoreleasePool();
        std::string error;
        module = Module::open(VEXO_VST3_BUNDLE, &error);
        ASSERT_NE(module, nullptr) << error;
        TUID cid{};
        ASSERT_TRUE(module->firstAudioClass(cid));
        instance = PluginInstance::create(module->factory(), cid, &app, &error);
        ASSERT_NE(instance, nullptr) << error;
        view = instance->controller()->createView("editor");
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        if (view != nullptr) view->release();
        instance.reset();
        module.reset();
        pool->release();
    }
    // The size the bundle's own editor reports for its built-in GUI script, through the
    // toolkit exports; 0 x 0 when the script gives no bitmap.
    std::pair<int, int> builtInEditorSize() const {
        auto makePlugin = reinterpret_cast<PluginInterface* (*)()>(module->symbol("createToolkitPlugin"));
        auto makeGui = reinterpret_cast<PluginGuiInterface* (*)()>(module->symbol("createToolkitPluginGui"));
        EXPECT_TRUE(makePlugin != nullptr && makeGui != nullptr);
        if (makePlugin == nullptr || makeGui == nullptr) return {0, 0};
        PluginInterface* plugin = makePlugin();
        PluginGuiInterface* gui = makeGui();
        gui->open(plugin, nullptr);
        gui->paint();
        int w = 0, h = 0;
        gui->getBitmap(nullptr, &w, &h, nullptr);
        gui->destroy();
        plugin->destroy();
        return {w, h};
    }

    standin::TestClock clock;
    NSAutoreleasePool* pool = nullptr;
    HostWindow host;
    HostApplication app;
    RecordingFrame frame;
    std::unique_ptr<Module> module;
    std::unique_ptr<PluginInstance> instance;
    IPlugView* view = nullptr;
};

TEST_F(BundleView, PlatformTypes) {
    EXPECT_EQ(view->isPlatformTypeSupported("NSView"), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported("HIView"), kResultFalse);
    EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), kNotImplemented);
    EXPECT_EQ(view->attached(host.parent(), "X11EmbedWindowID"), kResultFalse);
    EXPECT_THAT(host.parent()->subviews(), IsEmpty());
}

// The panel's 478 x 235, or 400 x 300 for an editor without a bitmap.
TEST_F(BundleView, AttachedTellsTheFrameTheEditorsSize) {
    const auto [w, h] = builtInEditorSize();
    const bool panel = w > 0 && h > 0;
    if (panel) {
        EXPECT_TRUE(w == 478 && h == 235) << w << " x " << h;
    }
    ASSERT_EQ(view->setFrame(&frame), kResultTrue);
    ASSERT_EQ(view->attached(host.parent(), "NSView"), kResultOk);
    ASSERT_EQ(frame.resized.size(), 1u);
    EXPECT_TRUE(sameRect(frame.resized[0], panel ? w : 400, panel ? h : 300));
    ViewRect size{};
    EXPECT_EQ(view->getSize(&size), kResultTrue);
    EXPECT_TRUE(sameRect(size, panel ? w : 400, panel ? h : 300));
    ASSERT_EQ(host.parent()->subviews().size(), 1u);
    // The editor runs on the host's run loop and draws into the host's window.
    const NSUInteger displays = host.window->standinDisplayCount();
    NSRunLoop::currentRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.1));
    EXPECT_GT(host.window->standinDisplayCount(), displays);
}

TEST_F(BundleView, KeysWheelAndRemoval) {
    ASSERT_EQ(view->attached(host.parent(), "NSView"), kResultOk);
    // Whatever the script answers, keys reach it through the table and come back as results.
    for (int16 keyCode : {0, 4, 7, 24, 40, 57}) {
        const tresult down = view->onKeyDown(u'a', keyCode, 0);
        EXPECT_TRUE(down == kResultTrue || down == kResultFalse) << keyCode;
        const tresult up = view->onKeyUp(u'a', keyCode, 0);
        EXPECT_TRUE(up == kResultTrue || up == kResultFalse) << keyCode;
    }
    EXPECT_EQ(view->onWheel(1.0f), kResultTrue);  // an open editor receives every wheel event
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_THAT(host.parent()->subviews(), IsEmpty());
    EXPECT_EQ(NSRunLoop::currentRunLoop()->standinTimerCount(), 0u);
    EXPECT_EQ(view->onWheel(1.0f), kResultFalse);
    EXPECT_EQ(view->onKeyDown(u'a', 0, 0), kResultFalse);
    EXPECT_EQ(view->removed(), kResultOk);
}

// A host that releases the component before the view: the view outlives it harmlessly.
TEST_F(BundleView, ComponentReleasedBeforeTheView) {
    ASSERT_EQ(view->attached(host.parent(), "NSView"), kResultOk);
    instance.reset();
    EXPECT_THAT(host.parent()->subviews(), IsEmpty());
    NSRunLoop::currentRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.1));
    EXPECT_EQ(view->onKeyDown(u'a', 0, 0), kResultFalse);
    EXPECT_EQ(view->removed(), kResultOk);
}

}  // namespace
}  // namespace vexo::testing

// The VST3 editor view over the limiter, with recording editors: platform types, attaching into a
// stand-in window, the size the host is told, keys through the shared VST table, the wheel,
// removal, and the component going away under an open editor.
#include <memory>

#include "VST3WrapperEffect.h"
#include "VST3WrapperView.h"
#include "ViewTestSupport.h"
#include "carbon/SystemClock.h"
#include "vexo/CocoaEditorView.h"
#include "vexo/ToolkitViewCocoa.h"

namespace vexo::testing {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using vst3::VST3WrapperEffect;
using vst3::VST3WrapperView;
using vst3host::HostApplication;

class Vst3View : public ::testing::Test {
protected:
    void SetUp() override {
        FakeGuiFactory::reset();
        // Made before any toolkit object and released last in TearDown(), so that autoreleased
        // objects have a pool for the whole test.
        pool = new NSAutoreleasePool();
        fx = new VST3WrapperEffect(createPluginInstance, vst3::createVst3EditorView, &FakeGuiFactory::make);
        ASSERT_EQ(fx->initialize(&app), kResultOk);
        IEditController* controller = fx;
        plugView = controller->createView("editor");
        ASSERT_NE(plugView, nullptr);
        // The same object under its concrete type, for looking inside. It holds no reference of
        // its own, so only plugView is released.
        view = static_cast<VST3WrapperView*>(plugView);
    }
    void TearDown() override {
        if (plugView != nullptr) plugView->release();
        // Null when a test has already released the component itself.
        if (fx != nullptr) {
            fx->terminate();
            fx->release();
        }
        host.reset();
        pool->release();
    }
    // The frame is set first because attaching reports the editor's size to it. The discarded
    // take() empties the log of calls made while opening, so a test compares only what it causes
    // itself.
    void attach() {
        ASSERT_EQ(plugView->setFrame(&frame), kResultTrue);
        ASSERT_EQ(plugView->attached(host->parent(), "NSView"), kResultOk);
        FakeGuiFactory::last->take();
    }

    standin::TestClock clock;
    NSAutoreleasePool* pool = nullptr;
    std::unique_ptr<HostWindow> host = std::make_unique<HostWindow>();
    HostApplication app;
    RecordingFrame frame;
    VST3WrapperEffect* fx = nullptr;
    IPlugView* plugView = nullptr;
    VST3WrapperView* view = nullptr;
};

TEST_F(Vst3View, AnswersNSViewOnly) {
    EXPECT_EQ(plugView->isPlatformTypeSupported("NSView"), kResultTrue);
    EXPECT_EQ(plugView->isPlatformTypeSupported("HIView"), kResultFalse);
    // The match is exact, so even a lower-case "nsview" is refused. These types get
    // kNotImplemented, while HIView gets kResultFalse.
    for (const char* type : {"X11EmbedWindowID", "HWND", "nsview", ""})
        EXPECT_EQ(plugView->isPlatformTypeSupported(type), kNotImplemented) << type;
    EXPECT_EQ(plugView->isPlatformTypeSupported(nullptr), kNotImplemented);
    // A Linux host keeps its generic editor: nothing is made for its window type.
    EXPECT_EQ(plugView->attached(host->parent(), "X11EmbedWindowID"), kResultFalse);
    EXPECT_EQ(plugView->attached(host->parent(), "HIView"), kResultFalse);
    EXPECT_EQ(FakeGuiFactory::made, 0);
}

TEST_F(Vst3View, CreateViewGivesAViewForEditorOnly) {
    IEditController* controller = fx;
    EXPECT_EQ(controller->createView("Editor"), nullptr);
    EXPECT_EQ(controller->createView(nullptr), nullptr);
    void* obj = nullptr;
    ASSERT_EQ(plugView->queryInterface(IPlugView::iid, &obj), kResultOk);
    EXPECT_EQ(obj, plugView);
    // queryInterface() added a reference. A count of 1 after this release shows that just the
    // fixture's reference is left.
    EXPECT_EQ(plugView->release(), 1u);
}

TEST_F(Vst3View, AttachedTellsTheHostTheEditorsSizeAndShowsIt) {
    attach();
    ASSERT_EQ(frame.resized.size(), 1u);
    EXPECT_TRUE(sameRect(frame.resized[0], 478, 235));
    ViewRect size{};
    ASSERT_EQ(plugView->getSize(&size), kResultTrue);
    EXPECT_TRUE(sameRect(size, 478, 235));
    ToolkitViewCocoa* layer = view->getCocoaView();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->plugin, fx->getPlugin());
    // The layer holds the address of the effect's own flag, so a change marked by the effect is
    // seen without passing it on.
    EXPECT_EQ(layer->guiDirty, &fx->guiDirtyFlag());
    EXPECT_FALSE(layer->ownsGui);
    EXPECT_EQ(FakeGuiFactory::last->os, layer);
    ASSERT_EQ(host->parent()->subviews().size(), 1u);
    EXPECT_EQ(host->parent()->subviews()[0], layer->view);
    EXPECT_EQ(view->getSystemWindow(), host->parent());
}

TEST_F(Vst3View, AnEditorWithoutASizeIsShownAt400By300) {
    // Set before attach(), since the editor is made during attaching.
    FakeGuiFactory::width = 0;
    FakeGuiFactory::height = 0;
    attach();
    ASSERT_EQ(frame.resized.size(), 1u);
    EXPECT_TRUE(sameRect(frame.resized[0], 400, 300));
}

TEST_F(Vst3View, AttachingAgainReplacesTheEditor) {
    attach();
    FakeGui* first = FakeGuiFactory::last;
    bool firstAlive = true;
    // The first editor is deleted by the second attach, so its end is read from this local flag
    // and not through the dangling pointer.
    first->alive = &firstAlive;
    ASSERT_EQ(plugView->attached(host->parent(), "NSView"), kResultOk);
    EXPECT_FALSE(firstAlive);
    EXPECT_EQ(FakeGuiFactory::made, 2);
    EXPECT_EQ(host->parent()->subviews().size(), 1u);
}

TEST_F(Vst3View, NullParentMakesNoEditor) {
    EXPECT_EQ(plugView->attached(nullptr, "NSView"), kResultFalse);
    EXPECT_EQ(view->getGui(), nullptr);
}

// One row: the host's key code and character go in, and the exact ordered log of editor calls is
// expected out. The name becomes part of the test name, so it must be unique and hold only
// letters, digits or underscores.
struct KeyCase {
    const char* name;
    int16 keyCode;
    char16 character;
    std::vector<std::string> calls;
};

class Vst3Keys : public Vst3View, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(Vst3Keys, KeyDownThroughTheSharedTable) {
    const KeyCase& c = GetParam();
    attach();
    // Makes the fake accept the key, so the view answers kResultTrue for each row, including those
    // that send no text.
    FakeGuiFactory::last->keyResult = true;
    EXPECT_EQ(plugView->onKeyDown(c.character, c.keyCode, 0), kResultTrue);
    EXPECT_EQ(FakeGuiFactory::last->take(), c.calls);
}

// A listed code decides the key, and sometimes the text: 24 gives key 96 and "0" even though the
// character is x, and 33 gives 105 and "9". Other rows take the text from the character as UTF-8,
// but a carriage return or U+F704 adds none. Only the low byte of the code counts: 0x0118 becomes
// 0x18, which is 24 again. An unlisted code such as 200 passes through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, Vst3Keys,
    ::testing::Values(KeyCase{"Numpad0", 24, u'x', {"keyDown 96", "textInput 0"}},
                      KeyCase{"Numpad9", 33, 0, {"keyDown 105", "textInput 9"}},
                      KeyCase{"Space", 7, 0, {"keyDown 32", "textInput  "}},
                      KeyCase{"CharacterA", 0, u'a', {"keyDown 0", "textInput a"}},
                      KeyCase{"CharacterEAcute", 0, u'\u00e9', {"keyDown 0", "textInput \xc3\xa9"}},
                      KeyCase{"ReturnWithPrintable", 4, u'r', {"keyDown 13", "textInput r"}},
                      KeyCase{"ReturnWithCarriageReturn", 4, u'\r', {"keyDown 13"}},
                      KeyCase{"Enter", 19, 0, {"keyDown 13"}},
                      KeyCase{"NextAndPageDown", 8, 0, {"keyDown 34"}},
                      KeyCase{"PageDown", 16, 0, {"keyDown 34"}},
                      KeyCase{"F1WithFunctionCharacter", 40, u'\uf704', {"keyDown 112"}},
                      KeyCase{"Multiply", 34, 0, {"keyDown 106", "textInput *"}},
                      KeyCase{"Add", 35, 0, {"keyDown 107", "textInput +"}},
                      KeyCase{"Subtract", 37, 0, {"keyDown 109", "textInput -"}},
                      KeyCase{"Decimal", 38, 0, {"keyDown 110", "textInput ."}},
                      KeyCase{"Divide", 39, 0, {"keyDown 111", "textInput /"}},
                      KeyCase{"Equals", 57, u'=', {"keyDown 187", "textInput ="}},
                      KeyCase{"Shift", 54, 0, {"keyDown 16"}},
                      KeyCase{"HighByteIgnored", 0x0118, 0, {"keyDown 96", "textInput 0"}},
                      KeyCase{"Unlisted", 200, u'q', {"keyDown 200", "textInput q"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Codes go through the same translation as on key down, 24 to 96, but the character is dropped:
// 'a' with code 0 logs just "keyUp 0". The answer follows the editor's.
TEST_F(Vst3View, KeyUpSendsTheCodeOnly) {
    attach();
    EXPECT_EQ(plugView->onKeyUp(u'0', 24, 0), kResultFalse);
    FakeGuiFactory::last->keyResult = true;
    EXPECT_EQ(plugView->onKeyUp(u'a', 0, 0), kResultTrue);
    EXPECT_THAT(FakeGuiFactory::last->take(), ElementsAre("keyUp 96", "keyUp 0"));
}

// The key itself stays unhandled in both calls. Once the editor accepts the text, that is enough
// for kResultTrue.
TEST_F(Vst3View, TextAloneHandlesAKeyDown) {
    attach();
    EXPECT_EQ(plugView->onKeyDown(u'a', 0, 0), kResultFalse);
    FakeGuiFactory::last->textResult = true;
    EXPECT_EQ(plugView->onKeyDown(u'a', 0, 0), kResultTrue);
}

TEST_F(Vst3View, TheFirstKeyAfterAttachingRedrawsAtOnce) {
    attach();
    ToolkitViewCocoa* layer = view->getCocoaView();
    // Drawing here clears the redraw left over from attaching, so the flags checked next come from
    // the key alone.
    host->window->display();
    layer->needsUpdate = false;
    plugView->onKeyDown(u'a', 0, 0);
    EXPECT_TRUE(layer->view->needsDisplay());
    EXPECT_TRUE(layer->needsRepaint);
    host->window->display();
    plugView->onKeyDown(u'a', 0, 0);  // later ones wait for the timer's flush
    EXPECT_FALSE(layer->view->needsDisplay());
    EXPECT_TRUE(layer->needsUpdate);
}

TEST_F(Vst3View, WheelReachesTheEditorAtTheOrigin) {
    attach();
    EXPECT_EQ(plugView->onWheel(1.5f), kResultTrue);
    // The view's answer follows the editor's: zero means not handled. The distance is passed on
    // unscaled, with its sign.
    FakeGuiFactory::last->mouseResult = 0;
    EXPECT_EQ(plugView->onWheel(-2.0f), kResultFalse);
    EXPECT_THAT(FakeGuiFactory::last->take(), ElementsAre("mouseWheel 0 0 0 1.5", "mouseWheel 0 0 0 -2"));
}

// With no editor, input is answered with kResultFalse, both before the first attach and after
// removal.
TEST_F(Vst3View, EventsBeforeAttachingOrAfterRemovingAreNotHandled) {
    EXPECT_EQ(plugView->onKeyDown(u'a', 0, 0), kResultFalse);
    EXPECT_EQ(plugView->onKeyUp(u'a', 0, 0), kResultFalse);
    EXPECT_EQ(plugView->onWheel(1.0f), kResultFalse);
    EXPECT_EQ(plugView->onFocus(1), kResultFalse);
    attach();
    EXPECT_EQ(plugView->removed(), kResultOk);
    EXPECT_EQ(plugView->onKeyDown(u'a', 0, 0), kResultFalse);
    EXPECT_EQ(plugView->onWheel(1.0f), kResultFalse);
}

TEST_F(Vst3View, RemovedTearsDownEditorAndViewAndMayRepeat) {
    attach();
    EXPECT_TRUE(FakeGuiFactory::lastAlive);
    // Counted while the editor is open, so the lower count after removal shows that toolkit
    // objects were really freed and not just detached.
    const int64_t before = standin::liveObjects();
    EXPECT_EQ(plugView->removed(), kResultOk);
    EXPECT_FALSE(FakeGuiFactory::lastAlive);
    EXPECT_EQ(view->getCocoaView(), nullptr);
    EXPECT_EQ(view->getGui(), nullptr);
    EXPECT_EQ(view->getSystemWindow(), nullptr);
    EXPECT_THAT(host->parent()->subviews(), IsEmpty());
    EXPECT_LT(standin::liveObjects(), before);
    // A second removal finds nothing to tear down and still succeeds.
    EXPECT_EQ(plugView->removed(), kResultOk);
}

// The host may terminate or release the component while the editor is open: the editor closes
// before the plug-in goes, and the view lives on without touching either.
TEST_F(Vst3View, TerminateClosesAnOpenEditor) {
    attach();
    EXPECT_EQ(fx->terminate(), kResultOk);
    EXPECT_FALSE(FakeGuiFactory::lastAlive);
    EXPECT_THAT(host->parent()->subviews(), IsEmpty());
    EXPECT_EQ(plugView->attached(host->parent(), "NSView"), kResultFalse);  // no plug-in to edit
    // Runs the loop for a while after closing, so that a timer left behind would get its chance to
    // fire on the deleted editor.
    NSRunLoop::currentRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.1));
}

TEST_F(Vst3View, ReleasingTheComponentFirstLeavesAWorkingView) {
    attach();
    fx->terminate();
    fx->release();
    // Keeps TearDown() from terminating and releasing the component again. The view has its own
    // reference and is still released there.
    fx = nullptr;
    EXPECT_EQ(plugView->attached(host->parent(), "NSView"), kResultFalse);
    EXPECT_EQ(plugView->onKeyDown(u'a', 0, 0), kResultFalse);
    EXPECT_EQ(plugView->removed(), kResultOk);
}

// The timer refreshes the editor after a parameter change from the host.
TEST_F(Vst3View, HostParameterChangeRefreshesTheEditorAtTheNextStep) {
    attach();
    FakeGui* gui = FakeGuiFactory::last;
    gui->logTicks = false;
    auto* ext = dynamic_cast<PluginInterfaceExt*>(fx->getPlugin());
    ASSERT_NE(ext, nullptr);
    ext->getChangedParameterCount();
    // Drops changes recorded before this point, so that parameter 2 is the only one the editor
    // should hear about.
    ext->clearChangedParameters();
    fx->getPlugin()->setParameter(2, 0.5f);
    // The flag is raised within setParameter() itself, but the editor is not refreshed until the
    // run loop below lets the timer fire, which also lowers the flag.
    EXPECT_TRUE(fx->guiDirtyFlag().load());
    NSRunLoop::currentRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.05));
    EXPECT_FALSE(fx->guiDirtyFlag().load());
    std::vector<std::string> calls;
    // Keeps only entries that begin with "update": rfind() with position 0 can match nowhere but
    // at the start. Other logged calls don't affect the expected order, the general update first
    // and then the single parameter.
    for (const std::string& c : gui->take())
        if (c.rfind("update", 0) == 0) calls.push_back(c);
    EXPECT_THAT(calls, ElementsAre("updateParams", "updateSingleParam 2"));
}

}  // namespace
}  // namespace vexo::testing

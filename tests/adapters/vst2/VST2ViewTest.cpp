// The VST2 editor in-process, in stand-in windows shared with the test, driven only through the
// AEffect record with literal opcodes: recording editors for the size, opening, the key table
// and redraws; the module's own factory for the limiter panel itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FakeGui.h"
#include "HostWindow.h"
#include "ScriptedHost.h"
#include "VST2EditorSeam.h"
#include "VST2WrapperEffect.h"
#include "VST2WrapperView.h"
#include "carbon/SystemClock.h"
#include "vexo/CocoaEditorView.h"
#include "vexo/PluginGuiInterface.h"
#include "vexo/ToolkitViewCocoa.h"

namespace vst2test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using vexo::ToolkitViewCocoa;
using vexo::testing::FakeGui;
using vexo::testing::FakeGuiFactory;
using vexo::testing::HostWindow;
using vexo::vst2::VST2WrapperEffect;
using vexo::vst2::VST2WrapperView;

AEffEditor* recordingEditor(VST2WrapperEffect& effect) {
    return new VST2WrapperView(&effect, &FakeGuiFactory::make);
}

class Vst2View : public ::testing::Test {
protected:
    void SetUp() override {
        FakeGuiFactory::reset();
        pool = new NSAutoreleasePool();
        make(recordingEditor);
    }
    void TearDown() override {
        fx.reset();
        host.reset();
        pool->release();
    }
    void make(vexo::vst2::EditorFactory factory) {
        fx.reset();
        adapter = new VST2WrapperEffect(ScriptedHost::callback, vexo::createPluginInstance(), factory);
        fx = std::make_unique<Effect>(adapter->getAeffect());
    }
    ERect size() {
        ERect* rect = nullptr;
        EXPECT_EQ(fx->dispatch(op::EditGetRect, 0, 0, &rect), 1);
        return rect != nullptr ? *rect : ERect{-1, -1, -1, -1};
    }
    void open() {
        ASSERT_EQ(fx->dispatch(op::EditOpen, 0, 0, host->parent()), 1);
        FakeGuiFactory::last->take();
    }
    VST2WrapperView* view() const { return static_cast<VST2WrapperView*>(adapter->getEditor()); }
    ToolkitViewCocoa* layer() const { return view()->getCocoaView(); }
    VstIntPtr key(VstInt32 opcode, VstInt32 character, VstIntPtr virt) const {
        return fx->dispatch(opcode, character, virt, nullptr, 0.0f);
    }

    standin::TestClock clock;
    ScriptedHost scripted;
    NSAutoreleasePool* pool = nullptr;
    std::unique_ptr<HostWindow> host = std::make_unique<HostWindow>();
    VST2WrapperEffect* adapter = nullptr;  // owned through fx
    std::unique_ptr<Effect> fx;
};

bool sameSize(const ERect& r, int width, int height) {
    return r.top == 0 && r.left == 0 && r.bottom == height && r.right == width;
}

// While closed, every size query opens a temporary editor on the plug-in (with the view as its
// window services), paints it once, reads its size and destroys it.
TEST_F(Vst2View, ClosedSizeComesFromATemporaryEditor) {
    EXPECT_EQ((*fx)->flags, 0x31);
    vexo::OSInterface* measuredWith = nullptr;
    FakeGuiFactory::onMake = [&](FakeGui& gui) {
        gui.onPaint = [&gui, &measuredWith] { measuredWith = gui.os; };
    };
    EXPECT_TRUE(sameSize(size(), 478, 235));
    EXPECT_EQ(FakeGuiFactory::made, 1);
    EXPECT_FALSE(FakeGuiFactory::lastAlive);
    EXPECT_EQ(measuredWith, static_cast<vexo::OSInterface*>(view()));
    EXPECT_FALSE(view()->isOpen());
}

TEST_F(Vst2View, AnEditorWithoutASizeLeavesTheLastOne) {
    struct Case {
        int width, height;
        bool bitmap;
    };
    for (const Case c : {Case{0, 0, true}, Case{478, 0, true}, Case{478, 235, false}}) {
        make(recordingEditor);
        FakeGuiFactory::width = c.width;
        FakeGuiFactory::height = c.height;
        FakeGuiFactory::onMake = [&c](FakeGui& gui) { gui.bitmapOk = c.bitmap; };
        EXPECT_TRUE(sameSize(size(), 400, 300)) << c.width << " x " << c.height;
    }
    // A size once read stays when a later editor has none; sides beyond 16 bits are cut.
    FakeGuiFactory::onMake = nullptr;
    FakeGuiFactory::width = 40000;
    FakeGuiFactory::height = 235;
    EXPECT_TRUE(sameSize(size(), 32767, 235));
    FakeGuiFactory::width = 0;
    EXPECT_TRUE(sameSize(size(), 32767, 235));
    EXPECT_EQ(fx->dispatch(op::EditGetRect, 0, 0, nullptr), 0);  // no pointer to answer through
}

TEST_F(Vst2View, OpenShowsTheEditorInTheHostsView) {
    open();
    EXPECT_TRUE(view()->isOpen());
    EXPECT_EQ(FakeGuiFactory::made, 1);
    ASSERT_NE(layer(), nullptr);
    EXPECT_EQ(layer()->plugin, adapter->getPlugin());
    EXPECT_EQ(layer()->guiDirty, &adapter->guiDirtyFlag());
    EXPECT_FALSE(layer()->ownsGui);
    EXPECT_EQ(FakeGuiFactory::last->os, layer());  // the open editor's window services
    ASSERT_EQ(host->parent()->subviews().size(), 1u);
    EXPECT_EQ(host->parent()->subviews()[0], layer()->view);
    // The size of the open editor is its own; no editor is made to read it.
    FakeGuiFactory::last->setBlankBitmap(300, 200);
    EXPECT_TRUE(sameSize(size(), 300, 200));
    EXPECT_EQ(FakeGuiFactory::made, 1);

    EXPECT_EQ(fx->dispatch(op::EditClose), 0);
    EXPECT_FALSE(FakeGuiFactory::lastAlive);
    EXPECT_FALSE(view()->isOpen());
    EXPECT_EQ(layer(), nullptr);
    EXPECT_THAT(host->parent()->subviews(), IsEmpty());
    EXPECT_EQ(fx->dispatch(op::EditClose), 0);  // closing again is harmless
    EXPECT_EQ(key(op::EditKeyDown, 'a', 0), 0);
}

TEST_F(Vst2View, OpeningTwiceReplacesTheEditor) {
    open();
    bool firstAlive = true;
    FakeGuiFactory::last->alive = &firstAlive;
    HostWindow other;
    ASSERT_EQ(fx->dispatch(op::EditOpen, 0, 0, other.parent()), 1);
    EXPECT_FALSE(firstAlive);
    EXPECT_EQ(FakeGuiFactory::made, 2);
    EXPECT_THAT(host->parent()->subviews(), IsEmpty());
    ASSERT_EQ(other.parent()->subviews().size(), 1u);
    EXPECT_EQ(other.parent()->subviews()[0], layer()->view);
    fx->dispatch(op::EditClose);
}

// Only a live NSView is a parent; anything else is refused before anything is made or closed.
TEST_F(Vst2View, OpenRefusesAnythingButALiveView) {
    NSView* freed = (new NSView())->initWithFrame(NSMakeRect(0, 0, 10, 10));
    const void* freedAddress = freed;
    freed->release();
    auto* object = new NSObject();
    std::uint64_t bytes[32] = {};
    const void* const refused[] = {
        reinterpret_cast<void*>(std::uintptr_t{0x3e00004}),  // an X11 window id
        bytes,
        host->window,
        object,
        freedAddress,
        nullptr,
    };
    for (const void* parent : refused) {
        EXPECT_EQ(fx->dispatch(op::EditOpen, 0, 0, const_cast<void*>(parent)), 0) << parent;
        EXPECT_FALSE(view()->isOpen());
    }
    EXPECT_EQ(FakeGuiFactory::made, 0);
    EXPECT_EQ(bytes[0], 0u);

    open();
    FakeGui* gui = FakeGuiFactory::last;
    EXPECT_EQ(fx->dispatch(op::EditOpen, 0, 0, reinterpret_cast<void*>(std::uintptr_t{0x3e00004})), 0);
    EXPECT_TRUE(view()->isOpen());  // the open editor stays as it was
    EXPECT_EQ(view()->getGui(), gui);
    EXPECT_EQ(host->parent()->subviews().size(), 1u);
    object->release();
}

struct KeyCase {
    const char* name;
    VstIntPtr virt;
    VstInt32 character;
    std::vector<std::string> calls;
};

class Vst2Keys : public Vst2View, public ::testing::WithParamInterface<KeyCase> {};

// Opcode 59: index = the character, value = the virtual key, opt = the modifiers.
TEST_P(Vst2Keys, KeyDownThroughTheSharedTable) {
    const KeyCase& c = GetParam();
    open();
    FakeGuiFactory::last->keyResult = true;
    EXPECT_EQ(fx->dispatch(op::EditKeyDown, c.character, c.virt, nullptr, 1.0f), 1);
    EXPECT_EQ(FakeGuiFactory::last->take(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Vst2Keys,
    ::testing::Values(KeyCase{"Space", 7, 0, {"keyDown 32", "textInput  "}},
                      KeyCase{"ReturnTypesNothing", 4, 'r', {"keyDown 13"}},
                      KeyCase{"Enter", 19, '\r', {"keyDown 13"}},
                      KeyCase{"CharacterA", 0, 'a', {"keyDown 0", "textInput a"}},
                      KeyCase{"CharacterHighBitsDropped", 0, 0x100 + 'a', {"keyDown 0", "textInput a"}},
                      KeyCase{"Latin1Character", 0, 0xE9, {"keyDown 0", "textInput \xc3\xa9"}},
                      KeyCase{"Numpad0", 24, 'x', {"keyDown 96", "textInput 0"}},
                      KeyCase{"Numpad9", 33, 0, {"keyDown 105", "textInput 9"}},
                      KeyCase{"Multiply", 34, 0, {"keyDown 106", "textInput *"}},
                      KeyCase{"Add", 35, 0, {"keyDown 107", "textInput +"}},
                      KeyCase{"Subtract", 37, 0, {"keyDown 109", "textInput -"}},
                      KeyCase{"Decimal", 38, 0, {"keyDown 110", "textInput ."}},
                      KeyCase{"Divide", 39, 0, {"keyDown 111", "textInput /"}},
                      KeyCase{"Equals", 57, '=', {"keyDown 187", "textInput ="}},
                      KeyCase{"NextAndPageDown", 8, 0, {"keyDown 34"}},
                      KeyCase{"PageDown", 16, 0, {"keyDown 34"}}, KeyCase{"Escape", 6, 27, {"keyDown 27"}},
                      KeyCase{"F1", 40, 0, {"keyDown 112"}}, KeyCase{"Shift", 54, 0, {"keyDown 16"}},
                      KeyCase{"Unlisted", 200, 'q', {"keyDown 200", "textInput q"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Vst2View, KeyAnswersFollowTheEditor) {
    EXPECT_EQ(key(op::EditKeyDown, 'a', 0), 0);  // closed
    EXPECT_EQ(key(op::EditKeyUp, 'a', 0), 0);
    open();
    FakeGui* gui = FakeGuiFactory::last;
    EXPECT_EQ(key(op::EditKeyDown, 'a', 0), 0);
    gui->textResult = true;
    EXPECT_EQ(key(op::EditKeyDown, 'a', 0), 1);  // the text alone handles it
    EXPECT_EQ(key(op::EditKeyUp, '0', 24), 0);
    gui->keyResult = true;
    EXPECT_EQ(key(op::EditKeyUp, 'a', 0), 1);
    gui->take();
    key(op::EditKeyUp, '0', 24);
    EXPECT_THAT(gui->take(), ElementsAre("keyUp 96"));  // the code alone
    EXPECT_EQ(fx->dispatch(op::SetEditKnobMode, 0, 2), 0);
}

// The first key after opening marks the view for display at once; later ones leave it to the
// layer's timer, and no key asks the editor for a new frame by itself.
TEST_F(Vst2View, OnlyTheFirstKeyAfterOpenRedrawsAtOnce) {
    open();
    host->window->display();
    layer()->needsUpdate = false;
    layer()->needsRepaint = false;
    key(op::EditKeyDown, 'a', 0);
    EXPECT_TRUE(layer()->view->needsDisplay());
    host->window->display();
    key(op::EditKeyDown, 'a', 0);
    key(op::EditKeyUp, 'a', 0);
    EXPECT_FALSE(layer()->view->needsDisplay());
    EXPECT_FALSE(layer()->needsRepaint);
    // An editor that asks for an update through the view makes the next key redraw at once again.
    view()->windowUpdate();
    key(op::EditKeyUp, 'a', 0);
    EXPECT_TRUE(layer()->view->needsDisplay());
}

TEST_F(Vst2View, WheelReachesTheEditorAtTheOriginAndAlwaysRedraws) {
    EXPECT_FALSE(view()->onWheel(1.0f));
    open();
    FakeGui* gui = FakeGuiFactory::last;
    host->window->display();
    gui->take();
    gui->mouseResult = 0;
    EXPECT_FALSE(view()->onWheel(-2.0f));
    EXPECT_TRUE(layer()->view->needsDisplay());  // not handled, and still drawn
    gui->mouseResult = 1;
    EXPECT_TRUE(view()->onWheel(1.5f));
    EXPECT_THAT(gui->take(), ElementsAre("mouseWheel 0 0 0 -2", "mouseWheel 0 0 0 1.5"));
}

// A host's parameter change marks the open editor for refresh at the layer's next step.
TEST_F(Vst2View, HostParameterChangesRefreshTheOpenEditor) {
    open();
    FakeGui* gui = FakeGuiFactory::last;
    gui->logTicks = false;
    (*fx)->setParameter(fx->get(), 2, 0.25f);
    EXPECT_TRUE(adapter->guiDirtyFlag().load());
    clock.advanceMilliseconds(16);
    EXPECT_EQ(layer()->idleTick(), 1);
    EXPECT_FALSE(adapter->guiDirtyFlag().load());
    EXPECT_THAT(gui->take(), ElementsAre("updateParams", "updateSingleParam 2"));
}

// Closing the effect under an open editor takes the editor down first.
TEST_F(Vst2View, ClosingTheEffectClosesTheEditor) {
    open();
    const std::int64_t before = standin::liveObjects();
    fx.reset();
    EXPECT_FALSE(FakeGuiFactory::lastAlive);
    EXPECT_THAT(host->parent()->subviews(), IsEmpty());
    EXPECT_LT(standin::liveObjects(), before);
}

// The module's own editor factory: the limiter panel, measured while closed and drawn into the
// host's window once open.
TEST_F(Vst2View, TheModulesEditorShowsTheLimiterPanel) {
    make(vexo::vst2::makeVst2Editor);
    EXPECT_TRUE(sameSize(size(), 478, 235));
    HostWindow panel(478, 235);
    ASSERT_EQ(fx->dispatch(op::EditOpen, 0, 0, panel.parent()), 1);
    EXPECT_TRUE(sameSize(size(), 478, 235));
    panel.window->display();
    void* pixels = nullptr;
    int width = 0, height = 0, stride = 0;
    ASSERT_TRUE(view()->getGui()->getBitmap(&pixels, &width, &height, &stride));
    ASSERT_EQ(width, 478);
    ASSERT_EQ(height, 235);
    int differing = 0;
    for (int y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(pixels) + y * stride);
        for (int x = 0; x < width; ++x) differing += standin::canvasPixel(panel.window, x, y) != row[x];
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(fx->dispatch(op::EditClose), 0);
    EXPECT_THAT(panel.parent()->subviews(), IsEmpty());
}

}  // namespace
}  // namespace vst2test

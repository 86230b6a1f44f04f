// The Cocoa view layer: the idle clock and its parameter refresh, the editor's size, modal
// focus, attach and detach, and what deleting the layer leaves behind.
#include <atomic>

#include "ViewTestSupport.h"
#include "vexo/PluginInterface.h"

namespace vexo::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One advance of the test clock and what idleTick() must make of it. A full 16 ms counts as one
// step, two are the cap, and the rest stays pending: 40 ms gives two steps and leaves 40 - 32 = 8.
// After 1000 ms the backlog is dropped, so nothing stays pending.
struct ClockCase {
    const char* name;
    int64_t advanceMs;
    int32_t steps;
    // Unsigned, so the difference is taken modulo 2^32. Back5 leaves lastTickMs 5 ms ahead of the
    // clock, which reads as 0xFFFFFFFB here, while going back 16 ms or 1000 ms runs two steps and
    // brings lastTickMs level with the clock.
    uint32_t pendingMs;  // now - lastTickMs afterwards
};

class IdleClock : public ViewTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(IdleClock, StepsOf16MsAtMostTwo) {
    const ClockCase& c = GetParam();
    ToolkitViewCocoa* layer = makeLayer();
    gui->take();
    const uint32_t before = layer->lastTickMs;
    clock.advanceMilliseconds(c.advanceMs);
    EXPECT_EQ(layer->idleTick(), c.steps);
    EXPECT_EQ(gui->ticks, c.steps);
    EXPECT_EQ(millisecondClock() - layer->lastTickMs, c.pendingMs);
    // Without a step the reference time must not move; otherwise frequent calls less than 16 ms
    // apart would keep discarding their time and never reach a step.
    if (c.steps == 0) {
        EXPECT_EQ(layer->lastTickMs, before);
    }
    delete layer;
}

INSTANTIATE_TEST_SUITE_P(Advances, IdleClock,
                         ::testing::Values(ClockCase{"Plus15", 15, 0, 15}, ClockCase{"Plus16", 16, 1, 0},
                                           ClockCase{"Plus40", 40, 2, 8}, ClockCase{"Plus1000", 1000, 2, 0},
                                           ClockCase{"Back16", -16, 2, 0}, ClockCase{"Back1000", -1000, 2, 0},
                                           ClockCase{"Back5", -5, 0, static_cast<uint32_t>(-5)}),
                         [](const auto& info) { return std::string(info.param.name); });

// 2^32 ms after boot the clock wraps; 20 ms across the wrap are one step, not a jump.
TEST_F(ViewTest, IdleClockCrossesTheWrapOf32Bits) {
    // Set before the layer exists, because the layer takes its starting lastTickMs from the clock
    // when it is built.
    clock.setMilliseconds32(0xFFFFFFF8u);
    ToolkitViewCocoa* layer = makeLayer();
    ASSERT_EQ(layer->lastTickMs, 0xFFFFFFF8u);
    clock.advanceMilliseconds(20);
    ASSERT_EQ(millisecondClock(), 12u);
    EXPECT_EQ(layer->idleTick(), 1);
    // 0xFFFFFFF8 + 16 wraps to 8, which leaves 12 - 8 = 4 ms pending. The next 12 ms complete a
    // second step, up to 24.
    EXPECT_EQ(layer->lastTickMs, 8u);
    clock.advanceMilliseconds(12);
    EXPECT_EQ(layer->idleTick(), 1);
    EXPECT_EQ(layer->lastTickMs, 24u);
    delete layer;
}

// Runs the layer against a real plug-in instance, so that parameter changes pass through the
// plug-in's own queue. The tests raise the dirty flag themselves, which separates a queued change
// from a request to refresh.
class Refresh : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        plugin = createPluginInstance();
        ext = dynamic_cast<PluginInterfaceExt*>(plugin);
        ASSERT_NE(ext, nullptr);
        gui = new FakeGui();
        gui->setBlankBitmap(10, 10);
        layer = new ToolkitViewCocoa(gui, plugin);
        // The layer polls this flag through a pointer, so the flag has to outlive it; as a fixture
        // member it does, since TearDown deletes the layer.
        layer->guiDirty = &dirty;
        // Starts each test with an empty queue and, through take(), an empty call record, so that
        // only the test's own changes and calls are compared.
        ext->getChangedParameterCount();
        ext->clearChangedParameters();
        gui->take();
    }
    void TearDown() override {
        // The layer goes first because it was given the plug-in pointer. It also destroys the
        // FakeGui, which therefore needs no cleanup here. If SetUp stops at its ASSERT, layer is
        // still null and the delete does nothing.
        delete layer;
        plugin->destroy();
        ViewTest::TearDown();
    }
    PluginInterface* plugin = nullptr;
    PluginInterfaceExt* ext = nullptr;
    ToolkitViewCocoa* layer = nullptr;
    std::atomic<bool> dirty{false};
};

TEST_F(Refresh, FlaggedStepSendsTheQueueInOrderThenTicks) {
    // Parameter 3 is set before 1, so that queue order and index order differ and the expected
    // calls can tell them apart.
    plugin->setParameter(3, 0.25f);
    plugin->setParameter(1, 0.75f);
    dirty = true;
    clock.advanceMilliseconds(40);
    EXPECT_EQ(layer->idleTick(), 2);
    // Two steps are due, yet the refresh happens once, ahead of both ticks. It also consumes the
    // flag and empties the queue.
    EXPECT_THAT(gui->take(),
                ElementsAre("updateParams", "updateSingleParam 3", "updateSingleParam 1", "tick", "tick"));
    EXPECT_FALSE(dirty.load());
    EXPECT_EQ(ext->getChangedParameterCount(), 0);
}

// Ticking does not depend on the flag, but draining does: the changes must stay queued, in order,
// until a step finds the flag raised.
TEST_F(Refresh, UnflaggedStepLeavesTheQueueAlone) {
    plugin->setParameter(3, 0.25f);
    plugin->setParameter(1, 0.75f);
    clock.advanceMilliseconds(16);
    EXPECT_EQ(layer->idleTick(), 1);
    EXPECT_THAT(gui->take(), ElementsAre("tick"));
    ASSERT_EQ(ext->getChangedParameterCount(), 2);
    EXPECT_EQ(ext->getChangedParameters()[0], 3);
    EXPECT_EQ(ext->getChangedParameters()[1], 1);
}

// The constructor opens the editor with the layer as its window services, paints once and takes
// the size only from a bitmap that is really there.
struct SizeCase {
    const char* name;
    bool ok;
    // A usable bitmap needs a successful query, positive dimensions and a stride. Panel's stride
    // is 478 x 4 = 1912 bytes; each other case breaks one condition and must give 640 x 360.
    int width, height, stride;
    int32_t expectWidth, expectHeight;
};

class EditorSize : public ViewTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(EditorSize, LearnedAtConstructionElseFallback) {
    const SizeCase& c = GetParam();
    gui = new FakeGui();
    gui->setBitmap(c.width, c.height, c.stride, std::vector<uint8_t>(64, 0));
    gui->bitmapOk = c.ok;
    auto* layer = new ToolkitViewCocoa(gui, nullptr);
    EXPECT_THAT(gui->take(), ElementsAre("open", "paint"));
    EXPECT_EQ(gui->os, layer);
    EXPECT_EQ(layer->getWidth(), c.expectWidth);
    EXPECT_EQ(layer->getHeight(), c.expectHeight);
    delete layer;
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, EditorSize,
                         ::testing::Values(SizeCase{"Panel", true, 478, 235, 1912, 478, 235},
                                           SizeCase{"NoBitmap", false, 478, 235, 1912, 640, 360},
                                           SizeCase{"Empty", true, 0, 0, 0, 640, 360},
                                           SizeCase{"NoStride", true, 478, 235, 0, 640, 360},
                                           SizeCase{"Negative", true, -3, 2, 16, 640, 360}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewTest, SetModalCountsDepthAndMovesFocus) {
    HostWindow host(640, 400);
    ToolkitViewCocoa* layer = attachLayer(host.parent);
    NSWindow* window = host.window;
    EXPECT_EQ(window->firstResponder(), layer->view);

    // An unmatched end keeps the depth at 0 instead of going negative, but still moves focus from
    // the view to the window.
    EXPECT_EQ(layer->setModal(false), 0);
    EXPECT_EQ(layer->modalDepth, 0);
    EXPECT_EQ(window->firstResponder(), window);

    EXPECT_EQ(layer->setModal(true), 0);
    EXPECT_EQ(layer->setModal(true), 0);
    EXPECT_EQ(layer->modalDepth, 2);
    EXPECT_EQ(window->firstResponder(), layer->view);
    // Focus follows the latest call and not the depth: one of two nested modal states is still
    // open, yet the window already has the focus.
    EXPECT_EQ(layer->setModal(false), 0);
    EXPECT_EQ(layer->modalDepth, 1);
    EXPECT_EQ(window->firstResponder(), window);
    delete layer;
}

TEST_F(ViewTest, DeletingALayerThatDoesNotOwnTheEditorLeavesItAliveAndClearsTheOwnersPointer) {
    ToolkitViewCocoa* owned = makeLayer();
    owned->ownsGui = false;
    // The layer's destructor writes null through ownerRef. Here that is the local variable itself,
    // so after the delete it can be compared with null.
    owned->ownerRef = &owned;
    FakeGui* editor = gui;
    delete owned;
    EXPECT_EQ(owned, nullptr);
    EXPECT_TRUE(guiAlive);
    // The record holds only the calls made at construction, so a layer without ownership does not
    // close the editor either. The test then has to destroy it.
    EXPECT_THAT(editor->take(), ElementsAre("open", "paint"));
    editor->destroy();
    EXPECT_FALSE(guiAlive);
}

TEST_F(ViewTest, DeletingALayerThatOwnsTheEditorDestroysIt) {
    ToolkitViewCocoa* layer = makeLayer();
    delete layer;
    EXPECT_FALSE(guiAlive);
}

TEST_F(ViewTest, AttachToNullFailsAndLeavesNoView) {
    HostWindow host(640, 400);
    ToolkitViewCocoa* layer = attachLayer(host.parent);
    // A failed attach is not a no-op: the view from the earlier attach is removed from its parent
    // and the layer's pointer is cleared.
    EXPECT_FALSE(layer->attach(nullptr));
    EXPECT_EQ(layer->view, nullptr);
    EXPECT_THAT(host.parent->subviews(), IsEmpty());
    delete layer;
}

TEST_F(ViewTest, AttachPutsOneViewAtTheEditorsSizeIntoTheParent) {
    HostWindow host(640, 400);
    ToolkitViewCocoa* layer = attachLayer(host.parent, 478, 235);
    ASSERT_EQ(host.parent->subviews().size(), 1u);
    NSView* view = host.parent->subviews()[0];
    EXPECT_EQ(view, layer->view);
    EXPECT_TRUE(NSEqualRects(view->frame(), NSMakeRect(0, 0, 478, 235)));
    EXPECT_TRUE(layer->needsUpdate && layer->needsRepaint);

    // Attaching again replaces the view.
    ASSERT_TRUE(layer->attach(host.parent));
    // The second attach made a new view, which needs its own retain, just as attachLayer() did for
    // the first one.
    layer->retainView();
    ASSERT_EQ(host.parent->subviews().size(), 1u);
    layer->setPosition(10, 20);
    EXPECT_TRUE(NSEqualRects(layer->view->frame(), NSMakeRect(10, 20, 478, 235)));
    delete layer;
    EXPECT_THAT(host.parent->subviews(), IsEmpty());
}

TEST_F(ViewTest, FlushMarksTheViewForDisplayOncePerUpdate) {
    HostWindow host(640, 400);
    ToolkitViewCocoa* layer = attachLayer(host.parent);
    // Attaching leaves both the view and the layer marked. Drawing the window clears the view's
    // mark and the next line clears the layer's, so the first flush has nothing to pass on.
    host.window->display();
    layer->needsUpdate = false;
    layer->flushRedraw();
    EXPECT_FALSE(layer->view->needsDisplay());
    layer->windowUpdate();
    layer->flushRedraw();
    EXPECT_TRUE(layer->view->needsDisplay());
    EXPECT_FALSE(layer->needsUpdate);
    delete layer;
}

}  // namespace
}  // namespace vexo::testing

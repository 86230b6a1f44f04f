// The Cocoa view layer's own cost, without a script: one frame drawn onto a stand-in window
// (the editor's 478 x 235 bitmap wrapped in place and drawn flipped), and one timer call of the
// 60 Hz idle clock with nothing to refresh.
#include <benchmark/benchmark.h>

#include "FakeGui.h"
#include "appkit/AppKit.h"
#include "carbon/SystemClock.h"
#include "vexo/CocoaEditorView.h"
#include "vexo/ToolkitViewCocoa.h"

namespace {

using vexo::ToolkitViewCocoa;
using vexo::testing::FakeGui;

// A layer over a recording editor with a blank panel-sized bitmap, in a window of that size.
struct AttachedLayer {
    AttachedLayer() {
        window = new NSWindow();
        window->initWithContentRect(NSMakeRect(0, 0, 478, 235), NSWindowStyleMaskTitled,
                                    NSBackingStoreBuffered, NO);
        auto* gui = new FakeGui();
        gui->setBlankBitmap(478, 235);
        gui->logTicks = false;
        layer = new ToolkitViewCocoa(gui, nullptr);
        layer->attach(window->contentView());
        layer->retainView();
    }
    ~AttachedLayer() {
        delete layer;
        window->close();
    }
    NSWindow* window;
    ToolkitViewCocoa* layer;
};

void BM_DrawFrame(benchmark::State& state) {
    standin::TestClock clock;
    auto* pool = new NSAutoreleasePool();
    AttachedLayer attached;
    for (auto _ : state) {
        attached.layer->windowUpdate();
        attached.window->display();
    }
    state.SetItemsProcessed(state.iterations());
    pool->release();
}
BENCHMARK(BM_DrawFrame);

void BM_IdleTimerCall(benchmark::State& state) {
    standin::TestClock clock;
    auto* pool = new NSAutoreleasePool();
    AttachedLayer attached;
    VexoLimiterCocoaViewViewClass* view = attached.layer->view;
    for (auto _ : state) {
        clock.advanceMicroseconds(16667);
        view->tick(view->timer());
    }
    state.SetItemsProcessed(state.iterations());
    pool->release();
}
BENCHMARK(BM_IdleTimerCall);

}  // namespace

BENCHMARK_MAIN();

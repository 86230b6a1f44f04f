// Cost of the Audio Unit editor view: a frame drawn onto a stand-in window and a timer call with
// nothing to refresh, over a recording editor (the view's own share), and making the view of a
// unit through its factory with the real editor on the built-in GUI script. Not a test.
#include <benchmark/benchmark.h>

#include "AUCocoaView.h"
#include "AUTestUnit.h"
#include "FakeGui.h"
#include "carbon/SystemClock.h"
#include "corefoundation/CFDate.h"

namespace {

using namespace vexo::testing;

// Recording editors with a blank bitmap of the panel's size.
const vexo::au::AUViewLayer kBlankLayer{&vexo::au::viewsAdapterCreated, &vexo::au::viewsAdapterDestroyed,
                                        &vexo::au::cocoaViewInfo, &FakeGuiFactory::make};

// A unit's view from the factory, in a window of the panel's size.
struct ShownView {
    explicit ShownView(const vexo::au::AUViewLayer* layer) : unit(vexo::createPluginInstance, layer) {
        window = new NSWindow();
        window->initWithContentRect(NSMakeRect(0, 0, 478, 235), NSWindowStyleMaskTitled,
                                    NSBackingStoreBuffered, NO);
        auto* factory = new VexoLimiterCocoaViewFactory();
        view = static_cast<VexoLimiterCocoaView*>(factory->uiViewForAudioUnit(unit.get(), NSZeroSize));
        factory->release();
        window->contentView()->addSubview(view);
    }
    ~ShownView() { window->close(); }
    AdapterUnit unit;
    NSWindow* window;
    VexoLimiterCocoaView* view;
};

void BM_DrawFrame(benchmark::State& state) {
    standin::TestClock clock;
    auto* pool = new NSAutoreleasePool();
    {
        ShownView shown(&kBlankLayer);
        for (auto _ : state) {
            shown.view->windowUpdate();
            shown.window->display();
        }
    }
    state.SetItemsProcessed(state.iterations());
    pool->release();
}
BENCHMARK(BM_DrawFrame);

void BM_IdleTimerCall(benchmark::State& state) {
    standin::TestClock clock;
    FakeGuiFactory::onMake = [](FakeGui& gui) { gui.logTicks = false; };
    auto* pool = new NSAutoreleasePool();
    {
        ShownView shown(&kBlankLayer);
        for (auto _ : state) {
            clock.advanceMicroseconds(16667);
            shown.view->tick(shown.view->timer());
        }
    }
    state.SetItemsProcessed(state.iterations());
    pool->release();
}
BENCHMARK(BM_IdleTimerCall);

// What a host waits for when it opens the editor: the factory's view with the editor built,
// its script run and its first frame painted.
void BM_OpenTheEditorView(benchmark::State& state) {
    standin::TestClock clock;
    AdapterUnit unit(vexo::createPluginInstance, &vexo::au::kCocoaViewLayer);
    for (auto _ : state) {
        auto* pool = new NSAutoreleasePool();
        auto* factory = new VexoLimiterCocoaViewFactory();
        benchmark::DoNotOptimize(factory->uiViewForAudioUnit(unit.get(), NSZeroSize));
        factory->release();
        pool->release();
    }
}
BENCHMARK(BM_OpenTheEditorView)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

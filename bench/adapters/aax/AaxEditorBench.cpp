// Cost of the AAX editor window on the product's editor: a host opening and closing the window
// (editor object, script run, first paint, NSView in the host's view), and one drag event, which
// asks the editor for the parameter under the mouse before the editor sees the move (and the same
// drag without that question). Not a test.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "AaxCocoaEditorView.h"
#include "AaxDescription.h"
#include "aaxhost/Collection.h"
#include "aaxhost/Instance.h"
#include "appkit/AppKit.h"
#include "carbon/SystemClock.h"
#include "vexo/CocoaEditorView.h"
#include "vexo/ToolkitViewCocoa.h"

namespace {

using namespace vexo;

// A stereo instance with its GUI object, and a host window whose content view is the container's.
struct HostedGui {
    HostedGui() {
        aax::setEditorViewFactory(&aax::createCocoaEditorView);
        aax::describeEffect(&collection, aax::newAaxWrapperGui);
        const aaxhost::EffectDescriptor& effect = *collection.effects()[0].second;
        std::string error;
        instance = aaxhost::Instance::open(effect, *effect.components()[2], 48000.0f, &error);
        gui = instance != nullptr ? static_cast<aax::AaxWrapperGui*>(instance->openGui(&error)) : nullptr;
        window = new NSWindow();
        window->initWithContentRect(NSMakeRect(0, 0, 478, 235), NSWindowStyleMaskTitled,
                                    NSBackingStoreBuffered, NO);
        container.nativeView = window->contentView();
    }
    ~HostedGui() {
        instance.reset();
        window->close();
        aax::setEditorViewFactory(nullptr);
    }
    aaxhost::Collection collection;
    std::unique_ptr<aaxhost::Instance> instance;
    aax::AaxWrapperGui* gui = nullptr;
    aaxhost::ViewContainer container;
    NSWindow* window = nullptr;
};

void BM_OpenAndCloseTheEditorWindow(benchmark::State& state) {
    standin::TestClock clock;
    auto* pool = new NSAutoreleasePool();
    HostedGui hosted;
    if (hosted.gui == nullptr) state.SkipWithError("no GUI object");
    for (auto _ : state) {
        hosted.gui->SetViewContainer(&hosted.container);
        hosted.gui->SetViewContainer(nullptr);
    }
    pool->release();
}
BENCHMARK(BM_OpenAndCloseTheEditorWindow)->Unit(benchmark::kMillisecond);

void BM_DragOverThePanel(benchmark::State& state) {
    standin::TestClock clock;
    auto* pool = new NSAutoreleasePool();
    HostedGui hosted;
    if (hosted.gui == nullptr || hosted.gui->SetViewContainer(&hosted.container) != AAX_SUCCESS ||
        hosted.gui->cocoaView == nullptr)
        state.SkipWithError("no editor");
    ToolkitViewCocoa* layer = static_cast<aax::AaxCocoaEditorView*>(hosted.gui->cocoaView)->layer();
    // 0: without the GUI object as delegate, for what asking it adds.
    if (state.range(0) == 0) layer->mouseDelegate = nullptr;
    VexoLimiterCocoaViewViewClass* view = layer->view;
    NSEvent event = NSEvent::mouseEventWithType(NSEventTypeLeftMouseDragged, NSMakePoint(240, 120), 0, 0,
                                                hosted.window->windowNumber(), nullptr, 0, 1, 1.0f);
    for (auto _ : state) view->mouseDragged(&event);
    state.SetItemsProcessed(state.iterations());
    pool->release();
}
BENCHMARK(BM_DragOverThePanel)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

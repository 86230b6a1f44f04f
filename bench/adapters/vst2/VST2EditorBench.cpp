// The VST2 editor opcodes over the module's own editor factory, through the AEffect as a host
// calls them: effEditGetRect while closed, effEditOpen then effEditClose, and effEditKeyDown.
#include <benchmark/benchmark.h>

#include "HostWindow.h"
#include "ScriptedHost.h"
#include "VST2EditorSeam.h"
#include "VST2WrapperEffect.h"

namespace {

using vexo::testing::HostWindow;
using vst2test::Effect;
namespace op = vst2test::op;

struct EditorEffect {
    EditorEffect()
        : effect((new vexo::vst2::VST2WrapperEffect(vst2test::ScriptedHost::callback,
                                                    vexo::createPluginInstance(), vexo::vst2::makeVst2Editor))
                     ->getAeffect()) {}
    // Declared before effect so that the host exists when the wrapper's constructor receives the
    // callback, and is destroyed only after effect.
    vst2test::ScriptedHost host;
    Effect effect;
};

void BM_ClosedGetRect(benchmark::State& state) {
    auto* pool = new NSAutoreleasePool();
    EditorEffect fx;
    for (auto _ : state) {
        // Reset to null on each pass, so the pointer from the previous call is not handed back in.
        ERect* rect = nullptr;
        benchmark::DoNotOptimize(fx.effect.dispatch(op::EditGetRect, 0, 0, &rect));
    }
    pool->release();
}
BENCHMARK(BM_ClosedGetRect)->Unit(benchmark::kMillisecond);

void BM_OpenAndClose(benchmark::State& state) {
    auto* pool = new NSAutoreleasePool();
    EditorEffect fx;
    HostWindow window(478, 235);
    // One iteration is a full open and close, so the reported time covers the pair and each open
    // follows a close.
    for (auto _ : state) {
        benchmark::DoNotOptimize(fx.effect.dispatch(op::EditOpen, 0, 0, window.parent()));
        fx.effect.dispatch(op::EditClose);
    }
    pool->release();
}
BENCHMARK(BM_OpenAndClose)->Unit(benchmark::kMillisecond);

void BM_KeyDownWhileOpen(benchmark::State& state) {
    auto* pool = new NSAutoreleasePool();
    EditorEffect fx;
    HostWindow window(478, 235);
    fx.effect.dispatch(op::EditOpen, 0, 0, window.parent());
    // The editor stays open across the loop, so only the key's dispatch is timed. The key travels
    // as a virtual key code in the value argument; index, which carries the character, is 0.
    for (auto _ : state) benchmark::DoNotOptimize(fx.effect.dispatch(op::EditKeyDown, 0, 14));  // down arrow
    fx.effect.dispatch(op::EditClose);
    pool->release();
}
BENCHMARK(BM_KeyDownWhileOpen)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

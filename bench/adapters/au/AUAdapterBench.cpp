// Cost of the Audio Unit adapter: opening a unit (which asks the plug-in about every candidate
// channel configuration), and a render slice of the limiter through the host call against the
// limiter's own process, for what the adapter and the SDK add. Not a test.
#include <benchmark/benchmark.h>

#include <vector>

#include "AUTestUnit.h"

namespace {

using namespace vexo::testing;

void BM_OpenAndCloseAUnit(benchmark::State& state) {
    for (auto _ : state) {
        AdapterUnit unit;
        benchmark::DoNotOptimize(unit.openResult());
    }
}
BENCHMARK(BM_OpenAndCloseAUnit)->Unit(benchmark::kMicrosecond);

void BM_RenderTheLimiterThroughTheAdapter(benchmark::State& state) {
    const UInt32 frames = static_cast<UInt32>(state.range(0));
    AdapterUnit unit;
    Source source;
    source.channels = {std::vector<float>(frames, 0.25f), std::vector<float>(frames, -0.25f)};
    if (unit.start(source, 2, 2, 48000, frames) != noErr) state.SkipWithError("initialise failed");
    OutputList out(2, frames);
    Float64 sampleTime = 0;
    for (auto _ : state) {
        source.position = 0;
        benchmark::DoNotOptimize(unit.render(out, frames, sampleTime));
        sampleTime += frames;
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_RenderTheLimiterThroughTheAdapter)->Arg(64)->Arg(512);

void BM_TheLimiterAlone(benchmark::State& state) {
    const int32_t frames = static_cast<int32_t>(state.range(0));
    vexo::PluginInterface* plugin = vexo::createPluginInstance();
    plugin->setSampleRate(48000.0f);
    plugin->setBlockSize(frames);
    plugin->resume();
    std::vector<float> left(static_cast<size_t>(frames), 0.25f), right(static_cast<size_t>(frames), -0.25f);
    std::vector<float> outLeft(left.size()), outRight(right.size());
    float* in[] = {left.data(), right.data()};
    float* out[] = {outLeft.data(), outRight.data()};
    int64_t position = 0;
    for (auto _ : state) {
        plugin->process(position, in, out, 1, frames);
        position += frames;
        benchmark::DoNotOptimize(outLeft.data());
    }
    plugin->destroy();
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_TheLimiterAlone)->Arg(64)->Arg(512);

}  // namespace

BENCHMARK_MAIN();

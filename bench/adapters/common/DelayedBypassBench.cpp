// Frames per second of the bypass that every adapter runs after the plug-in: stereo, 64 samples
// of latency, blocks of 64 and 512, outside bypass, in steady bypass and fading on every block.
#include <benchmark/benchmark.h>

#include <vector>

#include "common/DelayedBypass.h"

namespace {

using vexo::adapters::DelayedBypass;

enum Mode { kOff = 0, kOn = 1, kFading = 2 };

void BM_DelayedBypass(benchmark::State& state) {
    const int32_t block = static_cast<int32_t>(state.range(0));
    const auto mode = static_cast<Mode>(state.range(1));
    DelayedBypass bypass;
    bypass.prepare(2, 64);
    std::vector<float> l(block, 0.25f), r(block, -0.25f), ol(block, 0.1f), orr(block, -0.1f);
    float* in[] = {l.data(), r.data()};
    float* out[] = {ol.data(), orr.data()};
    // Fading: the request flips every fade length, so every block mixes.
    const int32_t flipEvery = DelayedBypass::kFadeFrames / block > 0 ? DelayedBypass::kFadeFrames / block : 1;
    int64_t n = 0;
    for (auto _ : state) {
        const bool on = mode == kOn || (mode == kFading && (n / flipEvery) % 2 == 1);
        bypass.run(in, 2, out, 2, block, on);
        benchmark::DoNotOptimize(ol.data());
        benchmark::DoNotOptimize(orr.data());
        ++n;
    }
    state.SetItemsProcessed(state.iterations() * block);
}

}  // namespace

BENCHMARK(BM_DelayedBypass)->ArgsProduct({{64, 512}, {kOff, kOn, kFading}});

BENCHMARK_MAIN();

// Frames per second of the plug-in's process path: mono and stereo, three block sizes, plain and
// adaptive release, on a signal that keeps the limiter reducing gain all the time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "vexo/LimiterPlugin.h"

using namespace vexo;

namespace {

void BM_Process(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    const bool adaptive = state.range(2) != 0;
    PluginInterface* plugin = createPluginInstance();
    const SpeakerMask mask = channels == 1 ? kSpeakerMono : kSpeakerStereo;
    plugin->setChannelConfig(mask, mask, 1);
    plugin->setSampleRate(48000.0f);
    plugin->setBlockSize(block);
    plugin->setParameter(PARAM_THRESHOLD, plugin->parseParameterText(PARAM_THRESHOLD, "-9"));
    plugin->setParameter(PARAM_RELEASE, plugin->parseParameterText(PARAM_RELEASE, "50"));
    plugin->setParameter(PARAM_ADAPTIVE_RELEASE, adaptive ? 1.0f : 0.0f);
    plugin->resume();

    // Loud noise with bursts: the gain is below -0.7 dB almost always, the adaptive stage's
    // exponential runs on nearly every sample.
    const size_t span = 1 << 16;
    std::vector<std::vector<float>> in(channels, std::vector<float>(span + block)),
        out(channels, std::vector<float>(block));
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (auto& ch : in)
        for (size_t n = 0; n < ch.size(); ++n) ch[n] = d(rng) * ((n / 4096) % 3 == 0 ? 1.5f : 0.8f);
    std::vector<float*> ip(channels), op(channels);
    for (int c = 0; c < channels; ++c) op[c] = out[c].data();

    size_t pos = 0;
    for (auto _ : state) {
        for (int c = 0; c < channels; ++c) ip[c] = in[c].data() + pos;
        plugin->process(-1, ip.data(), op.data(), 1, block);
        benchmark::DoNotOptimize(out[0][block - 1]);
        pos = (pos + block) % span;
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * block, benchmark::Counter::kIsRate);
    plugin->destroy();
}

}  // namespace

BENCHMARK(BM_Process)
    ->ArgNames({"channels", "block", "adaptive"})
    ->ArgsProduct({{2, 1}, {64, 512, 4096}, {0, 1}});

BENCHMARK_MAIN();

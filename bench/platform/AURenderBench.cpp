// Time per render slice through the host call, the Component Manager dispatch, the SDK's checks
// and the pull of the host's input, around a processing step that only copies; and the same
// slice processed directly, for the overhead the stand-ins add.
#include <benchmark/benchmark.h>

#include <vector>

#include "TestHost.h"

namespace {

using vexo::testing::OutputList;
using vexo::testing::Source;
using vexo::testing::timeStamp;
using vexo::testing::Unit;

void BM_RenderThroughTheHostCall(benchmark::State& state) {
    const UInt32 frames = static_cast<UInt32>(state.range(0));
    Unit u;
    u.setFormat(kAudioUnitScope_Input, 0, 48000, 2);
    u.setFormat(kAudioUnitScope_Output, 0, 48000, 2);
    u.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, frames);
    Source source;
    source.channels = {std::vector<float>(frames, 0.25f), std::vector<float>(frames, -0.25f)};
    source.attach(u.get());
    if (AudioUnitInitialize(u.get()) != noErr) state.SkipWithError("initialise failed");
    OutputList out(2, frames);
    Float64 sampleTime = 0;
    for (auto _ : state) {
        source.position = 0;
        const AudioTimeStamp ts = timeStamp(sampleTime);
        sampleTime += frames;
        AudioUnitRenderActionFlags flags = 0;
        benchmark::DoNotOptimize(AudioUnitRender(u.get(), &flags, &ts, 0, frames, out.list()));
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_RenderThroughTheHostCall)->Arg(64)->Arg(512);

void BM_ProcessOnly(benchmark::State& state) {
    const UInt32 frames = static_cast<UInt32>(state.range(0));
    Unit u;
    OutputList in(2, frames), out(2, frames);
    AudioUnitRenderActionFlags flags = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(u.effect()->ProcessBufferLists(flags, *in.list(), *out.list(), frames));
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_ProcessOnly)->Arg(64)->Arg(512);

}  // namespace

BENCHMARK_MAIN();

// A render thread pulling slices while the main thread sets parameters and bypass and adds and
// removes render notifications, as hosts do during playback.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "TestHost.h"

namespace {

using vexo::testing::FakeEffect;
using vexo::testing::OutputList;
using vexo::testing::Source;
using vexo::testing::timeStamp;
using vexo::testing::Unit;

std::atomic<int> notified{0};

OSStatus countNotify(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32,
                     AudioBufferList*) {
    notified.fetch_add(1, std::memory_order_relaxed);
    return noErr;
}

TEST(AUThreads, RenderWhileTheMainThreadChangesTheUnit) {
    Unit u;
    u.setFormat(kAudioUnitScope_Input, 0, 48000, 2);
    u.setFormat(kAudioUnitScope_Output, 0, 48000, 2);
    Source source;
    source.channels = {std::vector<float>(64, 0.5f)};
    source.attach(u.get());
    ASSERT_EQ(AudioUnitInitialize(u.get()), noErr);

    // Each side runs until the other has done enough, so the two always overlap.
    std::atomic<bool> stop{false};
    std::atomic<int> changes{0};
    std::thread render([&] {
        OutputList out(2, 64);
        for (int slice = 0; slice < 1000 || changes.load() < 200; ++slice) {
            const AudioTimeStamp ts = timeStamp(slice * 64.0);
            AudioUnitRenderActionFlags flags = 0;
            source.position = 0;
            EXPECT_EQ(AudioUnitRender(u.get(), &flags, &ts, 0, 64, out.list()), noErr);
        }
        stop = true;
    });
    for (int i = 0; !stop.load(); ++i) {
        AudioUnitSetParameter(u.get(), FakeEffect::kGain, kAudioUnitScope_Global, 0, (i % 4) * 0.25f, 0);
        AudioUnitParameterValue v;
        AudioUnitGetParameter(u.get(), FakeEffect::kGain, kAudioUnitScope_Global, 0, &v);
        u.set(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, UInt32(i % 3 == 0));
        if (i % 2 == 0)
            AudioUnitAddRenderNotify(u.get(), countNotify, nullptr);
        else
            AudioUnitRemoveRenderNotify(u.get(), countNotify, nullptr);
        changes.fetch_add(1);
    }
    render.join();
}

}  // namespace

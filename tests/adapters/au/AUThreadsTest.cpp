// The Audio Unit adapter with its render thread and the main thread at once: the host's parameter
// changes, bypass switches, resets and state, and the editor's gestures and refresh flag, while
// slices render. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "AUTestUnit.h"

namespace vexo::testing {
namespace {

TEST(AUThreads, MainThreadWorkWhileRendering) {
    AdapterUnit unit;
    Source source;
    source.channels = {std::vector<float>(1 << 16, 0.7f), std::vector<float>(1 << 16, -0.7f)};
    ASSERT_EQ(unit.start(source, 2, 2, 48000, 256), noErr);
    PluginInterface* plugin = unit.plugin();
    std::atomic<bool>& refresh = unit.wrapper()->editorRefreshFlag();
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0}, slices{0};

    std::thread render([&] {
        // Until the main thread is done, within what the source holds.
        for (int slice = 0; (!stop || slice < 8) && slice < 500; ++slice) {
            const AudioTimeStamp ts = timeStamp(slice * 128.0);
            AudioUnitRenderActionFlags flags = 0;
            // Each slice gets a fresh list: the unit trims a list's sizes to the slice it rendered.
            OutputList fresh(2, 128);
            if (AudioUnitRender(unit.get(), &flags, &ts, 0, 128, fresh.list()) != noErr) ++failures;
            ++slices;
        }
    });

    for (int round = 0; round < 300; ++round) {
        const UInt32 bypass = round % 3 == 0;
        AudioUnitSetProperty(unit.get(), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &bypass,
                             sizeof bypass);
        int32_t index = round % 4;
        plugin->callCallback(CALLBACK_BEGIN_EDIT, "", &index, 4, EXT_READ);
        AudioUnitSetParameter(unit.get(), static_cast<AudioUnitParameterID>(index), kAudioUnitScope_Global, 0,
                              (round % 10) / 10.0f, 0);
        plugin->callCallback(CALLBACK_END_EDIT, "", &index, 4, EXT_READ);
        refresh.exchange(false);
        if (round % 7 == 0) AudioUnitReset(unit.get(), kAudioUnitScope_Global, 0);
        if (round % 5 == 0) {
            CFPropertyListRef state = nullptr;
            UInt32 size = sizeof state;
            if (AudioUnitGetProperty(unit.get(), kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0,
                                     &state, &size) == noErr) {
                AudioUnitSetProperty(unit.get(), kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0,
                                     &state, sizeof state);
                CFRelease(state);
            }
        }
        std::this_thread::yield();
    }
    stop = true;
    render.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GE(slices.load(), 8);
    EXPECT_EQ(unit.wrapper()->openGestures(), 0u);
}

}  // namespace
}  // namespace vexo::testing

// The effect record shared between the audio thread and a host's other threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "Vst2TestSupport.h"

namespace {

// Latency may change on the audio thread while a host reads the field on another.
TEST(Vst2Threads, InitialDelayWrittenWhileReadElsewhere) {
    vst2test::RecordingEffect fx(nullptr);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (VstInt32 i = 0; i < 20000; ++i) fx.setInitialDelay(i & 127);
        done = true;
    });
    VstInt32 seen = 0;
    while (!done) seen = std::max(seen, fx.getInitialDelay());
    audio.join();
    EXPECT_LE(seen, 127);
    EXPECT_EQ(fx.getInitialDelay(), 19999 & 127);
}

}  // namespace

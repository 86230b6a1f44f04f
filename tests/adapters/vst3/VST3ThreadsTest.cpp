// The adapter over the limiter with the host's main and audio threads working at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "VST3WrapperEffect.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using vexo::testing::RecordingHandler;
using vexo::vst3::VST3WrapperEffect;
using vexo::vst3host::HostApplication;
using vexo::vst3host::ParameterChanges;

TEST(Vst3Threads, MainThreadEditsWhileTheAudioThreadProcesses) {
    HostApplication app;
    RecordingHandler handler;
    auto* fx = new VST3WrapperEffect();
    ASSERT_EQ(fx->initialize(&app), kResultOk);
    fx->setComponentHandler(&handler);
    ProcessSetup setup{kRealtime, kSample32, 256, 48000.0};
    ASSERT_EQ(fx->setupProcessing(&setup), kResultOk);
    ASSERT_EQ(fx->setActive(true), kResultOk);
    const ParamID bypass = fx->getBypassParamId();

    std::atomic<bool> done{false};
    std::thread audio([&] {
        vexo::testing::StereoBlock io(256);
        for (int block = 0; block < 3000; ++block) {
            ParameterChanges changes;
            changes.add(0, 0, (block % 10) / 10.0);
            if (block % 50 == 0) changes.add(bypass, 0, (block / 50) % 2);
            if (io.process(*fx, &changes) != kResultOk) {
                ADD_FAILURE() << "block " << block;
                break;
            }
        }
        done = true;
    });
    int edits = 0;
    while (!done) {
        fx->setParamNormalized(1, (edits % 7) / 7.0);
        fx->getParamNormalized(bypass);
        fx->getParamNormalized(0);
        fx->guiDirtyFlag().exchange(false);
        fx->getPlugin()->setParameter(2, (edits % 5) / 5.0f);  // an editor change, reported to the host
        ++edits;
    }
    audio.join();
    // Only the editor's changes reached the host as edits; the host's own (queues and
    // setParamNormalized) were never echoed.
    for (const auto& call : handler.take())
        if (call.what == "perform") {
            EXPECT_EQ(call.id, 2u);
        }
    fx->setActive(false);
    fx->terminate();
    fx->release();
}

}  // namespace

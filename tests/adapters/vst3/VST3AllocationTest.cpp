// The VST3 audio path allocates nothing, bypassed or not: global operator new is counted
// around process calls that keep to the announced block size.
#include <gtest/gtest.h>

#include <vector>

#include "AllocationCounter.h"
#include "VST3WrapperEffect.h"
#include "vst3host/HostObjects.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

TEST(Vst3AudioPath, ProcessAllocatesNothingInOrOutOfBypass) {
    vexo::vst3host::HostApplication app;
    auto* fx = new vexo::vst3::VST3WrapperEffect();
    ASSERT_EQ(fx->initialize(&app), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    ASSERT_EQ(fx->setupProcessing(&setup), kResultOk);
    ASSERT_EQ(fx->setActive(true), kResultOk);
    // Built before counting: one queue turning bypass on, one turning it off, one moving a parameter.
    vexo::vst3host::ParameterChanges on, off, threshold;
    on.add(fx->getBypassParamId(), 0, 1.0);
    off.add(fx->getBypassParamId(), 0, 0.0);
    threshold.add(0, 0, 0.3);
    std::vector<float> l(512, 0.5f), r(512, -0.7f), o0(512), o1(512);
    float* in[] = {l.data(), r.data()};
    float* out[] = {o0.data(), o1.data()};
    AudioBusBuffers inBus{2, 0, {in}}, outBus{2, 0, {out}};
    ProcessData data{};
    data.symbolicSampleSize = kSample32;
    data.numInputs = data.numOutputs = 1;

    const long before = vexo::test::allocationCount();
    vexo::vst3host::ParameterChanges* queues[] = {&threshold, &on, nullptr, &off, nullptr};
    for (int round = 0; round < 20; ++round)
        for (vexo::vst3host::ParameterChanges* q : queues) {
            data.inputParameterChanges = q;
            data.numSamples = round % 2 == 0 ? 512 : 37;
            data.inputs = &inBus;
            data.outputs = round % 3 == 0 ? &inBus : &outBus;  // in place every third round
            ASSERT_EQ(fx->process(&data), kResultOk);
            inBus.numChannels = round % 4 == 0 ? 1 : 2;  // a mono host input too
        }
    EXPECT_EQ(vexo::test::allocationCount() - before, 0);
    fx->setActive(false);
    fx->terminate();
    fx->release();
}

}  // namespace

// The audio path allocates nothing: global operator new is counted around process calls.
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "TestSupport.h"

using namespace vexo;
using namespace vexo::test;

// Takes two readings of the allocation counter around a run of setParameter and process calls and
// expects no difference, in mono and stereo and with the adaptive release off and on. Creating and
// resuming the plug-in and filling the buffers come before the first reading, so their allocations
// do not count.
TEST(AudioPath, ProcessAndParameterChangesAllocateNothing) {
    for (bool mono : {false, true})
        for (float adaptive : {0.0f, 1.0f}) {
            auto p = makePlugin();
            if (mono) p->setChannelConfig(kSpeakerMono, kSpeakerMono, 1);
            p->resume();
            std::vector<float> l = randomSignal(4096, 1.5f, 1), r = randomSignal(4096, 1.5f, 2), ol(4096),
                               orr(4096);
            float* in[2] = {l.data(), r.data()};
            float* out[2] = {ol.data(), orr.data()};
            const long before = vexo::test::allocationCount();
            for (int i = 0; i < 20; ++i) {
                // Steps through 0.0 to 0.9, so each large block has a new threshold to apply.
                p->setParameter(PARAM_THRESHOLD, 0.1f * (i % 10));
                p->setParameter(PARAM_ADAPTIVE_RELEASE, adaptive);
                p->process(i * 4096, in, out, 1, 4096);
                p->process(-1, in, out, 1, 1);
            }
            p->suspend();
            p->process(-1, in, out, 1, 64);  // pass-through path
            EXPECT_EQ(vexo::test::allocationCount() - before, 0)
                << "mono " << mono << " adaptive " << adaptive;
        }
}

// The AAX render allocates nothing, bypassed or not: global operator new is counted around
// process calls of every size up to several plug-in blocks, in place and not.
#include <gtest/gtest.h>

#include <vector>

#include "AllocationCounter.h"
#include "AaxDriver.h"

namespace {

TEST(AaxAudioPath, RenderAllocatesNothingInOrOutOfBypass) {
    aaxhost::Collection collection;
    ASSERT_EQ(vexo::aax::describeEffect(&collection), AAX_SUCCESS);
    std::string error;
    auto instance = aaxhost::Instance::open(
        *collection.effects()[0].second, *collection.effects()[0].second->components()[2], 48000.0f, &error);
    ASSERT_TRUE(instance) << error;
    std::vector<float> l(3000, 0.5f), r(3000, -0.7f), o0(3000), o1(3000);
    float* in[] = {l.data(), r.data()};
    float* out[] = {o0.data(), o1.data()};
    // Bypass is switched by the host between blocks; its packets are built before counting.
    instance->setBypass(true);
    instance->setBypass(false);

    const long before = vexo::test::allocationCount();
    const int frames[] = {512, 37, 3000, 1024, 1};
    for (int round = 0; round < 20; ++round) {
        void* bypass = instance->slot(vexo::aax::kFieldBypass);
        *static_cast<int32_t*>(bypass) = round % 2;  // what the host's packet would leave there
        instance->render(in, round % 3 == 0 ? in : out, frames[round % 5], round * 4096);
    }
    EXPECT_EQ(vexo::test::allocationCount() - before, 0);
}

}  // namespace

// The per-block channel tables: silence, discard, fan-out, whole buses, in-place copies and growth.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/ChannelRouter.h"

namespace {

using vexo::adapters::ChannelRouter;

TEST(ChannelRouter, FillsWhatTheHostDoesNotGiveAndCopiesInPlaceInputs) {
    auto router = std::make_unique<ChannelRouter>();
    ASSERT_TRUE(router->prepare(8, 3));
    std::vector<float> a(8, 1.0f), b(8, 2.0f), c(8, 3.0f);
    ASSERT_TRUE(router->begin(8, 3, 4));
    router->addInput(a.data());
    router->addInput(nullptr);  // a host bus with a missing channel
    router->addOutput(b.data());
    router->addOutput(a.data());  // in place: output 1 is input 0's memory
    router->finish();
    float** in = router->inputs();
    float** out = router->outputs();
    EXPECT_NE(in[0], a.data());  // set aside
    EXPECT_EQ(std::vector<float>(in[0], in[0] + 8), a);
    EXPECT_EQ(in[1], in[2]);  // silence, shared
    EXPECT_EQ(std::vector<float>(in[1], in[1] + 8), std::vector<float>(8, 0.0f));
    EXPECT_EQ(out[0], b.data());
    EXPECT_EQ(out[1], a.data());
    EXPECT_EQ(out[2], out[3]);  // discard, shared
    EXPECT_NE(out[2], in[1]);   // what the plug-in writes never becomes an input's silence

    ASSERT_TRUE(router->begin(8, 2, 1));
    router->fanOutInput(c.data());
    router->addInput(b.data());  // past the plug-in's inputs: ignored
    router->addOutput(b.data());
    router->addOutput(a.data());
    router->finish();
    EXPECT_EQ(router->inputs()[0], c.data());
    EXPECT_EQ(router->inputs()[1], c.data());
    EXPECT_EQ(router->outputCount(), 1);
}

TEST(ChannelRouter, GrowsForBlocksLargerThanPrepared) {
    auto router = std::make_unique<ChannelRouter>();
    ASSERT_TRUE(router->prepare(4, 1));
    std::vector<float> io(4096, 0.5f);
    ASSERT_TRUE(router->begin(4096, 1, 1));
    router->addInput(io.data());
    router->addOutput(io.data());
    router->finish();
    EXPECT_EQ(std::vector<float>(router->inputs()[0], router->inputs()[0] + 4096), io);
    EXPECT_FALSE(router->begin(-1, 1, 1));
}

TEST(ChannelRouter, TakesWholeBusesAndReadsNoEntryPastThePlugInsChannels) {
    auto router = std::make_unique<ChannelRouter>();
    ASSERT_TRUE(router->prepare(8, 3));
    std::vector<float> a(8, 1.0f), b(8, 2.0f), c(8, 3.0f);
    // Arrays as long as the plug-in needs, while the host claims more channels: the sanitizer
    // build catches a read past them.
    float* second[] = {b.data()};
    float* outputs[] = {c.data(), a.data()};
    ASSERT_TRUE(router->begin(8, 3, 2));
    router->addInputs(nullptr, 2);       // a bus without its channel array: both missing
    router->addInputs(second, 1 << 20);  // the third input, then nothing more is read
    router->addOutputs(outputs + 1, 1);
    router->addOutputs(outputs, 1 << 20);  // the second output, then nothing more is read
    router->finish();
    float** in = router->inputs();
    EXPECT_EQ(in[0], in[1]);  // silence
    EXPECT_EQ(std::vector<float>(in[0], in[0] + 8), std::vector<float>(8, 0.0f));
    EXPECT_EQ(in[2], b.data());
    EXPECT_EQ(router->outputs()[0], a.data());
    EXPECT_EQ(router->outputs()[1], c.data());
}

}  // namespace

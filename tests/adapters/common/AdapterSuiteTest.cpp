// The format-neutral behaviour of every adapter, run over each format's host driver: channel
// routing (in place, mono host buses, missing channels, large blocks), bypass, latency
// notices and the state container.
#include "AdapterSuite.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vexo::testing {

namespace {
FakeConfig nextConfig;
FakePlugin* lastFake = nullptr;
}  // namespace

PluginInterface* AdapterSuite::makeFake() { return lastFake = new FakePlugin(nextConfig); }

Channels signal(int channels, int frames, float scale) {
    Channels s(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames)));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            s[static_cast<size_t>(c)][static_cast<size_t>(i)] =
                scale * static_cast<float>((i * 7 + c * 13) % 101 - 50);
    return s;
}

std::vector<float*> pointers(Channels& c) {
    std::vector<float*> p;
    for (auto& ch : c) p.push_back(ch.data());
    return p;
}

std::unique_ptr<HostDriver> AdapterSuite::openDriver(const FakeConfig& config, FakePlugin** made) {
    nextConfig = config;
    lastFake = nullptr;
    auto d = GetParam().make();
    EXPECT_TRUE(d->open(makeFake));
    EXPECT_NE(lastFake, nullptr);
    if (made != nullptr) *made = lastFake;
    return d;
}

HostDriver& AdapterSuite::openFake(const FakeConfig& config, int maxBlock) {
    driver = openDriver(config, &fake);
    EXPECT_TRUE(driver->start(48000.0, maxBlock));
    return *driver;
}

bool AdapterSuite::run(Channels& in, Channels& out, int frames) {
    auto ip = pointers(in), op = pointers(out);
    return driver->process(ip.data(), static_cast<int>(ip.size()), op.data(), static_cast<int>(op.size()),
                           frames);
}

void AdapterSuite::TearDown() {
    if (driver) driver->stop();
}

TEST_P(AdapterSuite, InPlaceBuffersAreReadBeforeTheyAreWritten) {
    FakeConfig config;
    config.reverseProcess = true;  // output is the input reversed: in-place corruption shows
    openFake(config, 64);
    const Channels original = signal(2, 64);
    Channels io = original;
    std::vector<float*> p = pointers(io);
    ASSERT_TRUE(driver->process(p.data(), 2, p.data(), 2, 64));
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < 64; ++i) ASSERT_EQ(io[c][i], original[c][63 - i]) << c << "," << i;

    // Bypass with the channels crossed: output 0 is input 1's memory and output 1 input 0's.
    driver->setBypass(true);
    io = original;
    std::vector<float*> in = {io[0].data(), io[1].data()}, crossed = {io[1].data(), io[0].data()};
    ASSERT_TRUE(driver->process(in.data(), 2, crossed.data(), 2, 64));
    EXPECT_EQ(io[1], original[0]);
    EXPECT_EQ(io[0], original[1]);
}

TEST_P(AdapterSuite, MonoHostBusFeedsBothInputsAndTakesTheFirstOutput) {
    driver = openDriver(FakeConfig{}, &fake);
    ASSERT_TRUE(driver->setLayout(1));
    ASSERT_TRUE(driver->start(48000.0, 256));
    EXPECT_EQ(fake->getInputCount(), 2);  // the stereo plug-in runs with the mono input on both
    Channels in = signal(1, 16), out = signal(1, 16, 3.0f);
    ASSERT_TRUE(run(in, out, 16));
    ASSERT_EQ(fake->processCalls.size(), 1u);
    const ProcessCall& call = fake->processCalls[0];
    EXPECT_EQ(call.inputs[0], in[0].data());
    EXPECT_EQ(call.inputs[1], in[0].data());
    EXPECT_EQ(call.outputs[0], out[0].data());
    EXPECT_NE(call.outputs[1], out[0].data());
    EXPECT_EQ(out[0], in[0]);
}

TEST_P(AdapterSuite, MissingHostChannelsGetSilenceAndDiscardBuffers) {
    FakeConfig config;
    config.out = kSpeakerStereo;
    config.outputBuses = 3;  // six outputs, of which the host takes two
    openFake(config);
    Channels none, out = signal(2, 16, 3.0f);
    ASSERT_TRUE(run(none, out, 16));
    ASSERT_EQ(fake->processCalls.size(), 1u);
    const ProcessCall& call = fake->processCalls[0];
    ASSERT_EQ(call.outputs.size(), 6u);
    EXPECT_EQ(call.outputs[0], out[0].data());
    EXPECT_EQ(call.outputs[1], out[1].data());
    for (size_t j = 2; j < 6; ++j) EXPECT_EQ(call.outputs[j], call.outputs[2]);
    EXPECT_EQ(call.inputs[0], call.inputs[1]);
    EXPECT_EQ(out[0], std::vector<float>(16, 0.0f));  // silent inputs pass through as silence
}

TEST_P(AdapterSuite, BlocksLargerThanAnnouncedStillWork) {
    openFake(FakeConfig{}, 64);
    Channels in = signal(2, 8191), out = signal(2, 8191, 3.0f);
    ASSERT_TRUE(run(in, out, 8191));
    EXPECT_EQ(out, in);
}

TEST_P(AdapterSuite, BypassIsAnExactUndelayedCopyAndExtraOutputsAreSilent) {
    FakeConfig config;
    config.out = 7;  // three outputs over two inputs
    config.acceptAnyConfig = true;
    openFake(config);
    driver->setBypass(true);
    EXPECT_TRUE(driver->isBypassed());
    Channels in = signal(2, 64), out = signal(3, 64, 3.0f);
    ASSERT_TRUE(run(in, out, 64));
    EXPECT_TRUE(fake->processCalls.empty());
    EXPECT_EQ(out[0], in[0]);
    EXPECT_EQ(out[1], in[1]);
    EXPECT_EQ(out[2], std::vector<float>(64, 0.0f));

    driver->setBypass(false);
    EXPECT_FALSE(driver->isBypassed());
    ASSERT_TRUE(run(in, out, 64));
    EXPECT_EQ(fake->processCalls.size(), 1u);
}

TEST_P(AdapterSuite, LatencyChangeIsAnnouncedOnce) {
    openFake();
    Channels in = signal(2, 32), out = signal(2, 32);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(run(in, out, 32));
    driver->stop();
    ASSERT_TRUE(driver->start(48000.0, 256));
    EXPECT_EQ(driver->latencyNotices(), 1);  // 0 -> 64, once
    EXPECT_EQ(driver->reportedLatency(), 64);
    fake->config.latency = 100;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(run(in, out, 32));
    EXPECT_EQ(driver->latencyNotices(), 2);
    EXPECT_EQ(driver->reportedLatency(), 100);
}

TEST_P(AdapterSuite, StateRoundTripCarriesTheChunkAndBypass) {
    FakeConfig config;
    config.state = {9, 8, 7, 6, 5, 4};
    openFake(config);
    driver->setBypass(true);
    std::vector<uint8_t> saved;
    ASSERT_TRUE(driver->saveState(&saved));

    FakePlugin* second = nullptr;
    auto other = openDriver(FakeConfig{}, &second);
    EXPECT_FALSE(other->isBypassed());
    ASSERT_TRUE(other->loadState(saved));
    EXPECT_EQ(second->loaded, (std::vector<std::vector<uint8_t>>{config.state}));
    EXPECT_TRUE(other->isBypassed());

    // A bare chunk in the format's container loads as it is; an empty one loads nothing.
    ASSERT_TRUE(other->loadState(other->pack({1, 2, 3})));
    EXPECT_EQ(second->loaded.back(), (std::vector<uint8_t>{1, 2, 3}));
    const size_t loads = second->loaded.size();
    ASSERT_TRUE(other->loadState(other->pack({})));
    EXPECT_EQ(second->loaded.size(), loads);
}

// A damaged preset must not pass for a loaded one: the host is told, and nothing else changes.
TEST_P(AdapterSuite, RefusedStateIsReportedAndChangesNothing) {
    FakeConfig config;
    config.refuseState = true;
    openFake(config);
    driver->setBypass(true);
    EXPECT_FALSE(driver->loadState(driver->pack({0xDE, 0xAD, 0xBE, 0xEF, 0x00})));
    EXPECT_FALSE(driver->loadState(std::vector<uint8_t>(4096, 0)));
    EXPECT_EQ(fake->loaded.size(), 2u);
    EXPECT_TRUE(driver->isBypassed());
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(AdapterSuite);

}  // namespace vexo::testing

// The format-neutral behaviour of every adapter, run over each format's host driver: channel
// routing (in place, mono host buses, missing channels, large blocks), bypass and its fades,
// latency notices and the state container.
#include "AdapterSuite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/DelayedBypass.h"

namespace vexo::testing {

namespace {
constexpr int kFade = adapters::DelayedBypass::kFadeFrames;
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

    if (!driver->hasBypass()) return;
    // Bypass with the channels crossed: output 0 is input 1's memory and output 1 input 0's. The
    // bypass delays by the fake's 64 samples of latency, one block: once the fade into bypass is
    // over, out comes the last block's input.
    driver->setBypass(true);
    std::vector<float*> in = {io[0].data(), io[1].data()}, crossed = {io[1].data(), io[0].data()};
    Channels previous = original;
    for (int b = 0; b < kFade / 64 + 2; ++b) {
        const Channels next = signal(2, 64, 0.5f + static_cast<float>(b));
        io = next;  // copied into the same buffers the pointers name
        ASSERT_TRUE(driver->process(in.data(), 2, crossed.data(), 2, 64));
        if (b >= kFade / 64) {
            EXPECT_EQ(io[1], previous[0]) << "block " << b;
            EXPECT_EQ(io[0], previous[1]) << "block " << b;
        }
        previous = next;
    }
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

TEST_P(AdapterSuite, ExtraOutputsAreSilentInBypassAndThePluginKeepsRunning) {
    if (!formatHasBypass()) GTEST_SKIP() << "the format has no bypass";
    FakeConfig config;
    config.out = 7;  // three outputs over two inputs
    config.acceptAnyConfig = true;
    openFake(config);
    driver->setBypass(true);
    EXPECT_TRUE(driver->isBypassed());
    Channels in = signal(2, 64), out = signal(3, 64, 3.0f);
    ASSERT_TRUE(run(in, out, 64));
    EXPECT_EQ(fake->processCalls.size(), 1u);         // its state stays current for when bypass ends
    EXPECT_EQ(out[0], std::vector<float>(64, 0.0f));  // the first 64 samples of a delay of 64
    EXPECT_EQ(out[2], std::vector<float>(64, 0.0f));
    Channels again = signal(2, 64, 0.5f);
    ASSERT_TRUE(run(again, out, 64));
    EXPECT_EQ(out[0], in[0]);
    EXPECT_EQ(out[1], in[1]);
    EXPECT_EQ(out[2], std::vector<float>(64, 0.0f));

    driver->setBypass(false);
    EXPECT_FALSE(driver->isBypassed());
    for (int b = 0; b < kFade / 64; ++b) ASSERT_TRUE(run(in, out, 64));  // the fade out of bypass
    ASSERT_TRUE(run(in, out, 64));
    EXPECT_EQ(out[0], in[0]);  // the fake's own output again: its input, undelayed
}

// Block sizes of one run: fixed, or drawn from `seed` when size is 0.
std::vector<int> blockSizes(int frames, int size, unsigned seed) {
    std::vector<int> sizes;
    std::mt19937 rng(seed);
    for (int done = 0; done < frames;) {
        int n = size > 0 ? size : static_cast<int>(1 + rng() % 300);
        n = std::min(n, frames - done);
        sizes.push_back(n);
        done += n;
    }
    return sizes;
}

// Runs `in` through the fixture's driver block by block, in place or not; bypass follows `bypassAt`
// (per block, set before the block). Returns the output.
Channels runBlocks(HostDriver& d, const Channels& in, const std::vector<int>& sizes, bool inPlace,
                   const std::vector<bool>& bypassAt = {}) {
    const int channels = static_cast<int>(in.size());
    Channels out(in.size(), std::vector<float>(in[0].size(), 7.0f));
    size_t at = 0;
    for (size_t b = 0; b < sizes.size(); ++b) {
        if (!bypassAt.empty()) d.setBypass(bypassAt[b]);
        std::vector<float> block[2];
        std::vector<float*> ip, op;
        for (int c = 0; c < channels; ++c) {
            block[c].assign(in[c].begin() + static_cast<long>(at),
                            in[c].begin() + static_cast<long>(at) + sizes[b]);
            ip.push_back(block[c].data());
            op.push_back(inPlace ? block[c].data() : out[c].data() + at);
        }
        EXPECT_TRUE(d.process(ip.data(), channels, op.data(), channels, sizes[b]));
        if (inPlace)
            for (int c = 0; c < channels; ++c)
                std::copy(block[c].begin(), block[c].end(), out[c].begin() + static_cast<long>(at));
        at += static_cast<size_t>(sizes[b]);
    }
    return out;
}

// Loud (peaks far above full scale, so a limiter would show), and different in every sample.
Channels loudSignal(int channels, int frames) {
    Channels s(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames)));
    for (int c = 0; c < channels; ++c)
        for (int t = 0; t < frames; ++t)
            s[c][t] = static_cast<float>(0.6 * std::sin(0.05 * t + c) +
                                         ((t % 700) < 30 ? 1.9 * std::sin(0.9 * t) : 0.0));
    return s;
}

PluginInterface* lastLimiter = nullptr;
PluginInterface* makeLimiter() { return lastLimiter = createPluginInstance(); }

// The bypassed limiter gives its input delayed by exactly the reported latency, whatever the
// block sizes, channel count or in-place buffers.
TEST_P(AdapterSuite, BypassedOutputIsTheInputDelayedByTheLatency) {
    if (!formatHasBypass()) GTEST_SKIP() << "the format has no bypass";
    const int frames = 1500;
    for (int channels : {1, 2})
        for (int size : {1, 63, 64, 65, 0})
            for (bool inPlace : {false, true}) {
                driver = GetParam().make();
                ASSERT_TRUE(driver->open(makeLimiter));
                ASSERT_TRUE(driver->setLayout(channels));
                ASSERT_TRUE(driver->start(44100.0, 512));
                ASSERT_EQ(driver->reportedLatency(), 64);
                driver->setBypass(true);
                const Channels in = loudSignal(channels, frames);
                const Channels out = runBlocks(*driver, in, blockSizes(frames, size, 11u), inPlace);
                for (int c = 0; c < channels; ++c)
                    for (int t = 0; t < frames; ++t)
                        ASSERT_EQ(out[c][t], t < 64 ? 0.0f : in[c][t - 64])
                            << channels << " channels, blocks of " << size << (inPlace ? " in place" : "")
                            << ", channel " << c << " frame " << t;
                driver->stop();
            }
}

// With a transparent plug-in of 64 samples latency, every output sample is the input 64 samples
// earlier whether bypass is on or not: nothing from before a bypass comes after it, nothing is
// missing, nothing shifts. Every sample names its position, so any of those would show.
TEST_P(AdapterSuite, TogglingBypassKeepsTimeAndReplaysNothing) {
    FakeConfig config;
    config.delayProcess = true;
    openFake(config, 512);
    const int frames = 6000;
    Channels in(2, std::vector<float>(frames));
    for (int t = 0; t < frames; ++t) {
        in[0][t] = static_cast<float>(t + 1) / 8192.0f;
        in[1][t] = -static_cast<float>(t + 1) / 8192.0f;
    }
    const std::vector<int> sizes = blockSizes(frames, 0, 5u);
    std::mt19937 rng(17);
    std::vector<bool> bypassAt;
    for (size_t b = 0; b < sizes.size(); ++b) bypassAt.push_back(rng() % 3 == 0);
    for (bool inPlace : {false, true}) {
        const Channels out = runBlocks(*driver, in, sizes, inPlace, bypassAt);
        for (int c = 0; c < 2; ++c)
            for (int t = 64; t < frames; ++t)
                ASSERT_EQ(out[c][t], in[c][t - 64]) << "channel " << c << " frame " << t;
        driver->stop();  // the next round starts from silence again
        ASSERT_TRUE(driver->start(48000.0, 512));
    }
}

// A driver of `kind` over the limiter with its ceiling at -6 dB, started at 44.1 kHz.
std::unique_ptr<HostDriver> openLimiterAtMinus6dB(const DriverKind& kind) {
    auto d = kind.make();
    EXPECT_TRUE(d->open(makeLimiter));
    int32_t ceiling = -1;
    for (int32_t i = 0; i < lastLimiter->getParameterCount(); ++i)
        if (std::string(lastLimiter->getParameterName(i)) == "Ceiling") ceiling = i;
    EXPECT_GE(ceiling, 0);
    lastLimiter->setParameter(ceiling, lastLimiter->parseParameterText(ceiling, "-6dB"));
    EXPECT_TRUE(d->start(44100.0, 512));
    return d;
}

// The bypass fade's position at every sample, in kFade-ths: one step per sample toward the
// request of its block, starting settled on the first block's request.
std::vector<int> fadeAt(const std::vector<int>& sizes, const std::vector<bool>& bypassAt) {
    std::vector<int> f;
    int at = bypassAt.empty() || !bypassAt[0] ? 0 : kFade;
    for (size_t b = 0; b < sizes.size(); ++b)
        for (int k = 0; k < sizes[b]; ++k) {
            at = bypassAt[b] ? std::min(at + 1, kFade) : std::max(at - 1, 0);
            f.push_back(at);
        }
    return f;
}

float delayedBy64(const std::vector<float>& in, size_t t) { return t < 64 ? 0.0f : in[t - 64]; }

// Bypass toggled at random blocks over the limiter: bypassed samples are the delayed input, all
// others exactly what the limiter gives without any bypass, so they never exceed its ceiling; in
// between, the fades mix the two.
TEST_P(AdapterSuite, LimiterOutsideBypassIsAsIfNeverBypassed) {
    if (!formatHasBypass()) GTEST_SKIP() << "the format has no bypass";
    const int frames = 8000;
    const Channels in = loudSignal(2, frames);
    const std::vector<int> sizes = blockSizes(frames, 0, 23u);
    std::mt19937 rng(29);
    std::vector<bool> bypassAt;
    for (size_t b = 0; b < sizes.size(); ++b)
        bypassAt.push_back(b == 0 ? true : (rng() % 4 == 0) != bypassAt.back());
    driver = openLimiterAtMinus6dB(GetParam());
    const Channels reference = runBlocks(*driver, in, sizes, false);
    driver->stop();
    driver = openLimiterAtMinus6dB(GetParam());
    const Channels out = runBlocks(*driver, in, sizes, true, bypassAt);
    const std::vector<int> fade = fadeAt(sizes, bypassAt);
    const float ceiling = 0.50119f;  // -6 dB
    int limited = 0, bypassed = 0, fading = 0;
    for (int c = 0; c < 2; ++c)
        for (size_t t = 0; t < static_cast<size_t>(frames); ++t) {
            const float dry = delayedBy64(in[c], t), ref = reference[c][t];
            if (fade[t] == 0) {
                ASSERT_EQ(out[c][t], ref) << "frame " << t;
                ASSERT_LE(std::fabs(out[c][t]), ceiling) << "frame " << t;
                ++limited;
            } else if (fade[t] == kFade) {
                ASSERT_EQ(out[c][t], dry) << "frame " << t;
                ++bypassed;
            } else {
                const float w = static_cast<float>(fade[t]) / kFade;
                ASSERT_NEAR(out[c][t], ref + w * (dry - ref), 1e-6f) << "frame " << t;
                ++fading;
            }
        }
    EXPECT_GT(limited, 2000);
    EXPECT_GT(bypassed, 2000);
    EXPECT_GT(fading, 2 * kFade);
}

// Under gain reduction (here the -6 dB ceiling halves everything) a hard switch would step the
// level. The fade moves each sample monotonically from one signal to the other, so no
// sample-to-sample step exceeds the larger of the two signals' own steps plus one fade step of
// their difference; a switch during a fade turns it back without a jump either.
TEST_P(AdapterSuite, BypassFadesAreMonotonicAndClickFree) {
    if (!formatHasBypass()) GTEST_SKIP() << "the format has no bypass";
    const int frames = 6000, block = 100;
    const Channels in = loudSignal(2, frames);
    const std::vector<int> sizes(frames / block, block);
    std::vector<bool> bypassAt;
    for (int b = 0; b < frames / block; ++b)  // on for 200 samples (turned back mid-fade), later longer
        bypassAt.push_back((b >= 10 && b < 12) || (b >= 20 && b < 40) || b >= 50);
    driver = openLimiterAtMinus6dB(GetParam());
    const Channels reference = runBlocks(*driver, in, sizes, false);
    driver->stop();
    driver = openLimiterAtMinus6dB(GetParam());
    const Channels out = runBlocks(*driver, in, sizes, true, bypassAt);
    bool wouldClick[2] = {};  // a hard switch at block 10 or 20 would step far beyond the bound
    for (int c = 0; c < 2; ++c) {
        float weight = 0.0f;  // the last weight seen of the delayed input in the output
        for (size_t t = 1; t < static_cast<size_t>(frames); ++t) {
            const bool on = bypassAt[t / block];
            const float dry = delayedBy64(in[c], t), ref = reference[c][t];
            const float step =
                std::max(std::fabs(dry - delayedBy64(in[c], t - 1)), std::fabs(ref - reference[c][t - 1]));
            const float fadeStep = std::fabs(delayedBy64(in[c], t - 1) - reference[c][t - 1]) / kFade;
            ASSERT_LE(std::fabs(out[c][t] - out[c][t - 1]), step + fadeStep + 1e-6f) << "frame " << t;
            if (t % block == 0 && (t / block == 10 || t / block == 20))
                wouldClick[t / block == 20] |= std::fabs(dry - ref) > 4.0f * (step + fadeStep);
            if (std::fabs(dry - ref) < 0.02f) continue;  // too close to tell the weight
            const float w = (out[c][t] - ref) / (dry - ref);
            ASSERT_GE(w, -1e-4f) << "frame " << t;
            ASSERT_LE(w, 1.0f + 1e-4f) << "frame " << t;
            if (on)
                ASSERT_GE(w, weight - 1e-4f) << "frame " << t;
            else
                ASSERT_LE(w, weight + 1e-4f) << "frame " << t;
            weight = w;
        }
    }
    EXPECT_TRUE(wouldClick[0]);
    EXPECT_TRUE(wouldClick[1]);
    // Each fade that is not turned back ends within its length, exactly on the other signal.
    for (const size_t t : {20u * block + kFade - 1, 40u * block + kFade - 1})
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(out[c][t], bypassAt[t / block] ? delayedBy64(in[c], t) : reference[c][t]) << t;
            EXPECT_EQ(out[c][t + 1], bypassAt[t / block] ? delayedBy64(in[c], t + 1) : reference[c][t + 1])
                << t;
        }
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
    const bool bypass = driver->hasBypass();
    if (bypass) driver->setBypass(true);
    std::vector<uint8_t> saved;
    ASSERT_TRUE(driver->saveState(&saved));

    FakePlugin* second = nullptr;
    auto other = openDriver(FakeConfig{}, &second);
    EXPECT_FALSE(other->isBypassed());
    ASSERT_TRUE(other->loadState(saved));
    EXPECT_EQ(second->loaded, (std::vector<std::vector<uint8_t>>{config.state}));
    EXPECT_EQ(other->isBypassed(), bypass && other->stateCarriesBypass());

    // A bare chunk in the format's container loads as it is; an empty one loads nothing.
    ASSERT_TRUE(other->loadState(other->pack({1, 2, 3})));
    EXPECT_EQ(second->loaded.back(), (std::vector<uint8_t>{1, 2, 3}));
    const size_t loads = second->loaded.size();
    ASSERT_TRUE(other->loadState(other->pack({})));
    EXPECT_EQ(second->loaded.size(), loads);
}

// A damaged preset must not pass for a loaded one: the host is told, and nothing else changes.
TEST_P(AdapterSuite, RefusedStateIsReportedAndChangesNothing) {
    if (!formatReportsRefusedState()) GTEST_SKIP() << "the format cannot report a refused state";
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

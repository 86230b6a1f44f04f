// The latency-aligned bypass on its own: feeding outside bypass, no latency, unprepared channels,
// a mono input on several outputs, and the crossfade across blocks and back from mid-fade.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/DelayedBypass.h"

namespace {

using vexo::adapters::DelayedBypass;
constexpr int32_t kFade = DelayedBypass::kFadeFrames;

TEST(DelayedBypass, FedOutsideBypassDelayedInside) {
    DelayedBypass bypass;
    ASSERT_TRUE(bypass.prepare(1, 3));
    std::vector<float> in = {1, 2, 3, 4, 5}, out(5, 9.0f);
    float* i[] = {in.data()};
    float* o[] = {out.data()};
    bypass.run(i, 1, o, 1, 5, false);
    EXPECT_EQ(out, std::vector<float>(5, 9.0f));  // not bypassed: the plug-in's output stays
    std::vector<float> next = {6, 7};
    float* n[] = {next.data()};
    // The plug-in's output is silent here, so the output is the delayed input times the fade's
    // first weights (exact: the weights are multiples of a power of two).
    std::fill(out.begin(), out.end(), 0.0f);
    bypass.run(n, 1, o, 1, 2, true);
    EXPECT_EQ(out[0], 3.0f * 1.0f / kFade);  // three samples back, across the block boundary
    EXPECT_EQ(out[1], 4.0f * 2.0f / kFade);
}

TEST(DelayedBypass, NoLatencyCopiesAndMissingLinesAreSilent) {
    DelayedBypass bypass;
    ASSERT_TRUE(bypass.prepare(1, 0));
    std::vector<float> a = {1, 2}, b = {3, 4}, oa(2, 9.0f), ob(2, 9.0f), oc(2, 9.0f);
    float* i[] = {a.data(), b.data()};
    float* o[] = {oa.data(), ob.data(), oc.data()};
    bypass.run(i, 2, o, 3, 2, true);  // bypassed from the first block: no fade
    EXPECT_EQ(oa, a);
    EXPECT_EQ(ob, std::vector<float>(2, 0.0f));  // a second input it was not prepared for
    EXPECT_EQ(oc, std::vector<float>(2, 0.0f));  // an output without an input
}

TEST(DelayedBypass, OneInputFeedsEveryOutput) {
    DelayedBypass bypass;
    ASSERT_TRUE(bypass.prepare(1, 2));
    std::vector<float> in = {1, 2, 3, 4}, left(4, 9.0f), right(4, 9.0f);
    float* i[] = {in.data()};
    float* o[] = {left.data(), right.data()};
    bypass.run(i, 1, o, 2, 4, true);
    const std::vector<float> delayed = {0, 0, 1, 2};
    EXPECT_EQ(left, delayed);
    EXPECT_EQ(right, delayed);
}

TEST(DelayedBypass, ClearedLinesStartFromSilence) {
    DelayedBypass bypass;
    ASSERT_TRUE(bypass.prepare(1, 3));
    std::vector<float> in = {1, 2}, out(4, 9.0f);
    float* i[] = {in.data()};
    float* o[] = {out.data()};
    bypass.run(i, 1, o, 1, 2, false);
    bypass.clear();
    std::vector<float> next = {5, 6, 7, 8};
    float* n[] = {next.data()};
    bypass.run(n, 1, o, 1, 4, true);
    EXPECT_EQ(out, (std::vector<float>{0, 0, 0, 5}));  // nothing from before the clear, no fade
}

// Bypass requested per sample; the run is cut into blocks that end where the request changes.
struct Schedule {
    std::vector<bool> bypassed;
    std::vector<int32_t> blocks;
};

// The fade as a listener hears it: a constant delayed input of 1 over a silent plug-in output, so
// each output sample is the fade's weight. Two channels, the second at half the level.
std::vector<float> weights(const Schedule& s, std::vector<float>* second) {
    DelayedBypass bypass;
    EXPECT_TRUE(bypass.prepare(2, 5));
    const size_t frames = s.bypassed.size();
    std::vector<float> a(frames + 5, 1.0f), b(frames + 5, 0.5f), out(frames), out2(frames);
    size_t at = 0;
    for (int32_t n : s.blocks) {
        float* i[] = {a.data() + at, b.data() + at};
        float* o[] = {out.data() + at, out2.data() + at};
        bypass.run(i, 2, o, 2, n, s.bypassed[at]);
        at += static_cast<size_t>(n);
    }
    *second = out2;
    return out;
}

TEST(DelayedBypass, FadesLinearlyAcrossBlocksAndTurnsBackFromWhereItIs) {
    // Off, on at 100, off at 230 (mid-fade), on at 700 for good, off at 1400.
    const size_t frames = 2000;
    Schedule s;
    for (size_t t = 0; t < frames; ++t) s.bypassed.push_back((t >= 100 && t < 230) || (t >= 700 && t < 1400));
    // The same requests in blocks of 1, and in random blocks that end at every change.
    Schedule ones = s, random = s;
    ones.blocks.assign(frames, 1);
    std::mt19937 rng(3);
    for (size_t t = 0; t < frames;) {
        size_t n = 1 + rng() % 200;
        for (size_t k = 1; k < n && t + k < frames; ++k)
            if (s.bypassed[t + k] != s.bypassed[t]) n = k;
        n = std::min(n, frames - t);
        random.blocks.push_back(static_cast<int32_t>(n));
        t += n;
    }
    std::vector<float> second1, second2;
    const std::vector<float> w = weights(ones, &second1);
    EXPECT_EQ(weights(random, &second2), w);  // the block split changes nothing
    EXPECT_EQ(second2, second1);

    int32_t f = 0;  // the weight in 256ths: a step per sample toward the request
    for (size_t t = 0; t < frames; ++t) {
        const bool target = s.bypassed[t];
        f = target ? std::min(f + 1, kFade) : std::max(f - 1, 0);
        const float dry = t < 5 ? 0.0f : 1.0f;
        ASSERT_EQ(w[t], dry * static_cast<float>(f) / kFade) << t;
        ASSERT_EQ(second1[t], 0.5f * w[t]) << t;  // the channels fade together
    }
    EXPECT_EQ(w[229], 130.0f / kFade);  // turned back at 230 from where it was
    EXPECT_EQ(w[230], 129.0f / kFade);
    EXPECT_EQ(w[359], 0.0f);
    EXPECT_EQ(w[700 + kFade - 1], 1.0f);
}

// The lines keep every sample in order whatever the block sizes: shorter and longer than the
// latency, wrapping the lines at any point, fed outside bypass and read in steady bypass.
TEST(DelayedBypass, DelaysExactlyAcrossAnyBlockSizes) {
    constexpr int32_t kLatency = 7;
    const size_t frames = 3000;
    std::vector<float> left(frames), right(frames);
    for (size_t t = 0; t < frames; ++t) {
        left[t] = static_cast<float>(t + 1);
        right[t] = -static_cast<float>(t + 1);
    }
    DelayedBypass bypass;
    ASSERT_TRUE(bypass.prepare(2, kLatency));
    std::vector<float> outL(frames, 9.0f), outR(frames, 9.0f);
    std::mt19937 rng(11);
    size_t at = 0;
    // Outside bypass for the first third (only the lines are fed), then bypassed for good.
    for (int round = 0; at < frames; ++round) {
        const size_t n = std::min<size_t>(1 + rng() % (round % 2 == 0 ? 5 : 40), frames - at);
        const bool on = at >= frames / 3;
        float* i[] = {left.data() + at, right.data() + at};
        float* o[] = {outL.data() + at, outR.data() + at};
        bypass.run(i, 2, o, 2, static_cast<int32_t>(n), on);
        at += n;
    }
    // Once the fade has passed, every output sample is the input from kLatency samples before.
    for (size_t t = frames / 3 + 2 * kFade; t < frames; ++t) {
        ASSERT_EQ(outL[t], left[t - kLatency]) << t;
        ASSERT_EQ(outR[t], right[t - kLatency]) << t;
    }
}

}  // namespace

// The limiter's reference examples, bit for bit, across block splits, strides, in place, mono and stereo.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "TestSupport.h"

using namespace vexo;
using namespace vexo::test;

namespace {

// Feeds generated signals through freshly made plug-ins and compares the output, mostly by bit
// pattern, with the delayed input, a fixed value or a second run. resumed supplies a running mono
// or stereo plug-in and runBlocks cuts the signal into blocks of given sizes. Comparisons start
// from new plug-ins because the delay line and the limiter state carry over from block to block.
// Tests either write plain values straight into fields such as threshold, or send normalised ones
// through setParameter, which a later process call applies.
constexpr float kClipPos = 0.99999982118606567f;
// Both constants lie three float steps inside full scale, 1 - 3 * 2^-24 in size. They are compared
// bit for bit, so shortening the digits could change the result of a test.
constexpr float kClipNeg = -0.99999982118606567f;

// The layout is set before resume. Without that call the plug-in runs in stereo, so a caller
// passing false must supply two channels.
PluginPtr resumed(bool mono) {
    auto p = makePlugin();
    if (mono) p->setChannelConfig(kSpeakerMono, kSpeakerMono, 1);
    p->resume();
    return p;
}

struct SplitCase {
    const char* name;
    // Block lengths, used over again until the signal ends: {1} turns 2000 frames into 2000
    // blocks.
    std::vector<int> sizes;
};

// 63, 64 and 65 sit around the 64-sample delay, where an off-by-one in the buffer handling would
// show. The "random" list is fixed, so a failure can be repeated. The first entry serves as the
// reference in the splitting test.
const std::vector<SplitCase> kSplits = {
    {"1", {1}}, {"63", {63}}, {"64", {64}}, {"65", {65}}, {"random", {7, 300, 1, 64, 129, 2, 33, 511, 5}}};

}  // namespace

TEST(Limiter, DefaultsDelayExactly64SamplesForEverySplitAndLayout) {
    const size_t frames = 2000;
    for (bool mono : {false, true}) {
        // Peaks of 0.99 stay under full scale, so at the default settings neither limiting nor
        // clipping touches a sample and the output is a pure delay.
        Channels in{randomSignal(frames, 0.99f, 1)};
        if (!mono) in.push_back(randomSignal(frames, 0.99f, 2));
        for (const auto& split : kSplits) {
            auto p = resumed(mono);
            Channels out = runBlocks(*p, in, split.sizes);
            for (size_t c = 0; c < in.size(); ++c)
                for (size_t n = 0; n < frames; ++n) {
                    const float want = n < 64 ? 0.0f : in[c][n - 64];
                    // Bit patterns allow no rounding and tell -0.0 from 0.0, which a float
                    // comparison would not.
                    ASSERT_EQ(bitsOf(out[c][n]), bitsOf(want))
                        << "mono " << mono << " split " << split.name << " ch " << c << " n " << n;
                }
        }
    }
}

TEST(Limiter, StrideTwoAndInPlaceMatchSeparateBuffers) {
    const size_t frames = 700;
    Channels in{randomSignal(frames, 1.5f, 3), randomSignal(frames, 1.5f, 4)};
    auto ref = resumed(false);
    ref->threshold = 0.4f;
    Channels want = runBlocks(*ref, in, {100});

    // Interleaved frames: stride 2, processed in place.
    std::vector<float> inter(frames * 2);
    for (size_t n = 0; n < frames; ++n) {
        inter[2 * n] = in[0][n];
        inter[2 * n + 1] = in[1][n];
    }
    auto p = resumed(false);
    p->threshold = 0.4f;
    for (size_t pos = 0; pos < frames; pos += 100) {
        // Left starts at element 2 * pos and right one after it, both with stride 2: frame 3 of
        // the block at 100 is at elements 206 and 207. The same pointers serve as input and
        // output, so a sample must be read before its place is overwritten.
        float* chans[2] = {inter.data() + 2 * pos, inter.data() + 2 * pos + 1};
        p->process(-1, chans, chans, 2, 100);
    }
    for (size_t n = 0; n < frames; ++n) {
        ASSERT_EQ(bitsOf(inter[2 * n]), bitsOf(want[0][n])) << n;
        ASSERT_EQ(bitsOf(inter[2 * n + 1]), bitsOf(want[1][n])) << n;
    }
}

TEST(Limiter, SpecifiedExamples) {
    struct Case {
        const char* name;
        float threshold;
        std::vector<float> input;  // the rest of 300 frames is silence (or the last value if hold)
        bool hold;
        std::vector<std::pair<int, float>> expect;  // (index, value); other indices checked by rule
        float otherwise;                            // expected value elsewhere from 64 on
    };
    // The first three cases put one sample into frame 0 and expect it at frame 64, held just
    // inside full scale. In the last, the lower threshold raises the level: a steady 0.25 has to
    // come out as 0.5.
    const std::vector<Case> cases = {
        {"plus one", 1.0f, {1.0f}, false, {{64, kClipPos}}, 0.0f},
        {"minus one", 1.0f, {-1.0f}, false, {{64, kClipNeg}}, 0.0f},
        {"impulse 2.0", 1.0f, {2.0f}, false, {{64, kClipPos}}, 0.0f},
        {"threshold 0.5 lifts 0.25 to 0.5", 0.5f, {0.25f}, true, {}, 0.5f},
    };
    for (const auto& c : cases) {
        for (bool mono : {false, true}) {
            auto p = resumed(mono);
            p->threshold = c.threshold;
            std::vector<float> sig(300, 0.0f);
            for (size_t i = 0; i < sig.size(); ++i)
                sig[i] = i < c.input.size() ? c.input[i] : (c.hold ? c.input.back() : 0.0f);
            Channels in{sig};
            if (!mono) in.push_back(sig);
            // Blocks of 37 put output frame 64 inside the second block, which covers frames 37 to
            // 73, and not on a block edge.
            Channels out = runBlocks(*p, in, {37});
            for (const auto& ch : out)
                for (size_t n = 0; n < ch.size(); ++n) {
                    // Silence during the delay, then the general value, and a listed index
                    // overrides both: "plus one" wants 0.0 up to frame 63, kClipPos at 64 and 0.0
                    // from 65 on.
                    float want = n < 64 ? 0.0f : c.otherwise;
                    for (auto [i, v] : c.expect) {
                        if (static_cast<size_t>(i) == n) want = v;
                    }
                    ASSERT_EQ(bitsOf(ch[n]), bitsOf(want)) << c.name << " n " << n;
                }
        }
    }
}

TEST(Limiter, SplittingNeverChangesOutputInEitherReleaseMode) {
    const size_t frames = 6000;
    // Loud bursts over a tone, so limiting and release are busy.
    std::vector<float> l(frames), r(frames);
    for (size_t n = 0; n < frames; ++n) {
        float tone = 0.4f * std::sin(0.03f * n);
        float burst = (n % 1500) < 40 ? 1.8f * std::sin(0.7f * n) : 0.0f;
        l[n] = tone + burst;
        // The right channel has the burst inverted and a quieter tone, so swapped or merged
        // channels would show, while both get loud at the same moment.
        r[n] = 0.7f * tone - burst;
    }
    for (float adaptive : {0.0f, 1.0f}) {
        std::vector<Channels> outs;
        for (const auto& split : kSplits) {
            auto p = resumed(false);
            p->threshold = 0.3f;
            p->ceiling = 0.9f;
            p->release = 0.01f;
            p->adaptiveRelease = adaptive;
            outs.push_back(runBlocks(*p, {l, r}, split.sizes));
        }
        // Starts at 1 because outs[0], the run in one-frame blocks, is what the others are
        // compared with.
        for (size_t i = 1; i < outs.size(); ++i)
            for (size_t c = 0; c < 2; ++c)
                for (size_t n = 0; n < frames; ++n)
                    ASSERT_EQ(bitsOf(outs[i][c][n]), bitsOf(outs[0][c][n]))
                        << "adaptive " << adaptive << " split " << kSplits[i].name << " n " << n;
        // The limiter really limited: nothing above the ceiling beyond the clip value.
        float peak = 0.0f;
        for (float x : outs[0][0]) peak = std::max(peak, std::fabs(x));
        // The ceiling is 0.9 and the extra 0.0001 leaves room for rounding. The lower bound keeps
        // a silent output from passing.
        EXPECT_LE(peak, 0.9001f);
        EXPECT_GT(peak, 0.5f);
    }
}

TEST(Limiter, NonFiniteInputSampleComesOutAsSilence) {
    // A NaN or infinite sample must not leave the delay line as a full-scale click. A NaN also
    // counts as silence for the detector, so it neither enters the peak hold nor hides the level
    // of the other channel: the whole output equals that of a 0.0 in its place, bit for bit.
    const size_t frames = 3000, at = 100;
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    struct Layout {
        const char* name;
        bool mono;
        size_t hit;  // channel that carries the bad sample
    };
    const Layout layouts[] = {{"mono", true, 0}, {"left", false, 0}, {"right", false, 1}};
    for (const Layout& layout : layouts)
        for (float adaptive : {0.0f, 1.0f})
            for (float b : bad) {
                Channels zero{randomSignal(frames, 0.5f, 9)};
                if (!layout.mono) zero.push_back(randomSignal(frames, 0.5f, 10));
                for (auto& ch : zero) ch[at] = 0.9f;  // loud enough to be limited on every channel
                // Set after the loop above, so only the channel under test is silent at this
                // frame. In stereo the other one keeps its 0.9, which must still be limited as if
                // nothing were wrong beside it.
                zero[layout.hit][at] = 0.0f;
                Channels hit = zero;
                hit[layout.hit][at] = b;
                PluginPtr ref = resumed(layout.mono), p = resumed(layout.mono);
                for (LimiterPlugin* q : {ref.get(), p.get()}) {
                    q->threshold = 0.3f;
                    q->adaptiveRelease = adaptive;
                    q->release = 0.001f;
                }
                const Channels want = runBlocks(*ref, zero, {64});
                const Channels got = runBlocks(*p, hit, {64});
                const std::string what = std::string(layout.name) + " " + std::to_string(b) + " adaptive " +
                                         std::to_string(adaptive);
                // Zero bits mean +0.0 exactly; -0.0 would fail here.
                EXPECT_EQ(bitsOf(got[layout.hit][at + kLookAhead]), 0u) << what;
                for (size_t c = 0; c < got.size(); ++c) {
                    for (size_t n = 0; n < frames; ++n) {
                        ASSERT_TRUE(std::isfinite(got[c][n])) << what << " n " << n;
                        ASSERT_LE(std::fabs(got[c][n]), kClipPos) << what << " n " << n;
                        // A NaN must match the reference at every frame. An infinity is held to it
                        // only from frame 2500, which leaves the gain 2400 frames to recover after
                        // the bad sample at 100.
                        if (std::isnan(b)) {
                            ASSERT_EQ(bitsOf(got[c][n]), bitsOf(want[c][n]))
                                << what << " ch " << c << " n " << n;
                        } else if (n >= 2500) {
                            // An infinite peak ducks the gain (the adaptive release recovers slowest).
                            ASSERT_NEAR(got[c][n], want[c][n], 1e-6f) << what << " ch " << c << " n " << n;
                        }
                    }
                }
                // The output could look right while a NaN sits in the stored peaks, so the state
                // itself is searched too.
                for (double x : p->limiterState().peakCells) ASSERT_FALSE(std::isnan(x)) << what;
            }
}

TEST(Limiter, DenormalsAreFlushedOnlyWhileTheBlockRuns) {
#if defined(__SSE__) || defined(__x86_64__)
    // A denormal input reads as zero inside the DSP, so it leaves the delay line as a zero; the
    // caller's own floating-point mode is back in place after every block, whatever it was.
    const float tiny = std::numeric_limits<float>::denorm_min() * 1000.0f;
    const unsigned caller = _mm_getcsr();
    // In MXCSR, 0x8000 is flush-to-zero and 0x0040 is denormals-are-zero. The blocks run once with
    // both off and once with both on, so a mode that is simply left set or cleared is noticed in
    // one of the two.
    for (unsigned mode : {caller & ~0x8040u, caller | 0x8040u}) {
        for (bool mono : {false, true}) {
            auto p = resumed(mono);
            Channels in{std::vector<float>(200, tiny)};
            if (!mono) in.push_back(std::vector<float>(200, -tiny));
            _mm_setcsr(mode);
            Channels out = runBlocks(*p, in, {50});
            // Read at once, then the test's own mode is put back before anything is checked. With
            // denormals-are-zero still on, a denormal output would compare equal to 0.0f and the
            // check below would prove nothing.
            const unsigned after = _mm_getcsr();
            _mm_setcsr(caller);
            EXPECT_EQ(after, mode) << "mono " << mono;
            for (const auto& ch : out)
                for (size_t n = 0; n < ch.size(); ++n)
                    ASSERT_EQ(ch[n], 0.0f) << "mono " << mono << " n " << n;
        }
    }
#else
    GTEST_SKIP() << "no MXCSR on this processor";
#endif
}

TEST(Limiter, OutOfRangeCeilingNeverMakesFullScaleOutput) {
    for (float norm : {1e30f, 3.0f, std::numeric_limits<float>::infinity()}) {
        auto p = resumed(false);
        p->setParameter(PARAM_CEILING, norm);
        // The threshold is far out of range as well. The bound below holds only if neither value
        // raises the gain: 0.2 in may come out no louder than 0.2, give or take rounding.
        p->setParameter(PARAM_THRESHOLD, 1e30f);
        Channels in{std::vector<float>(500, 0.0f), std::vector<float>(500, 0.0f)};
        in[0][10] = 0.2f;
        Channels out = runBlocks(*p, in, {128});
        for (size_t n = 0; n < 500; ++n) {
            // The right input is silent throughout. An infinite gain would turn its zeros into
            // NaN, which fails this equality.
            ASSERT_EQ(out[1][n], 0.0f) << norm << " " << n;
            ASSERT_LE(std::fabs(out[0][n]), 0.2f + 1e-6f) << norm << " " << n;
        }
    }
}

TEST(Limiter, ReleaseModeSwitchKeepsState) {
    const size_t frames = 1024;
    std::vector<float> sig = randomSignal(frames, 1.5f, 5);
    auto p = resumed(false);
    p->threshold = 0.5f;
    // Loud input above the threshold fills the delay line and the detector first; comparing a
    // state still at its starting values would show little.
    runBlocks(*p, {sig, sig}, {512});
    // A copy, since the process call below works on the plug-in's own state.
    const LimiterState before = p->limiterState();
    p->setParameter(PARAM_ADAPTIVE_RELEASE, 1.0f);
    std::vector<float> silence(1, 0.0f);
    // Null channels are passed together with a frame count of 0, so there is no sample to read or
    // write.
    float* none[2] = {nullptr, nullptr};
    p->process(-1, none, none, 1, 0);  // applies the change, runs no sample
    // Shows that the switch did take effect; otherwise an ignored change would also leave the
    // state equal.
    EXPECT_EQ(p->adaptiveRelease, 1.0f);
    // Compares the whole struct byte by byte, so a field added to LimiterState later is covered
    // without a change here.
    EXPECT_EQ(std::memcmp(&before, &p->limiterState(), sizeof(LimiterState)), 0);
}

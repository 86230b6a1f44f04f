// The look-ahead limiter's running state, its per-block settings and the block loop that PluginDSP runs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexo {

// Look-ahead in samples: the delay of the audio path, the width of the peak hold and the length
// of the gain-smoothing filter. The reported latency (description key "latency") is this.
constexpr int32_t kLookAhead = 64;
// Rings are kLookAhead long and indexed modulo it.
constexpr int32_t kRingMask = kLookAhead - 1;
static_assert((kLookAhead & kRingMask) == 0, "ring positions wrap with a mask");

// The gain is smoothed by two running sums: the first over the last kGainSumLength smoothed
// gains, the second over the last kSmoothedSumLength values of the first. Together they are a
// trapezoid filter kLookAhead taps long whose weights add up to kFilterWeight. When a sample
// leaves the delay line, every gain the filter averages was computed with that sample inside the
// peak hold, except the newest one (weight 1 of kFilterWeight).
constexpr int32_t kGainSumLength = 38;
constexpr int32_t kSmoothedSumLength = 27;
constexpr double kFilterWeight = kGainSumLength * kSmoothedSumLength;  // 1026
static_assert(kGainSumLength + kSmoothedSumLength - 1 == kLookAhead);

// Running state of the limiter: 329 doubles and the ring position, all cleared by clear().
struct LimiterState {
    // Peak hold over the look-ahead window: a tree of running maxima. Level n (cells 2^n - 1 to
    // 2^(n+1) - 2) holds maxima of blocks of 2^n samples; cells 0 to 62 are in use.
    double peakCells[kLookAhead];
    double gainRing[kLookAhead];    // the last kLookAhead smoothed gains (inputs of the first sum)
    double sumRing[kLookAhead];     // the last kLookAhead values of the first sum
    double delayLeft[kLookAhead];   // delay line of the left (or mono) input
    double delayRight[kLookAhead];  // delay line of the right input; mono writes and reads it too
    double gainSum;                 // first running sum: the last kGainSumLength smoothed gains
    double smoothedSum;             // second running sum: the last kSmoothedSumLength first sums
    double releaseFollower;         // follows the target gain up at the release rate, down at once
    double previousGain;            // adaptive release: the smoothed gain of the previous sample
    double adaptiveCoefficient;     // adaptive release: smoothing factor for the next sample
    double gainSumExact;            // re-sums gainSum from scratch once a cycle (restarts at 0)
    double smoothedSumExact;        // re-sums smoothedSum from scratch once a cycle (restarts at 0)
    double inverseThreshold;        // glides to 1 / threshold; negative means "take the target"
    double makeUp;                  // glides to ceiling / (threshold * kFilterWeight); likewise
    int32_t position;               // ring position, 0 to kLookAhead - 1

    void clear();
};

// What one block of the limiter needs from the parameters and the sample rate.
struct LimiterSettings {
    double inverseThreshold;  // target of LimiterState::inverseThreshold
    double makeUp;            // target of LimiterState::makeUp
    double release;           // per-sample factor of the release follower (a tenth in `release` s)
    double slowRelease;       // adaptive release: the same over twice the release time
    bool adaptive;
};

// One channel's samples: a pointer and the distance between consecutive samples. A channel
// without a buffer reads silence and writes nowhere (step 0), so the state still advances.
struct LimiterInput {
    const float* samples;
    ptrdiff_t step;
};
struct LimiterOutput {
    float* samples;
    ptrdiff_t step;
};

// Runs frames samples through the limiter. Mono reads and writes only the left channel. Both
// inputs of a frame are read before its outputs are written, so outputs may alias inputs.
// Audio thread; allocates nothing.
void runLimiter(LimiterState& state, const LimiterSettings& settings, bool stereo, LimiterInput left,
                LimiterInput right, LimiterOutput outLeft, LimiterOutput outRight, int32_t frames);

}  // namespace vexo

// The limiter's block loop. Its output is fixed to the bit: every sum and product below is
// evaluated in exactly the order written (the build forbids contraction and fast-math), and
// reordering any of them changes the output.
#include "vexo/Limiter.h"

#include <cmath>
#include <utility>

namespace vexo {
namespace {

// The peak hold's tree has one level per doubling of the window.
constexpr int32_t kPeakLevels = 6;
static_assert((1 << kPeakLevels) == kLookAhead);

// Per-sample glide of the inverse threshold and the make-up towards their targets, and how far a
// value may be from its target at the start of a block before it glides instead of jumping.
constexpr double kGlideStep = 0.001;
constexpr double kGlideTolerance = 0.0001;

// Output clip: anything above kClipLevel in magnitude becomes kClipValue (bits 0x3F7FFFFD), so a
// limited signal never reaches full scale.
constexpr double kClipLevel = 0.9999998;
constexpr float kClipValue = 0.99999982118606567f;

// Adaptive release. The smoothing coefficient for the next sample is a bell of the smoothed gain
// around kBellCentre (exp(-kBellWidth / (F - centre)^4): no smoothing near the centre), capped at
// e^-1 above kCapAbove, times a weight of the follower's headroom G that is a cubic below
// kHeadroomKnee and a line above it (they meet at the knee). The cap starts at 0.917936912701174,
// not at 0.913936912701174 where the bell itself reaches e^-1: between the two the coefficient
// dips to about 0.2949 and jumps back to the cap. That is the limiter's sound and stays.
constexpr double kHeadroomBias = 0.004;
constexpr double kBellCentre = 0.996;
constexpr double kBellWidth = 4.5351473922902495e-05;
constexpr double kCoefficientCap = 0.36787944117144233;
constexpr double kCapAbove = 0.917936912701174;
constexpr double kHeadroomKnee = 0.7;
constexpr double kLineSlope = -0.31103182593749973;
constexpr double kLineOffset = 1.2168060951562498;
constexpr double kCubic3 = -0.004407023651479457;
constexpr double kCubic2 = 0.0013662739998615394;
constexpr double kCubic1 = -0.00010578306782094322;

// max and min as single comparisons; with a NaN operand the result depends on the operand order.
inline double maxOf(double a, double b) { return a < b ? b : a; }
inline double minOf(double a, double b) { return b < a ? b : a; }

// One level of the peak hold: the larger of the cell and the incoming value goes up a level, and
// the incoming value takes the cell's place. Level n's cells start at 2^n - 1 and are chosen by
// the low n bits of the ring position.
template <int32_t kLevel>
inline double holdLevel(double* cells, int32_t position, double in) {
    constexpr int32_t kBase = (1 << kLevel) - 1;
    double& cell = cells[kBase + (position & kBase)];
    const double out = maxOf(cell, in);
    cell = in;
    return out;
}

// The maximum of this level and the kLookAhead - 1 before it, through every level of the tree.
template <int32_t... kLevels>
inline double holdPeakLevels(double* cells, int32_t position, double level,
                             std::integer_sequence<int32_t, kLevels...>) {
    ((level = holdLevel<kLevels>(cells, position, level)), ...);
    return level;
}
inline double holdPeak(double* cells, int32_t position, double level) {
    return holdPeakLevels(cells, position, level, std::make_integer_sequence<int32_t, kPeakLevels>{});
}

// The adaptive smoothing coefficient for the next sample, from the smoothed gain and the follower.
inline double adaptiveCoefficient(double gain, double follower) {
    double headroom = (kHeadroomBias - gain) + (follower + follower);
    if (!(headroom >= 0.0))
        headroom = 0.0;
    else if (headroom > 1.0)
        headroom = 1.0;
    double bell;
    if (gain > kCapAbove) {
        bell = kCoefficientCap;
    } else {
        const double d = (gain - kBellCentre) * (gain - kBellCentre);
        bell = std::exp(-kBellWidth / (d * d));
    }
    double weight;
    if (headroom >= kHeadroomKnee)
        weight = headroom * kLineSlope + kLineOffset;
    else
        weight = ((kCubic3 * headroom + kCubic2) * headroom + kCubic1) * headroom + 1.0;
    return weight * bell;
}

// Narrows a gained sample to float32 and clips it. A product that is not finite comes from a NaN
// or infinite input sample and is written as silence: a full-scale click is worse than a dropout.
// Only the clipping branches test for it, so ordinary samples pay nothing. (A finite product too
// large for float32 narrows to infinity and is clipped like any other loud sample.)
inline float clipOutput(double product) {
    const float y = static_cast<float>(product);
    if (static_cast<double>(y) > kClipLevel) return std::isfinite(product) ? kClipValue : 0.0f;
    if (!(static_cast<double>(y) >= -kClipLevel)) return std::isfinite(product) ? -kClipValue : 0.0f;
    return y;
}

// The loop, with the release mode and the channel layout as template arguments so that neither
// is tested per sample.
template <bool kAdaptive, bool kStereo>
void limitBlock(LimiterState& s, const LimiterSettings& c, LimiterInput inL, LimiterInput inR,
                LimiterOutput outL, LimiterOutput outR, int32_t frames) {
    double* const gainRing = s.gainRing;
    double* const sumRing = s.sumRing;
    double gainSum = s.gainSum, smoothedSum = s.smoothedSum, follower = s.releaseFollower;
    double previousGain = s.previousGain, coefficient = s.adaptiveCoefficient;
    double gainSumExact = s.gainSumExact, smoothedSumExact = s.smoothedSumExact;
    double inverseThreshold = s.inverseThreshold, makeUp = s.makeUp;
    int32_t t = s.position;

    for (int32_t n = 0; n < frames; ++n) {
        inverseThreshold = inverseThreshold + (c.inverseThreshold - inverseThreshold) * kGlideStep;
        makeUp = makeUp + (c.makeUp - makeUp) * kGlideStep;

        // Detector: the larger channel level, held over the look-ahead window.
        const double left = static_cast<double>(*inL.samples);
        const double right = kStereo ? static_cast<double>(*inR.samples) : 0.0;
        double level = kStereo ? maxOf(std::fabs(right), std::fabs(left)) : std::fabs(left);
        if (level != level) {
            // A NaN counts as silence, so it never enters the peak hold. maxOf yields NaN only
            // when the right sample is one; the left one's level must still count then.
            const double other = kStereo ? std::fabs(left) : 0.0;
            level = other == other ? other : 0.0;
        }
        const double peak = holdPeak(s.peakCells, t, level);

        // Target gain: what brings the held peak down to the threshold.
        const double target = 1.0 / maxOf(peak * inverseThreshold, 1.0);

        // Release follower: falls with the target at once and rises back at the release rate; in
        // adaptive mode it rises at half that rate, and the gain is smoothed once more.
        double gain;
        if (!kAdaptive) {
            if (target > follower) {
                follower = (follower - target) * c.release + target;
                gain = minOf(target, follower);
            } else {
                follower = target;
                gain = target;
            }
        } else {
            if (target > follower)
                follower = (follower - target) * c.slowRelease + target;
            else
                follower = (follower - target) * c.release + target;
            const double followed = minOf(target, follower);
            gain = followed > previousGain ? (previousGain - followed) * coefficient + followed : followed;
            previousGain = gain;
            coefficient = adaptiveCoefficient(gain, follower);
        }

        // The two running sums. Each also restarts from zero at position 0 and, once it has
        // summed a full length, replaces its running value, so rounding never builds up beyond
        // one cycle. The adaptive mode adds in its own order.
        const int32_t gainLeaving = (t - kGainSumLength) & kRingMask;
        const int32_t sumLeaving = (t - kSmoothedSumLength) & kRingMask;
        if (t == 0) {
            if (kAdaptive) {
                gainSum = gainSum + (gain - gainRing[gainLeaving]);
                smoothedSum = (smoothedSum + gainSum) - sumRing[sumLeaving];
            } else {
                gainSum = (gainSum - gainRing[gainLeaving]) + gain;
                smoothedSum = (smoothedSum - sumRing[sumLeaving]) + gainSum;
            }
            gainRing[0] = gain;
            sumRing[0] = gainSum;
            gainSumExact = gain;
            smoothedSumExact = gainSum;
        } else if (t == kGainSumLength - 1) {
            // The exact first sum is complete and replaces the running one.
            gainRing[t] = gain;
            gainSumExact = gainSumExact + gain;
            smoothedSum = (smoothedSum - sumRing[sumLeaving]) + gainSumExact;
            smoothedSumExact = smoothedSumExact + gainSumExact;
            sumRing[t] = gainSumExact;
            gainSum = gainSumExact;
        } else {
            const double oldGain = gainRing[gainLeaving];
            gainRing[t] = gain;
            gainSumExact = gainSumExact + gain;
            if (kAdaptive)
                gainSum = (gainSum + gain) - oldGain;
            else
                gainSum = (gainSum - oldGain) + gain;
            const double oldSum = sumRing[sumLeaving];
            smoothedSumExact = smoothedSumExact + gainSum;
            sumRing[t] = gainSum;
            if (t == kSmoothedSumLength - 1)
                smoothedSum = smoothedSumExact;  // the exact second sum is complete
            else
                smoothedSum = (smoothedSum - oldSum) + gainSum;
        }

        // Make-up (which also divides out the filter's weight), applied to the delayed input.
        const double applied = smoothedSum * makeUp;
        if (kStereo) {
            const double delayedLeft = s.delayLeft[t];
            s.delayLeft[t] = left;
            const double delayedRight = s.delayRight[t];
            s.delayRight[t] = right;
            *outL.samples = clipOutput(delayedLeft * applied);
            *outR.samples = clipOutput(applied * delayedRight);
        } else {
            s.delayLeft[t] = left;
            const double delayed = s.delayRight[t];
            s.delayRight[t] = left;
            *outL.samples = clipOutput(applied * delayed);
        }

        t = (t + 1) & kRingMask;
        inL.samples += inL.step;
        outL.samples += outL.step;
        if (kStereo) {
            inR.samples += inR.step;
            outR.samples += outR.step;
        }
    }

    s.position = t;
    s.releaseFollower = follower;
    s.gainSum = gainSum;
    s.gainSumExact = gainSumExact;
    s.smoothedSum = smoothedSum;
    s.smoothedSumExact = smoothedSumExact;
    s.inverseThreshold = inverseThreshold;
    s.makeUp = makeUp;
    s.previousGain = previousGain;
    s.adaptiveCoefficient = coefficient;
}

}  // namespace

void LimiterState::clear() {
    for (double& cell : peakCells) cell = 0.001;
    for (int32_t i = 0; i < kLookAhead; ++i) gainRing[i] = sumRing[i] = delayLeft[i] = delayRight[i] = 0.0;
    gainSum = smoothedSum = gainSumExact = smoothedSumExact = 0.0;
    position = 0;
    releaseFollower = previousGain = adaptiveCoefficient = 1.0;
    inverseThreshold = makeUp = -1.0;
}

void runLimiter(LimiterState& state, const LimiterSettings& settings, bool stereo, LimiterInput left,
                LimiterInput right, LimiterOutput outLeft, LimiterOutput outRight, int32_t frames) {
    // A value that is unset (negative, after a clear) or already close takes its target at once;
    // otherwise it glides there sample by sample.
    auto retarget = [](double& value, double target) {
        if (!(value >= 0.0 && std::fabs(value - target) >= kGlideTolerance)) value = target;
    };
    retarget(state.inverseThreshold, settings.inverseThreshold);
    retarget(state.makeUp, settings.makeUp);

    if (stereo) {
        if (settings.adaptive)
            limitBlock<true, true>(state, settings, left, right, outLeft, outRight, frames);
        else
            limitBlock<false, true>(state, settings, left, right, outLeft, outRight, frames);
    } else {
        if (settings.adaptive)
            limitBlock<true, false>(state, settings, left, right, outLeft, outRight, frames);
        else
            limitBlock<false, false>(state, settings, left, right, outLeft, outRight, frames);
    }
}

}  // namespace vexo

// Host bypass that keeps time with the plug-in's reported latency and crossfades on a switch.
#pragma once

#include <cstdint>
#include <vector>

namespace vexo::adapters {

// A host that compensates the plug-in's latency delays every other track by it, so a bypass
// that copied the input straight through would come that many samples early, and leaving it
// would replay what the plug-in's own delay still held from before. The adapters therefore
// keep the plug-in processing the input during bypass (its state stays current, so leaving
// bypass plays no old audio and leaves no gap) and, while bypassed, write over its output the
// input delayed by exactly the latency: bit for bit, per channel, across block boundaries.
//
// Processed and bypassed output are time-aligned, but with gain reduction active they differ in
// level, so a switch fades linearly between them over kFadeFrames samples instead of stepping.
// The fade runs across block boundaries; a switch during a fade turns it back from where it is.
// Outside fades the output is exactly the plug-in's (not bypassed) or the delayed input
// (bypassed). The first block after prepare() or clear() starts in its state without a fade.
//
// prepare() runs on the main thread whenever the configuration, block size or latency may have
// changed (activation, setup, arrangements) and allocates. run() runs on the audio thread after
// the plug-in's process and allocates nothing; it feeds every block, bypassed or not, so the
// delay is current when bypass begins. Inputs must not share memory with outputs: ChannelRouter
// sets such inputs aside before the plug-in runs.
class DelayedBypass {
public:
    // Length of the crossfade: 256 samples is 5.3 ms at 48 kHz and still 1.3 ms at 192 kHz, long
    // enough for a level step under heavy gain reduction to pass without a click at any rate a
    // host runs, short enough to feel instant. A power of two makes every fade weight exact.
    static constexpr int32_t kFadeFrames = 256;

    // Delay lines for `channels` plug-in inputs, `latency` samples each, all silent. False when
    // memory runs out (the bypass then keeps what it had).
    bool prepare(int32_t channels, int32_t latency);

    // Feeds the block's inputs into the delay lines and mixes the outputs (which hold the
    // plug-in's output) toward the delayed input while `bypassed`, back toward the plug-in's
    // output while not. The delayed input of output j is input j's; a single input feeds every
    // output (a mono input on a stereo output, as the plug-in itself hears it); an output without
    // an input (or past the prepared lines) has silence.
    void run(float* const* inputs, int32_t inputCount, float* const* outputs, int32_t outputCount,
             int32_t frames, bool bypassed);

    // Audio thread: back to silence in every line, as after prepare(); allocates nothing. For a
    // host's reset, which restarts the plug-in's own delay too.
    void clear();

    int32_t latency() const { return latency_; }

private:
    // Mixes one output over the block from fade position `fade` on.
    void mix(const float* line, const float* in, float* out, int32_t frames, int32_t fade,
             bool bypassed) const;

    std::vector<float> lines_;  // channels_ lines of latency_ samples, one after another
    int32_t channels_ = 0;
    int32_t latency_ = 0;
    int32_t position_ = 0;  // where every line's oldest sample is
    int32_t fade_ = 0;      // 0: the plug-in's output, kFadeFrames: the delayed input
    bool settled_ = false;  // false until the first block after prepare() or clear()
};

}  // namespace vexo::adapters

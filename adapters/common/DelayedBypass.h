// Host bypass that keeps time with the plug-in's reported latency.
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
// Bypass switches at a block boundary; processed and bypassed output are time-aligned.
//
// prepare() runs on the main thread whenever the configuration, block size or latency may have
// changed (activation, setup, arrangements) and allocates. run() runs on the audio thread after
// the plug-in's process and allocates nothing; it feeds every block, bypassed or not, so the
// delay is current when bypass begins. Inputs must not share memory with outputs: ChannelRouter
// sets such inputs aside before the plug-in runs.
class DelayedBypass {
public:
    // Delay lines for `channels` plug-in inputs, `latency` samples each, all silent. False when
    // memory runs out (the bypass then keeps what it had).
    bool prepare(int32_t channels, int32_t latency);

    // Feeds the block's inputs into the delay lines; when `bypassed`, each output j receives input
    // j delayed by the latency, or silence when the plug-in has no input j (or more inputs than
    // prepared for).
    void run(float* const* inputs, int32_t inputCount, float* const* outputs, int32_t outputCount,
             int32_t frames, bool bypassed);

    // Audio thread: back to silence in every line, as after prepare(); allocates nothing. For a
    // host's reset, which restarts the plug-in's own delay too.
    void clear();

    int32_t latency() const { return latency_; }

private:
    std::vector<float> lines_;  // channels_ lines of latency_ samples, one after another
    int32_t channels_ = 0;
    int32_t latency_ = 0;
    int32_t position_ = 0;  // where every line's oldest sample is
};

}  // namespace vexo::adapters

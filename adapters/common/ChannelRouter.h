// Maps a host's channel buffers onto the plug-in's input and output channels for one block.
#pragma once

#include <cstdint>
#include <vector>

namespace vexo::adapters {

// The per-block channel tables every adapter hands to PluginInterface::process. The adapter
// lists the host's channels in the plug-in's order (after any channel-order map of its format);
// the router fills in what the host did not give and protects in-place buffers:
//   - an input the host does not feed (or feeds with a null buffer) reads silence;
//   - an output the host does not take (or takes as null) goes to a shared discard buffer;
//   - an input whose memory is also an output (a host processing in place) is copied aside
//     first, so neither the plug-in nor a bypass copy reads samples already overwritten.
//
// prepare() runs on the main thread and allocates. Per block, on the audio thread:
//     if (!router.begin(frames, plugin->getInputCount(), plugin->getOutputCount())) fail;
//     router.addInput(...) / router.fanOutInput(...);  router.addOutput(...);
//     router.finish();
//     plugin->process(position, router.inputs(), router.outputs(), 1, frames);
// begin() allocates only when a block is larger than prepared for (hosts may exceed the block
// size they announced).
class ChannelRouter {
public:
    // Largest channel count in either direction; further channels are ignored.
    static constexpr int32_t kMaxChannels = 1024;

    // Main thread: scratch for blocks of up to maxFrames frames over pluginInputs inputs.
    // False when memory runs out (the router then keeps what it had).
    bool prepare(int32_t maxFrames, int32_t pluginInputs);

    // Audio thread: starts the tables of one block; false when growing the scratch failed.
    bool begin(int32_t frames, int32_t pluginInputs, int32_t pluginOutputs);
    // The next plug-in input reads this host channel (null: silence). Past the plug-in's inputs
    // the channel is ignored.
    void addInput(float* channel);
    // Every plug-in input not given yet reads this one channel: a mono host bus on a plug-in
    // configured with more inputs.
    void fanOutInput(float* channel);
    // The next plug-in output writes this host channel (null: discarded).
    void addOutput(float* channel);
    // A host bus of `count` channels, in order, as addInput / addOutput each; a null array is a
    // bus whose every channel is missing. Host entries past the plug-in's channels are not read.
    void addInputs(float* const* channels, int32_t count);
    void addOutputs(float* const* channels, int32_t count);
    // Fills the channels the host did not give and sets aside in-place inputs.
    void finish();

    float** inputs() { return inputs_; }
    float** outputs() { return outputs_; }
    int32_t inputCount() const { return inputCount_; }
    int32_t outputCount() const { return outputCount_; }
    int32_t frames() const { return frames_; }

private:
    bool reserve(int32_t frames, int32_t pluginInputs);

    std::vector<float> silence_;  // stays all zero: nothing writes plug-in inputs
    std::vector<float> discard_;  // shared by every output the host does not take
    std::vector<float> copies_;   // one block per input, for in-place hosts
    float* inputs_[kMaxChannels] = {};
    float* outputs_[kMaxChannels] = {};
    int32_t inputCount_ = 0, outputCount_ = 0;
    int32_t inputsGiven_ = 0, outputsGiven_ = 0;
    int32_t frames_ = 0;
};

}  // namespace vexo::adapters

// Channel tables of one block: host channels, silence, discard and in-place copies.
#include "common/ChannelRouter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace vexo::adapters {

namespace {
// Keeps table indices within the fixed arrays and turns a negative count into 0.
int32_t clampChannels(int32_t n) { return std::clamp(n, 0, ChannelRouter::kMaxChannels); }
}  // namespace

// Buffers only grow, so a block no larger than an earlier one allocates nothing. With 512 frames
// and 2 inputs, copies_ needs 1024 samples.
bool ChannelRouter::reserve(int32_t frames, int32_t pluginInputs) {
    const std::size_t n = static_cast<std::size_t>(std::max(frames, 0));
    const std::size_t copies = n * static_cast<std::size_t>(clampChannels(pluginInputs));
    try {
        if (silence_.size() < n) silence_.resize(n, 0.0f);
        if (discard_.size() < n) discard_.resize(n, 0.0f);
        if (copies_.size() < copies) copies_.resize(copies, 0.0f);
    } catch (...) {
        // A failed resize leaves that vector as it was, and the exception does not reach the audio
        // thread.
        return false;
    }
    return true;
}

bool ChannelRouter::prepare(int32_t maxFrames, int32_t pluginInputs) {
    return reserve(maxFrames, pluginInputs);
}

bool ChannelRouter::begin(int32_t frames, int32_t pluginInputs, int32_t pluginOutputs) {
    // Cleared before anything can fail, so after a false return the tables count as empty and
    // later add calls do nothing.
    inputCount_ = outputCount_ = inputsGiven_ = outputsGiven_ = frames_ = 0;
    if (frames < 0 || !reserve(frames, pluginInputs)) return false;
    frames_ = frames;
    inputCount_ = clampChannels(pluginInputs);
    outputCount_ = clampChannels(pluginOutputs);
    return true;
}

void ChannelRouter::addInput(float* channel) {
    if (inputsGiven_ < inputCount_) inputs_[inputsGiven_++] = channel != nullptr ? channel : silence_.data();
}

// Each addInput call advances inputsGiven_, which ends the loop; inputs already listed keep their
// channels.
void ChannelRouter::fanOutInput(float* channel) {
    while (inputsGiven_ < inputCount_) addInput(channel);
}

void ChannelRouter::addOutput(float* channel) {
    if (outputsGiven_ < outputCount_)
        outputs_[outputsGiven_++] = channel != nullptr ? channel : discard_.data();
}

void ChannelRouter::addInputs(float* const* channels, int32_t count) {
    // The count of given inputs is tested before channels[c] is read, so surplus host entries are
    // never touched.
    for (int32_t c = 0; c < count && inputsGiven_ < inputCount_; ++c)
        addInput(channels != nullptr ? channels[c] : nullptr);
}

void ChannelRouter::addOutputs(float* const* channels, int32_t count) {
    for (int32_t c = 0; c < count && outputsGiven_ < outputCount_; ++c)
        addOutput(channels != nullptr ? channels[c] : nullptr);
}

// Must come after all add calls, since an output listed later would miss the in-place check.
void ChannelRouter::finish() {
    while (inputsGiven_ < inputCount_) addInput(nullptr);
    while (outputsGiven_ < outputCount_) addOutput(nullptr);
    const std::size_t frames = static_cast<std::size_t>(frames_);
    if (frames == 0) return;
    for (int32_t i = 0; i < inputCount_; ++i) {
        float* in = inputs_[i];
        if (in == silence_.data()) continue;
        for (int32_t j = 0; j < outputCount_; ++j)
            if (outputs_[j] == in) {
                // Slots are spaced by this block's length, not the prepared one: at 256 frames
                // input 3 starts at sample 768. reserve() made room for inputs times frames, so
                // the last slot fits.
                float* copy = copies_.data() + static_cast<std::size_t>(i) * frames;
                std::memcpy(copy, in, sizeof(float) * frames);
                // Only the input entry moves to the copy; the output still points to the host's
                // memory.
                inputs_[i] = copy;
                break;
            }
    }
}

}  // namespace vexo::adapters

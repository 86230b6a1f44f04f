// Delay lines of the latency-aligned bypass.
#include "common/DelayedBypass.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace vexo::adapters {

bool DelayedBypass::prepare(int32_t channels, int32_t latency) {
    channels = std::max(channels, 0);
    latency = std::max(latency, 0);
    try {
        lines_.assign(static_cast<std::size_t>(channels) * static_cast<std::size_t>(latency), 0.0f);
    } catch (...) {
        return false;
    }
    channels_ = channels;
    latency_ = latency;
    position_ = 0;
    return true;
}

void DelayedBypass::clear() {
    std::fill(lines_.begin(), lines_.end(), 0.0f);
    position_ = 0;
}

void DelayedBypass::run(float* const* inputs, int32_t inputCount, float* const* outputs, int32_t outputCount,
                        int32_t frames, bool bypassed) {
    if (frames <= 0) return;
    const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(frames);
    const int32_t delayed = std::min(inputCount, channels_);
    for (int32_t j = 0; j < std::max(inputCount, outputCount); ++j) {
        float* out = bypassed && j < outputCount ? outputs[j] : nullptr;
        if (j >= delayed) {
            if (out != nullptr) std::memset(out, 0, bytes);
            continue;
        }
        const float* in = inputs[j];
        if (latency_ == 0) {
            if (out != nullptr) std::memmove(out, in, bytes);
            continue;
        }
        // Each sample leaves the line as the one `latency` samples newer takes its place.
        float* line = lines_.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(latency_);
        int32_t p = position_;
        for (int32_t k = 0; k < frames; ++k) {
            const float x = in[k];
            if (out != nullptr) out[k] = line[p];
            line[p] = x;
            if (++p == latency_) p = 0;
        }
    }
    if (latency_ > 0) position_ = static_cast<int32_t>((position_ + static_cast<int64_t>(frames)) % latency_);
}

}  // namespace vexo::adapters

// Delay lines and crossfade of the latency-aligned bypass.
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
    settled_ = false;
    return true;
}

void DelayedBypass::clear() {
    std::fill(lines_.begin(), lines_.end(), 0.0f);
    position_ = 0;
    // Both the plug-in's delay and these lines restart from silence, so there is nothing to fade.
    settled_ = false;
}

void DelayedBypass::mix(const float* line, const float* in, float* out, int32_t frames, int32_t fade,
                        bool bypassed) const {
    // Sample k of the delayed input is the line's (oldest first) for the first `latency`
    // samples of the block, then this block's input from its start.
    if (bypassed && fade == kFadeFrames) {  // steady bypass: a plain copy
        const std::size_t n = static_cast<std::size_t>(frames);
        if (in == nullptr) {
            std::memset(out, 0, sizeof(float) * n);
            return;
        }
        const std::size_t fromLine = std::min(n, static_cast<std::size_t>(latency_));
        const std::size_t head = std::min(fromLine, static_cast<std::size_t>(latency_ - position_));
        if (fromLine > 0) {
            std::memcpy(out, line + position_, sizeof(float) * head);
            std::memcpy(out + head, line, sizeof(float) * (fromLine - head));
        }
        std::memcpy(out + fromLine, in, sizeof(float) * (n - fromLine));
        return;
    }
    int32_t p = position_;
    for (int32_t k = 0; k < frames; ++k) {
        float dry = 0.0f;
        if (in != nullptr) {
            if (k < latency_) {
                dry = line[p];
                if (++p == latency_) p = 0;
            } else {
                dry = in[k - latency_];
            }
        }
        if (bypassed) {
            if (fade < kFadeFrames) ++fade;
        } else if (fade > 0) {
            --fade;
        }
        // At either end the output is exactly one of the two signals, never a mix of them.
        if (fade == kFadeFrames) {
            out[k] = dry;
        } else if (fade > 0) {
            const float w = static_cast<float>(fade) * (1.0f / static_cast<float>(kFadeFrames));
            out[k] += w * (dry - out[k]);
        }
    }
}

void DelayedBypass::run(float* const* inputs, int32_t inputCount, float* const* outputs, int32_t outputCount,
                        int32_t frames, bool bypassed) {
    if (frames <= 0) return;
    if (!settled_) {
        fade_ = bypassed ? kFadeFrames : 0;
        settled_ = true;
    }
    const int32_t delayed = std::max(0, std::min(inputCount, channels_));
    const std::size_t length = static_cast<std::size_t>(latency_);

    // Outside bypass and its fades the plug-in's output stays untouched. Every output mixes from
    // the same fade position, so the channels fade together; the lines are read before this
    // block's input enters them.
    if (bypassed || fade_ > 0) {
        for (int32_t j = 0; j < outputCount; ++j) {
            if (outputs[j] == nullptr) continue;
            const int32_t source = j < delayed ? j : (inputCount == 1 && delayed == 1 ? 0 : -1);
            const float* line =
                source >= 0 ? lines_.data() + static_cast<std::size_t>(source) * length : nullptr;
            const float* in = source >= 0 ? inputs[source] : nullptr;
            mix(line, in, outputs[j], frames, fade_, bypassed);
        }
        fade_ = bypassed ? std::min(kFadeFrames, fade_ + std::min(frames, kFadeFrames))
                         : std::max(0, fade_ - std::min(frames, kFadeFrames));
    }

    if (latency_ == 0) return;
    // Only the block's last `latency` samples stay in the lines; earlier ones would be overwritten.
    // They go in as two copies (up to the lines' end, then from their start): this runs on every
    // block, bypassed or not.
    const int32_t first = std::max(0, frames - latency_);
    const std::size_t kept = static_cast<std::size_t>(frames - first);
    const auto start = static_cast<std::size_t>((position_ + static_cast<int64_t>(first)) % latency_);
    const std::size_t head = std::min(kept, length - start);
    for (int32_t j = 0; j < delayed; ++j) {
        float* line = lines_.data() + static_cast<std::size_t>(j) * length;
        if (inputs[j] == nullptr) {
            std::memset(line + start, 0, sizeof(float) * head);
            std::memset(line, 0, sizeof(float) * (kept - head));
            continue;
        }
        const float* in = inputs[j] + first;
        std::memcpy(line + start, in, sizeof(float) * head);
        std::memcpy(line, in + head, sizeof(float) * (kept - head));
    }
    position_ = static_cast<int32_t>((position_ + static_cast<int64_t>(frames)) % latency_);
}

}  // namespace vexo::adapters

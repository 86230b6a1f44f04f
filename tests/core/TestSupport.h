// Shared helpers of the core tests: plug-in ownership, block runners and bit comparisons.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "vexo/LimiterPlugin.h"

namespace vexo::test {

// Lets a unique_ptr release the plugin through destroyPlugin, the counterpart of
// createPluginInstance, instead of a plain delete.
struct PluginDeleter {
    void operator()(PluginInterface* p) const { destroyPlugin(p); }
};
using PluginPtr = std::unique_ptr<LimiterPlugin, PluginDeleter>;

// The downcast is unchecked and relies on createPluginInstance making a LimiterPlugin; it gives
// tests access to fields such as threshold.
inline PluginPtr makePlugin() { return PluginPtr(static_cast<LimiterPlugin*>(createPluginInstance())); }

// Copying the bytes avoids the undefined behaviour of reading a float through an integer pointer.
inline uint32_t bitsOf(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

using Channels = std::vector<std::vector<float>>;

// Runs the signal through process in blocks of the given sizes (cycled), separate buffers.
inline Channels runBlocks(PluginInterface& p, const Channels& in, const std::vector<int>& sizes) {
    const size_t frames = in[0].size();
    // The fill value marks frames that process never wrote.
    Channels out(in.size(), std::vector<float>(frames, 123.0f));
    size_t pos = 0, which = 0;
    while (pos < frames) {
        int n = sizes[which++ % sizes.size()];
        // The last block is shortened to fit: 10 frames with sizes 4 and 3 run as 4, 3, 3. Sizes
        // must be positive, or pos would not advance.
        if (pos + n > frames) n = static_cast<int>(frames - pos);
        std::vector<float*> ip, op;
        for (size_t c = 0; c < in.size(); ++c) {
            ip.push_back(const_cast<float*>(in[c].data()) + pos);
            op.push_back(out[c].data() + pos);
        }
        p.process(-1, ip.data(), op.data(), 1, n);
        pos += n;
    }
    return out;
}

inline std::vector<float> randomSignal(size_t frames, float amplitude, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    std::vector<float> s(frames);
    for (auto& x : s) x = d(rng);
    return s;
}

}  // namespace vexo::test

// Block loop of the host: de-interleave, process, re-interleave, drop the latency, track peaks.
#include "Render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace vexo::host {

// Runs the whole render in two phases over one loop: blocks come from the source until a read
// returns 0, then silence goes in until the engine's delay has been pushed out. Each block is
// split into per-channel buffers, processed, trimmed of leading delay frames, interleaved again
// and written to the sink. Peaks and counts gather in stats along the way. The engine must already
// be started with at least this block size and channel count, since its latency is read once
// before the loop.
bool render(HostEngine& engine, AudioSource& source, AudioSink& sink, int blockSize, RenderStats* stats,
            std::string* error) {
    const int channels = source.channels();
    const int latency = std::max(0, engine.latency());
    stats->latency = latency;
    std::vector<float> interleaved(static_cast<size_t>(blockSize) * channels);
    std::vector<std::vector<float>> in(channels, std::vector<float>(blockSize)),
        out(channels, std::vector<float>(blockSize));
    std::vector<float*> inPtr(channels), outPtr(channels);
    for (int c = 0; c < channels; ++c) {
        inPtr[c] = in[c].data();
        outPtr[c] = out[c].data();
    }

    int64_t inputFrames = 0, written = 0, flushed = 0, toSkip = latency;
    bool ended = false;
    while (true) {
        int64_t n = 0;
        if (!ended) {
            n = source.read(interleaved.data(), blockSize);
            if (n < 0) {
                *error = "cannot read the input";
                return false;
            }
            if (n == 0) ended = true;
        }
        if (ended) {
            // With latency 100 and blocks of 64, the flush runs 64 frames, then 36, then stops;
            // with latency 0 it stops at once.
            n = std::min<int64_t>(blockSize, latency - flushed);
            if (n <= 0) break;
            std::fill(interleaved.begin(), interleaved.end(), 0.0f);
            flushed += n;
        } else {
            inputFrames += n;
        }
        for (int64_t f = 0; f < n; ++f)
            for (int c = 0; c < channels; ++c) {
                const float x = interleaved[f * channels + c];
                in[c][f] = x;
                // The flush's silence is not input, so it stays out of the input statistics.
                if (ended) continue;
                // A NaN would vanish from the peak and an infinity swamp it; they are counted apart.
                if (std::isfinite(x))
                    stats->inputPeak = std::max(stats->inputPeak, std::fabs(static_cast<double>(x)));
                else
                    ++stats->nonFiniteInputs;
            }
        engine.process(inPtr.data(), outPtr.data(), static_cast<int>(n));

        // The delay may span blocks: with latency 100 and blocks of 64, the first block is dropped
        // whole and the second loses 36 frames and keeps 28.
        const int64_t skip = std::min(toSkip, n);
        toSkip -= skip;
        const int64_t keep = n - skip;
        for (int64_t f = 0; f < keep; ++f)
            for (int c = 0; c < channels; ++c) {
                const float y = out[c][skip + f];
                // The input was already copied into in, so its buffer can be reused for the
                // output.
                interleaved[f * channels + c] = y;
                stats->outputPeak = std::max(stats->outputPeak, std::fabs(static_cast<double>(y)));
            }
        if (keep > 0 && !sink.write(interleaved.data(), keep)) {
            *error = "cannot write the output";
            return false;
        }
        written += keep;
    }
    stats->frames = written;
    if (written != inputFrames) {
        *error = "output length differs from the input";
        return false;
    }
    return true;
}

std::string formatDbfs(double peak) {
    // Written as a negation so that a NaN takes this branch too, as does zero, whose logarithm is
    // not finite.
    if (!(peak > 0.0)) return "-inf dBFS";
    char text[32];
    std::snprintf(text, sizeof(text), "%+.2f dBFS", 20.0 * std::log10(peak));
    return text;
}

}  // namespace vexo::host

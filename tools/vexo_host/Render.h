// Runs an audio stream through an engine block by block, compensating the engine's latency.
#pragma once

#include <cstdint>
#include <string>

#include "HostEngine.h"

namespace vexo::host {

class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual int channels() const = 0;
    virtual double sampleRate() const = 0;
    // Reads up to frames interleaved frames; returns how many, 0 at the end, -1 on a read error.
    virtual int64_t read(float* interleaved, int64_t frames) = 0;
};

class AudioSink {
public:
    virtual ~AudioSink() = default;
    virtual bool write(const float* interleaved, int64_t frames) = 0;
};

struct RenderStats {
    double inputPeak = 0.0;       // linear, of the finite input samples
    double outputPeak = 0.0;      // linear
    int64_t nonFiniteInputs = 0;  // NaN and infinite input samples
    int64_t frames = 0;
    int latency = 0;
};

// Feeds the source and latency frames of silence through the engine and drops the first latency
// output frames, so the output has the input's length and lines up with it.
bool render(HostEngine& engine, AudioSource& source, AudioSink& sink, int blockSize, RenderStats* stats,
            std::string* error);

// "+6.02 dBFS", or "-inf dBFS" for silence.
std::string formatDbfs(double linearPeak);

}  // namespace vexo::host

// Example signal: a 220/330 Hz tone at -12 dBFS with a +6 dBFS drum-like hit every half second.
#include "ExampleSignal.h"

#include <algorithm>
#include <cmath>

namespace vexo::host {
namespace {

class ExampleSource final : public AudioSource {
public:
    int channels() const override { return kExampleChannels; }
    double sampleRate() const override { return kExampleRate; }
    int64_t read(float* out, int64_t frames) override {
        const int64_t n = std::min(frames, kExampleFrames - pos_);
        const double twoPi = 6.283185307179586;
        for (int64_t i = 0; i < n; ++i, ++pos_) {
            const double t = static_cast<double>(pos_) / kExampleRate;
            const double sinceHit = std::fmod(t, 0.5);
            // A hit: 2 ms attack, 60 ms decay, a falling 180 Hz body with a 2.5 kHz click.
            const double env = sinceHit < 0.002 ? sinceHit / 0.002 : std::exp(-(sinceHit - 0.002) / 0.06);
            const double body = std::sin(twoPi * (180.0 * sinceHit - 400.0 * sinceHit * sinceHit));
            const double click = sinceHit < 0.01 ? 0.5 * std::sin(twoPi * 2500.0 * sinceHit) : 0.0;
            const double hit = 2.0 * env * (0.8 * body + click) / 1.3;
            out[2 * i] = static_cast<float>(0.25 * std::sin(twoPi * 220.0 * t) + hit);
            out[2 * i + 1] = static_cast<float>(0.25 * std::sin(twoPi * 330.0 * t) + 0.9 * hit);
        }
        return n;
    }

private:
    int64_t pos_ = 0;
};

}  // namespace

std::unique_ptr<AudioSource> createExampleSource() { return std::make_unique<ExampleSource>(); }

}  // namespace vexo::host

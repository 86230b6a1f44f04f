// Shared by the command-line host's tests: WAV files made and read with libsndfile, and a fresh
// folder per test to run the host in.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace vexo::test {

// A default Wav has no channels and no samples, which is also what readWav returns for a file it
// cannot open. Otherwise frames holds the frame count times channels.
struct Wav {
    int rate = 44100;
    int channels = 0;
    std::vector<float> frames;  // interleaved
};

// The assertion on a failed open leaves this function only, so the calling test runs on.
// w.channels must not be zero, since the frame count is found by dividing by it: 10000 samples in
// 2 channels are 5000 frames.
inline void writeWav(const std::filesystem::path& path, const Wav& w, int format) {
    SF_INFO info{};
    info.samplerate = w.rate;
    info.channels = w.channels;
    info.format = SF_FORMAT_WAV | format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    sf_writef_float(f, w.frames.data(), static_cast<sf_count_t>(w.frames.size() / w.channels));
    sf_close(f);
}

// On failure *format is left as the caller set it.
inline Wav readWav(const std::filesystem::path& path, int* format = nullptr) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    Wav w;
    if (!f) return w;
    w.rate = info.samplerate;
    w.channels = info.channels;
    w.frames.resize(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(f, w.frames.data(), info.frames);
    sf_close(f);
    if (format) *format = info.format;
    return w;
}

// A steady tone with short hits above full scale, so the limiter has work to do.
inline Wav testSignal(int channels, size_t frames) {
    Wav w;
    w.channels = channels;
    w.rate = 48000;
    w.frames.resize(frames * channels);
    for (size_t n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c) {
            // The tone's frequency grows with the channel number, so swapped channels show up in a
            // comparison.
            const float tone = 0.3f * std::sin(0.02f * n * (c + 1));
            const float hit = (n % 1200) < 30 ? 1.6f * std::sin(0.9f * n) : 0.0f;
            w.frames[n * channels + c] = tone + hit;
        }
    return w;
}

class HostFolderTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array.
        char tmpl[] = "/tmp/vexo-host-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Sorted because directory iteration has no fixed order and the tests compare against literal
    // lists.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::filesystem::path dir_;
};

}  // namespace vexo::test

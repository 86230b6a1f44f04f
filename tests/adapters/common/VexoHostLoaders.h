// The command-line host's loaders side by side: renders through one loader against the same
// renders through another (the vst3 loader unless told). Needs VEXO_HOST_PATH, as HostRunner.h
// does.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "../../core/VexoHostFixture.h"
#include "HostRunner.h"

namespace vexo::test {

struct LoaderCase {
    int channels, rate, format;  // of the input file
    std::string args;            // options and settings
};

// Stereo and mono, three rates, every sample format, odd and large blocks, settings by name and
// id, and the bypass.
inline const std::vector<LoaderCase> kLoaderCases = {
    {2, 48000, SF_FORMAT_FLOAT, "Threshold=-6.0dB Release=50ms A.Release=On"},
    {1, 96000, SF_FORMAT_PCM_16, "--block 37 ceiling=-3dB Threshold=-12"},
    {2, 44100, SF_FORMAT_PCM_24, "--block 4096 --format pcm24 thresh=-9dB"},
    {2, 48000, SF_FORMAT_FLOAT, "--bypass --block 100 Threshold=-20dB"},
};

// Two of the host's loaders over the same inputs.
struct LoaderComparison {
    std::string options = "";                 // the loader under test ("--loader au"; "" the default)
    std::string reference = "--loader vst3";  // the loader it must match
    std::vector<LoaderCase> cases = kLoaderCases;
    std::string listSettings = "";  // given to both parameter listings
};

// Each case through both loaders: no error text, the same report (the output file names aside)
// and files identical byte for byte; then the same parameter list, which `list` receives.
inline void expectSameAsLoader(const std::filesystem::path& dir, const LoaderComparison& compare,
                               std::string* list = nullptr) {
    for (const LoaderCase& c : compare.cases) {
        Wav in = testSignal(c.channels, 7000);
        in.rate = c.rate;
        writeWav(dir / "in.wav", in, c.format);
        HostRun v = runHost(dir, compare.reference + " in.wav reference.wav " + c.args);
        HostRun a = runHost(dir, compare.options + " in.wav other.wav " + c.args);
        ASSERT_EQ(v.status, 0) << v.err;
        ASSERT_EQ(a.status, 0) << a.err;
        EXPECT_EQ(a.err, "");
        EXPECT_EQ(a.out.substr(0, a.out.find("  output:")), v.out.substr(0, v.out.find("  output:")))
            << c.args;
        EXPECT_EQ(a.out.substr(a.out.find("  latency:")), v.out.substr(v.out.find("  latency:"))) << c.args;
        EXPECT_EQ(fileBytes(dir / "other.wav"), fileBytes(dir / "reference.wav")) << c.args;
    }
    HostRun v = runHost(dir, compare.reference + " --list " + compare.listSettings);
    HostRun a = runHost(dir, compare.options + " --list " + compare.listSettings);
    EXPECT_EQ(a.out, v.out);
    if (list != nullptr) *list = a.out;
}

// The same against the vst3 loader with the common cases.
inline void expectSameAsVst3Loader(const std::filesystem::path& dir, const std::string& loader) {
    expectSameAsLoader(dir, {.options = "--loader " + loader});
}

}  // namespace vexo::test

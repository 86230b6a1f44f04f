// The command-line host through the VST3 bundle gives the same files and report as a direct run.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VexoHostLoaders.h"

namespace fs = std::filesystem;
using vexo::test::fileBytes;
using vexo::test::HostRun;
using vexo::test::runHost;

namespace {

// Runs the command-line host on short WAV files and checks its exit status, its printed text and
// the files it leaves. writeInput makes a 6000-frame signal and readSamples reads a file back; the
// runs of a test hand files to each other through the fixture's folder dir_. The cases compare the
// two loaders, pass saved states between them, feed in damaged states, and check the bypass and
// the choice of bundle.
void writeInput(const fs::path& path, int channels, int format) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = channels;
    // Callers pass the sample encoding alone; the WAV container is added here.
    info.format = SF_FORMAT_WAV | format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    std::vector<float> frames(static_cast<size_t>(6000 * channels));
    // Channel c carries c + 1 times the base frequency, so swapped channels would show. The first
    // 25 of every 1300 frames add a burst that goes past full scale, which gives the limiter work.
    for (size_t n = 0; n < 6000; ++n)
        for (int c = 0; c < channels; ++c)
            frames[n * static_cast<size_t>(channels) + static_cast<size_t>(c)] = static_cast<float>(
                0.3 * std::sin(0.02 * n * (c + 1)) + ((n % 1300) < 25 ? 1.5 * std::sin(0.8 * n) : 0.0));
    sf_writef_float(f, frames.data(), 6000);
    sf_close(f);
}

// The samples of a WAV file as floats, interleaved.
std::vector<float> readSamples(const fs::path& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr) return {};
    std::vector<float> samples(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(f, samples.data(), info.frames);
    sf_close(f);
    return samples;
}

class HostThroughVst3 : public vexo::test::HostFolderTest {};

TEST_F(HostThroughVst3, SameFilesAndReportAsTheToolkitLoader) {
    std::string list;
    vexo::test::expectSameAsLoader(
        dir_,
        {.options = "",  // the default loader
         .reference = "--loader toolkit",
         .cases = {{2, 48000, SF_FORMAT_FLOAT, "Threshold=-6.0dB Release=50ms A.Release=On"},
                   {1, 48000, SF_FORMAT_PCM_16, "--block 37 ceiling=-3dB Threshold=-12"},
                   {2, 48000, SF_FORMAT_PCM_24, "--block 4096 --format pcm24 thresh=-9dB"},
                   {2, 48000, SF_FORMAT_FLOAT, ""}}},
        &list);
    // Two equal reports could both be wrong, so one line of the parameter list is also held to a
    // known text.
    EXPECT_NE(list.find("Threshold (thresh) = 0.0dB"), std::string::npos) << list;
}

// The file rendered while saving is the reference: a later run that gets the state but no settings
// has to reproduce it byte for byte.
TEST_F(HostThroughVst3, StateSavedAndLoadedThroughTheComponent) {
    writeInput(dir_ / "in.wav", 2, SF_FORMAT_FLOAT);
    const std::string settings = "Threshold=-9dB Release=20ms A.Release=On";
    HostRun set = runHost(dir_, "in.wav set.wav --save-state vst3.state " + settings);
    ASSERT_EQ(set.status, 0) << set.err;
    HostRun chunk = runHost(dir_, "--loader toolkit in.wav chunk.wav --save-state toolkit.state " + settings);
    ASSERT_EQ(chunk.status, 0) << chunk.err;
    EXPECT_EQ(fileBytes(dir_ / "vst3.state").substr(0, 4), "Size");

    HostRun loaded = runHost(dir_, "in.wav loaded.wav --load-state vst3.state");
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    // No loader is named here, so a state saved through the toolkit loader goes in through the
    // default one, which has to accept that form too.
    HostRun bare = runHost(dir_, "in.wav bare.wav --load-state toolkit.state");
    ASSERT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(fileBytes(dir_ / "loaded.wav"), fileBytes(dir_ / "set.wav"));
    EXPECT_EQ(fileBytes(dir_ / "bare.wav"), fileBytes(dir_ / "set.wav"));
    EXPECT_NE(loaded.out.find("Release:     20.0ms"), std::string::npos) << loaded.out;

    // Three characters, one short of the "Size" that a state saved by the default loader begins
    // with.
    std::ofstream(dir_ / "short.state") << "Siz";
    HostRun refused = runHost(dir_, "in.wav refused.wav --load-state short.state");
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find("short.state: the plug-in refused the state"), std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(dir_ / "refused.wav"));

    // Damaged states are refused by both loaders alike, each with the same line.
    std::string noise(4000, '\0');
    // A fixed formula, so the bytes are the same on every run: byte 0 is 13 and byte 1 is 7932 %
    // 251 = 151.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919 + 13) % 251);
    std::ofstream(dir_ / "noise.state", std::ios::binary) << noise;
    std::ofstream(dir_ / "zeros.state", std::ios::binary) << std::string(100000, '\0');
    for (const char* file : {"noise.state", "zeros.state"})
        for (const char* loader : {"vst3", "toolkit"}) {
            HostRun r =
                runHost(dir_, std::string("--loader ") + loader + " in.wav x.wav --load-state " + file);
            EXPECT_EQ(r.status, 1) << loader << " " << file;
            EXPECT_EQ(r.err, std::string("vexo-host: ") + file + ": the plug-in refused the state\n")
                << loader << " " << file;
        }
    // All four runs name x.wav as their output, so one check after the loops covers them.
    EXPECT_FALSE(fs::exists(dir_ / "x.wav"));
}

// The host compensates the latency, and the bypass keeps time with it: the file is the input.
TEST_F(HostThroughVst3, BypassedRenderEqualsTheInput) {
    for (int format : {SF_FORMAT_FLOAT, SF_FORMAT_PCM_16}) {
        writeInput(dir_ / "in.wav", 1, format);
        // 16-bit input is also written as 16-bit, so the samples can be compared exactly.
        const std::string as = format == SF_FORMAT_FLOAT ? "" : " --format pcm16";
        // With a threshold this low the limiter would plainly alter the signal, so equal samples
        // show that the bypass was in force.
        HostRun r = runHost(dir_, "--bypass --block 100 in.wav out.wav Threshold=-20dB" + as);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("  bypass:      on\n"), std::string::npos) << r.out;
        const std::vector<float> in = readSamples(dir_ / "in.wav");
        // readSamples returns an empty vector when a file cannot be opened. Without the size
        // check, two unreadable files would compare as equal.
        ASSERT_EQ(in.size(), 6000u);
        EXPECT_EQ(readSamples(dir_ / "out.wav"), in);
    }
    // A bypass the loader cannot give ends the run with an error and no file, not with a limited
    // render.
    HostRun t = runHost(dir_, "--loader toolkit --bypass in.wav t.wav");
    EXPECT_EQ(t.status, 1);
    EXPECT_EQ(t.err, "vexo-host: the toolkit loader has no bypass (use --loader vst3)\n");
    EXPECT_FALSE(fs::exists(dir_ / "t.wav"));
}

TEST_F(HostThroughVst3, BundleIsChosenWithPlugin) {
    writeInput(dir_ / "in.wav", 2, SF_FORMAT_FLOAT);
    // VEXO_VST3_BUNDLE has to be a string literal, since it is joined to the text on both sides at
    // compile time.
    HostRun ok = runHost(dir_, "--plugin '" VEXO_VST3_BUNDLE "' in.wav out.wav");
    EXPECT_EQ(ok.status, 0) << ok.err;
    HostRun bad = runHost(dir_, "--plugin /nowhere/Missing.vst3 in.wav out2.wav");
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.err.find("vexo-host: cannot load '/nowhere/Missing.vst3'"), std::string::npos) << bad.err;
    EXPECT_FALSE(fs::exists(dir_ / "out2.wav"));
}

}  // namespace

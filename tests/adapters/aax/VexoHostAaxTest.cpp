// The command-line host through the AAX bundle gives the same files and report as through the
// VST3 bundle, keeps and restores its state, and its bypass gives the input back.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "../../core/VexoHostFixture.h"
#include "HostRunner.h"

namespace {

using vexo::test::fileBytes;
using vexo::test::HostRun;
using vexo::test::runHost;

class HostThroughAax : public vexo::test::HostFolderTest {};

TEST_F(HostThroughAax, SameFilesAndReportAsTheVst3Loader) {
    struct Case {
        int channels, rate, format;
        std::string args;
    } cases[] = {
        {2, 48000, SF_FORMAT_FLOAT, "Threshold=-6.0dB Release=50ms A.Release=On"},
        {1, 96000, SF_FORMAT_PCM_16, "--block 37 ceiling=-3dB Threshold=-12"},
        {2, 44100, SF_FORMAT_PCM_24, "--block 4096 --format pcm24 thresh=-9dB"},
        {2, 48000, SF_FORMAT_FLOAT, "--bypass Threshold=-20dB"},
    };
    for (const Case& c : cases) {
        vexo::test::Wav in = vexo::test::testSignal(c.channels, 7000);
        in.rate = c.rate;
        vexo::test::writeWav(dir_ / "in.wav", in, c.format);
        HostRun v = runHost(dir_, "--loader vst3 in.wav vst3.wav " + c.args);
        HostRun a = runHost(dir_, "--loader aax in.wav aax.wav " + c.args);
        ASSERT_EQ(v.status, 0) << v.err;
        ASSERT_EQ(a.status, 0) << a.err;
        EXPECT_EQ(a.err, "");
        EXPECT_EQ(a.out.substr(0, a.out.find("  output:")), v.out.substr(0, v.out.find("  output:")))
            << c.args;
        EXPECT_EQ(a.out.substr(a.out.find("  latency:")), v.out.substr(v.out.find("  latency:"))) << c.args;
        EXPECT_EQ(fileBytes(dir_ / "aax.wav"), fileBytes(dir_ / "vst3.wav")) << c.args;
    }
    HostRun v = runHost(dir_, "--loader vst3 --list");
    HostRun a = runHost(dir_, "--loader aax --list");
    EXPECT_EQ(a.out, v.out);
}

TEST_F(HostThroughAax, BypassGivesTheInputBack) {
    vexo::test::writeWav(dir_ / "in.wav", vexo::test::testSignal(2, 5000), SF_FORMAT_FLOAT);
    HostRun a = runHost(dir_, "--loader aax --bypass in.wav out.wav Ceiling=-12dB");
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(vexo::test::readWav(dir_ / "out.wav").frames, vexo::test::readWav(dir_ / "in.wav").frames);
}

TEST_F(HostThroughAax, StateSavedAndLoadedAsASession) {
    vexo::test::writeWav(dir_ / "in.wav", vexo::test::testSignal(2, 5000), SF_FORMAT_FLOAT);
    const std::string settings = "Threshold=-9dB Release=20ms A.Release=On";
    HostRun set = runHost(dir_, "--loader aax in.wav set.wav --save-state aax.state " + settings);
    ASSERT_EQ(set.status, 0) << set.err;
    HostRun bare = runHost(dir_, "--loader toolkit in.wav bare.wav --save-state toolkit.state " + settings);
    ASSERT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(fileBytes(dir_ / "aax.state").substr(0, 4), "AXss");

    for (const char* state : {"aax.state", "toolkit.state"}) {
        HostRun loaded = runHost(dir_, std::string("--loader aax in.wav loaded.wav --load-state ") + state);
        ASSERT_EQ(loaded.status, 0) << loaded.err;
        EXPECT_EQ(fileBytes(dir_ / "loaded.wav"), fileBytes(dir_ / "set.wav")) << state;
        EXPECT_NE(loaded.out.find("Release:     20.0ms"), std::string::npos) << loaded.out;
    }

    std::ofstream(dir_ / "short.state", std::ios::binary) << std::string("AXss\1\0\0\0", 8);
    std::ofstream(dir_ / "zeros.state", std::ios::binary) << std::string(1000, '\0');
    for (const char* state : {"short.state", "zeros.state"}) {
        HostRun refused = runHost(dir_, std::string("--loader aax in.wav refused.wav --load-state ") + state);
        EXPECT_NE(refused.status, 0) << state;
        EXPECT_NE(refused.err.find(state), std::string::npos) << refused.err;
        EXPECT_FALSE(std::filesystem::exists(dir_ / "refused.wav"));
    }
}

}  // namespace

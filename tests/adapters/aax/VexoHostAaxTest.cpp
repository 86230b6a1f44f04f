// The command-line host through the AAX bundle gives the same files and report as through the
// VST3 bundle, keeps and restores its state, and its bypass gives the input back.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "VexoHostLoaders.h"

namespace {

using vexo::test::fileBytes;
using vexo::test::HostRun;
using vexo::test::runHost;

// Gives these tests the shared folder fixture under a suite name of their own; every path below is
// taken relative to its dir_.
class HostThroughAax : public vexo::test::HostFolderTest {};

TEST_F(HostThroughAax, SameFilesAndReportAsTheVst3Loader) { vexo::test::expectSameAsVst3Loader(dir_, "aax"); }

TEST_F(HostThroughAax, BypassGivesTheInputBack) {
    vexo::test::writeWav(dir_ / "in.wav", vexo::test::testSignal(2, 5000), SF_FORMAT_FLOAT);
    // The ceiling goes in along with the bypass, so a setting that normally shapes the output must
    // have no effect here.
    HostRun a = runHost(dir_, "--loader aax --bypass in.wav out.wav Ceiling=-12dB");
    ASSERT_EQ(a.status, 0) << a.err;
    // Compares the decoded frames instead of the file bytes, so a difference in the WAV headers
    // alone would not fail it.
    EXPECT_EQ(vexo::test::readWav(dir_ / "out.wav").frames, vexo::test::readWav(dir_ / "in.wav").frames);
}

TEST_F(HostThroughAax, StateSavedAndLoadedAsASession) {
    vexo::test::writeWav(dir_ / "in.wav", vexo::test::testSignal(2, 5000), SF_FORMAT_FLOAT);
    const std::string settings = "Threshold=-9dB Release=20ms A.Release=On";
    HostRun set = runHost(dir_, "--loader aax in.wav set.wav --save-state aax.state " + settings);
    ASSERT_EQ(set.status, 0) << set.err;
    // Writes the same settings through another loader. Only its state file is used later; the loop
    // below loads both files through AAX and expects the same audio from either.
    HostRun bare = runHost(dir_, "--loader toolkit in.wav bare.wav --save-state toolkit.state " + settings);
    ASSERT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(fileBytes(dir_ / "aax.state").substr(0, 4), "AXss");

    for (const char* state : {"aax.state", "toolkit.state"}) {
        // No settings on this command line, so the 20 ms in the report and the match with set.wav
        // have to come from the state file.
        HostRun loaded = runHost(dir_, std::string("--loader aax in.wav loaded.wav --load-state ") + state);
        ASSERT_EQ(loaded.status, 0) << loaded.err;
        EXPECT_EQ(fileBytes(dir_ / "loaded.wav"), fileBytes(dir_ / "set.wav")) << state;
        EXPECT_NE(loaded.out.find("Release:     20.0ms"), std::string::npos) << loaded.out;
    }

    // The length of 8 is given because the text holds zero bytes; without it the string would end
    // after the \1, at five bytes. This file has the right first four bytes but is cut short,
    // while the next is long enough to have content but lacks them.
    std::ofstream(dir_ / "short.state", std::ios::binary) << std::string("AXss\1\0\0\0", 8);
    std::ofstream(dir_ / "zeros.state", std::ios::binary) << std::string(1000, '\0');
    for (const char* state : {"short.state", "zeros.state"}) {
        HostRun refused = runHost(dir_, std::string("--loader aax in.wav refused.wav --load-state ") + state);
        EXPECT_NE(refused.status, 0) << state;
        EXPECT_NE(refused.err.find(state), std::string::npos) << refused.err;
        // A refused state must stop the run before any output is created. Both rounds use the same
        // output name, so a file left by the first would also fail the second.
        EXPECT_FALSE(std::filesystem::exists(dir_ / "refused.wav"));
    }
}

}  // namespace

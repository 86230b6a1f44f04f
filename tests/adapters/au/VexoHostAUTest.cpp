// The command-line host through the Audio Unit bundle gives the same files and report as through
// the VST3 bundle, keeps and restores its state as class info, and its bypass gives the input back.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "VexoHostLoaders.h"

namespace {

using vexo::test::fileBytes;
using vexo::test::HostRun;
using vexo::test::runHost;

// Adds nothing to its base; it gives these tests their own suite name and the folder `dir_`,
// through which they pass files to the host.
class HostThroughAu : public vexo::test::HostFolderTest {};

TEST_F(HostThroughAu, SameFilesAndReportAsTheVst3Loader) { vexo::test::expectSameAsVst3Loader(dir_, "au"); }

// The host compensates the latency and the bypass keeps time with it: the file is the input.
TEST_F(HostThroughAu, BypassGivesTheInputBack) {
    for (int channels : {1, 2}) {
        vexo::test::writeWav(dir_ / "in.wav", vexo::test::testSignal(channels, 5000), SF_FORMAT_FLOAT);
        // 5000 frames are no multiple of 63 (79 blocks leave 23 over), so the input does not end
        // on a block boundary.
        HostRun a = runHost(dir_, "--loader au --bypass --block 63 in.wav out.wav Ceiling=-12dB");
        ASSERT_EQ(a.status, 0) << a.err;
        EXPECT_NE(a.out.find("  bypass:      on\n"), std::string::npos) << a.out;
        // Decoded samples are compared exactly, not file bytes, so a difference in the WAV headers
        // would not matter.
        EXPECT_EQ(vexo::test::readWav(dir_ / "out.wav").frames, vexo::test::readWav(dir_ / "in.wav").frames);
    }
}

TEST_F(HostThroughAu, StateSavedAndLoadedAsClassInfo) {
    vexo::test::writeWav(dir_ / "in.wav", vexo::test::testSignal(2, 5000), SF_FORMAT_FLOAT);
    const std::string settings = "Threshold=-9dB Release=20ms A.Release=On";
    // `set.wav` is rendered with the settings given directly and is the reference for both reloads
    // below.
    HostRun set = runHost(dir_, "--loader au in.wav set.wav --save-state au.state " + settings);
    ASSERT_EQ(set.status, 0) << set.err;
    // The same settings saved through the other loader; of this run only the state file is used
    // later.
    HostRun bare = runHost(dir_, "--loader toolkit in.wav bare.wav --save-state toolkit.state " + settings);
    ASSERT_EQ(bare.status, 0) << bare.err;
    const std::string saved = fileBytes(dir_ / "au.state");
    EXPECT_EQ(saved.substr(0, 5), "<?xml");
    EXPECT_NE(saved.find("<key>PluginState</key>"), std::string::npos);

    for (const char* state : {"au.state", "toolkit.state"}) {
        // No settings are passed here, so matching `set.wav` depends on what the state file
        // restores.
        HostRun loaded = runHost(dir_, std::string("--loader au in.wav loaded.wav --load-state ") + state);
        ASSERT_EQ(loaded.status, 0) << loaded.err;
        EXPECT_EQ(fileBytes(dir_ / "loaded.wav"), fileBytes(dir_ / "set.wav")) << state;
        EXPECT_NE(loaded.out.find("Release:     20.0ms"), std::string::npos) << loaded.out;
    }

    // Another product's class info, and chunks the plug-in refuses.
    const size_t subtype = saved.find("<key>subtype</key>");
    ASSERT_NE(subtype, std::string::npos);
    // The search starts at the subtype key to pass over earlier integers; 9 is the length of
    // `<integer>`, so `from` is the first digit and `to` the closing tag.
    const size_t from = saved.find("<integer>", subtype) + 9, to = saved.find("</integer>", from);
    const std::string foreign = saved.substr(0, from) + "1" + saved.substr(to);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // host reads it.
    std::ofstream(dir_ / "foreign.state", std::ios::binary) << foreign;
    std::ofstream(dir_ / "zeros.state", std::ios::binary) << std::string(1000, '\0');
    std::ofstream(dir_ / "noise.state", std::ios::binary) << "\x0D\x01\x02\x03 not a chunk";
    for (const char* state : {"foreign.state", "zeros.state", "noise.state"}) {
        HostRun refused = runHost(dir_, std::string("--loader au in.wav refused.wav --load-state ") + state);
        EXPECT_EQ(refused.status, 1) << state;
        EXPECT_EQ(refused.err, std::string("vexo-host: ") + state + ": the plug-in refused the state\n");
        // A refused state must stop the run before any output file appears.
        EXPECT_FALSE(std::filesystem::exists(dir_ / "refused.wav"));
    }
}

TEST_F(HostThroughAu, BundleIsChosenWithPlugin) {
    vexo::test::writeWav(dir_ / "in.wav", vexo::test::testSignal(2, 1000), SF_FORMAT_FLOAT);
    // The macro must be a string literal, as it is joined to its neighbours; the quotes keep a
    // path with spaces in one piece.
    HostRun ok = runHost(dir_, "--loader au --plugin '" VEXO_AU_BUNDLE "' in.wav out.wav");
    EXPECT_EQ(ok.status, 0) << ok.err;
    HostRun bad = runHost(dir_, "--loader au --plugin /nowhere/Missing.component in.wav out2.wav");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("vexo-host: cannot load '/nowhere/Missing.component'"), std::string::npos)
        << bad.err;
    // A separate output name is needed because the successful run has already used `out.wav`.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out2.wav"));
}

}  // namespace

// The command-line host through the VST2 module gives the same files and report as through the
// VST3 bundle, and keeps states as a VST2 host does: the bare chunk.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "VexoHostLoaders.h"

namespace {

namespace fs = std::filesystem;
using vexo::test::fileBytes;
using vexo::test::HostRun;
using vexo::test::runHost;

// Runs the command-line host with different --loader options in the fixture's folder dir_ and
// compares output files, exit status and messages. The first test compares whole runs with another
// loader. The second saves one set of settings through three loaders and loads the saved files
// back through vst2, so later runs there depend on files left by earlier ones.
class HostThroughVst2 : public vexo::test::HostFolderTest {};

TEST_F(HostThroughVst2, SameFilesAndReportAsTheVst3Loader) {
    // The vst2 loader has no bypass, so not the common cases.
    std::string list;
    // The cases mix block sizes 37 and 4096, float, 16-bit and 24-bit files, and parameter names
    // in other spellings such as ceiling and thresh. The call fills list, which is searched below.
    vexo::test::expectSameAsLoader(
        dir_,
        {.options = "--loader vst2",
         .cases = {{2, 48000, SF_FORMAT_FLOAT, "Threshold=-6.0dB Release=50ms A.Release=On"},
                   {1, 48000, SF_FORMAT_PCM_16, "--block 37 ceiling=-3dB Threshold=-12"},
                   {2, 48000, SF_FORMAT_PCM_24, "--block 4096 --format pcm24 thresh=-9dB"},
                   {1, 48000, SF_FORMAT_FLOAT, "Threshold=-inf"}},
         .listSettings = "Release=20ms"},
        &list);
    EXPECT_NE(list.find("Release (release) = 20.0ms"), std::string::npos) << list;
    // The parameter's own unit only, as with every loader.
    HostRun bad = runHost(dir_, "--loader vst2 --list Threshold=-6ms");
    EXPECT_EQ(bad.status, 1);
}

TEST_F(HostThroughVst2, StatesAreTheBareChunkAndReadVst3States) {
    vexo::test::writeWav(dir_ / "in.wav", vexo::test::testSignal(2, 3000), SF_FORMAT_FLOAT);
    const std::string settings = "Threshold=-9dB Release=20ms A.Release=On";
    ASSERT_EQ(runHost(dir_, "--loader vst2 in.wav set.wav --save-state vst2.state " + settings).status, 0);
    ASSERT_EQ(runHost(dir_, "--loader toolkit in.wav t.wav --save-state toolkit.state " + settings).status,
              0);
    ASSERT_EQ(runHost(dir_, "--loader vst3 in.wav v.wav --save-state vst3.state " + settings).status, 0);
    // Byte equality shows that the vst2 loader adds no header of its own around the plug-in's
    // chunk. The vst3 file is not compared, only loaded below.
    EXPECT_EQ(fileBytes(dir_ / "vst2.state"), fileBytes(dir_ / "toolkit.state"));
    for (const char* state : {"vst2.state", "vst3.state"}) {
        HostRun loaded = runHost(dir_, std::string("--loader vst2 in.wav loaded.wav --load-state ") + state);
        ASSERT_EQ(loaded.status, 0) << loaded.err;
        // set.wav was rendered with the settings on the command line and loaded.wav with none, so
        // equal files mean the state alone brought the settings back.
        EXPECT_EQ(fileBytes(dir_ / "loaded.wav"), fileBytes(dir_ / "set.wav")) << state;
        EXPECT_NE(loaded.out.find("A.Release:   On"), std::string::npos) << loaded.out;
    }
    std::ofstream(dir_ / "zeros.state", std::ios::binary) << std::string(1000, '\0');
    HostRun refused = runHost(dir_, "--loader vst2 in.wav x.wav --load-state zeros.state");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "vexo-host: zeros.state: the plug-in refused the state\n");
    // A refused state ends the run without leaving an output file behind.
    EXPECT_FALSE(fs::exists(dir_ / "x.wav"));

    HostRun bypass = runHost(dir_, "--loader vst2 --bypass in.wav y.wav");
    EXPECT_EQ(bypass.status, 1);
    EXPECT_EQ(bypass.err, "vexo-host: the vst2 loader has no bypass (use --loader vst3)\n");
    HostRun missing = runHost(dir_, "--loader vst2 --plugin /nowhere/Missing.so in.wav z.wav");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("vexo-host: cannot load '/nowhere/Missing.so'"), std::string::npos)
        << missing.err;
}

}  // namespace

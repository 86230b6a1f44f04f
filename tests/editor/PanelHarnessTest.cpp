// The panel through the command-line host's editor harness, end to end: an events file drags
// Threshold, switches adaptive release on and types a Release time; what the host prints, the
// pictures and the saved state agree with the panel's behaviour.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "HostRunner.h"

namespace fs = std::filesystem;
using vexo::test::fileBytes;
using vexo::test::HostRun;
using vexo::test::runHost;

namespace {

// A folder of its own for each test, removed afterwards.
struct ScratchFolder {
    ScratchFolder()
        : path(fs::temp_directory_path() /
               ("vexo-panel-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::create_directories(path);
    }
    ~ScratchFolder() { fs::remove_all(path); }
    const fs::path path;
};

// What the harness prints after the events: the editor's picture and the parameter texts.
std::string report(const std::string& png, const std::string& threshold, const std::string& release,
                   const std::string& adaptive) {
    return "Vexo Limiter\n  editor:      " + png + " (478 x 235)\n  Threshold:   " + threshold +
           "\n  Ceiling:     0.0dB\n  Release:     " + release + "\n  A.Release:   " + adaptive + "\n";
}

TEST(PanelHarness, DragTypeAndToggleAgreeWithWhatTheHostPrintsAndSaves) {
    const ScratchFolder dir;
    std::ofstream(dir.path / "events.txt")
        << "png before.png\n"
           "drag 299 100 229 100   # Threshold from 0 dB, 70 px left: half its range\n"
           "tick 4\n"
           "png dragged.png\n"
           "down 290 180           # adaptive release on (Release becomes 250 ms)\n"
           "up 290 180\n"
           "tick 30\n"
           "down 280 133           # into the Release box, and a new time\n"
           "up 280 133\n"
           "text 50\n"
           "key return\n"
           "tick 40\n"
           "eval slThresh.lastPaintedValue + \" \" + slRelease.editBox.text + \" \" + "
           "cbAdaptRelease.oldValue\n";
    const HostRun r =
        runHost(dir.path, "--editor after.png --gui-events events.txt --save-state panel.state");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "0.5 50.0ms 1\n" + report("after.png", "-11.3dB", "50.0ms", "On"));
    EXPECT_NE(fileBytes(dir.path / "dragged.png"), fileBytes(dir.path / "before.png"));
    EXPECT_NE(fileBytes(dir.path / "after.png"), fileBytes(dir.path / "dragged.png"));

    const HostRun listed = runHost(dir.path, "--loader toolkit --list --load-state panel.state");
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out,
              "Threshold (thresh) = -11.3dB\n"
              "Ceiling (ceiling) = 0.0dB\n"
              "Release (release) = 50.0ms\n"
              "A.Release (adaptRelease) = On\n");
}

TEST(PanelHarness, TheBuiltInPanelIsTheDefaultAndShowsTheSettings) {
    const ScratchFolder dir;
    std::ofstream(dir.path / "events.txt")
        << "eval slThresh.lastPaintedValue + \" \" + slThresh.editBox.text\n";
    ASSERT_EQ(runHost(dir.path, "--editor default.png").status, 0);
    const HostRun r = runHost(dir.path, "--editor editor.png --gui-events events.txt Threshold=-6dB");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0.696346 -6.0dB\n" + report("editor.png", "-6.0dB", "200.0ms", "Off"));
    EXPECT_NE(fileBytes(dir.path / "editor.png"), fileBytes(dir.path / "default.png"));
}

}  // namespace

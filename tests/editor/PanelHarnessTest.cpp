// The panel through the command-line host's editor harness, end to end: an events file drags
// Threshold, switches adaptive release on and types a Release time; what the host prints, the
// bitmap and the saved state agree with the panel's behaviour.
#include <gtest/gtest.h>

#include <cairo.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "HostRunner.h"

namespace fs = std::filesystem;
using vexo::test::HostRun;
using vexo::test::runHost;

namespace {

class PanelHarness : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vexo-panel-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void write(const std::string& name, const std::string& content) { std::ofstream(dir / name) << content; }
    HostRun run(const std::string& args) { return runHost(dir, args); }
    // 0xRRGGBB of a pixel of a PNG in the folder; 0 when it does not read.
    uint32_t pixel(const std::string& png, int x, int y) {
        cairo_surface_t* s = cairo_image_surface_create_from_png((dir / png).c_str());
        uint32_t p = 0;
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS)
            p = *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                   y * cairo_image_surface_get_stride(s) + 4 * x);
        cairo_surface_destroy(s);
        return p & 0xFFFFFFu;
    }

    fs::path dir;
};

constexpr const char* kParameterTexts =
    "  Threshold:   -11.3dB\n"
    "  Ceiling:     0.0dB\n"
    "  Release:     50.0ms\n"
    "  A.Release:   On\n";

TEST_F(PanelHarness, DragTypeAndToggleAgreeWithWhatTheHostPrintsAndSaves) {
    write("events.txt",
          "png before.png\n"
          "drag 299 100 229 100   # Threshold from 0 dB, 70 px left: half its range\n"
          "tick 4\n"
          "down 290 180           # adaptive release on (Release becomes 250 ms)\n"
          "up 290 180\n"
          "tick 30\n"
          "down 280 133           # into the Release box, and a new time\n"
          "up 280 133\n"
          "text 50\n"
          "key return\n"
          "tick 40\n"
          "eval slThresh.editBox.text + \" \" + slRelease.editBox.text + \" \" + cbAdaptRelease.oldValue\n");
    const HostRun r = run("--editor after.png --gui-events events.txt --save-state panel.state");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, std::string("-11.3dB 50.0ms 1\n"
                                 "Vexo Limiter\n"
                                 "  editor:      after.png (478 x 235)\n") +
                         kParameterTexts);
    // The check mark is drawn now; the Threshold handle has left 0 dB.
    EXPECT_NE(pixel("after.png", 294, 189), pixel("before.png", 294, 189));
    EXPECT_NE(pixel("after.png", 300, 100), pixel("before.png", 300, 100));
    EXPECT_EQ(pixel("after.png", 60, 30), pixel("before.png", 60, 30));

    const HostRun listed = run("--loader toolkit --list --load-state panel.state");
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out,
              "Threshold (thresh) = -11.3dB\n"
              "Ceiling (ceiling) = 0.0dB\n"
              "Release (release) = 50.0ms\n"
              "A.Release (adaptRelease) = On\n");
}

TEST_F(PanelHarness, TheBuiltInPanelIsTheDefaultAndShowsTheSettings) {
    ASSERT_EQ(run("--editor default.png").status, 0);
    const HostRun r = run("--editor editor.png Threshold=-6dB");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(pixel("editor.png", 300, 100), pixel("default.png", 300, 100));  // the handle has moved
    EXPECT_EQ(r.out,
              "Vexo Limiter\n"
              "  editor:      editor.png (478 x 235)\n"
              "  Threshold:   -6.0dB\n"
              "  Ceiling:     0.0dB\n"
              "  Release:     200.0ms\n"
              "  A.Release:   Off\n");
}

}  // namespace

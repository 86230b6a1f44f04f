// The headless editor harness of the command-line host, run as a program: the bitmap it writes,
// what the script prints, the settings and events that reach the editor, and refused input.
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

// Each test runs the host program in a folder of its own. SetUp creates the folder and copies the
// press script in as gui.nut, a test adds its events with write, and run starts the program with
// file names relative to that folder. The checks then look at the exit status, the two output
// streams and the bitmaps left on disk. TearDown removes the folder with everything in it.
class EditorHarness : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs and different tests apart, so an
        // out.png from one cannot mislead the exists() checks of another.
        dir = fs::temp_directory_path() / ("vexo-editor-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        fs::copy_file(VEXO_PRESS_RECT_SCRIPT, dir / "gui.nut");
    }
    void TearDown() override { fs::remove_all(dir); }

    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the host starts. Writing the same name again replaces the old content, which the loops below
    // rely on.
    void write(const std::string& name, const std::string& content) { std::ofstream(dir / name) << content; }

    HostRun run(const std::string& args) { return runHost(dir, args); }

    // The pixel of a PNG in the folder as 0xAARRGGBB; 0 when the file does not read.
    uint32_t pixel(const std::string& png, int x, int y) {
        cairo_surface_t* s = cairo_image_surface_create_from_png((dir / png).c_str());
        uint32_t p = 0;
        // cairo hands back an error surface rather than null for a bad file, so the status decides
        // whether there are pixels to read, and the destroy below is right either way.
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS)
            p = *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                   y * cairo_image_surface_get_stride(s) + 4 * x);
        cairo_surface_destroy(s);
        return p;
    }

    fs::path dir;
};

// Full alpha is part of the value, so a half-transparent red does not match.
constexpr uint32_t kRed = 0xFFFF0000u;

}  // namespace

TEST_F(EditorHarness, DrawsWhereThePressWasAndPrintsWhatTheScriptPrints) {
    // The events run in file order. The doubled backslash leaves \t in the file, which the host
    // turns into a tab. The picture is taken before the drag, so mid.png and out.png show
    // different presses.
    write("events.txt",
          "# a press, a check, a picture, then a right press with shift\n"
          "down 30 20\n"
          "up 30 20   # released where it was pressed\n"
          "key return shift cmd\n"
          "text a\\tb\n"
          "tick 3\n"
          "eval ticks\n"
          "eval getParamString(0)\n"
          "png mid.png\n"
          "drag 100 50 150 60 right shift\n");
    const HostRun r = run("--editor out.png --gui-script gui.nut --gui-events events.txt Threshold=-6dB");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The whole output is compared, so the order counts too: the script's own prints in event
    // order, then the report. Shift alone prints as 1 and shift with cmd as 9; the left button
    // prints as 1 and the right as 2. The parameter given on the command line has arrived before
    // the first press.
    EXPECT_EQ(r.out,
              "init\n"
              "params -6.0dB\n"
              "press 30 20 buttons 1 modifiers 0\n"
              "key return modifiers 9\n"
              "text [a\tb]\n"
              "3\n"
              "-6.0dB\n"
              "press 100 50 buttons 2 modifiers 1\n"
              "Vexo Limiter\n"
              "  editor:      out.png (200 x 100)\n"
              "  Threshold:   -6.0dB\n"
              "  Ceiling:     0.0dB\n"
              "  Release:     200.0ms\n"
              "  A.Release:   Off\n");
    // The red spot moves with the last press, so each bitmap has it at one of the two points and
    // lacks it at the other.
    EXPECT_EQ(pixel("mid.png", 30, 20), kRed);
    EXPECT_NE(pixel("mid.png", 100, 50), kRed);
    EXPECT_EQ(pixel("out.png", 100, 50), kRed);
    EXPECT_NE(pixel("out.png", 30, 20), kRed);
    EXPECT_NE(pixel("out.png", 0, 0), 0u);  // the panel itself
}

TEST_F(EditorHarness, TheProductPageRequestIsPrinted) {
    write("events.txt", "down 5 5\nup 5 5\n");
    const HostRun r = run("--editor out.png --gui-script gui.nut --gui-events events.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("open https://www.orlenbrask.com/vexolimiter\n"), std::string::npos) << r.out;
}

TEST_F(EditorHarness, AMalformedLineIsRefusedWithItsNumber) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"tick\nbogus 1 2\n", "events.txt:2: unknown event 'bogus'"},
        {"down 1\n", "events.txt:1: expected: down X Y [right] [modifiers]"},
        {"\n\nmove 1 2 right\n", "events.txt:3: expected: move X Y [modifiers]"},
        {"key a\n", "events.txt:1: unknown key name 'a'"},
        {"wheel 1 2 nan\n", "events.txt:1: expected: wheel X Y DY [DX] [modifiers]"},
        {"tick 0\n", "events.txt:1: expected: tick [N], N from 1 to 1000000"},
        {"text \\q\n", "events.txt:1: bad escape in text"},
        {"eval\n", "events.txt:1: expected: eval EXPRESSION"},
        {"tick\neval nosuch\n", "events.txt:2: eval failed"},
    };
    for (const auto& [events, message] : cases) {
        SCOPED_TRACE(events);
        write("events.txt", events);
        const HostRun r = run("--editor out.png --gui-script gui.nut --gui-events events.txt");
        EXPECT_EQ(r.status, 1);
        // A search limited to position 0 tests for a prefix, so the host may add detail after the
        // message.
        EXPECT_EQ(r.err.rfind("vexo-host: " + message, 0), 0u) << r.err;
        // The cases share one folder, so a bitmap written by an earlier case would fail here too.
        EXPECT_FALSE(fs::exists(dir / "out.png"));
    }
}

TEST_F(EditorHarness, TheStateSavedFromTheEditorLoadsIntoTheAudioRun) {
    write("events.txt", "eval setParameter(3, 1.0)\n");
    const HostRun r =
        run("--editor out.png --gui-script gui.nut --gui-events events.txt --save-state s.state");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  A.Release:   On\n"), std::string::npos) << r.out;
    // This second run has no editor, and the state file is all that links it to the first.
    // A.Release is Off unless set, as the full report in the first test shows, so On must come
    // from the file.
    const HostRun list = run("--loader toolkit --load-state s.state --list");
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("A.Release (adaptRelease) = On"), std::string::npos) << list.out;
}

TEST_F(EditorHarness, TheBuiltInScriptPaintsThePanel) {
    write("events.txt", "tick 2\neval frameCounter\n");
    // With no --gui-script the host uses its built-in script, and the gui.nut in the folder plays
    // no part.
    const HostRun r = run("--editor out.png --gui-events events.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("3\nVexo Limiter\n  editor:      out.png (478 x 235)\n", 0), 0u) << r.out;
    // The shift leaves the alpha byte alone. An unreadable file gives 0 and fails as well.
    EXPECT_EQ(pixel("out.png", 0, 0) >> 24, 0xFFu);  // opaque, like the panel everywhere
}

TEST_F(EditorHarness, RefusesWhatItCannotRun) {
    // A paint() that returns null gives the editor no surface, which leaves nothing to write as a
    // bitmap.
    write("blank.nut", "function paint() { return null }\n");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"--editor out.png --gui-script blank.nut", "the editor has no bitmap to write"},
        {"--editor out.png --gui-script missing.nut", "cannot open 'missing.nut'"},
        {"--editor out.png --gui-script gui.nut in.wav", "--editor takes no audio files"},
        {"--editor out.png --gui-script gui.nut --block 64", "--block does not apply to --editor"},
        {"--gui-script gui.nut", "--gui-script and --gui-events need --editor"},
        {"--editor out.png --gui-script gui.nut Nope=1", "unknown parameter 'Nope'"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args);
        const HostRun r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "out.png"));
    }
}

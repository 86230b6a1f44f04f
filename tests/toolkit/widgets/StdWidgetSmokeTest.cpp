// One smoke run per standard widget class: its script builds it on a small panel, the first paint
// draws it, one event of its kind changes what it edits (a bound parameter inside one host
// gesture where it has one), and the panel keeps running without a word from the script.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "StdWidgetPanel.h"

namespace {

struct Smoke {
    const char* script;
    const char* events;   // editor harness events, panel pixels
    const char* hostLog;  // gestures and parameter changes the host heard
    const char* check;    // a script expression that must be true afterwards
};

void PrintTo(const Smoke& s, std::ostream* os) { *os << s.script; }

// Parameters: 2 release (set to 0.5 by the sliders' scripts), 3 adaptive release.
const Smoke kSmokes[] = {
    {"Label", "eval subject.text = \"Ceiling\"", "", "changedSinceSnapshot() > 0"},
    {"TPLabel", "eval subject.text = \"Threshold\"", "", "changedSinceSnapshot() > 0"},
    {"TPLabel2", "eval subject.text = \"Threshold\"", "", "changedSinceSnapshot() > 0"},
    {"ImageWidget", "eval act()", "", "changedSinceSnapshot() == 1200"},
    {"EditLabel", "down 35 38\nup 35 38\ndown 35 38\nup 35 38\ntext 4\ntext 2x\nkey return", "",
     "takeCalls() == \"changed 42\" && !subject.visible"},
    {"Button", "down 60 30\nup 60 30", "", "takeCalls() == \"click\""},
    {"PresetButton", "down 60 30\nup 60 30", "", "takeCalls() == \"click\""},
    {"ThemeButton", "down 60 30\nup 60 30", "", "takeCalls() == \"click\""},
    {"ToggleButton", "down 60 30\nup 60 30", "begin 3, change 3 1.000, end 3",
     "subject.checked && paramValue() == 1.0"},
    {"Slider", "down 50 75\nmove 50 55\nup 50 55", "begin 2, change 2 0.700, end 2", "!subject.pressed"},
    {"HSlider", "down 80 50\nmove 100 50\nup 100 50", "begin 2, change 2 0.700, end 2", "!subject.pressed"},
    {"TVSlider", "down 60 78\nup 60 78\nwheel 60 78 1", "begin 2, end 2, begin 2, change 2 0.536, end 2",
     "changedSinceSnapshot() > 0"},
    {"HTVSlider", "down 90 48\nup 90 48\nwheel 90 48 -1", "begin 2, end 2, begin 2, change 2 0.464, end 2",
     "changedSinceSnapshot() > 0"},
    {"ValueBox", "down 50 40\nmove 50 20\nup 50 20", "begin 2, change 2 0.550, end 2",
     "changedSinceSnapshot() > 0"},
    {"HValueBox", "down 70 40\nmove 90 40\nup 90 40", "begin 2, change 2 0.550, end 2",
     "changedSinceSnapshot() > 0"},
    {"ComboBoxMenu", "move 40 50\nup 40 50", "", "subject.selectedIndex == 1 && !subject.visible"},
    {"Menu", "move 30 30\nmove 150 30\nmove 150 50\ndown 150 50\nup 150 50", "",
     "takeCalls() == \"select Factory/Hard\" && !subject.visible && subject.current == \"Factory/Hard\""},
    {"ComboBox", "down 50 30\nmove 50 70\nup 50 70", "begin 3, change 3 1.000, end 3",
     "takeCalls() == \"change 1\" && subject.menu == null"},
    {"PresetCombo", "down 50 30\nmove 50 70\nup 50 70", "", "takeCalls() == \"hover 1, change 1\""},
    {"PresetFlash", "tick 45", "", "subject.par == null && changedSinceSnapshot() > 0"},
    {"GlassPane", "tick 5", "", "subject.x == 199 && subject.y == 105 && subject.velx == -1"},
};

class StdWidgetSmoke : public ::testing::TestWithParam<Smoke> {
protected:
    void SetUp() override { testing::internal::CaptureStdout(); }
    void TearDown() override {
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the script printed or raised";
    }
};

TEST_P(StdWidgetSmoke, DrawsTakesItsEventAndEditsWhatItShows) {
    const Smoke& s = GetParam();
    vexo::test::StdWidgetPanel panel(s.script);
    ASSERT_EQ(panel.editor().getWidth(), 240);
    EXPECT_NE(panel.eval("inkInSubject()"), "0") << "the first paint shows the widget";
    panel.eval("snapshot()");
    EXPECT_TRUE(panel.run(s.events));
    EXPECT_EQ(panel.takeHostLog(), s.hostLog);
    EXPECT_EQ(panel.eval(s.check), "true") << s.check;
    // Whatever it started (blinking, fading, menus closing) runs on and ends quietly.
    EXPECT_TRUE(panel.run("tick 60"));
}

INSTANTIATE_TEST_SUITE_P(EveryClass, StdWidgetSmoke, ::testing::ValuesIn(kSmokes),
                         [](const ::testing::TestParamInfo<Smoke>& info) {
                             return std::string(info.param.script);
                         });

}  // namespace

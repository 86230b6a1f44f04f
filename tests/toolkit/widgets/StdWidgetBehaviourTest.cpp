// Behaviour of the standard widgets beyond their smoke runs: Shift's finer steps, resets to the
// default, the text editor's keys, host changes shown, gestures that always end, and the menus.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "StdWidgetPanel.h"

namespace {

using vexo::test::StdWidgetPanel;

// A double click on the EditLabel script's editor, which holds "Ceiling".
const char* const kOpenTextEditor = "down 35 38\nup 35 38\ndown 35 38\nup 35 38";

// Every test here also fails when the script prints or raises anything.
class StdWidget : public ::testing::Test {
protected:
    // The capture starts before the test body builds its panel, so anything printed while the
    // script loads is caught too.
    void SetUp() override { testing::internal::CaptureStdout(); }
    // By now the panels local to the test body are destroyed, so output from closing the editor
    // counts as well. Taking the output also ends the capture, which the next SetUp needs because
    // only one stdout capture can be active.
    void TearDown() override {
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the script printed or raised";
    }
    // Fills in the first %s only; text without one comes back unchanged. The modifier brings its
    // own leading space: "move 50 55%s" becomes "move 50 55 shift", or "move 50 55" when the
    // modifier is empty.
    static std::string replaced(std::string events, const std::string& modifier) {
        const size_t at = events.find("%s");
        if (at != std::string::npos) events.replace(at, 2, modifier);
        return events;
    }
    // Text that is no number, such as "error", reads as 0.
    static double number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }
};

// Each case runs twice on a fresh panel, plain and with Shift, and the two changes are compared.
// For the ValueBox drag, 20 pixels at 0.0025 give 0.05 plain and about 0.0139 with Shift; one
// wheel unit gives 0.036 and 0.01.
TEST_F(StdWidget, ShiftMakesEachChangeAThreePointSixth) {
    // The sliders' scripts start their parameter at 0.5; %s is where Shift goes.
    struct Case {
        const char* script;
        const char* events;
    } cases[] = {
        {"Slider", "down 50 75\nmove 50 55%s\nup 50 55"},  // drag over the travel
        {"HSlider", "down 80 50\nmove 100 50%s\nup 100 50"},
        {"ValueBox", "down 50 40\nmove 50 20%s\nup 50 20"},  // 0.0025 a pixel
        {"HValueBox", "down 70 40\nmove 90 40%s\nup 90 40"},
        {"ValueBox", "down 85 35%s\nup 85 35"},                 // the up arrow
        {"TVSlider", "down 60 78\nup 60 78\nwheel 60 78 1%s"},  // 0.036 a wheel unit
        {"HTVSlider", "down 90 48\nup 90 48\nwheel 90 48 -1%s"},
    };
    for (const Case& c : cases) {
        // Index 0 holds the plain change, index 1 the one made with Shift.
        double change[2];
        for (int shift = 0; shift < 2; shift++) {
            StdWidgetPanel panel(c.script);
            ASSERT_TRUE(panel.run(replaced(c.events, shift ? " shift" : "")));
            // Subtracting the starting 0.5 leaves the signed change, negative for a move
            // downwards.
            change[shift] = number(panel.eval("paramValue()")) - 0.5;
        }
        // A widget that did not react at all fails here, before its quotient is looked at. The
        // size is taken without its sign because some cases may lower the value.
        EXPECT_GT(std::fabs(change[0]), 0.009) << c.script << ": " << c.events;
        // The quotient keeps its sign, so both runs must also move the value in the same
        // direction.
        EXPECT_NEAR(change[0] / change[1], 3.6, 0.01) << c.script << ": " << c.events;
    }
}

// A reset must reach the host as one begin, one change and one end. In the double click case the
// first press and release make an empty gesture of their own, and the second press makes the one
// that resets.
TEST_F(StdWidget, ControlCommandOrADoubleClickResetsToTheDefaultInOneGesture) {
    struct Case {
        const char* script;
        const char* events;
        const char* gesturesBefore;  // of the first press of a double click
    } cases[] = {
        {"Slider", "down 50 75 ctrl\nup 50 75", ""},
        {"Slider", "down 50 75 cmd\nup 50 75", ""},
        {"Slider", "down 50 75\nup 50 75\ndown 50 75\nup 50 75", "begin 2, end 2, "},
        {"ValueBox", "down 50 40 ctrl\nup 50 40", ""},  // its double click edits the text instead
        {"ValueBox", "down 85 35 cmd\nup 85 35", ""},   // on an arrow too
    };
    for (const Case& c : cases) {
        StdWidgetPanel panel(c.script);
        ASSERT_TRUE(panel.run(c.events));
        // The expected default is read from the script and formatted with three decimals, because
        // the host log rounds its values that way.
        EXPECT_EQ(panel.takeHostLog(), std::string(c.gesturesBefore) + "begin 2, change 2 " +
                                           panel.eval("format(\"%.3f\", subject.defaultValue)") + ", end 2")
            << c.script << ": " << c.events;
        // The log only shows three decimals; this compares the unrounded values inside the script.
        EXPECT_EQ(panel.eval("paramValue() == subject.defaultValue"), "true");
    }
}

// For example, End and two Lefts put the caret after "Ceili", so Backspace removes the second i
// and leaves "Ceilng". Left drops the selection to the start, and two Rights with Shift then
// select "Ce", which x replaces to give "xiling". Cases that give up restore the old text and make
// no call.
TEST_F(StdWidget, TheTextEditorsKeys) {
    // The editor opens with all of its text selected.
    struct Case {
        // A text line carries no modifiers of its own, so the last ones set stay in force. That is
        // why a plain move comes before "text x" after the Shift keys, and a move with Shift comes
        // before "text ab".
        const char* events;
        const char* text;
        const char* calls;
    } cases[] = {
        {"key escape", "Ceiling", ""},
        {"text x\nkey escape", "Ceiling", ""},
        {"down 200 150\nup 200 150", "Ceiling", ""},  // a press outside gives up as Escape does
        {"key end\nkey left\nkey left\nkey backspace\nkey return", "Ceilng", "changed Ceilng"},
        {"key home\nkey delete\nkey enter", "eiling", "changed eiling"},
        {"key left\nkey right shift\nkey right shift\nmove 35 38\ntext x\nkey return", "xiling",
         "changed xiling"},
        {"key end\nkey left shift\nkey left shift\nkey delete\nkey return", "Ceili", "changed Ceili"},
        {"key right\ntext \\t\\x01q\nkey return", "Ceilingq", "changed Ceilingq"},  // the first printable one
        {"move 35 38 shift\ntext ab\nkey return", "A", "changed A"},                // Shift makes capitals
    };
    for (const Case& c : cases) {
        StdWidgetPanel panel("EditLabel");
        ASSERT_TRUE(panel.run(kOpenTextEditor));
        // Checked before the case's own events, so that keys are not sent to an editor that failed
        // to open.
        ASSERT_EQ(panel.eval("subject.editing && keyboardGrabber == subject"), "true");
        ASSERT_TRUE(panel.run(c.events));
        EXPECT_EQ(panel.eval("subject.text"), c.text) << c.events;
        EXPECT_EQ(panel.eval("takeCalls()"), c.calls) << c.events;
        // However the editing ended, the editor must be hidden and must hold neither the keyboard
        // nor the mouse; a grab left behind would keep input from the other widgets.
        EXPECT_EQ(panel.eval("subject.visible || keyboardGrabber != null || mouseGrabber.len() > 0"), "false")
            << c.events;
        // The window's record must show modal turned on once at opening and off once at closing,
        // with no repeats.
        EXPECT_EQ(panel.window().modal, (std::vector<int>{1, 0})) << c.events;
    }
}

TEST_F(StdWidget, TheTextEditorLeavesUpAndDownToTheHostAndBlinks) {
    StdWidgetPanel panel("EditLabel");
    ASSERT_TRUE(panel.run(kOpenTextEditor));
    // keyDown is called directly because run() drops its result, and the result is what is tested
    // here: false leaves the key to the host.
    EXPECT_FALSE(panel.editor().keyDown(0x26));  // up
    EXPECT_FALSE(panel.editor().keyDown(0x28));  // down
    // The key is claimed although it inserts nothing, which the unchanged text below confirms.
    EXPECT_TRUE(panel.editor().keyDown(0x41));   // A: its text comes through textInput
    EXPECT_EQ(panel.eval("subject.text"), "Ceiling");
    // The caret line is still on after 24 ticks, and the 25th turns it off.
    ASSERT_TRUE(panel.run("tick 24"));
    EXPECT_EQ(panel.eval("subject.blackLine"), "true");
    ASSERT_TRUE(panel.run("tick 1"));
    EXPECT_EQ(panel.eval("subject.blackLine"), "false");
}

// The first click of the double click leaves an empty gesture in the log. Typing 1 replaces the
// selected 70.7, and Return sends it as 1.0 ms, which is 0.000 on the host's scale. Unreadable
// text still opens and closes a gesture but sends no change, while Escape opens none.
TEST_F(StdWidget, TextEditedOverAValueGoesToItsParameter) {
    // The release starts at 70.7 ms; a double click opens the editor over the value.
    struct Case {
        const char* script;
        const char* events;
        const char* hostLog;
        const char* editText;  // the parameter's afterwards
    } cases[] = {
        {"TVSlider", "down 60 78\nup 60 78\ndown 60 78\nup 60 78\ntext 1\nkey return",
         "begin 2, end 2, begin 2, change 2 0.000, end 2", "1.0"},
        {"ValueBox", "down 50 40\nup 50 40\ndown 50 40\nup 50 40\ntext 1\nkey return",
         "begin 2, end 2, begin 2, change 2 0.000, end 2", "1.0"},
        // Text the parameter cannot read changes nothing.
        {"TVSlider", "down 60 78\nup 60 78\ndown 60 78\nup 60 78\ntext q\nkey return",
         "begin 2, end 2, begin 2, end 2", "70.7"},
        {"TVSlider", "down 60 78\nup 60 78\ndown 60 78\nup 60 78\ntext 1\nkey escape", "begin 2, end 2",
         "70.7"},
    };
    for (const Case& c : cases) {
        StdWidgetPanel panel(c.script);
        ASSERT_TRUE(panel.run(c.events));
        EXPECT_EQ(panel.takeHostLog(), c.hostLog) << c.script << ": " << c.events;
        EXPECT_EQ(panel.eval("getParamToEdit(2)"), c.editText) << c.script << ": " << c.events;
        // The editor is gone at the next tick.
        ASSERT_TRUE(panel.run("tick 1"));
        // An editor that stayed behind would be counted as a second child.
        EXPECT_EQ(panel.eval("mainWidget.children.len()"), "1") << c.script;
    }
}

// The events try a drag, a wheel turn and another click. The empty log shows that not even an
// empty gesture reaches the host.
TEST_F(StdWidget, ADisabledValueSliderIgnoresInput) {
    StdWidgetPanel panel("TVSlider");
    panel.eval("subject.disable = true");
    ASSERT_TRUE(panel.run("down 60 78\nmove 60 58\nup 60 58\nwheel 60 78 1\ndown 60 78\nup 60 78"));
    EXPECT_EQ(panel.takeHostLog(), "");
    EXPECT_EQ(panel.eval("paramValue()"), "0.5");
}

// The value travels from the host to the screen here: the plug-in's parameter is set,
// updateParams() hands it to the editor's script, and paint() draws it.
TEST_F(StdWidget, BoundWidgetsShowWhatTheHostSets) {
    struct Case {
        const char* script;
        int32_t index;
        float value;
        const char* check;
    } cases[] = {
        {"ToggleButton", 3, 1.0f, "subject.checked"},
        {"Slider", 2, 0.25f, "subject.handleY() == 75"},
        {"ComboBox", 3, 1.0f, "subject.selectedText() == \"On\""},
    };
    for (const Case& c : cases) {
        StdWidgetPanel panel(c.script);
        // The snapshot must come before the change, since the pixels painted below are compared
        // with it.
        panel.eval("snapshot()");
        panel.plugin().setParameter(c.index, c.value);
        panel.editor().updateParams();
        panel.paint();
        EXPECT_EQ(panel.eval(c.check), "true") << c.script;
        EXPECT_NE(panel.eval("changedSinceSnapshot()"), "0") << c.script;
    }
}

// A begin without its end would leave the host waiting, so hiding, disabling or destroying the
// widget in mid-press must still close the gesture. In the slider cases the move from y 75 to 65
// raises 0.5 to 0.600, and the later release adds no second change or end.
TEST_F(StdWidget, AGestureEndsHoweverThePressEnds) {
    struct Case {
        const char* script;
        const char* events;
        const char* hostLog;
    } cases[] = {
        {"ToggleButton", "down 60 30\nup 200 150", "begin 3, end 3"},  // released away: no change
        {"Slider", "down 50 75\nmove 50 65\neval subject.visible = false\nup 50 65",
         "begin 2, change 2 0.600, end 2"},
        {"Slider", "down 50 75\nmove 50 65\neval subject.enabled = false\nup 50 65",
         "begin 2, change 2 0.600, end 2"},
        {"Slider", "down 50 75\neval subject.destroy()", "begin 2, end 2"},
        {"ToggleButton", "down 60 30\neval subject.visible = false\nup 60 30", "begin 3, end 3"},
    };
    for (const Case& c : cases) {
        StdWidgetPanel panel(c.script);
        ASSERT_TRUE(panel.run(c.events));
        EXPECT_EQ(panel.takeHostLog(), c.hostLog) << c.script << ": " << c.events;
        EXPECT_EQ(panel.eval("subject.pressed"), "false");
    }
}

// The first press ends as an empty gesture because the widget goes away before anything moves. The
// second must work normally: the slider goes up 10 pixels to 0.600 and the button switches to
// 1.000.
TEST_F(StdWidget, AWidgetHiddenOrDisabledMidPressTakesTheNextPressOnceBack) {
    struct Case {
        const char* script;
        const char* press;  // released while the widget is away
        const char* release;
        const char* again;  // once it is back
        const char* hostLog;
    } cases[] = {
        {"Slider", "down 50 75", "up 50 75", "down 50 75\nmove 50 65\nup 50 65",
         "begin 2, end 2, begin 2, change 2 0.600, end 2"},
        {"ToggleButton", "down 60 30", "up 60 30", "down 60 30\nup 60 30",
         "begin 3, end 3, begin 3, change 3 1.000, end 3"},
    };
    for (const Case& c : cases) {
        for (const std::string away : {"visible", "enabled"}) {
            StdWidgetPanel panel(c.script);
            ASSERT_TRUE(
                panel.run(std::string(c.press) + "\neval subject." + away + " = false\n" + c.release));
            // Without the wait the next press could count as the second half of a double click,
            // which resets a slider instead of dragging it.
            ASSERT_TRUE(panel.run("eval subject." + away + " = true\ntick 30"));  // past a double click
            ASSERT_TRUE(panel.run(c.again));
            EXPECT_EQ(panel.takeHostLog(), c.hostLog) << c.script << ", " << away;
            // A press state or grab left over from the first press would block or misdirect later
            // ones.
            EXPECT_EQ(panel.eval("subject.clickOnceState == null && mouseGrabber.len() == 0"), "true")
                << c.script << ", " << away;
        }
    }
}

// A pointer at y 70 is 29 pixels below the first row's top and lands on row 1. From no row, the
// Down key goes to row 0 and then row 1. Giving up after a hover reports hover -1 and keeps the
// selection at 0.
TEST_F(StdWidget, ADropDownListChoosesOnASecondClickOrByKeysAndCloses) {
    // The preset combo box at (30, 20); its list below it, rows from y = 41.
    struct Case {
        const char* events;
        const char* calls;
        int selected;
    } cases[] = {
        {"down 50 30\nup 50 30\nmove 50 70\ndown 50 70\nup 50 70", "hover 1, change 1", 1},
        {"down 50 30\nup 50 30\nmove 50 70\ndown 200 150\nup 200 150", "hover 1, hover -1", 0},
        {"down 50 30\nup 50 30\nkey down\nkey down\nkey return", "hover 0, hover 1, change 1", 1},
        {"down 50 30\nup 50 30\nkey down\nkey escape", "hover 0, hover -1", 0},
        {"down 50 30\nmove 50 32\nup 50 32\ndown 50 30\nup 50 30", "", 0},  // a press on the box closes it
    };
    for (const Case& c : cases) {
        StdWidgetPanel panel("PresetCombo");
        ASSERT_TRUE(panel.run("down 50 30\nup 50 30"));
        EXPECT_EQ(panel.eval("subject.menu != null && subject.menu.visible"), "true")
            << "a click leaves it open";
        // The list is closed and its calls are dropped, so each case starts from a closed box and
        // also shows that it can open again.
        ASSERT_TRUE(panel.run("key escape"));
        panel.eval("takeCalls()");
        ASSERT_TRUE(panel.run(c.events));
        EXPECT_EQ(panel.eval("takeCalls()"), c.calls) << c.events;
        EXPECT_EQ(panel.eval("subject.selectedIndex"), std::to_string(c.selected)) << c.events;
        EXPECT_EQ(panel.eval("subject.menu == null && keyboardGrabber == null && mouseGrabber.len() == 0"),
                  "true")
            << c.events;
        // The closed list leaves the widget tree only at the next tick, so the children are
        // counted after it.
        ASSERT_TRUE(panel.run("tick 1"));
        EXPECT_EQ(panel.eval("mainWidget.children.len()"), "1") << c.events;
    }
}

// A folder takes the place of its first path and is listed once: "b/x" and "b/y" give one b. With
// true as the last argument, folders come before items, so "b a c d" turns into "b c a d". With
// "b/" as the start, a drops out and the two paths under y become one folder.
TEST_F(StdWidget, MenuLevelsComeFromThePathsInTheirOrder) {
    StdWidgetPanel panel("Menu");
    struct Case {
        const char* expression;
        const char* names;
    } cases[] = {
        {"menuEntries([\"b/x\", \"a\", \"b/y\", \"c/z\", \"d\"], \"\", false)", "b a c d"},
        {"menuEntries([\"b/x\", \"a\", \"b/y\", \"c/z\", \"d\"], \"\", true)", "b c a d"},
        {"menuEntries([\"b/x\", \"a\", \"b/y/z\", \"b/y/w\"], \"b/\", true)", "y x"},
        // Nothing that is no string, and no empty names or folders.
        {"menuEntries([5, \"\", \"/x\", \"y/\", \"e\", null], \"\", false)", "e"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(panel.eval(std::string("entryNames(") + c.expression + ")"), c.names) << c.expression;
    // The chosen item and the folder on its way are marked; Escape closes every level.
    ASSERT_TRUE(panel.run("move 30 30"));
    // Hovering over the first entry is enough to mark it and open its level.
    EXPECT_EQ(panel.eval("subject.isMarked(subject.entries[0]) && !subject.isMarked(subject.entries[1])"),
              "true");
    EXPECT_EQ(panel.eval("entryNames(subject.subMenu.entries)"), "Soft Hard");
    ASSERT_TRUE(panel.run("key escape\ntick 1"));
    EXPECT_EQ(panel.eval("mainWidget.children.len() == 1 && !subject.visible && mouseGrabber.len() == 0"),
              "true");
    // Closing with Escape must not report a choice.
    EXPECT_EQ(panel.eval("takeCalls()"), "");
}

}  // namespace

// The panel's edits as the host hears them: every change the user makes sits inside a begin and
// an end of its parameter's edit gesture (a drag from its press to however it ends, a wheel step,
// a double click, an applied text or a check-box click as one edit each), and nothing that
// changes nothing makes a gesture.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PanelTestSupport.h"

using namespace vexo;
using namespace vexo::test;

namespace {

// Neither code is 0, which the text cases use to mean a click outside in place of a key.
constexpr int32_t kKeyReturn = 13, kKeyEscape = 27;

// One scenario and the complete log it must leave. Entries give the parameter's index (0
// Threshold, 1 Ceiling, 2 Release, 3 adaptive release) and, for a change, the value to three
// decimals. Values set by the host itself do not appear in it.
struct Case {
    const char* what;
    std::function<void(Panel&)> act;
    const char* heard;
};

// Runs scenarios through check(), which compares the whole log as one string, so an extra, missing
// or reordered entry fails as surely as a wrong value. It also requires that no gesture is open
// and no widget still holds the mouse.
class PanelGestures : public PanelTest {
protected:
    // Each case on a fresh panel: the host's log, and no gesture left open or out of order.
    void check(const Case& c) {
        panel = std::make_unique<Panel>();
        c.act(*panel);
        EXPECT_EQ(panel->takeHostLog(), c.heard) << c.what;
        EXPECT_FALSE(panel->gestureOpen()) << c.what;
        for (const std::string& fault : panel->gestureFaults()) ADD_FAILURE() << c.what << ": " << fault;
        EXPECT_EQ(panel->eval("mouseGrabber.len()"), "0") << c.what;
    }
    // A host change, then past the double-click window.
    static void hostSets(Panel& p, int32_t index, float value) {
        p.hostSets(index, value);
        p.ticks(30);
    }
};

TEST_F(PanelGestures, ADragIsOneGestureFromItsPressToItsRelease) {
    // Threshold and Release: 140 pixels per range; Ceiling: 102, upwards.
    const Case cases[] = {
        {"a drag",
         [](Panel& p) {
             // 35 pixels are a quarter of the range, so the two moves give 0.75 and then 0.5.
             p.press(300, 100);
             p.move(265, 100);
             p.move(230, 100);
             p.release(230, 100);
         },
         "begin 0, change 0 0.750, change 0 0.500, end 0"},
        {"a press and release without moving", [](Panel& p) { p.click(300, 100); }, "begin 0, end 0"},
        {"past the end: no change after the end value",
         [](Panel& p) {
             // 270 pixels exceed the whole range, so the first move already clamps to 1.0 and the
             // second has nothing left to report.
             p.press(230, 150);
             p.move(500, 150);
             p.move(600, 150);
             p.release(600, 150);
         },
         "begin 2, change 2 1.000, end 2"},
        {"Ceiling upwards",
         [](Panel& p) {
             // Ceiling starts at its top, where an upward drag would change nothing. From 0.5, 51
             // of 102 pixels reach exactly 1.0.
             hostSets(p, kCeiling, 0.5f);
             p.press(450, 150);
             p.move(450, 99);
             p.release(450, 99);
         },
         "begin 1, change 1 1.000, end 1"},
        {"a second button meanwhile",
         [](Panel& p) {
             p.press(300, 100);
             p.move(265, 100);
             // Neither the press nor the release of the other button ends the drag: the next move
             // continues from the original press point.
             p.press(265, 100, 2);
             p.release(265, 100, 2);
             p.move(230, 100);
             p.release(230, 100);
         },
         "begin 0, change 0 0.750, change 0 0.500, end 0"},
        {"the wheel during a drag",
         [](Panel& p) {
             p.press(450, 150);
             // The wheel is ignored while the slider is held, so the gesture stays empty.
             p.wheel(450, 150, -10.2f);
             p.release(450, 150);
         },
         "begin 1, end 1"},
    };
    for (const Case& c : cases) check(c);
}

TEST_F(PanelGestures, ADragThatEndsWithoutItsReleaseStillEndsItsGesture) {
    // Builds a scenario that interrupts a Ceiling drag with the given script. The inner function
    // copies the pointer, since it runs after this one has returned.
    auto dragThen = [](const char* what) {
        return [what](Panel& p) {
            p.press(455, 150);  // Ceiling, at the top: down by 51 pixels is half
            p.move(455, 201);
            p.press(300, 100, 2);  // swallowed: the drag holds the mouse
            p.eval(what);
            // The gesture has ended by now, so these late releases must not add a second end.
            p.release(455, 201);
            p.release(300, 100, 2);
            p.ticks(30);
            // The slider takes the next drag afresh.
            p.eval("slCeiling.visible = true");
            // Both properties are restored whichever one was changed, so one scenario serves all
            // cases. A slider that was destroyed takes no second drag, and its expected log stops
            // after the first gesture.
            p.eval("slCeiling.enabled = true");
            p.press(455, 150);
            // Up 51 pixels from the 0.5 left by the first drag gives 1.0.
            p.move(455, 99);
            p.release(455, 99);
        };
    };
    const Case cases[] = {
        {"hidden", dragThen("slCeiling.visible = false"),
         "begin 1, change 1 0.500, end 1, begin 1, change 1 1.000, end 1"},
        {"disabled", dragThen("slCeiling.enabled = false"),
         "begin 1, change 1 0.500, end 1, begin 1, change 1 1.000, end 1"},
        {"hidden until the next tick, then destroyed", dragThen("slCeiling.destroyLater()"),
         "begin 1, change 1 0.500, end 1"},
    };
    for (const Case& c : cases) check(c);

    // Destroyed: the gesture ends there and then, for either kind of slider.
    for (const char* slider : {"slCeiling", "slThresh"}) {
        panel = std::make_unique<Panel>();
        // The third letter tells the two names apart and selects the press position here and the
        // parameter index below.
        panel->press(slider[2] == 'C' ? 455 : 300, slider[2] == 'C' ? 150 : 100);
        EXPECT_EQ(panel->eval(std::string(slider) + ".destroy()"), "null");
        EXPECT_EQ(panel->takeHostLog(), slider[2] == 'C' ? "begin 1, end 1" : "begin 0, end 0") << slider;
        EXPECT_FALSE(panel->gestureOpen()) << slider;
        // With its slider gone the release has nothing to end. Taking the log above emptied it, so
        // anything new would show.
        panel->release(300, 100);
        EXPECT_EQ(panel->takeHostLog(), "") << slider;
    }
}

TEST_F(PanelGestures, ADragStillRunningWhenTheEditorClosesEndsItsGestureThere) {
    // Hides the outer type of the same name. The expected log is the same for every way of
    // closing, so it is not part of the case.
    struct Case {
        const char* what;
        std::function<void(Panel&)> close;
    } cases[] = {
        {"closeVM", [](Panel& p) { p.editor->closeVM(); }},
        {"a repeated initScript", [](Panel& p) { p.editor->initScript(); }},
        {"destruction", [](Panel& p) { p.editor.reset(); }},
    };
    for (const Case& c : cases) {
        panel = std::make_unique<Panel>();
        panel->press(300, 100);  // Threshold
        panel->move(265, 100);
        c.close(*panel);
        EXPECT_EQ(panel->takeHostLog(), "begin 0, change 0 0.750, end 0") << c.what;
        EXPECT_FALSE(panel->gestureOpen()) << c.what;
        for (const std::string& fault : panel->gestureFaults()) ADD_FAILURE() << c.what << ": " << fault;
        // Destroys the editor where closing left it in place, so the count below covers its whole
        // life. After the destruction case this does nothing.
        panel->editor.reset();
        std::vector<int32_t> edits;
        for (int32_t index : panel->callbacks)
            if (index == CALLBACK_BEGIN_EDIT || index == CALLBACK_END_EDIT) edits.push_back(index);
        // Exactly one begin and one end among the raw callbacks: neither the closing nor the later
        // destruction may end the gesture again.
        EXPECT_EQ(edits, (std::vector<int32_t>{CALLBACK_BEGIN_EDIT, CALLBACK_END_EDIT})) << c.what;
    }
}

TEST_F(PanelGestures, AWheelStepOrADoubleClickIsAnEditOfItsOwn) {
    const Case cases[] = {
        {"the wheel on Ceiling",
         [](Panel& p) {
             // The wheel moves Ceiling by its delta over 102: -10.2 takes 0.5 to 0.4, and 5.1 then
             // takes it to 0.45. Each step has its own begin and end.
             hostSets(p, kCeiling, 0.5f);
             p.move(450, 150);
             p.wheel(450, 150, -10.2f);
             p.wheel(450, 150, 5.1f);
         },
         "begin 1, change 1 0.400, end 1, begin 1, change 1 0.450, end 1"},
        {"the wheel on Ceiling at its top",
         [](Panel& p) {
             // A step that clamps to the value already held makes no gesture at all, unlike a
             // press, which opens one before anything has changed.
             hostSets(p, kCeiling, 1.0f);
             p.move(450, 150);
             p.wheel(450, 150, 10.0f);
         },
         ""},
        {"the wheel on the horizontal sliders",
         [](Panel& p) {
             // The first delta points downwards, where both sliders have room to move, so the
             // empty log shows that the wheel is ignored and not merely clamped.
             for (int y : {100, 150}) {
                 p.move(230, y);
                 p.wheel(230, y, -10.2f);
                 p.wheel(230, y, 3.0f, 0);
             }
         },
         ""},
        {"a double click (its first press is a drag's)",
         [](Panel& p) {
             // The first click leaves an empty gesture. The second press restores the default,
             // 0.622, as a complete edit, and its release adds nothing.
             hostSets(p, kRelease, 0.9f);
             p.click(290, 150);
             p.click(290, 150);
         },
         "begin 2, end 2, begin 2, change 2 0.622, end 2"},
        {"a double click at the default",
         [](Panel& p) {
             // Release already holds its default, so only the first click's empty gesture is
             // heard.
             p.click(290, 150);
             p.click(290, 150);
         },
         "begin 2, end 2"},
    };
    for (const Case& c : cases) check(c);
}

TEST_F(PanelGestures, AnAppliedTextIsOneEditAndAnAbandonedOneNone) {
    // Clicks into the box, types the text and then leaves it by the given key, or by a click
    // elsewhere when the key is 0.
    auto typed = [](const char* text, int32_t key) {
        return [text, key](Panel& p) {
            p.click(280, 84);  // the Threshold box
            p.text(text);
            if (key != 0) {
                p.key(key);
            } else {
                p.click(50, 50);  // a click outside, on nothing
            }
        };
    };
    const Case cases[] = {
        {"Return", typed("-12", kKeyReturn), "begin 0, change 0 0.476, end 0"},
        {"Escape", typed("-12", kKeyEscape), ""},
        {"a click outside", typed("-12", 0), ""},
        // The plug-in cannot read it: the gesture is empty, and the value stays.
        {"Return on text that does not parse", typed("abc", kKeyReturn), "begin 0, end 0"},
    };
    for (const Case& c : cases) check(c);
}

TEST_F(PanelGestures, TheCheckBoxAndTheReleaseItSetsAreEditsOfTheirOwn) {
    // The check box's gesture ends before the one for Release begins, so the two never nest.
    // Switching on moves Release to 0.648, while switching off leaves it alone.
    const Case cases[] = {
        {"switched on", [](Panel& p) { p.click(290, 180); },
         "begin 3, change 3 1.000, end 3, begin 2, change 2 0.648, end 2"},
        {"switched off",
         [](Panel& p) {
             // Switched on by the host, the box makes no edit of Release, so only the click is
             // heard.
             hostSets(p, kAdaptive, 1.0f);
             p.click(290, 180);
         },
         "begin 3, change 3 0.000, end 3"},
        {"a double click toggles twice",
         [](Panel& p) {
             // The second click is an ordinary toggle here, not the reset that a double click is
             // on a slider.
             p.click(290, 180);
             p.click(290, 180);
         },
         "begin 3, change 3 1.000, end 3, begin 2, change 2 0.648, end 2, begin 3, change 3 0.000, end 3"},
        {"the logo", [](Panel& p) { p.click(430, 20); }, ""},
    };
    for (const Case& c : cases) check(c);
}

}  // namespace

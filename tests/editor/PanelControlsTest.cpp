// The limiter's panel operated as a user operates it, on the real plug-in: slider drags, the
// wheel, double clicks, the edit boxes, the adaptive-release check box, host changes and the logo.
#include <gtest/gtest.h>

#include <string>

#include "PanelTestSupport.h"

using namespace vexo;
using namespace vexo::test;

namespace {

constexpr int32_t kKeyReturn = 13, kKeyEscape = 27;
// Bits of one modifier mask. The tests set the mask back to 0 themselves after use, so that a held
// key does not carry over into the next step.
constexpr int32_t kShift = 1, kCommandBit4 = 4, kControlBit8 = 8;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class PanelControls : public PanelTest {};

TEST_F(PanelControls, BuildsTheLayoutInItsOrder) {
    EXPECT_EQ(panel->eval("mainWidget.children.len()"), "8");
    const char* classes[] = {"WebClick",     "TinySliderH",  "TinySliderH",  "TinySlider",
                             "ParamEditBox", "ParamEditBox", "ParamEditBox", "CheckBox"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(panel->eval("mainWidget.children[" + std::to_string(i) + "] instanceof " + classes[i]),
                  "true")
            << i;
    // The three edit boxes share a class, so the loop above cannot tell them apart. Comparing the
    // objects pins which slider the first two belong to.
    EXPECT_EQ(
        panel->eval(
            "mainWidget.children[4] == slRelease.editBox && mainWidget.children[5] == slThresh.editBox"),
        "true");
    // Positions are read back as "x,y wxh". The click points of later tests follow from them:
    // 280,84 lies 38 and 7 pixels inside the Threshold box, and 280,133 lies as far inside the
    // Release box.
    struct Box {
        const char* slider;
        const char* geometry;
    } boxes[] = {{"slRelease", "242,126 64x14"}, {"slThresh", "242,77 64x14"}, {"slCeiling", "398,69 64x14"}};
    for (const Box& b : boxes) {
        const std::string box = std::string(b.slider) + ".editBox";
        EXPECT_EQ(
            panel->eval(box + ".x + \",\" + " + box + ".y + \" \" + " + box + ".w + \"x\" + " + box + ".h"),
            b.geometry);
    }
    // The check box spans x 282 to 308 and y 170 to 222, so the clicks at 290,180 in other tests
    // land on it.
    EXPECT_EQ(panel->eval("cbAdaptRelease.x + \",\" + cbAdaptRelease.y + \" \" + cbAdaptRelease.w + \"x\" + "
                          "cbAdaptRelease.h"),
              "282,170 27x53");
}

TEST_F(PanelControls, ThresholdFollowsTheDragOver140PixelsOrFourTimesFinerWithShift) {
    // From x 300 to 230 is 70 pixels: 70/140 takes 0.5 off the value, while with shift 70/560
    // takes off 0.125 and leaves 0.875. With shift, the 280 pixels to x 20 are needed to lose 0.5.
    struct Case {
        int32_t modifiers;
        int toX;
        float expected;
    } cases[] = {{0, 230, 0.5f}, {0, 160, 0.0f}, {kShift, 230, 0.875f}, {kShift, 20, 0.5f}};
    for (const Case& c : cases) {
        // Each case starts from 1, which puts the handle under x 300 again, where the press below
        // expects it.
        hostSets(kThreshold, 1.0f);
        panel->ticks(30);  // no double click with the last case's press
        panel->modifiers(c.modifiers);
        panel->press(300, 100);  // on the handle at 0 dB
        panel->move(c.toX, 100);
        panel->release(c.toX, 100);
        panel->modifiers(0);
        EXPECT_NEAR(panel->value(kThreshold), c.expected, 1e-6)
            << "to " << c.toX << ", modifiers " << c.modifiers;
    }
}

TEST_F(PanelControls, PastAnEndTheValueHoldsAndComingBackResumesWhereTheEndSits) {
    // The value follows the distance from the press, 1 - (300 - x)/140, held to 0..1. At x 130
    // that is still below 0, so the value stays at 0, whereas adding up single moves from the held
    // value would already have raised it by 30/140.
    panel->press(300, 100);
    panel->move(100, 100);  // far past the bottom
    EXPECT_EQ(panel->value(kThreshold), 0.0f);
    panel->move(130, 100);
    EXPECT_EQ(panel->value(kThreshold), 0.0f);
    panel->move(165, 100);  // 5 px right of where 0 sits (x 160)
    EXPECT_NEAR(panel->value(kThreshold), 5.0f / 140, 1e-6);
    panel->move(420, 100);
    EXPECT_EQ(panel->value(kThreshold), 1.0f);
    panel->move(303, 100);  // 1 sits at x 300
    EXPECT_NEAR(panel->value(kThreshold), 1.0f, 1e-6);
    panel->move(293, 100);
    EXPECT_NEAR(panel->value(kThreshold), 1.0f - 7.0f / 140, 1e-6);

    // A second press while the drag runs changes nothing: refused by the slider, swallowed by
    // the panel.
    EXPECT_EQ(panel->eval("slThresh.mouseDown(5, 5, 1)"), "false");
    // The stored point is still that of the first press, not the 5 of the refused one, so the drag
    // keeps its origin.
    EXPECT_EQ(panel->eval("slThresh.pressPoint[0]"), "139");
    // Had this second button restarted the drag at x 200, the move to 286 would raise the value.
    // Measured from x 300 it gives 1 - 14/140 = 0.9.
    panel->press(200, 100, 2);
    panel->move(286, 100);
    EXPECT_NEAR(panel->value(kThreshold), 1.0f - 14.0f / 140, 1e-6);
    // Both buttons go up before the check, which then finds neither a press point nor a mouse
    // grabber left behind.
    panel->release(286, 100, 2);
    panel->release(286, 100);
    EXPECT_EQ(panel->eval("slThresh.pressPoint == null && mouseGrabber.len() == 0"), "true");
}

TEST_F(PanelControls, TheWheelMovesCeilingAndLeavesTheHorizontalSlidersAlone) {
    // A wheel movement of -10.2 lowers the value by 0.1, and with shift by a quarter of that,
    // 0.025, so 0.5 becomes 0.4 or 0.475.
    struct Case {
        int32_t modifiers;
        float expected;
    } cases[] = {{0, 0.4f}, {kShift, 0.475f}};
    for (const Case& c : cases) {
        hostSets(kCeiling, 0.5f);
        panel->move(450, 150);  // over the Ceiling slider: it takes the wheel
        panel->modifiers(c.modifiers);
        panel->wheel(450, 150, -10.2f);
        panel->modifiers(0);
        EXPECT_NEAR(panel->value(kCeiling), c.expected, 1e-5) << c.modifiers;
    }
    // Both start in the middle, so a change in either direction would show instead of being hidden
    // by an end of the range.
    hostSets(kThreshold, 0.5f);
    hostSets(kRelease, 0.5f);
    // y 100 lies on the Threshold slider and y 150 on the Release slider.
    for (int y : {100, 150}) {
        panel->move(230, y);
        panel->wheel(230, y, -10.2f);
        panel->wheel(230, y, 7.0f);
        panel->wheel(230, y, 3.0f, 0);
    }
    EXPECT_EQ(panel->value(kThreshold), 0.5f);
    EXPECT_EQ(panel->value(kRelease), 0.5f);
    // The horizontal slider does hold the wheel focus, so the values stayed put because it ignores
    // the wheel and not because the wheel went elsewhere.
    EXPECT_EQ(panel->eval("wheelFocus == slRelease"), "true");
}

TEST_F(PanelControls, ADoubleClickSetsTheDefaultAndTheBoxShowsItAtOnce) {
    hostSets(kRelease, 0.9f);
    // The handle's place for the value 0.9: 154 + 126 + 6 = 286. For the value 1 the same sum
    // gives 300, where the Threshold tests press.
    const int handle = 154 + static_cast<int>(140 * 0.9f) + 6;
    panel->click(handle, 150);
    // No ticks run between the two clicks, so they count as a double click. None run before the
    // box is read either, which proves that it need not wait for a later frame.
    panel->click(handle, 150);
    EXPECT_FLOAT_EQ(panel->value(kRelease), 0.6220732f);
    EXPECT_EQ(panel->eval("slRelease.editBox.text"), "200.0ms");
}

TEST_F(PanelControls, AClickInABoxSelectsItsTextAndReturnAppliesWhatWasTyped) {
    panel->click(280, 84);
    EXPECT_EQ(panel->os.modal, std::vector<int>{1});
    EXPECT_EQ(panel->eval("keyboardGrabber == slThresh.editBox"), "true");
    EXPECT_EQ(panel->eval("slThresh.editBox.text"), "0.0");  // the text without its unit
    EXPECT_EQ(panel->eval("slThresh.editBox.selectedText()"), "0.0");

    // The whole text is selected, so the typed characters replace "0.0" instead of joining it. The
    // call counts as handled although two characters were dropped; the two inputs below, with
    // nothing acceptable in them, return false.
    EXPECT_TRUE(panel->text("-12*?"));  // the refused characters are left out
    EXPECT_EQ(panel->eval("slThresh.editBox.text"), "-12");
    EXPECT_FALSE(panel->text("\x7F"));
    EXPECT_FALSE(panel->text("\xC3"));
    EXPECT_TRUE(panel->key(kKeyReturn));
    EXPECT_EQ(panel->display(kThreshold), "-12.0dB");
    // Return closes the modal state that the click opened, and both grabbers are released with it.
    EXPECT_EQ(panel->os.modal, (std::vector<int>{1, 0}));
    EXPECT_EQ(panel->eval("keyboardGrabber == null && mouseGrabber.len() == 0"), "true");
    // After the edit the box takes up the plug-in's own text again, with its unit, once four
    // frames have passed.
    panel->ticks(4);
    EXPECT_EQ(panel->eval("slThresh.editBox.text"), "-12.0dB");

    // Escape leaves the parameter alone; the box shows it again within four frames.
    panel->click(280, 84);
    // Replaces the selected text, so there is something for Escape to discard.
    panel->text("5");
    EXPECT_TRUE(panel->key(kKeyEscape));
    EXPECT_EQ(panel->display(kThreshold), "-12.0dB");
    panel->ticks(4);
    EXPECT_EQ(panel->eval("slThresh.editBox.text"), "-12.0dB");
}

TEST_F(PanelControls, ClipboardKeysActWithModifierBit8Only) {
    panel->click(280, 84);  // "0.0", all selected
    for (int32_t mask : {0, kShift, kCommandBit4}) {
        // Bit 4 alone does not trigger the clipboard keys either. The check after the loop shows
        // that no round changed the text or filled the clipboard.
        panel->modifiers(mask);
        for (char key : {'A', 'C', 'X', 'V'}) EXPECT_FALSE(panel->key(key)) << key << " with " << mask;
    }
    EXPECT_EQ(panel->eval("slThresh.editBox.text + \"|\" + editClipboard"), "0.0|");

    panel->modifiers(kControlBit8);
    EXPECT_TRUE(panel->key('C'));
    EXPECT_EQ(panel->eval("editClipboard"), "0.0");
    // Copying left the selection in place, so the cut takes the whole text and empties the box.
    EXPECT_TRUE(panel->key('X'));
    EXPECT_EQ(panel->eval("slThresh.editBox.text"), "");
    EXPECT_TRUE(panel->key('V'));
    // Each paste leaves the cursor behind the inserted text, so the second one is appended: "0.0"
    // twice makes "0.00.0". The box accepts this although it is no number.
    EXPECT_TRUE(panel->key('V'));
    EXPECT_EQ(panel->eval("slThresh.editBox.text"), "0.00.0");
    EXPECT_TRUE(panel->key('A'));
    EXPECT_EQ(panel->eval("slThresh.editBox.selectedText()"), "0.00.0");
    panel->modifiers(0);
    // Leaves the box without applying its text. The mask is cleared first so that Escape arrives
    // without modifiers.
    panel->key(kKeyEscape);
}

TEST_F(PanelControls, EditingKeysMoveSelectAndDelete) {
    constexpr int32_t kBackspace = 8, kEnd = 35, kHome = 36, kLeft = 37, kRight = 39, kDelete = 46, kF1 = 112;
    panel->click(280, 133);
    // The new text starts with the cursor at 0 and nothing selected, which is what the first step
    // relies on.
    panel->eval("slRelease.editBox.setText(\"12345\")");
    // The steps form one sequence: each continues from the text and selection the previous one
    // left, so inserting or moving a step changes the expectations after it. With "2" selected as
    // 1,2,2, backspace removes just that character and gives "1345"; delete then takes the "3"
    // behind the cursor.
    struct Step {
        int32_t key, modifiers;
        bool consumed;
        const char* text;
        const char* selection;  // start,end,cursor
    } steps[] = {
        {kBackspace, 0, true, "12345", "0,0,0"},  // nothing before the cursor
        {kLeft, 0, true, "12345", "0,0,0"},
        {kEnd, 0, true, "12345", "5,5,5"},
        {kDelete, 0, true, "12345", "5,5,5"},  // nothing after it
        {kRight, 0, true, "12345", "5,5,5"},
        {kHome, 0, true, "12345", "0,0,0"},
        {kRight, 0, true, "12345", "1,1,1"},
        {kRight, kShift, true, "12345", "1,2,2"},
        {kRight, kShift, true, "12345", "1,3,3"},
        {kLeft, kShift, true, "12345", "1,2,2"},
        {kBackspace, 0, true, "1345", "1,1,1"},
        {kDelete, 0, true, "145", "1,1,1"},
        {kEnd, kShift, true, "145", "1,3,3"},
        {kDelete, kShift, true, "1", "1,1,1"},
        {kF1, 0, false, "1", "1,1,1"},
        {kHome, kShift, true, "1", "0,1,0"},
    };
    for (const Step& s : steps) {
        panel->modifiers(s.modifiers);
        // A key the box has no use for, here F1, is reported as not consumed and leaves text and
        // selection alone.
        EXPECT_EQ(panel->key(s.key), s.consumed) << s.key;
        EXPECT_EQ(panel->eval("slRelease.editBox.text"), s.text) << s.key;
        // The small script function calls sel() once and joins its three numbers into one
        // comparable text. The last step shows why the cursor is listed separately: selecting
        // leftwards puts it at the start, 0,1,0.
        EXPECT_EQ(
            panel->eval(
                "(function(s) { return s[0] + \",\" + s[1] + \",\" + s[2]; })(slRelease.editBox.sel())"),
            s.selection)
            << s.key << " with " << s.modifiers;
    }
    EXPECT_EQ(panel->eval("editClipboard"), "45");  // shift-delete cut it
    panel->modifiers(0);
    panel->key(kKeyEscape);
    // The box held "1" when Escape came, yet Release still has its default, so none of the editing
    // reached the parameter.
    EXPECT_EQ(panel->value(kRelease), 0.6220732f);
}

TEST_F(PanelControls, OnlyTheCeilingBoxDropsItsUnit) {
    EXPECT_EQ(panel->eval("slCeiling.editBox.text"), "0.0");
    EXPECT_EQ(panel->eval("slThresh.editBox.text"), "0.0dB");
    EXPECT_EQ(panel->eval("slRelease.editBox.text"), "200.0ms");
    hostSets(kCeiling, 0.5f);
    EXPECT_EQ(panel->eval("slCeiling.editBox.text"), "-11.3");
    // A bare "dB" comes back whole from the Ceiling box, so there the unit is not stripped. The
    // Threshold box returns its text unchanged.
    EXPECT_EQ(panel->eval("slCeiling.editBox.processText(\"dB\") + slThresh.editBox.processText(\"-1dB\")"),
              "dB-1dB");
}

TEST_F(PanelControls, SwitchingAdaptiveReleaseOnSetsRelease250msAndOffLeavesIt) {
    // Parsed by the plug-in itself, so the value set by the click can be compared exactly further
    // down. The check against 0.6483 makes sure the parse gave a sensible number first.
    const float release250 = panel->plugin().parseParameterText(kRelease, "250ms");
    EXPECT_NEAR(release250, 0.6483, 1e-4);
    panel->click(290, 180);
    EXPECT_EQ(panel->value(kAdaptive), 1.0f);
    EXPECT_EQ(panel->value(kRelease), release250);
    panel->ticks(4);
    EXPECT_EQ(panel->eval("slRelease.editBox.text"), "250.0ms");

    // A value other than 250 ms, so that a switch-off that touched Release would be noticed. This
    // change by the host leaves no entry in the log compared at the end.
    hostSets(kRelease, 0.3f);
    panel->ticks(30);  // past the double-click window
    panel->click(290, 180);
    EXPECT_EQ(panel->value(kAdaptive), 0.0f);
    EXPECT_EQ(panel->value(kRelease), 0.3f);
    // Each change is an edit of its own for the host.
    EXPECT_EQ(
        panel->takeHostLog(),
        "begin 3, change 3 1.000, end 3, begin 2, change 2 0.648, end 2, begin 3, change 3 0.000, end 3");
}

TEST_F(PanelControls, HostChangesShowAtTheRefreshAndSlidersFindThemWithinFourFramesAnyway) {
    // Lets the panel settle, so that the pixel read next shows the check box painted in its off
    // state.
    panel->ticks(4);
    const uint32_t tickPixel = panel->pixel(294, 189);  // on the check mark's stroke
    panel->plugin().setParameter(kAdaptive, 1.0f);
    // Setting the parameter on the plug-in directly does not reach the widget, which has no reason
    // to repaint until updateParams runs.
    EXPECT_EQ(panel->eval("cbAdaptRelease.needsRedraw"), "false");
    panel->ticks(1);  // the view's refresh calls updateParams first
    EXPECT_NE(panel->pixel(294, 189), tickPixel);

    // The sliders and their boxes show a host change at the refresh too...
    panel->plugin().setParameter(kRelease, 0.25f);
    panel->ticks(1);
    EXPECT_EQ(
        panel->eval("slRelease.editBox.text == getParamString(2) && slRelease.lastPaintedValue == 0.25"),
        "true");
    // ...and without any refresh they find it by themselves.
    panel->plugin().setParameter(kThreshold, 0.5f);
    // From here the loop ticks the editor itself instead of using panel->ticks, so no refresh runs
    // updateParams and the slider has to notice the change on its own.
    panel->refreshFlagged = false;
    for (int i = 0; i < 4; ++i) {
        panel->editor->tick();
        panel->present();
    }
    EXPECT_EQ(panel->eval("slThresh.editBox.text + \" \" + slThresh.lastPaintedValue"), "-11.3dB 0.5");
}

TEST_F(PanelControls, TheLogoOpensThePageOnAReleaseInsideOnly) {
    panel->press(430, 20);
    panel->move(300, 100);
    panel->release(300, 100);
    EXPECT_EQ(Panel::urlsOpened(), 0);
    // Lets the double-click window pass, so that the next click counts as a single one.
    panel->ticks(30);
    for (int i = 1; i <= 2; ++i) {
        panel->move(430, 20);
        panel->click(430, 20);
        panel->ticks(30);
        // Compared with the running count, so each complete click must open the page exactly once.
        EXPECT_EQ(Panel::urlsOpened(), i);
    }
    EXPECT_TRUE(panel->callbacks.empty());
    // Samples a 5-pixel grid over the whole 478 x 235 panel, 96 x 47 = 4512 points, and expects no
    // parameter at any of them. ASSERT ends the test at the first miss instead of reporting
    // thousands.
    for (int y = 0; y < 235; y += 5)
        for (int x = 0; x < 478; x += 5) ASSERT_EQ(panel->editor->paramAt(x, y), -1) << x << "," << y;
}

}  // namespace

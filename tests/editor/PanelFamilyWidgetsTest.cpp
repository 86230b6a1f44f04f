// The product family's widgets that the limiter's panel does not show, created on it: message
// boxes, the save dialog, pop-up menus and the menu box, the curve display and the preset flash.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PanelTestSupport.h"

using namespace vexo;
using namespace vexo::test;

namespace {

// Drives each widget from outside: a script expression creates it in a global slot, synthetic
// mouse events in panel pixels act on it, and further expressions read its state back as strings.
// The callbacks given to the widgets report through the script global chosen. Ticks between events
// let transitions advance, so their number and place are part of each test.
class PanelFamilyWidgets : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // The slot has to exist before a callback runs, because plain assignment in Squirrel
        // raises an error on a missing slot.
        ASSERT_EQ(panel->eval("::chosen := null"), "null");
    }
    std::string eval(const std::string& e) { return panel->eval(e); }
    // The centre of a widget, in panel pixels.
    void clickOn(const std::string& widget) {
        // The position is read at the moment of the click, so the widget must already be where the
        // click is meant to land. An expression that yields no number makes stoi throw, which
        // fails the test.
        const int x = std::stoi(eval(widget + ".globalX() + " + widget + ".w / 2"));
        const int y = std::stoi(eval(widget + ".globalY() + " + widget + ".h / 2"));
        panel->click(x, y);
    }
    // The panel's eight widgets again, once transitions have run out.
    void expectOnlyThePanel() {
        panel->ticks(120);
        EXPECT_EQ(eval("mainWidget.children.len()"), "8");
    }
};

TEST_F(PanelFamilyWidgets, AMessageBoxReportsTheButtonAndClosesUnlessToldNot) {
    // The callback's result decides whether the box closes: button 0 returns true and closes it,
    // button 1 returns false and leaves it open.
    eval(
        "::box := messageBox(\"Preset saved\", [\"Ok\", \"Again\"], function(i) { ::chosen = i; return i == "
        "0; })");
    panel->ticks(30);
    // Centred on the 478 x 235 panel with halves dropped: (478 - 179) / 2 gives 149 and (235 -
    // 100) / 2 gives 67.
    EXPECT_EQ(eval("box.w + \"x\" + box.h + \" at \" + box.x + \",\" + box.y"), "179x100 at 149,67");
    // The panel under the dialog takes no presses.
    panel->press(300, 100);
    panel->move(200, 100);
    panel->release(200, 100);
    // A drag of 100 pixels that got through would have lowered Threshold by 100/140 of its range.
    EXPECT_EQ(panel->value(kThreshold), 1.0f);
    panel->ticks(30);

    clickOn("box.buttons[1]");
    EXPECT_EQ(eval("chosen"), "1");
    EXPECT_EQ(eval("box.closed"), "false");
    panel->ticks(30);
    clickOn("box.buttons[0]");
    // The modal count is back at zero with the click itself, before any tick has run.
    EXPECT_EQ(eval("chosen + \" \" + box.closed + \" \" + modalBackgroundCounter"), "0 true 0");
    expectOnlyThePanel();
}

TEST_F(PanelFamilyWidgets, SavingWithoutAPresetStoreSaysItFailed) {
    eval("::dialog := SaveDialog(mainWidget)");
    EXPECT_EQ(eval("dialog.edit.text"), "New Preset");
    panel->ticks(30);
    clickOn("dialog.children[1]");  // "Save"
    EXPECT_EQ(eval("dialog.closed"), "true");
    panel->ticks(2);
    // The test holds no reference to the error box, so it looks for it by class among the main
    // widget's children.
    EXPECT_EQ(
        eval(
            "(function() { foreach (c in mainWidget.children) if (c instanceof MessageDialog) return c.text; "
            "return null; })()"),
        "Error saving preset");
    // The count is one, not two: the closed save dialog no longer counts while the error box is
    // up.
    EXPECT_EQ(eval("modalBackgroundCounter"), "1");
}

TEST_F(PanelFamilyWidgets, APopupMenuChoosesOnASecondClickAndSkipsDisabledItems) {
    panel->press(170, 115);  // as a widget's press would open it
    // The list mixes the item forms: a plain label, a label disabled by its leading exclamation
    // mark, and a label paired with its own function. That function runs with the menu's owner as
    // this, which is why chosen ends up as slThresh.
    eval(
        "::menu := popupMenu(slThresh, 10, 20, [\"One\", \"!Off\", [\"Two\", function() { ::chosen = this; "
        "}]])");
    EXPECT_EQ(eval("menu.globalX() + \",\" + menu.globalY() + \" \" + menu.items.len()"), "164,112 3");
    // The release of the click that opened it chooses nothing.
    panel->release(170, 115);
    // The release at 170,115 lies over the first row, which starts at y 114, so a menu that acted
    // on releases alone would have taken "One".
    EXPECT_EQ(eval("menu.closed"), "false");
    // Rows are 17 pixels high below a border of 2, so 8 more reaches a row's middle: y 139 is the
    // second row and y 156 the third.
    const int left = 180, itemTop = 112 + 2;
    panel->click(left, itemTop + 17 + 8);  // the disabled item
    EXPECT_EQ(eval("menu.closed + \" \" + (chosen == null)"), "false true");
    panel->ticks(40);
    panel->move(left, itemTop + 2 * 17 + 8);
    panel->click(left, itemTop + 2 * 17 + 8);
    EXPECT_EQ(eval("menu.closed + \" \" + (chosen == slThresh)"), "true true");
    expectOnlyThePanel();
}

TEST_F(PanelFamilyWidgets, APressOutsideAMenuCancelsItAndReachesWhatWasPressed) {
    eval("::menu := popupMenu(mainWidget, 20, 100, [\"One\", \"Two\"])");
    panel->ticks(40);
    panel->press(300, 100);  // the Threshold handle
    // One press does both jobs: it closes the menu and starts the slider's drag.
    EXPECT_EQ(eval("menu.closed + \" \" + (slThresh.pressPoint != null)"), "true true");
    panel->move(230, 100);
    panel->release(230, 100);
    // 70 pixels left out of 140 per range takes 1.0 to 0.5.
    EXPECT_NEAR(panel->value(kThreshold), 0.5f, 1e-6);
    expectOnlyThePanel();
}

TEST_F(PanelFamilyWidgets, AMenuBoxTakesTheItemTheDragEndsOnAndLeavesNoGrabBehind) {
    eval("::mb := MenuBox(mainWidget)");
    eval("mb.title = \"Mode\"");
    eval("mb.list = [\"Soft\", \"Hard\", \"Clip\"]");
    eval("mb.moveTo(20, 70)");
    panel->press(40, 78);
    EXPECT_EQ(eval("mb.menu != null && mb.menu.w == 120 && mb.menu.itemH == 15"), "true");
    // From the menu's top at 88, past the border of 2 and one row of 15, then 7 into the next: y
    // 112 is "Hard", index 1.
    panel->move(40, 88 + 2 + 15 + 7);
    panel->release(40, 88 + 2 + 15 + 7);
    EXPECT_EQ(eval("mb.valueFunc() + \" \" + (mb.menu == null) + \" \" + mouseGrabber.len()"), "1 true 0");
    panel->ticks(30);
    panel->click(290, 180);  // the next click is the check box's
    EXPECT_EQ(panel->value(kAdaptive), 1.0f);
    // Emptying the list takes the value from 1 back to 0, and a click then leaves no menu open.
    eval("mb.list = []");
    panel->ticks(30);
    panel->click(40, 78);
    EXPECT_EQ(eval("mb.valueFunc() + \" \" + (mb.menu == null)"), "0 true");
}

TEST_F(PanelFamilyWidgets, ACurveDisplayDragsOver200PixelsPerRange) {
    eval("::curve := CurveDisplay(mainWidget)");
    eval("curve.paramName = \"thresh\"");
    eval("curve.moveTo(20, 70)");
    EXPECT_EQ(eval("curve.w + \"x\" + curve.h"), "55x53");
    panel->press(50, 90);
    // The pointer leaves the widget, whose left edge is at 20, and the drag still follows it: 50
    // of 200 pixels lowers the value by 0.25.
    panel->move(0, 90);
    panel->release(0, 90);
    EXPECT_NEAR(panel->value(kThreshold), 0.75f, 1e-6);
    // Separates the drag's press from the two clicks below, which must count as one double click
    // and restore the default, 1.0.
    panel->ticks(30);
    panel->click(50, 90);
    panel->click(50, 90);
    EXPECT_EQ(panel->value(kThreshold), 1.0f);
}

TEST_F(PanelFamilyWidgets, ASliderBoundToNoParameterKeepsItsValueOnADoubleClick) {
    for (const char* kind : {"TinySliderH", "TinySlider", "CurveDisplay"}) {
        // A fresh panel for each kind, so that no earlier slider lies under the clicks and the
        // host log starts empty.
        panel = std::make_unique<Panel>();
        eval(std::string("::s := ") + kind + "(mainWidget)");
        eval("s.moveTo(20, 70)");
        // Neither end of the range, so a reset to either would show.
        eval("s.dvalue = 0.3");
        const int x = std::stoi(eval("s.globalX() + s.w / 2")), y = std::stoi(eval("s.globalY() + s.h / 2"));
        panel->click(x, y);
        panel->click(x, y);
        EXPECT_EQ(eval("s.dvalue"), "0.3") << kind;
        EXPECT_EQ(eval("mouseGrabber.len()"), "0") << kind;
        EXPECT_EQ(panel->takeHostLog(), "") << kind << ": no parameter, no gesture";
    }
}

TEST_F(PanelFamilyWidgets, APresetFlashShowsCentredThenFadesAway) {
    eval("::flash := FrontPresetFlash(mainWidget, \"Preset loaded\")");
    // The integer division drops a remainder of one pixel, so an odd width, which cannot be
    // centred exactly, also gives 0.
    EXPECT_EQ(eval("flash.h + \" \" + (flash.w <= 240) + \" \" + (flash.x * 2 + flash.w - 478) / 2"),
              "30 true 0");
    panel->ticks(20);
    EXPECT_EQ(eval("flash.opacity"), "1");
    panel->ticks(30);
    // The global still refers to the flash after it has left its parent, so its fields can be
    // read.
    EXPECT_EQ(eval("flash.par == null"), "true");
    expectOnlyThePanel();
}

}  // namespace

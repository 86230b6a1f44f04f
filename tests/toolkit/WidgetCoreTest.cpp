// The widget core (toolkit/scripts/toolkitx.nut) driven through a small test panel: double
// clicks, hover under a grab, damage and painting, and transitions.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EditorTestSupport.h"
#include "ScriptSources.h"

namespace {

// The test panel, joined with the toolkit's sources, as the editor's script image.
class WidgetCore : public ::testing::Test {
protected:
    void SetUp() override {
        guipack::JoinedSource unit;
        std::vector<guipack::SourceProblem> problems;
        ASSERT_TRUE(
            guipack::joinSources(std::string(VEXO_TESTS_DIR) + "/fixtures/widget_core.nut", unit, problems));
        testing::internal::CaptureStdout();
        panel = std::make_unique<vexo::test::EditorOnScript>(unit.text);
        ASSERT_EQ(panel->editor->getWidth(), 200);
        eval("takeEvents()");
    }
    void TearDown() override {
        panel.reset();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the script printed or raised";
    }
    std::string eval(const std::string& expression) { return panel->eval(expression); }
    void press(int x, int y, int b) { panel->editor->mouseDown(x, y, b); }
    void release(int x, int y, int b) { panel->editor->mouseUp(x, y, b); }
    void move(int x, int y) { panel->editor->mouseMove(x, y); }
    void ticks(int n) {
        for (int i = 0; i < n; i++) panel->editor->tick();
    }
    void paint() { panel->editor->paint(); }
    std::string events() { return eval("takeEvents()"); }

    std::unique_ptr<vexo::test::EditorOnScript> panel;
};

TEST_F(WidgetCore, DoubleClickNeedsTheSameButtonWithin24FramesAnd5Pixels) {
    struct Case {
        int frames, dx, dy, button;
        const char* second;
    } cases[] = {
        {24, 5, 5, 1, "a.double 1"}, {25, 0, 0, 1, "a.down 1"}, {0, 6, 0, 1, "a.down 1"},
        {0, 0, -6, 1, "a.down 1"},   {3, 0, 0, 2, "a.down 2"},
    };
    for (const Case& c : cases) {
        ticks(30);  // far from any earlier press
        press(20, 20, 1);
        release(20, 20, 1);
        ticks(c.frames);
        press(20 + c.dx, 20 + c.dy, c.button);
        release(20 + c.dx, 20 + c.dy, c.button);
        EXPECT_EQ(events(), std::string("a.enter, a.down 1, a.up 1, ") + c.second + ", a.up " +
                                std::to_string(c.button))
            << c.frames << " frames, " << c.dx << "/" << c.dy << " px, button " << c.button;
        move(150, 90);
        events();
    }
    // The press after a double click is a single press again.
    press(20, 20, 1);
    release(20, 20, 1);
    press(20, 20, 1);
    release(20, 20, 1);
    press(20, 20, 1);
    release(20, 20, 1);
    EXPECT_EQ(events(), "a.enter, a.down 1, a.up 1, a.double 1, a.up 1, a.down 1, a.up 1");
}

TEST_F(WidgetCore, NoHoverChangesDuringAGrab) {
    move(20, 20);
    press(20, 20, 1);
    EXPECT_EQ(events(), "a.enter, a.down 1");
    move(70, 20);  // over b, while a holds the mouse
    move(150, 90);
    EXPECT_EQ(events(), "");
    // The release goes to a, whose grab ends first: hover follows the pointer again.
    release(70, 20, 1);
    EXPECT_EQ(events(), "a.exit, b.enter, a.up 1");
}

TEST_F(WidgetCore, APressReleasedWhileTheWidgetIsAwayIsOverWhenItIsBack) {
    for (const std::string away : {"visible", "enabled"}) {
        ticks(30);
        press(20, 20, 1);
        eval("probeA." + away + " = false");
        release(20, 20, 2);  // not the press's button: the press goes on
        EXPECT_EQ(eval("probeA.clickOnceState + \" \" + mouseGrabber.len()"), "1 1") << away;
        release(20, 20, 1);  // withheld from the hook, but the press is over
        EXPECT_EQ(eval("probeA.clickOnceState == null && mouseGrabber.len() == 0"), "true") << away;
        eval("probeA." + away + " = true");
        ticks(30);
        press(20, 20, 1);
        release(20, 20, 1);
        // Hover leaves it once the grab ends on a widget that is away, and comes back with it.
        EXPECT_EQ(events(), "a.enter, a.down 1, a.exit, a.enter, a.down 1, a.up 1") << away;
        move(150, 90);
        events();
    }
}

TEST_F(WidgetCore, ANonBooleanAnswerWarnsAndCountsAsBlocksMouse) {
    eval("probeA.answer = null");
    press(20, 20, 1);
    release(20, 20, 1);
    EXPECT_EQ(eval("wheelFocus == probeA"), "false");
    eval("probeA.blocksMouse = true");
    press(20, 20, 2);
    EXPECT_EQ(eval("mouseGrabber.top() == probeA"), "true");
    release(20, 20, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "warning: mouseDown should return a boolean value, assuming false\n"
              "warning: mouseDown should return a boolean value, assuming true\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(events(), "a.enter, a.down 1, a.up 1, a.down 2, a.up 2");
}

TEST_F(WidgetCore, DamageStaysInsideWhatNeedsRepainting) {
    // A marker outside every widget marked for redraw survives the paint.
    eval("mark(180, 80)");
    eval("mark(20, 20)");
    eval("probeA.update()");
    paint();
    EXPECT_EQ(eval("screenPixel(181, 81)"), std::to_string(0xFF0000));
    EXPECT_EQ(eval("screenPixel(21, 21)"), std::to_string(0x336699));
    // A widget under a hidden parent adds no damage: the paint touches nothing.
    eval("mark(112, 12)");
    eval("hiddenChild.update()");
    paint();
    EXPECT_EQ(eval("drawRegion.overlaps(0, 0, 200, 100)"), "false");
    EXPECT_EQ(eval("screenPixel(113, 13)"), std::to_string(0xFF0000));
    // An empty damage region paints nothing, and the editor still gets the screen.
    EXPECT_EQ(eval("typeof paint()"), "userdata");
    EXPECT_EQ(panel->editor->getWidth(), 200);
}

TEST_F(WidgetCore, AFadeIsGoneWithin15Ticks) {
    eval("fadeoutRect(10, 10, 40, 40, 0.7)");
    EXPECT_EQ(eval("mainWidget.children.len()"), "4");
    ticks(5);
    EXPECT_EQ(eval("mainWidget.children.len()"), "4");
    ticks(10);
    EXPECT_EQ(eval("mainWidget.children.len()"), "3");
    EXPECT_EQ(eval("pollWidgets.len()"), "0");
}

TEST_F(WidgetCore, EveryTransitionEndsAndLeavesNoPolling) {
    for (const char* create :
         {"fadeoutRect(10, 10, 40, 40, 0.94)", "zoomoutRect(10, 10, 40, 40)", "flyinRect(10, 10, 40, 40)",
          "wipeRect(10, 10, 40, 40)", "fadeoutScreen()", "wipeScreen(0.5)"}) {
        eval(create);
        EXPECT_EQ(eval("mainWidget.children.len()"), "4") << create;
        for (int i = 0; i < 100; i++) {
            panel->editor->tick();
            paint();
        }
        EXPECT_EQ(eval("mainWidget.children.len()"), "3") << create;
        EXPECT_EQ(eval("pollWidgets.len()"), "0") << create;
    }
}

// Polling that changes during a tick: the frame finishes the list it began with, and what was
// added is first ticked at the next frame.
TEST_F(WidgetCore, ATickThatChangesPollingFinishesTheListItBeganWith) {
    eval("::pollLog := \"\"");
    eval("::pollB := function() { ::pollLog += \"b\"; }");
    eval("::pollC := function() { ::pollLog += \"c\"; }");
    eval(
        "::pollA := function() { ::pollLog += \"a\"; ::disablePoll(::pollA); ::disablePoll(::pollB); "
        "::enablePoll(::pollC); }");
    EXPECT_EQ(eval("enablePoll(pollA) && enablePoll(pollB) && !enablePoll(pollB)"), "true");
    ticks(1);
    EXPECT_EQ(eval("pollLog"), "ab");
    ticks(2);
    EXPECT_EQ(eval("pollLog"), "abcc");
    EXPECT_EQ(eval("disablePoll(pollC) && !disablePoll(pollC) && pollWidgets.len() == 0"), "true");
}

TEST_F(WidgetCore, ATooltipShowsAfter30FramesAtRestAndFadesWhenLeft) {
    eval("probeB.setTooltip(\"Release time\")");
    move(70, 20);
    EXPECT_EQ(eval("tooltipWidget.visible"), "false");
    ticks(29);
    EXPECT_EQ(eval("tooltipWidget.visible"), "false");
    ticks(2);
    EXPECT_EQ(eval("tooltipWidget.visible"), "true");
    EXPECT_EQ(eval("tooltipWidget.x"), "90");  // 20 right of the pointer
    paint();
    move(150, 90);
    EXPECT_EQ(eval("tooltipWidget.visible"), "false");
    EXPECT_EQ(eval("mainWidget.children.top() instanceof ModalFadeout"), "true");
    events();
}

TEST_F(WidgetCore, AFunctionListCallsEachFunctionInOrder) {
    eval("::calls := []");
    eval(
        "::fl := FunctionList(function(a) { ::calls.append(\"f\" + a); return 1; }, null,"
        " FunctionList(function(a) { ::calls.append(\"g\" + a); return 2; }))");
    EXPECT_EQ(eval("fl(7)"), "2");
    EXPECT_EQ(eval("calls.len() + \":\" + calls[0] + calls[1]"), "2:f7g7");
    EXPECT_EQ(eval("fl.len()"), "2");
    EXPECT_EQ(eval("(fl - fl[0]).len()"), "1");
    EXPECT_EQ(eval("(fl + function() {}).len()"), "3");
    EXPECT_EQ(eval("FunctionList(5)"), "error");
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("Invalid parameters to the constructor") !=
                  std::string::npos,
              true);
    testing::internal::CaptureStdout();
}

}  // namespace

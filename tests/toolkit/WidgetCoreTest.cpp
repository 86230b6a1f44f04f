// The widget core (toolkit/scripts/toolkitx.nut) driven through a small test panel: double
// clicks, hover under a grab, damage and painting, and transitions.
#include <gtest/gtest.h>

#include <string>

#include "ScriptSources.h"
#include "ToolkitVm.h"

namespace {

class WidgetCore : public ::testing::Test {
protected:
    void SetUp() override {
        guipack::JoinedSource unit;
        std::vector<guipack::SourceProblem> problems;
        ASSERT_TRUE(
            guipack::joinSources(std::string(VEXO_TESTS_DIR) + "/fixtures/widget_core.nut", unit, problems));
        ASSERT_TRUE(vm.run("function update() { updates++; } updates := 0; function setCursor(c) {}"));
        ASSERT_TRUE(vm.run(unit.text)) << vm.takeOutput();
        ASSERT_TRUE(vm.run("init(); paint();")) << vm.takeOutput();
        vm.run("takeEvents();");
    }
    void TearDown() override { EXPECT_EQ(vm.takeOutput(), ""); }
    void call(const std::string& statement) {
        ASSERT_TRUE(vm.run(statement + ";")) << statement << vm.takeOutput();
    }
    void press(int x, int y, int b) {
        call("mouseDown(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(b) + ")");
    }
    void release(int x, int y, int b) {
        call("mouseUp(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(b) + ")");
    }
    void move(int x, int y) { call("mouseMove(" + std::to_string(x) + ", " + std::to_string(y) + ")"); }
    void ticks(int n) {
        for (int i = 0; i < n; i++) call("tick()");
    }
    std::string events() { return vm.text("takeEvents()"); }

    toolkittest::ToolkitVm vm;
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

TEST_F(WidgetCore, DamageStaysInsideWhatNeedsRepainting) {
    // A marker outside every widget marked for redraw survives the paint.
    call("mark(180, 80); mark(20, 20); probeA.update(); paint()");
    EXPECT_EQ(vm.number("screenPixel(181, 81)"), 0xFF0000);
    EXPECT_NE(vm.number("screenPixel(21, 21)"), 0xFF0000);
    // A widget under a hidden parent adds no damage: the paint touches nothing.
    call("mark(112, 12); hiddenChild.update(); paint()");
    EXPECT_FALSE(vm.truth("drawRegion.overlaps(0, 0, 200, 100)"));
    EXPECT_EQ(vm.number("screenPixel(113, 13)"), 0xFF0000);
    // An empty damage region paints nothing and still gives the screen.
    EXPECT_TRUE(vm.truth("typeof paint() == \"userdata\""));
}

TEST_F(WidgetCore, AFadeIsGoneWithin15Ticks) {
    call("fadeoutRect(10, 10, 40, 40)");
    EXPECT_EQ(vm.number("mainWidget.children.len()"), 4);
    ticks(5);
    EXPECT_EQ(vm.number("mainWidget.children.len()"), 4);
    ticks(10);
    EXPECT_EQ(vm.number("mainWidget.children.len()"), 3);
    EXPECT_EQ(vm.number("pollWidgets.len()"), 0);
}

}  // namespace

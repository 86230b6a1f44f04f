// A long run of random window events and host changes over the panel: the script never raises
// or warns (everything it would report is printed, so any output fails), the engine's stack is
// where it was, every change of the editor's sits in a gesture that ends, and the panel is whole
// afterwards.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "PanelTestSupport.h"
#include "squirrel.h"

using namespace vexo;
using namespace vexo::test;

namespace {

TEST(PanelSoak, TenThousandTicksOfRandomEventsLeaveNoTrace) {
    testing::internal::CaptureStdout();
    std::string output;
    {
        Panel panel;
        HSQUIRRELVM vm = panel.editor->getVM();
        const SQInteger top = sq_gettop(vm);
        std::mt19937 random(20240613);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        // Points on and around the controls, and anywhere (off the panel included).
        const PanelRect targets[] = {kThreshSlider, kReleaseSlider, kCeilingSlider,
                                     kThreshBox,    kReleaseBox,    kCeilingBox,
                                     kCheckBox,     kLogo,          {-20, -20, 518, 275}};
        auto point = [&](int* x, int* y) {
            const PanelRect& r = targets[pick(9)];
            *x = r.x + pick(r.w);
            *y = r.y + pick(r.h);
        };
        const int32_t keys[] = {'A', 'C', 'X', 'V', '5', 8, 13, 27, 35, 36, 37, 39, 45, 46, 108, 112};
        const char* texts[] = {"-6", "250", "1.5ms", "*?|", "abc", "", "\xC3\xA9", "-inf", "\t", "9999999"};
        int buttons = 0;
        for (int frame = 0; frame < 10000; ++frame) {
            int x, y;
            for (int events = pick(3); events > 0; --events) {
                switch (pick(10)) {
                    case 0:
                    case 1:
                    case 2: point(&x, &y), panel.move(x, y); break;
                    case 3: {
                        const int b = 1 + pick(2);
                        point(&x, &y);
                        if (buttons & b) {
                            panel.release(x, y, b);
                        } else {
                            panel.press(x, y, b);
                        }
                        buttons ^= b;
                        break;
                    }
                    case 4: point(&x, &y), panel.wheel(x, y, (pick(41) - 20) * 0.7f, pick(2)); break;
                    case 5: panel.key(keys[pick(16)]); break;
                    case 6: panel.text(texts[pick(10)]); break;
                    case 7: panel.modifiers(pick(16)); break;
                    case 8: panel.hostSets(pick(4), pick(101) / 100.0f); break;
                    case 9: panel.editor->paramAt(pick(478), pick(235)); break;
                }
            }
            panel.ticks(1);
        }
        // Let go of everything, then let the fades run out.
        panel.modifiers(0);
        for (int b : {1, 2})
            if (buttons & b) panel.release(0, 0, b);
        panel.key(27);
        panel.ticks(200);
        EXPECT_EQ(sq_gettop(vm), top);
        EXPECT_EQ(panel.eval("mainWidget.children.len() + \" \" + mouseGrabber.len()"), "8 0");
        EXPECT_EQ(panel.eval("keyboardGrabber == null"), "true");
        EXPECT_FALSE(panel.gestureOpen());
        const std::vector<std::string>& faults = panel.gestureFaults();
        EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front();
        // The events reached the controls: boxes were edited, the logo was clicked.
        EXPECT_GT(panel.os.modal.size(), 10u);
        EXPECT_GT(Panel::urlsOpened(), 0);
        EXPECT_NE(panel.takeHostLog().find("change"), std::string::npos);
    }
    output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.substr(0, 2000), "");
}

}  // namespace

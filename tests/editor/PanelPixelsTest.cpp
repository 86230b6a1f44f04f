// The panel's pixels against the state it shows: what no control covers is the background
// image, a change repaints only its own control, the handle sits where the value puts it and
// the check mark shows exactly where its image is opaque.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PanelTestSupport.h"

using namespace vexo;
using namespace vexo::test;

namespace {

// The panel's size. Frames are stored row by row, so pixel x,y is at y * kWidth + x.
constexpr int kWidth = 478, kHeight = 235;

// Compares what the panel shows with its background image, taken once per test after a few ticks.
// A pixel that differs from the background counts as drawn by a control. Tests change a value as
// the host would and then look at which pixels differ and where.
class PanelPixels : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        panel->ticks(4);
        background = panel->backgroundFrame();
    }
    // Does no range check: x and y must lie inside the panel.
    uint32_t bg(int x, int y) const { return background[y * kWidth + x]; }

    std::vector<uint32_t> background;
};

TEST_F(PanelPixels, WhatNoControlCoversIsTheBackground) {
    const PanelRect controls[] = {kLogo,       kThreshSlider, kReleaseSlider, kCeilingSlider, kThreshBox,
                                  kReleaseBox, kCeilingBox,   kCheckBox,      kBetaNote};
    // Counts the pixels really compared. Without the check after the loop, rectangles that covered
    // nearly everything would let the test pass while comparing almost nothing.
    int compared = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (std::any_of(std::begin(controls), std::end(controls),
                            [&](const PanelRect& r) { return r.contains(x, y); }))
                continue;
            ASSERT_EQ(panel->pixel(x, y), bg(x, y)) << x << "," << y;
            ++compared;
        }
    EXPECT_GT(compared, kWidth * kHeight * 3 / 4);
    // The note is drawn over the background there.
    int noted = 0;
    for (int y = kBetaNote.y; y < kBetaNote.y + kBetaNote.h; ++y)
        for (int x = kBetaNote.x; x < kBetaNote.x + kBetaNote.w; ++x) noted += panel->pixel(x, y) != bg(x, y);
    EXPECT_GT(noted, 50);
}

TEST_F(PanelPixels, AChangeRepaintsOnlyItsSliderAndItsBox) {
    struct Case {
        int32_t index;
        float value;
        PanelRect slider, box;
    } cases[] = {{kRelease, 0.3f, kReleaseSlider, kReleaseBox},
                 {kThreshold, 0.4f, kThreshSlider, kThreshBox},
                 {kCeiling, 0.7f, kCeilingSlider, kCeilingBox}};
    for (const Case& c : cases) {
        // Taken anew for each case, because the parameters changed by earlier cases keep their
        // values.
        const std::vector<uint32_t> before = panel->frame();
        hostSets(c.index, c.value);
        const std::vector<uint32_t> after = panel->frame();
        int inSlider = 0, inBox = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (before[y * kWidth + x] == after[y * kWidth + x]) continue;
                ASSERT_TRUE(c.slider.contains(x, y) || c.box.contains(x, y))
                    << "parameter " << c.index << " at " << x << "," << y;
                (c.slider.contains(x, y) ? inSlider : inBox)++;
            }
        // Both places must change, or a panel that repainted nothing would pass.
        EXPECT_GT(inSlider, 0) << c.index;
        EXPECT_GT(inBox, 0) << c.index;
    }
}

TEST_F(PanelPixels, TheThresholdHandleSitsWhereTheValuePutsIt) {
    // The handle image's first and last columns with any ink, and with clear ink.
    const std::vector<int> alpha = panel->alphaOf("imgHandleH");
    // The loops below index the image as 15 columns by 33 rows.
    ASSERT_EQ(alpha.size(), 15u * 33u);
    // Each pair starts inverted, so the first inked column found sets both ends.
    int anyFirst = 15, anyLast = -1, clearFirst = 15, clearLast = -1;
    for (int x = 0; x < 15; ++x)
        for (int y = 0; y < 33; ++y) {
            const int a = alpha[y * 15 + x];
            if (a > 0) anyFirst = std::min(anyFirst, x), anyLast = std::max(anyLast, x);
            // Faint ink may blend into the background without changing a pixel. The visible edge
            // therefore lies somewhere between the outermost column with any ink and the outermost
            // one with an alpha of at least 64.
            if (a >= 64) clearFirst = std::min(clearFirst, x), clearLast = std::max(clearLast, x);
        }
    // At value 0 the image starts 3 pixels left of the slider, so ink in its first three columns
    // would fall outside.
    EXPECT_GE(anyFirst, 3) << "the knob stays inside the slider at the bottom";
    EXPECT_LE(anyLast, 14) << "and at the top";
    for (float value : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f}) {
        hostSets(kThreshold, value);
        int first = kWidth, last = -1;
        for (int y = kThreshSlider.y; y < kThreshSlider.y + kThreshSlider.h; ++y)
            for (int x = kThreshSlider.x; x < kThreshSlider.x + kThreshSlider.w; ++x)
                if (panel->pixel(x, y) != bg(x, y)) first = std::min(first, x), last = std::max(last, x);
        // The image's left edge travels 140 pixels over the range, with fractions dropped: at 0.25
        // it is 35 - 3 = 32 pixels from the slider's left.
        const int left = kThreshSlider.x + static_cast<int>(140 * value) - 3;
        // Each edge is bracketed: no pixel may differ beyond the faintest ink, and the clear ink
        // has to be visible.
        EXPECT_GE(first, left + anyFirst) << value;
        EXPECT_LE(first, left + clearFirst) << value;
        EXPECT_GE(last, left + clearLast) << value;
        EXPECT_LE(last, left + anyLast) << value;
    }
}

TEST_F(PanelPixels, TheCheckMarkShowsWhereItsImageIsOpaque) {
    const std::vector<int> alpha = panel->alphaOf("cbAdaptRelease.image");
    // The alpha values are read with the check box's own width below, so image and box must have
    // the same size.
    ASSERT_EQ(alpha.size(), 27u * 53u);
    for (int y = 0; y < kCheckBox.h; ++y)
        for (int x = 0; x < kCheckBox.w; ++x)
            ASSERT_EQ(panel->pixel(kCheckBox.x + x, kCheckBox.y + y), bg(kCheckBox.x + x, kCheckBox.y + y));
    // The box has just been shown to be bare background, so whatever differs from here on is the
    // mark.
    hostSets(kAdaptive, 1.0f);
    int inked = 0;
    for (int y = 0; y < kCheckBox.h; ++y)
        for (int x = 0; x < kCheckBox.w; ++x) {
            const int a = alpha[y * kCheckBox.w + x];
            const bool same =
                panel->pixel(kCheckBox.x + x, kCheckBox.y + y) == bg(kCheckBox.x + x, kCheckBox.y + y);
            // Alpha from 1 to 127 is left unjudged, because such a pixel may or may not visibly
            // change.
            if (a == 0) {
                ASSERT_TRUE(same) << x << "," << y;
            } else if (a >= 128) {
                ASSERT_FALSE(same) << x << "," << y;
                ++inked;
            }
        }
    // Ensures that enough opaque pixels were checked for the comparison to mean something.
    EXPECT_GT(inked, 40);
}

}  // namespace

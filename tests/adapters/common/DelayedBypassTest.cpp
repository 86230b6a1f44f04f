// The latency-aligned bypass on its own: feeding outside bypass, no latency, unprepared channels.
#include <gtest/gtest.h>

#include <vector>

#include "common/DelayedBypass.h"

namespace {

using vexo::adapters::DelayedBypass;

TEST(DelayedBypass, FedOutsideBypassDelayedInside) {
    DelayedBypass bypass;
    ASSERT_TRUE(bypass.prepare(1, 3));
    std::vector<float> in = {1, 2, 3, 4, 5}, out(5, 9.0f);
    float* i[] = {in.data()};
    float* o[] = {out.data()};
    bypass.run(i, 1, o, 1, 5, false);
    EXPECT_EQ(out, std::vector<float>(5, 9.0f));  // not bypassed: the plug-in's output stays
    std::vector<float> next = {6, 7};
    float* n[] = {next.data()};
    bypass.run(n, 1, o, 1, 2, true);
    EXPECT_EQ(out[0], 3.0f);  // three samples back, across the block boundary
    EXPECT_EQ(out[1], 4.0f);
}

TEST(DelayedBypass, NoLatencyCopiesAndMissingLinesAreSilent) {
    DelayedBypass bypass;
    ASSERT_TRUE(bypass.prepare(1, 0));
    std::vector<float> a = {1, 2}, b = {3, 4}, oa(2, 9.0f), ob(2, 9.0f), oc(2, 9.0f);
    float* i[] = {a.data(), b.data()};
    float* o[] = {oa.data(), ob.data(), oc.data()};
    bypass.run(i, 2, o, 3, 2, true);
    EXPECT_EQ(oa, a);
    EXPECT_EQ(ob, std::vector<float>(2, 0.0f));  // a second input it was not prepared for
    EXPECT_EQ(oc, std::vector<float>(2, 0.0f));  // an output without an input
}

TEST(DelayedBypass, ClearedLinesStartFromSilence) {
    DelayedBypass bypass;
    ASSERT_TRUE(bypass.prepare(1, 3));
    std::vector<float> in = {1, 2}, out(4, 9.0f);
    float* i[] = {in.data()};
    float* o[] = {out.data()};
    bypass.run(i, 1, o, 1, 2, false);
    bypass.clear();
    std::vector<float> next = {5, 6, 7, 8};
    float* n[] = {next.data()};
    bypass.run(n, 1, o, 1, 4, true);
    EXPECT_EQ(out, (std::vector<float>{0, 0, 0, 5}));  // nothing from before the clear
}

}  // namespace

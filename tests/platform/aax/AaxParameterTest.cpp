// The AAX stand-in's parameters: tapers, display delegates, typed values and automation requests.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "aax/Parameter.h"
#include "aaxhost/HostServices.h"

namespace {

// Checks the taper, display and string types on their own, then a float parameter that combines
// them. The fixture gives the parameter a 0 to 1 taper and a starting value of 0.25, so its real
// and normalized values are the same number. With an automation delegate attached, a set is only
// recorded as a request, and the value moves when UpdateNormalizedValue is called. Without a
// delegate the set changes the value directly.
TEST(AaxTaper, LinearWithoutRoundingIsExactAndClamped) {
    AAX_CLinearTaperDelegate<float, 0> taper(0.0f, 1.0f);
    for (float v : {0.0f, 0.3f, 0.62207317f, 1.0f}) {
        // Exact comparison is intended: over 0 to 1 with precision 0, a float must survive the
        // trip through double unchanged, so any rounding step would show up in 0.62207317f.
        EXPECT_EQ(taper.NormalizedToReal(taper.RealToNormalized(v)), v);
        EXPECT_EQ(taper.NormalizedToReal(static_cast<double>(v)), v);
    }
    EXPECT_EQ(taper.NormalizedToReal(1.5), 1.0f);
    EXPECT_EQ(taper.NormalizedToReal(-0.5), 0.0f);
    // NaN compares false with both limits, so a clamp made of plain comparisons could let it
    // through; the minimum is expected instead.
    EXPECT_EQ(taper.NormalizedToReal(std::numeric_limits<double>::quiet_NaN()), 0.0f);
    EXPECT_EQ(taper.ConstrainRealValue(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(AaxTaper, LinearRoundsToItsPrecisionAndHandlesAnEmptyRange) {
    AAX_CLinearTaperDelegate<double, 100> hundredths(-10.0, 10.0);
    // 0.50012 * 20 - 10 = 0.0024, which rounds to 0.00 at a precision of hundredths.
    EXPECT_DOUBLE_EQ(hundredths.NormalizedToReal(0.50012), 0.0);
    EXPECT_DOUBLE_EQ(hundredths.RealToNormalized(5.0), 0.75);
    AAX_CLinearTaperDelegate<float, 0> empty(2.0f, 2.0f);
    // Here max - min is 0, so the usual division would be 0 / 0; the expected answer is 0, not
    // NaN.
    EXPECT_EQ(empty.RealToNormalized(2.0f), 0.0);
}

TEST(AaxTaper, BinarySplitsAtOneHalf) {
    AAX_CBinaryTaperDelegate<bool> taper;
    EXPECT_FALSE(taper.NormalizedToReal(0.49));
    // The boundary 0.5 itself belongs to the true half.
    EXPECT_TRUE(taper.NormalizedToReal(0.5));
    EXPECT_EQ(taper.RealToNormalized(true), 1.0);
    EXPECT_EQ(taper.RealToNormalized(false), 0.0);
}

TEST(AaxDisplay, BinaryShowsAndReadsItsWordsAndCuts) {
    AAX_CBinaryDisplayDelegate<bool> display("bypass", "on");
    AAX_CString text;
    ASSERT_TRUE(display.ValueToString(true, &text));
    EXPECT_EQ(text.StdString(), "on");
    // The middle argument limits the text to 3 characters, so "bypass" becomes "byp".
    ASSERT_TRUE(display.ValueToString(false, 3, &text));
    EXPECT_EQ(text.StdString(), "byp");
    // Starts as true so that the check below proves a value was written; the upper-case input
    // shows that letter case is ignored.
    bool value = true;
    EXPECT_TRUE(display.StringToValue(AAX_CString("BYPASS"), &value));
    EXPECT_FALSE(value);
    // "off" is neither of the two configured words, so it is refused rather than read as false.
    EXPECT_FALSE(display.StringToValue(AAX_CString("off"), &value));
    EXPECT_FALSE(display.ValueToString(true, nullptr));
}

TEST(AaxString, StaysWithinItsMaximumLength) {
    const std::string longText(1000, 'x');
    AAX_CString s(longText.c_str());
    EXPECT_EQ(s.Length(), s.MaxLength());
    s.Set(nullptr);
    EXPECT_TRUE(s.Empty());
}

class AaxParameterTest : public ::testing::Test {
protected:
    AAX_CParameter<float> gain{"gain",
                               AAX_CString("Gain"),
                               0.25f,
                               AAX_CLinearTaperDelegate<float, 0>(0.0f, 1.0f),
                               AAX_CBinaryDisplayDelegate<float>("low", "high"),
                               true};
    aaxhost::AutomationDelegate automation;
};

TEST_F(AaxParameterTest, WithAutomationASetIsARequestAndTheUpdateIsTheValue) {
    automation.setMode(aaxhost::AutomationDelegate::Mode::Deferred);
    gain.SetAutomationDelegate(&automation);
    gain.SetNormalizedValue(0.75);
    EXPECT_DOUBLE_EQ(gain.GetNormalizedValue(), 0.25);  // the host has not accepted it yet
    ASSERT_EQ(automation.setRequests().size(), 1u);
    EXPECT_EQ(automation.setRequests()[0].first, "gain");
    EXPECT_DOUBLE_EQ(automation.setRequests()[0].second, 0.75);
    gain.UpdateNormalizedValue(0.75);
    float f = 0.0f;
    ASSERT_TRUE(gain.GetValueAsFloat(&f));
    EXPECT_EQ(f, 0.75f);
    gain.Touch();
    gain.Release();
    EXPECT_EQ(automation.touches().size(), 1u);
    EXPECT_EQ(automation.releases().size(), 1u);
}

TEST_F(AaxParameterTest, WithoutAutomationASetTakesEffectAtOnce) {
    gain.SetNormalizedValue(0.5);
    EXPECT_DOUBLE_EQ(gain.GetNormalizedValue(), 0.5);
    gain.SetToDefaultValue();
    EXPECT_DOUBLE_EQ(gain.GetNormalizedValue(), 0.25);
}

TEST_F(AaxParameterTest, TypedReadsAnswerOnlyTheirOwnType) {
    bool b = false;
    int32_t i = 0;
    double d = 0.0;
    EXPECT_FALSE(gain.GetValueAsBool(&b));
    EXPECT_FALSE(gain.GetValueAsInt32(&i));
    EXPECT_FALSE(gain.GetValueAsDouble(&d));
    EXPECT_FALSE(gain.GetValueAsFloat(nullptr));
}

TEST_F(AaxParameterTest, StepsMapToNormalisedValues) {
    gain.SetNumberOfSteps(5);
    // 5 steps leave 4 intervals, so step 2 is 2 / 4 = 0.5; the other way, 0.26 * 4 = 1.04 gives
    // step 1.
    EXPECT_DOUBLE_EQ(gain.GetNormalizedValueFromStep(2), 0.5);
    EXPECT_EQ(gain.GetStepValueFromNormalizedValue(0.26), 1u);
    EXPECT_EQ(gain.GetStepValueFromNormalizedValue(std::numeric_limits<double>::quiet_NaN()), 0u);
    gain.SetNumberOfSteps(0x7FFFFFFF);
    // The last step is the count minus one. Float arithmetic would round 2147483646 up to
    // 2147483648, so this also checks that the precision of double is kept.
    EXPECT_EQ(gain.GetStepValueFromNormalizedValue(1.0), 0x7FFFFFFEu);
}

}  // namespace

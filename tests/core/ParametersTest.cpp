// Parameter kinds (text, parse, conversions), the setParameter rules and the changed queue.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cmath>
#include <limits>
#include <string>

#include "TestSupport.h"

using namespace vexo;
using namespace vexo::test;

namespace {

// The buffer is filled with 'x' first, so text that the plug-in fails to write or terminate shows
// up in the comparison instead of passing as empty. An index outside the table must therefore
// still write a terminator to yield "". With unit false the edit variant is used, which leaves off
// the dB or ms suffix.
std::string text(PluginInterface& p, int index, float value, bool unit = true) {
    char buf[256];
    std::memset(buf, 'x', sizeof(buf));
    if (unit)
        p.getParameterText(index, value, buf);
    else
        p.getParameterEditText(index, value, buf);
    return buf;
}

// The address of a Recorder travels as the void* context, since a plain function pointer carries
// no state. onChange copies each change out of the buffer, so the list stays usable after the call
// returns and keeps the call order.
struct Recorder {
    std::vector<ParameterChange> changes;
    int loaded = 0;
    static int32_t onChange(PluginInterface*, void* ctx, const char* name, void* buf, int32_t size,
                            uint32_t flags) {
        EXPECT_EQ(name, nullptr);
        EXPECT_EQ(size, 8);
        EXPECT_EQ(flags, EXT_READ | EXT_NOTIFY);
        static_cast<Recorder*>(ctx)->changes.push_back(*static_cast<ParameterChange*>(buf));
        return 1;
    }
    static int32_t onLoaded(PluginInterface*, void* ctx, const char*, void*, int32_t, uint32_t) {
        ++static_cast<Recorder*>(ctx)->loaded;
        return 1;
    }
};

}  // namespace

TEST(ParameterKinds, DisplayTexts) {
    auto p = makePlugin();
    struct Case {
        int index;
        float value;
        const char* withUnit;
        const char* withoutUnit;
    };
    // A level squares the normalised value and takes it as a fraction of the amplitude range from
    // about 0.0316 (-30 dB) to 1: 0.5 gives 0.0316 + 0.25 * 0.968 = 0.274, or -11.3 dB. Release is
    // logarithmic from 1 to 5000 ms, so 0.6220732 gives 5000^0.6220732, about 200. The switch
    // turns on at 0.5, and NaN counts as off.
    const Case cases[] = {
        {PARAM_THRESHOLD, 1.0f, "0.0dB", "0.0"},
        {PARAM_THRESHOLD, 0.5f, "-11.3dB", "-11.3"},
        {PARAM_THRESHOLD, 0.0f, "-30.0dB", "-30.0"},
        {PARAM_CEILING, 0.75f, "-4.8dB", "-4.8"},
        {PARAM_RELEASE, 0.0f, "1.0ms", "1.0"},
        {PARAM_RELEASE, 1.0f, "5000.0ms", "5000.0"},
        {PARAM_RELEASE, 0.6220732f, "200.0ms", "200.0"},
        {PARAM_ADAPTIVE_RELEASE, 0.5f, "On", "On"},
        {PARAM_ADAPTIVE_RELEASE, 0.49f, "Off", "Off"},
        {PARAM_ADAPTIVE_RELEASE, std::numeric_limits<float>::quiet_NaN(), "Off", "Off"},
        {99, 0.5f, "", ""},
        {-1, 0.5f, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(*p, c.index, c.value), c.withUnit) << c.index << " " << c.value;
        EXPECT_EQ(text(*p, c.index, c.value, false), c.withoutUnit) << c.index << " " << c.value;
    }
    p->getParameterText(0, 0.5f, nullptr);  // null text: nothing happens
}

TEST(ParameterKinds, ParseTable) {
    auto p = makePlugin();
    struct Case {
        int index;
        const char* text;
        float expected;  // -1: fails
    };
    // The inverse of the display mapping, clamped to the range: -6 dB is amplitude 0.501, (0.501 -
    // 0.0316) / 0.968 = 0.485, and its square root is 0.696; 50 ms gives ln 50 / ln 5000 = 0.459.
    // Blank text reads as 0, which is the top of a dB range but lies below the 1 ms floor of
    // release, hence 1 and 0. The switch rejects blank text.
    const Case cases[] = {
        {PARAM_THRESHOLD, "0", 1.0f},
        {PARAM_THRESHOLD, "-6", 0.6963463f},
        {PARAM_THRESHOLD, "-12.5", 0.46067968f},
        {PARAM_THRESHOLD, "-30", 0.0f},
        {PARAM_THRESHOLD, "-40", 0.0f},
        {PARAM_THRESHOLD, "6", 1.0f},
        {PARAM_THRESHOLD, "", 1.0f},
        {PARAM_THRESHOLD, "   ", 1.0f},
        {PARAM_THRESHOLD, "-inf", 0.0f},
        {PARAM_THRESHOLD, "-INF", 0.0f},
        {PARAM_THRESHOLD, "-6.0dB", 0.6963463f},
        {PARAM_THRESHOLD, "loud", -1.0f},
        {PARAM_RELEASE, "200", 0.6220732f},
        {PARAM_RELEASE, "0.5", 0.0f},
        {PARAM_RELEASE, "1", 0.0f},
        {PARAM_RELEASE, "10000", 1.0f},
        {PARAM_RELEASE, "50ms", 0.45930895f},
        {PARAM_RELEASE, "fast", -1.0f},
        {PARAM_RELEASE, "", 0.0f},
        {PARAM_ADAPTIVE_RELEASE, "ON", 1.0f},
        {PARAM_ADAPTIVE_RELEASE, "on", 1.0f},
        {PARAM_ADAPTIVE_RELEASE, "On", 1.0f},
        {PARAM_ADAPTIVE_RELEASE, "off", 0.0f},
        {PARAM_ADAPTIVE_RELEASE, "OFF", 0.0f},
        {PARAM_ADAPTIVE_RELEASE, "Yes", -1.0f},
        {PARAM_ADAPTIVE_RELEASE, "", -1.0f},
        {7, "0", -1.0f},
        {PARAM_THRESHOLD, nullptr, -1.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(p->parseParameterText(c.index, c.text), c.expected)
            << c.index << " '" << (c.text ? c.text : "<null>") << "'";
    // "-inf" reads as the bottom of the range, which shows as -30 dB.
    EXPECT_EQ(text(*p, 0, p->parseParameterText(0, "-inf")), "-30.0dB");
}

TEST(ParameterKinds, LinearKind) {
    float v = -1.0f;
    char buf[64] = "";
    EXPECT_EQ(linearParameterKind(&v, const_cast<char*>(""), KIND_PARSE, 0.0f, 1.0f, 1.0f), 1);
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(linearParameterKind(&v, const_cast<char*>("abc"), KIND_PARSE, 0.0f, 1.0f, 1.0f), 0);
    EXPECT_EQ(linearParameterKind(&v, const_cast<char*>("0.25"), KIND_PARSE, 0.0f, 2.0f, 1.0f), 1);
    EXPECT_FLOAT_EQ(v, 0.125f);
    // With equal bounds, dividing by max - min would divide by zero, so the result is fixed at 0
    // and the call still succeeds.
    EXPECT_EQ(linearParameterKind(&v, const_cast<char*>("5"), KIND_PARSE, 3.0f, 3.0f, 1.0f), 1);
    EXPECT_EQ(v, 0.0f);  // empty range
    v = 0.5f;
    // Halfway from -1 to 3 is -1 + 0.5 * 4 = 1, written with three decimals and no unit.
    EXPECT_EQ(linearParameterKind(&v, buf, KIND_TEXT, -1.0f, 3.0f, 1.0f), 1);
    EXPECT_STREQ(buf, "1.000");
    // Bad calls fail.
    EXPECT_EQ(linearParameterKind(nullptr, buf, KIND_TEXT, 0, 1, 1), 0);
    EXPECT_EQ(linearParameterKind(&v, nullptr, KIND_TEXT, 0, 1, 1), 0);
    EXPECT_EQ(linearParameterKind(&v, buf, 5, 0, 1, 1), 0);
    // For conversion requests the second argument is the address of a function pointer, not text,
    // and the kind fills it in. The argument is untyped, so the caller must match its type to the
    // operation.
    ParameterConversion fn = nullptr;
    EXPECT_EQ(decibelParameterKind(&v, &fn, KIND_TO_PLAIN, 0, 1, 1), 1);
    EXPECT_EQ(fn, &decibelToPlain);
    EXPECT_EQ(timeParameterKind(&v, &fn, KIND_TO_NORM, 0, 1, 1), 1);
    EXPECT_EQ(fn, &timeToNorm);
    // A time range with a bound below 1e-7 is invalid for text.
    EXPECT_EQ(timeParameterKind(&v, buf, KIND_TEXT, 0.0f, 1.0f, 1.0f), 1);
    EXPECT_STREQ(buf, "INVALID");
}

namespace {

// Switches to a locale with a decimal comma, compiling one into a temporary folder when the
// machine has none installed; false when neither works.
bool useCommaLocale() {
    auto tryNames = [] {
        // A non-null result only says that the name was accepted, so the separator is checked as
        // well. The locale that passes stays active for the caller.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"})
            if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',') return true;
        return false;
    };
    if (tryNames()) return true;
    // The array must be writable, because mkdtemp replaces the X characters in place with the name
    // it creates.
    char dir[] = "/tmp/vexo-locale-XXXXXX";
    if (!mkdtemp(dir)) return false;
    const std::string cmd =
        std::string("localedef -i de_DE -f UTF-8 ") + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
    // localedef may exit non-zero over warnings and still write the locale; trying it tells.
    if (std::system(cmd.c_str()) == -1) return false;
    // glibc looks in LOCPATH for compiled locales, so it must be set before the names are tried
    // again.
    setenv("LOCPATH", dir, 1);
    const bool ok = tryNames();
    unsetenv("LOCPATH");
    std::filesystem::remove_all(dir);  // the locale stays loaded once selected
    return ok;
}

}  // namespace

TEST(ParameterKinds, TextIgnoresProcessLocale) {
    // A null locale only queries the setting. The name is copied because a later setlocale call
    // may overwrite the returned storage.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!useCommaLocale()) GTEST_SKIP() << "no locale with a decimal comma available";
    char probe[32];
    std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");  // the process really formats with a comma now
    auto p = makePlugin();
    EXPECT_EQ(text(*p, PARAM_THRESHOLD, 0.5f), "-11.3dB");
    EXPECT_EQ(text(*p, PARAM_RELEASE, 1.0f), "5000.0ms");
    EXPECT_EQ(text(*p, PARAM_RELEASE, 0.6220732f, false), "200.0");
    // Parsing has the reverse hazard: a conversion that follows the locale would stop at the point
    // and read -12.5 as -12.
    EXPECT_FLOAT_EQ(p->parseParameterText(PARAM_THRESHOLD, "-12.5"), 0.46067968f);
    EXPECT_FLOAT_EQ(p->parseParameterText(PARAM_RELEASE, "200.0"), 0.6220732f);
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(Parameters, TableAndDefaults) {
    auto p = makePlugin();
    ASSERT_EQ(p->getParameterCount(), 4);
    const char* ids[] = {"thresh", "ceiling", "release", "adaptRelease"};
    const char* names[] = {"Threshold", "Ceiling", "Release", "A.Release"};
    // Defaults are normalised: 0.6220732 stands for 200 ms, while the bound variable holds
    // seconds, hence the 0.2 checked at the end.
    const float defaults[] = {1.0f, 1.0f, 0.6220732f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(p->getParameterId(i), ids[i]);
        EXPECT_STREQ(p->getParameterName(i), names[i]);
        EXPECT_FLOAT_EQ(p->getParameterDefault(i), defaults[i]);
        EXPECT_FLOAT_EQ(p->getParameter(i), defaults[i]);
        EXPECT_EQ(p->findParameterById(ids[i]), i);
    }
    EXPECT_EQ(p->findParameterById("Threshold"), -1);
    EXPECT_EQ(p->findParameterById(nullptr), -1);
    EXPECT_EQ(p->findParameterByValuePointer(&p->release), PARAM_RELEASE);
    EXPECT_EQ(p->findParameterByValuePointer(nullptr), -1);
    // -1 and 4 lie just outside the four entries, and 32 just past the table's capacity.
    for (int bad : {-1, 4, 32}) {
        EXPECT_EQ(p->getParameterName(bad), nullptr);
        EXPECT_EQ(p->getParameterId(bad), nullptr);
        EXPECT_EQ(p->getParameter(bad), 0.0f);
        EXPECT_EQ(p->getParameterDefault(bad), 0.0f);
    }
    EXPECT_EQ(p->reservedParameterQuery(), 0.0f);
    EXPECT_EQ(p->release, 0.2f);
}

TEST(Parameters, SetParameterRules) {
    auto p = makePlugin();
    Recorder rec;
    p->setCallback(CALLBACK_PARAMETER_CHANGED, &Recorder::onChange, &rec);
    const float inf = std::numeric_limits<float>::infinity();
    p->setParameter(PARAM_THRESHOLD, 1.0f);  // current value: nothing
    // NaN compares unequal to any stored value, so a check for "same as current" alone would let
    // it through; non-finite values need their own test.
    p->setParameter(PARAM_THRESHOLD, std::numeric_limits<float>::quiet_NaN());
    p->setParameter(PARAM_THRESHOLD, inf);
    p->setParameter(PARAM_THRESHOLD, -inf);
    p->setParameter(9, 0.5f);
    EXPECT_TRUE(rec.changes.empty());
    EXPECT_EQ(p->getChangedParameterCount(), 0);

    p->setParameter(PARAM_THRESHOLD, 0.5f);
    p->setParameter(PARAM_THRESHOLD, 0.25f);
    p->setParameter(PARAM_RELEASE, 1.5f);  // stored unclamped
    // Three accepted calls give three callbacks, but a parameter changed twice takes one place in
    // the queue, which therefore lists just 0 and 2.
    ASSERT_EQ(rec.changes.size(), 3u);
    EXPECT_EQ(rec.changes[0].index, 0);
    EXPECT_EQ(rec.changes[1].value, 0.25f);
    EXPECT_EQ(p->getParameter(PARAM_RELEASE), 1.5f);
    ASSERT_EQ(p->getChangedParameterCount(), 2);
    EXPECT_EQ(p->getChangedParameters()[0], 0);
    EXPECT_EQ(p->getChangedParameters()[1], 2);

    // The variable changes only when changes are applied (at the next block).
    EXPECT_EQ(p->threshold, 1.0f);
    p->applyParameterChanges();
    EXPECT_FLOAT_EQ(p->threshold, decibelToPlain(0.25f, kLevelMin, 1.0f, 1.0f));

    p->clearChangedParameters();
    EXPECT_EQ(p->getChangedParameterCount(), 0);
    p->setParameter(PARAM_ADAPTIVE_RELEASE, 1.0f);
    ASSERT_EQ(p->getChangedParameterCount(), 1);
    EXPECT_EQ(p->getChangedParameters()[0], 3);
}

TEST(Parameters, CounterAndBindings) {
    auto p = makePlugin();
    int32_t counter = 0;
    EXPECT_EQ(p->bindParameterCounter(&p->ceiling, &counter), PARAM_CEILING);
    EXPECT_EQ(p->bindParameterCounter(nullptr, &counter), -1);
    p->setParameter(PARAM_CEILING, 0.5f);
    p->applyParameterChanges();
    // The second apply finds nothing new to carry over, so one change counts once.
    p->applyParameterChanges();
    EXPECT_EQ(counter, 1);
    // Rebinding as normalised makes the variable hold the normalised value.
    EXPECT_EQ(p->bindParameterNormalized(&p->ceiling), PARAM_CEILING);
    EXPECT_FLOAT_EQ(p->ceiling, 0.5f);
    float plain = 0.0f;
    // The parameter is found through the address it is bound to at the moment. The new variable is
    // filled at once: 0.5 becomes 0.0316 + 0.25 * 0.968 = 0.274.
    EXPECT_EQ(p->bindParameter(&p->ceiling, &plain), PARAM_CEILING);
    EXPECT_FLOAT_EQ(plain, decibelToPlain(0.5f, kLevelMin, 1.0f, 1.0f));
    EXPECT_EQ(p->bindParameter(&plain, nullptr), -1);
}

TEST(Parameters, TableHoldsAtMost32) {
    auto p = makePlugin();
    // Static, so the addresses given to the plug-in outlive p, which is destroyed after ordinary
    // locals declared below it.
    static float vars[40];
    int last = 0;
    // Four entries exist already, so 28 more take indices 4 to 31 and fill the table. Their null
    // ids read back as empty strings.
    for (int i = 0; i < 28; ++i) last = p->addParameter(&vars[i], nullptr, nullptr, nullptr, 0, 1, 1);
    EXPECT_EQ(last, 31);
    EXPECT_EQ(p->addParameter(&vars[30], "x", "x", nullptr, 0, 1, 1), -1);
    EXPECT_STREQ(p->getParameterId(31), "");
    EXPECT_EQ(p->getParameterCount(), 32);
}

// Values in the Core Foundation stand-in: string encodings and search, numbers, data, URLs, and
// references of the wrong type.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "carbon/SystemClock.h"
#include "corefoundation/CFHolder.h"
#include "corefoundation/CoreFoundation.h"

namespace {

using vexo::cf::Holder;

struct EncodingCase {
    const char* bytes;
    CFStringEncoding encoding;
    bool converts;
    CFIndex length;
};

class StringCreation : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(StringCreation, AcceptsOnlyValidText) {
    const EncodingCase& c = GetParam();
    Holder<CFStringRef> s(CFStringCreateWithCString(nullptr, c.bytes, c.encoding));
    EXPECT_EQ(s.get() != nullptr, c.converts);
    if (s) {
        EXPECT_EQ(CFStringGetLength(s.get()), c.length);
    }
}

// The same word shows how bytes and length differ: 0xE9 is one Latin-1 byte and no ASCII
// character, while UTF-8 spends two bytes on that letter, so five bytes still give length 4.
INSTANTIATE_TEST_SUITE_P(
    Encodings, StringCreation,
    ::testing::Values(EncodingCase{"Logic Pro", kCFStringEncodingASCII, true, 9},
                      EncodingCase{"Caf\xE9", kCFStringEncodingASCII, false, 0},
                      EncodingCase{"Caf\xE9", kCFStringEncodingISOLatin1, true, 4},
                      EncodingCase{"Caf\xC3\xA9", kCFStringEncodingUTF8, true, 4},
                      EncodingCase{"\xF0\x9F\x8E\xB5", kCFStringEncodingUTF8, true, 2},  // one surrogate pair
                      EncodingCase{"\xC3", kCFStringEncodingUTF8, false, 0},             // truncated
                      EncodingCase{"\xC0\xAF", kCFStringEncodingUTF8, false, 0},         // overlong
                      EncodingCase{"\xED\xA0\x80", kCFStringEncodingUTF8, false, 0},     // surrogate
                      EncodingCase{"abc", kCFStringEncodingMacRoman, false, 0}));        // not offered

TEST(CFString, ConversionToCStringNeedsRoomAndARepresentableText) {
    Holder<CFStringRef> s(CFStringCreateWithCString(nullptr, "Caf\xC3\xA9", kCFStringEncodingUTF8));
    char buf[16];
    EXPECT_FALSE(CFStringGetCString(s.get(), buf, sizeof buf, kCFStringEncodingASCII));
    // The buffer was never initialised, so reading it as empty relies on the failed call having
    // written a terminator rather than the part that did convert.
    EXPECT_STREQ(buf, "");
    ASSERT_TRUE(CFStringGetCString(s.get(), buf, sizeof buf, kCFStringEncodingISOLatin1));
    EXPECT_STREQ(buf, "Caf\xE9");
    EXPECT_FALSE(CFStringGetCString(s.get(), buf, 5, kCFStringEncodingUTF8));  // 5 bytes + terminator
    ASSERT_TRUE(CFStringGetCString(s.get(), buf, 6, kCFStringEncodingUTF8));
    EXPECT_STREQ(buf, "Caf\xC3\xA9");
    // A direct pointer is offered only for an encoding that can express the whole text, so callers
    // must be ready for null.
    EXPECT_EQ(CFStringGetCStringPtr(s.get(), kCFStringEncodingASCII), nullptr);
    EXPECT_STREQ(CFStringGetCStringPtr(s.get(), kCFStringEncodingUTF8), "Caf\xC3\xA9");
}

TEST(CFString, CaseInsensitiveSearchFindsHostNames) {
    Holder<CFStringRef> name(
        CFStringCreateWithCString(nullptr, "Finale DIGITAL performer 11", kCFStringEncodingASCII));
    const CFRange dp = CFStringFind(name.get(), CFSTR("Digital Performer"), kCFCompareCaseInsensitive);
    // "Finale " takes positions 0 to 6, so the match starts at 7 and covers 7 + 1 + 9 = 17 units.
    EXPECT_EQ(dp.location, 7);
    EXPECT_EQ(dp.length, 17);
    EXPECT_EQ(CFStringFind(name.get(), CFSTR("Digital Performer"), 0).location, kCFNotFound);
    EXPECT_EQ(
        CFStringFind(name.get(), CFSTR("finale"), kCFCompareCaseInsensitive | kCFCompareAnchored).location,
        0);
    // The text does contain "11", at 25, but an anchored search looks only at the start.
    EXPECT_EQ(CFStringFind(name.get(), CFSTR("11"), kCFCompareAnchored).location, kCFNotFound);
    // Searching backwards reports the last "e", the one near the end of "performer", still counted
    // from the front.
    EXPECT_EQ(CFStringFind(name.get(), CFSTR("e"), kCFCompareBackwards).location, 22);
    EXPECT_EQ(CFStringCompare(CFSTR("abc"), CFSTR("ABC"), kCFCompareCaseInsensitive), kCFCompareEqualTo);
    EXPECT_EQ(CFStringCompare(CFSTR("B"), CFSTR("a"), 0), kCFCompareLessThan);  // code-unit order
}

// The table keeps each number as a double, and storedAsFloat decides whether the CFNumber is made
// from a Float64 or an SInt64. The field exact is the expected return value of CFNumberGetValue,
// and expect is compared after the result has been widened to double.
struct NumberCase {
    double stored;
    bool storedAsFloat;
    CFNumberType asked;
    bool exact;
    double expect;
};

class NumberConversion : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberConversion, ReportsLossAndGivesTheNearestValue) {
    const NumberCase& c = GetParam();
    Holder<CFNumberRef> n;
    if (c.storedAsFloat) {
        n.reset(CFNumberCreate(nullptr, kCFNumberFloat64Type, &c.stored));
    } else {
        const SInt64 i = static_cast<SInt64>(c.stored);
        n.reset(CFNumberCreate(nullptr, kCFNumberSInt64Type, &i));
    }
    double got = 0;
    bool exact = false;
    // CFNumberGetValue writes through an untyped pointer, so the variable must have exactly the
    // type asked for. Widening to double afterwards loses nothing for these three types. A row
    // with another type fails here until a case is added for it.
    switch (c.asked) {
        case kCFNumberSInt8Type: {
            SInt8 v = 0;
            exact = CFNumberGetValue(n.get(), c.asked, &v);
            got = v;
            break;
        }
        case kCFNumberSInt32Type: {
            SInt32 v = 0;
            exact = CFNumberGetValue(n.get(), c.asked, &v);
            got = v;
            break;
        }
        case kCFNumberFloat32Type: {
            Float32 v = 0;
            exact = CFNumberGetValue(n.get(), c.asked, &v);
            got = v;
            break;
        }
        default: FAIL();
    }
    EXPECT_EQ(exact, c.exact);
    EXPECT_EQ(got, c.expect);
}

// Integers that do not fit keep their low bits: 300 is 0x12C, whose low byte 0x2C is 44. Floating
// values are cut toward zero, 2.5 to 2, or held at the limit, 1e12 to 2147483647. 16777217 is 2^24
// + 1, one bit more than a Float32 can hold, so it becomes 16777216.
INSTANTIATE_TEST_SUITE_P(
    Conversions, NumberConversion,
    ::testing::Values(NumberCase{42, false, kCFNumberSInt32Type, true, 42},
                      NumberCase{300, false, kCFNumberSInt8Type, false, 44},  // bits kept
                      NumberCase{2.5, true, kCFNumberSInt32Type, false, 2},
                      NumberCase{-3.0, true, kCFNumberSInt32Type, true, -3},
                      NumberCase{1e12, true, kCFNumberSInt32Type, false, 2147483647},
                      NumberCase{0.1, true, kCFNumberFloat32Type, false, 0.1f},
                      NumberCase{0.5, true, kCFNumberFloat32Type, true, 0.5},
                      NumberCase{16777217, false, kCFNumberFloat32Type, false, 16777216}));

TEST(CFNumber, EqualValuesOfDifferentTypesAreEqualAndHashAlike) {
    const SInt32 i = 3;
    const Float64 d = 3.0;
    Holder<CFNumberRef> a(CFNumberCreate(nullptr, kCFNumberSInt32Type, &i));
    Holder<CFNumberRef> b(CFNumberCreate(nullptr, kCFNumberFloat64Type, &d));
    EXPECT_TRUE(CFEqual(a.get(), b.get()));
    // Equal objects must hash alike, or a dictionary could miss a numeric key made with another
    // type.
    EXPECT_EQ(CFHash(a.get()), CFHash(b.get()));
    EXPECT_EQ(CFNumberGetType(a.get()), kCFNumberSInt32Type);
    EXPECT_TRUE(CFNumberIsFloatType(b.get()));
    EXPECT_EQ(CFNumberCreate(nullptr, 99, &i), nullptr);
}

TEST(CFData, MutableDataGrowsAndImmutableDataNeverChanges) {
    Holder<CFMutableDataRef> m(CFDataCreateMutable(nullptr, 0));
    CFDataAppendBytes(m.get(), reinterpret_cast<const UInt8*>("abc"), 3);
    CFDataIncreaseLength(m.get(), 2);
    EXPECT_EQ(CFDataGetLength(m.get()), 5);
    // The two added bytes are zeros: 3 + 2 gives length 5, and index 4 is the last of them.
    EXPECT_EQ(CFDataGetBytePtr(m.get())[4], 0);
    Holder<CFDataRef> frozen(CFDataCreateCopy(nullptr, m.get()));
    CFDataAppendBytes(frozen.as<CFMutableDataRef>(), reinterpret_cast<const UInt8*>("z"), 1);
    EXPECT_EQ(CFDataGetLength(frozen.get()), 5);
    EXPECT_EQ(CFDataGetMutableBytePtr(frozen.as<CFMutableDataRef>()), nullptr);
    UInt8 out[4] = {9, 9, 9, 9};
    // Ten bytes are asked for from index 3, but only indices 3 and 4 exist. Two zeros are written
    // and out[2] keeps its 9; without the clamp the copy would run past the four-byte buffer.
    CFDataGetBytes(frozen.get(), CFRangeMake(3, 10), out);  // clamped to the data
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 9);
    Holder<CFDataRef> empty(CFDataCreate(nullptr, nullptr, 0));
    // Empty data still has a non-null pointer, so null can stand for failure, as it does for a
    // reference of the wrong type.
    EXPECT_NE(CFDataGetBytePtr(empty.get()), nullptr);
    EXPECT_EQ(CFDataCreate(nullptr, nullptr, 4), nullptr);
}

TEST(CFURL, FilePathsRoundTripAndAreEncodedInTheURL) {
    Holder<CFStringRef> path(CFStringCreateWithCString(
        nullptr, "/Library/Audio/Plug-Ins/Components/Vexo Limiter.component", kCFStringEncodingUTF8));
    // The last argument marks the path as a directory, which is where the closing slash in the URL
    // comes from.
    Holder<CFURLRef> url(CFURLCreateWithFileSystemPath(nullptr, path.get(), kCFURLPOSIXPathStyle, true));
    ASSERT_TRUE(url);
    char text[256];
    ASSERT_TRUE(CFStringGetCString(CFURLGetString(url.get()), text, sizeof text, kCFStringEncodingUTF8));
    EXPECT_STREQ(text, "file:///Library/Audio/Plug-Ins/Components/Vexo%20Limiter.component/");
    Holder<CFStringRef> back(CFURLCopyFileSystemPath(url.get(), kCFURLPOSIXPathStyle));
    // The way back undoes both changes: %20 is a space again and the closing slash is gone.
    EXPECT_TRUE(CFEqual(back.get(), path.get()));
    UInt8 fs[16];
    // The path is far longer than 16 bytes, so the call must refuse it.
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(url.get(), true, fs, sizeof fs));
}

TEST(CFTypes, ReferencesOfTheWrongTypeGiveFailureValues) {
    const SInt32 i = 7;
    Holder<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberSInt32Type, &i));
    // The cast changes only what the compiler sees. The calls below go by the type the object
    // itself carries, and answer with 0, false or null.
    const CFStringRef notAString = reinterpret_cast<CFStringRef>(n.get());
    EXPECT_EQ(CFStringGetLength(notAString), 0);
    char buf[8];
    EXPECT_FALSE(CFStringGetCString(notAString, buf, sizeof buf, kCFStringEncodingUTF8));
    EXPECT_EQ(CFDictionaryGetCount(reinterpret_cast<CFDictionaryRef>(n.get())), 0);
    EXPECT_EQ(CFDataGetBytePtr(reinterpret_cast<CFDataRef>(n.get())), nullptr);
    EXPECT_NE(CFGetTypeID(n.get()), CFStringGetTypeID());
    EXPECT_FALSE(CFEqual(n.get(), CFSTR("7")));
}

TEST(CFDate, AbsoluteTimeFollowsTheStandInClock) {
    standin::TestClock clock(5'000'000, 700'000'000.0);
    EXPECT_DOUBLE_EQ(CFAbsoluteTimeGetCurrent(), 700'000'000.0);
    clock.advanceMilliseconds(10);
    // Absolute time is in seconds, so 10 milliseconds add 0.01.
    EXPECT_DOUBLE_EQ(CFAbsoluteTimeGetCurrent(), 700'000'000.01);
}

}  // namespace

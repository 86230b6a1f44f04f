// XML property lists: round trips, the text the writer makes, and damaged input refused cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "corefoundation/CFHolder.h"
#include "corefoundation/CFTesting.h"
#include "corefoundation/CoreFoundation.h"

namespace {

using vexo::cf::Holder;

// Checks the XML property-list writer and reader against each other, against fixed text and
// against damaged input. Small helpers wrap bytes and numbers in Holders; passed as temporaries
// they live until the end of the statement, by which time a container has retained them. A sample
// tree made from them feeds the round-trip and deep-copy tests, and a table of bad documents feeds
// the reader one at a time. Errors come back as objects the caller owns, so tests that receive one
// release it by hand. Two of the tests also compare the live-object count to catch leaks.
Holder<CFDataRef> bytes(const std::string& s) {
    return Holder<CFDataRef>(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(s.data()), static_cast<CFIndex>(s.size())));
}

// Takes the length from the data object, not from a terminator, so zero bytes survive. The result
// is a copy and may outlive d, which is only borrowed.
std::string text(CFDataRef d) {
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(d)),
                       static_cast<size_t>(CFDataGetLength(d)));
}

Holder<CFNumberRef> number(SInt64 v) {
    return Holder<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberSInt64Type, &v));
}

Holder<CFNumberRef> real(Float64 v) {
    return Holder<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberFloat64Type, &v));
}

// A state tree like an Audio Unit's class info, with every value type and awkward text.
Holder<CFDictionaryRef> sampleTree() {
    Holder<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                               &kCFTypeDictionaryValueCallBacks));
    // Zero bytes and bytes above 0x7F would be damaged if the data were treated as text. Seven
    // bytes are two groups of three plus one, so the base64 form also needs padding.
    const UInt8 raw[] = {0, 1, 2, 0xFF, 0xFE, 0, 0x80};
    Holder<CFDataRef> data(CFDataCreate(nullptr, raw, sizeof raw));
    // Markup characters and a non-ASCII letter, so the round trip holds only if the writer escapes
    // them and the reader undoes it.
    Holder<CFStringRef> name(
        CFStringCreateWithCString(nullptr, "<Caf\xC3\xA9 & \"Bar\">", kCFStringEncodingUTF8));
    CFDictionarySetValue(d.get(), CFSTR("version"), number(0).get());
    CFDictionarySetValue(d.get(), CFSTR("manufacturer"), number(-1).get());
    // The magnitude of this value is 2^63, one more than the largest SInt64, so a reader that
    // parsed the digits as a positive SInt64 and negated afterwards would overflow.
    CFDictionarySetValue(d.get(), CFSTR("big"), number(INT64_MIN).get());
    CFDictionarySetValue(d.get(), CFSTR("data"), data.get());
    CFDictionarySetValue(d.get(), CFSTR("name"), name.get());
    // 0.1 has no exact binary form, so the writer must print enough digits to read back the same
    // double, or the trees would compare unequal.
    CFDictionarySetValue(d.get(), CFSTR("gain"), real(0.1).get());
    CFDictionarySetValue(d.get(), CFSTR("on"), kCFBooleanTrue);
    Holder<CFMutableArrayRef> list(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFArrayAppendValue(list.get(), kCFBooleanFalse);
    Holder<CFDictionaryRef> empty(CFDictionaryCreate(
        nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFArrayAppendValue(list.get(), empty.get());
    CFDictionarySetValue(d.get(), CFSTR("list"), list.get());
    // Moves the one reference into a Holder of the immutable type. The count does not change, so
    // nothing is released here and nothing leaks.
    return Holder<CFDictionaryRef>(d.release());
}

TEST(PropertyList, XmlRoundTripGivesAnEqualTree) {
    // Counted outside the inner block, so that the tree, the XML data and the tree read back are
    // all gone before the second count.
    const CFIndex before = vexo::cf::liveObjectCount();
    {
        Holder<CFDictionaryRef> tree = sampleTree();
        CFErrorRef error = nullptr;
        Holder<CFDataRef> xml(
            CFPropertyListCreateData(nullptr, tree.get(), kCFPropertyListXMLFormat_v1_0, 0, &error));
        ASSERT_TRUE(xml);
        EXPECT_EQ(error, nullptr);
        // Starts at 0, so a match below shows that the reader filled in the format.
        CFPropertyListFormat format = 0;
        Holder<CFPropertyListRef> back(
            CFPropertyListCreateWithData(nullptr, xml.get(), kCFPropertyListImmutable, &format, &error));
        ASSERT_TRUE(back) << text(xml.get());
        EXPECT_EQ(format, kCFPropertyListXMLFormat_v1_0);
        EXPECT_TRUE(CFEqual(back.get(), tree.get())) << text(xml.get());
        // Immutable on request: the dictionary refuses changes.
        CFDictionarySetValue(back.as<CFMutableDictionaryRef>(), CFSTR("x"), kCFBooleanTrue);
        EXPECT_FALSE(CFDictionaryContainsKey(static_cast<CFDictionaryRef>(back.get()), CFSTR("x")));
    }
    EXPECT_EQ(vexo::cf::liveObjectCount(), before);
}

TEST(PropertyList, WriterTextIsSortedIndentedAndEscaped) {
    Holder<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                               &kCFTypeDictionaryValueCallBacks));
    // The keys go in as b, a, PluginState and must come out as PluginState, a, b: order follows
    // character codes, where capitals precede small letters, not the order of insertion.
    CFDictionarySetValue(d.get(), CFSTR("b"), CFSTR("x<y&z"));
    CFDictionarySetValue(d.get(), CFSTR("a"), number(7).get());
    // Four bytes encode as "VmV4" for "Vex" and "bw==" for the single "o" left over, which is the
    // base64 line expected below.
    CFDictionarySetValue(d.get(), CFSTR("PluginState"), bytes("Vexo").get());
    Holder<CFDataRef> xml(
        CFPropertyListCreateData(nullptr, d.get(), kCFPropertyListXMLFormat_v1_0, 0, nullptr));
    ASSERT_TRUE(xml);
    EXPECT_EQ(text(xml.get()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n"
              "\t<key>PluginState</key>\n"
              "\t<data>\n"
              "\tVmV4bw==\n"
              "\t</data>\n"
              "\t<key>a</key>\n"
              "\t<integer>7</integer>\n"
              "\t<key>b</key>\n"
              "\t<string>x&lt;y&amp;z</string>\n"
              "</dict>\n"
              "</plist>\n");
}

TEST(PropertyList, ReaderTakesTheFormsHostsWrite) {
    // Starts with a UTF-8 byte order mark, then a comment and a document type with an internal
    // subset, all of which the reader has to pass over. The values use variant spellings: spaces
    // around a hexadecimal integer, a named infinity, character references beside CDATA, a
    // self-closed string, and base64 broken over indented lines.
    const std::string xml =
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- preset -->\n"
        "<!DOCTYPE plist [ <!ENTITY x \"y\"> ]>\n"
        "<plist version=\"1.0\"><dict>"
        "<key>n</key><integer> 0x1F </integer>"
        "<key>r</key><real>-infinity</real>"
        "<key>s</key><string>&#x263A;&#65;<![CDATA[<raw>]]></string>"
        "<key>e</key><string/>"
        "<key>d</key><data>\n  AAEC\n  Aw==\n</data>"
        "<key>t</key><true/>"
        "</dict></plist>";
    // The input data is a temporary that is freed when this statement ends, so the tree must not
    // point into it.
    Holder<CFPropertyListRef> p(CFPropertyListCreateWithData(nullptr, bytes(xml).get(), 0, nullptr, nullptr));
    ASSERT_TRUE(p);
    // Borrowed from p, as are the values looked up below, so none of them is released here.
    CFDictionaryRef d = static_cast<CFDictionaryRef>(p.get());
    SInt32 n = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(d, CFSTR("n"))), kCFNumberSInt32Type, &n);
    EXPECT_EQ(n, 31);
    Float64 r = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(d, CFSTR("r"))), kCFNumberFloat64Type, &r);
    EXPECT_TRUE(std::isinf(r) && r < 0);
    char s[32];
    ASSERT_TRUE(CFStringGetCString(static_cast<CFStringRef>(CFDictionaryGetValue(d, CFSTR("s"))), s, sizeof s,
                                   kCFStringEncodingUTF8));
    // The literal is split in two because a hex escape takes every hex digit that follows, and the
    // "A" would otherwise be read as part of \xBA.
    EXPECT_STREQ(s,
                 "\xE2\x98\xBA"
                 "A<raw>");
    EXPECT_EQ(CFStringGetLength(static_cast<CFStringRef>(CFDictionaryGetValue(d, CFSTR("e")))), 0);
    CFDataRef data = static_cast<CFDataRef>(CFDictionaryGetValue(d, CFSTR("d")));
    ASSERT_EQ(CFDataGetLength(data), 4);
    // "AAEC" decodes to 0, 1, 2 and "Aw==" to 3, so four bytes come out with 3 as the last.
    EXPECT_EQ(CFDataGetBytePtr(data)[3], 3);
    // Compares pointers: a true value read from XML is the shared constant itself, not a new
    // object equal to it.
    EXPECT_EQ(CFDictionaryGetValue(d, CFSTR("t")), kCFBooleanTrue);
}

// The name becomes part of the test's name, so it has to be unique in the table and made of
// characters GoogleTest accepts there. The code is the one expected from CFErrorGetCode.
struct DamagedCase {
    const char* name;
    std::string xml;
    CFIndex code;
};

class DamagedPropertyList : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedPropertyList, GivesAnErrorAndNoTree) {
    const CFIndex before = vexo::cf::liveObjectCount();
    CFErrorRef error = nullptr;
    CFPropertyListRef p =
        CFPropertyListCreateWithData(nullptr, bytes(GetParam().xml).get(), 0, nullptr, &error);
    EXPECT_EQ(p, nullptr);
    // Stops the test at once if there is no error object, because the lines below read from it.
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(CFErrorGetCode(error), GetParam().code);
    EXPECT_TRUE(CFEqual(CFErrorGetDomain(error), kCFErrorDomainCocoa));
    CFRelease(error);
    // Some inputs break off after part of a tree exists, such as the truncated one, which ends
    // after a complete key. The reader has to free those parts before it returns null.
    EXPECT_EQ(vexo::cf::liveObjectCount(), before);
}

// Opens all the arrays and then closes them, so nested(2) gives two opening and two closing tags.
// The tags balance at any depth, which leaves the "deep" row no unclosed element to fail on.
std::string nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<array>";
    for (int i = 0; i < depth; ++i) s += "</array>";
    return s;
}

// A few rows sit right at a limit. 9223372036854775808 is 2^63, one above the largest SInt64; a
// single base64 character carries 6 bits, too few for a byte; and 0xD800 is a surrogate, which is
// no character by itself. The binary row is the only one with a different code, so a caller can
// tell an unsupported format from a damaged document.
INSTANTIATE_TEST_SUITE_P(
    Inputs, DamagedPropertyList,
    ::testing::Values(
        DamagedCase{"empty", "", 3840}, DamagedCase{"truncated", "<plist><dict><key>a</key>", 3840},
        DamagedCase{"unclosed", "<dict><key>a</key><string>x</dict>", 3840},
        DamagedCase{"keyless", "<dict><string>x</string></dict>", 3840},
        DamagedCase{"strayKey", "<array><key>a</key></array>", 3840},
        DamagedCase{"unknown", "<date>2024-01-01T00:00:00Z</date>", 3840},
        DamagedCase{"base64", "<data>AB$C</data>", 3840}, DamagedCase{"base64len", "<data>A</data>", 3840},
        DamagedCase{"overflow", "<integer>9223372036854775808</integer>", 3840},
        DamagedCase{"notInteger", "<integer>12abc</integer>", 3840},
        DamagedCase{"notReal", "<real>1,5</real>", 3840},
        DamagedCase{"entity", "<string>&bogus;</string>", 3840},
        DamagedCase{"charRef", "<string>&#xD800;</string>", 3840},
        DamagedCase{"utf8", "<string>\xC3</string>", 3840}, DamagedCase{"trailing", "<true/><false/>", 3840},
        DamagedCase{"boolContent", "<true>yes</true>", 3840}, DamagedCase{"deep", nested(400), 3840},
        DamagedCase{"binary", "bplist00\x01\x02", 3841}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PropertyList, WriterRefusesTreesThatAreNotPropertyLists) {
    Holder<CFURLRef> url(CFURLCreateWithFileSystemPath(nullptr, CFSTR("/tmp"), kCFURLPOSIXPathStyle, true));
    Holder<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                               &kCFTypeDictionaryValueCallBacks));
    // The dictionary accepts any Core Foundation object, so the URL gets in here and is refused
    // only when the writer walks the tree.
    CFDictionarySetValue(d.get(), CFSTR("where"), url.get());
    CFErrorRef error = nullptr;
    EXPECT_EQ(CFPropertyListCreateData(nullptr, d.get(), kCFPropertyListXMLFormat_v1_0, 0, &error), nullptr);
    ASSERT_NE(error, nullptr);
    CFRelease(error);

    Holder<CFMutableDictionaryRef> numericKey(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // Legal in a dictionary but not in a property list, where keys must be strings. The refusal
    // holds for the binary format too, and a null error pointer is accepted.
    CFDictionarySetValue(numericKey.get(), number(1).get(), kCFBooleanTrue);
    EXPECT_FALSE(CFPropertyListIsValid(numericKey.get(), kCFPropertyListXMLFormat_v1_0));
    EXPECT_EQ(
        CFPropertyListCreateData(nullptr, numericKey.get(), kCFPropertyListBinaryFormat_v1_0, 0, nullptr),
        nullptr);

    // A container that holds itself would never end.
    Holder<CFMutableArrayRef> loop(CFArrayCreateMutable(nullptr, 0, nullptr));
    // Null call-backs keep the array from retaining itself. With the type call-backs it would own
    // a reference to itself and never be freed.
    CFArrayAppendValue(loop.get(), loop.get());
    EXPECT_FALSE(CFPropertyListIsValid(loop.get(), kCFPropertyListXMLFormat_v1_0));
}

TEST(PropertyList, DeepCopiesAreIndependentAndMutableOnRequest) {
    Holder<CFDictionaryRef> tree = sampleTree();
    Holder<CFPropertyListRef> copy(
        CFPropertyListCreateDeepCopy(nullptr, tree.get(), kCFPropertyListMutableContainers));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(CFEqual(copy.get(), tree.get()));
    // The lookup returns a pointer to const, so the const has to be cast away before the array can
    // be changed. That is allowed because the copy was made with mutable containers, nested ones
    // included. The list still belongs to the copy and is not released here.
    CFMutableArrayRef list = static_cast<CFMutableArrayRef>(
        const_cast<void*>(CFDictionaryGetValue(static_cast<CFDictionaryRef>(copy.get()), CFSTR("list"))));
    CFArrayAppendValue(list, kCFBooleanTrue);
    // If the copy shared its list with the tree, the added value would appear in both and they
    // would still be equal.
    EXPECT_FALSE(CFEqual(copy.get(), tree.get()));
}

}  // namespace

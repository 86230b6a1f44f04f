// Reference counts, dealloc, autorelease pools, classes by name and their bundles, and string
// conversion.
#include "Tracked.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Follows object lifetimes through retain, release and nested autorelease pools, with a counter
// handed to each tracked object to show when it is deallocated. Pools form a stack: an
// autoreleased object belongs to the innermost one, so the order in which pools are made and
// released matters. Further tests find classes by name while their registration is in scope,
// locate the bundle of a class, and convert text between UTF-8 and UTF-16, where malformed input
// turns into U+FFFD.
TEST(NSObjectCount, LastReleaseDeallocsOnce) {
    const std::int64_t live = standin::liveObjects();
    int deallocs = 0;
    auto* o = new Tracked<NSObject>(&deallocs);
    EXPECT_EQ(o->retainCount(), 1u);
    EXPECT_EQ(o->retain(), o);
    EXPECT_EQ(o->retainCount(), 2u);
    o->release();
    EXPECT_EQ(deallocs, 0);
    o->release();
    EXPECT_EQ(deallocs, 1);
    EXPECT_EQ(standin::liveObjects(), live);
}

TEST(AutoreleasePool, ReleasesItsObjectsWhenDrained) {
    int deallocs = 0;
    auto* pool = new NSAutoreleasePool();
    // This object has two references, one for the pool to release and one for the test. The drain
    // takes only the first, so just the other object dies there.
    auto* kept = objc_retain(objc_autorelease(new Tracked<NSObject>(&deallocs)));
    objc_autorelease(new Tracked<NSObject>(&deallocs));
    EXPECT_EQ(deallocs, 0);
    pool->drain();
    EXPECT_EQ(deallocs, 1);
    EXPECT_EQ(kept->retainCount(), 1u);
    kept->release();
    EXPECT_EQ(deallocs, 2);
}

TEST(AutoreleasePool, OuterPoolDrainsThePoolsNestedInIt) {
    int deallocs = 0;
    auto* outer = new NSAutoreleasePool();
    objc_autorelease(new Tracked<NSObject>(&deallocs));
    auto* inner = new NSAutoreleasePool();
    // An object autoreleased twice is released twice.
    auto* twice = new Tracked<NSObject>(&deallocs);
    // The extra retain pays for the second autorelease; without it the pool would release an
    // object that was already gone.
    twice->retain();
    twice->autorelease();
    twice->autorelease();
    (void)inner;
    outer->release();  // drains inner first, then its own objects
    // One object from the outer pool plus the one autoreleased twice, which is still deallocated
    // only once.
    EXPECT_EQ(deallocs, 2);
    // Objects autoreleased now go to no pool; make one to prove the stack is empty again.
    auto* pool = new NSAutoreleasePool();
    objc_autorelease(new Tracked<NSObject>(&deallocs));
    pool->release();
    EXPECT_EQ(deallocs, 3);
}

// A distinct subclass, so that dynamic_cast can tell which factory made an instance.
class Registered : public NSObject {
public:
    static NSObject* make() { return new Registered(); }
};

TEST(Runtime, ClassesAreFoundByNameWhileRegistered) {
    EXPECT_EQ(NSClassFromString("VexoTestRegistered"), nullptr);
    {
        // The registrations last until the end of this block, and the name must be unknown again
        // after it.
        standin::ClassRegistration reg("VexoTestRegistered", &Registered::make);
        // This factory returns null, so the cast below would fail if the later registration
        // replaced the first.
        standin::ClassRegistration duplicate("VexoTestRegistered",
                                             [] { return static_cast<NSObject*>(nullptr); });
        Class cls = NSClassFromString("VexoTestRegistered");
        ASSERT_NE(cls, nullptr);
        EXPECT_STREQ(NSStringFromClass(cls).UTF8String(), "VexoTestRegistered");
        NSObject* instance = class_createInstance(cls, 0);
        EXPECT_NE(dynamic_cast<Registered*>(instance), nullptr);  // the first registration wins
        // The created instance belongs to the caller, which has to release it.
        objc_release(instance);
        // Each registration still knows its own class.
        EXPECT_EQ(reg.registeredClass(), cls);
        EXPECT_NE(duplicate.registeredClass(), cls);
    }
    EXPECT_EQ(NSClassFromString("VexoTestRegistered"), nullptr);
    EXPECT_EQ(class_createInstance(nullptr, 0), nullptr);
}

// A class of the main program belongs to the main bundle: the folder of the executable.
TEST(Runtime, BundleForClassOfTheMainProgram) {
    standin::ClassRegistration reg("VexoTestBundled", &Registered::make);
    NSBundle* bundle = NSBundle::bundleForClass(reg.registeredClass());
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle, NSBundle::mainBundle());
    // Given a null buffer, realpath allocates the result with malloc, so it is copied into a
    // string and then freed.
    char* exe = realpath("/proc/self/exe", nullptr);
    ASSERT_NE(exe, nullptr);
    const std::string program(exe);
    std::free(exe);
    // Everything before the last slash is the folder: "/a/b/test" gives "/a/b".
    EXPECT_EQ(std::string(bundle->bundlePath().UTF8String()), program.substr(0, program.rfind('/')));
    EXPECT_EQ(NSBundle::bundleForClass(nullptr), nullptr);
}

// The expected UTF-8 is kept apart from the input because malformed bytes do not come back as they
// went in.
struct Conversion {
    const char* name;
    std::string utf8;
    std::u16string utf16;
    std::string back;
};

void PrintTo(const Conversion& c, std::ostream* os) { *os << c.name; }

class StringConversion : public ::testing::TestWithParam<Conversion> {};

TEST_P(StringConversion, RoundTrips) {
    const Conversion& c = GetParam();
    const NSString s(c.utf8.c_str());
    EXPECT_EQ(s.utf16(), c.utf16);
    EXPECT_EQ(std::string(s.UTF8String()), c.back);
}

// The astral character takes two UTF-16 units, 0xD83C and 0xDFB9. The truncated, overlong and
// surrogate sequences each give a single U+FFFD for the whole sequence, not one per byte.
INSTANTIATE_TEST_SUITE_P(
    Texts, StringConversion,
    ::testing::Values(Conversion{"Ascii", "a", u"a", "a"},
                      Conversion{"TwoBytes", "\xC3\xA9", u"\u00E9", "\xC3\xA9"},
                      Conversion{"FunctionKey", "\xEF\x9C\x80", u"\uF700", "\xEF\x9C\x80"},
                      Conversion{"Astral", "\xF0\x9F\x8E\xB9", u"\U0001F3B9", "\xF0\x9F\x8E\xB9"},
                      Conversion{"StrayContinuation", "a\x80z", u"a\uFFFDz", "a\xEF\xBF\xBDz"},
                      Conversion{"Truncated", "\xE2\x82", u"\uFFFD", "\xEF\xBF\xBD"},
                      Conversion{"Overlong", "\xC0\xAF", u"\uFFFD", "\xEF\xBF\xBD"},
                      Conversion{"Surrogate", "\xED\xA0\x80", u"\uFFFD", "\xEF\xBF\xBD"}),
    [](const ::testing::TestParamInfo<Conversion>& info) { return std::string(info.param.name); });

TEST(String, UnpairedSurrogateBecomesReplacementInUtf8) {
    // The lone surrogate is stored as it is, hence length 1; it is replaced only on conversion to
    // UTF-8.
    const NSString s(std::u16string(1, u'\xD800'));
    EXPECT_EQ(s.length(), 1u);
    EXPECT_STREQ(s.UTF8String(), "\xEF\xBF\xBD");
    // An index past the end answers 0.
    EXPECT_EQ(s.characterAtIndex(5), 0);
    // The cast selects the constructor from a C string; null gives an empty string.
    EXPECT_STREQ(NSString(static_cast<const char*>(nullptr)).UTF8String(), "");
}

}  // namespace

// Ownership in the Core Foundation stand-in: retain counts, collection call-backs, copies, leaks.
#include <gtest/gtest.h>

#include "corefoundation/CFHolder.h"
#include "corefoundation/CFTesting.h"
#include "corefoundation/CoreFoundation.h"

namespace {

using vexo::cf::Holder;
using vexo::cf::liveObjectCount;

CFStringRef str(const char* s) { return CFStringCreateWithCString(nullptr, s, kCFStringEncodingUTF8); }

// The type call-backs make the dictionary retain what it stores and compare keys by content; the
// count checks below depend on both. The capacity 0 sets no limit.
CFMutableDictionaryRef typeDictionary() {
    return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks);
}

// Every test must leave as many live objects as it found.
class CFOwnership : public ::testing::Test {
protected:
    void SetUp() override { baseline_ = liveObjectCount(); }
    // Runs after the test body has returned, so Holders declared there have already released their
    // objects and do not count as leaks.
    void TearDown() override { EXPECT_EQ(liveObjectCount(), baseline_) << "objects leaked or freed twice"; }

private:
    CFIndex baseline_ = 0;
};

TEST_F(CFOwnership, RetainAndReleaseCountAndFree) {
    const CFIndex before = liveObjectCount();
    CFStringRef s = str("gain");
    EXPECT_EQ(liveObjectCount(), before + 1);
    EXPECT_EQ(CFGetRetainCount(s), 1);
    EXPECT_EQ(CFRetain(s), s);
    EXPECT_EQ(CFGetRetainCount(s), 2);
    CFRelease(s);
    EXPECT_EQ(CFGetRetainCount(s), 1);
    // The count went 1, 2, 1, so this release frees the string and s must not be used afterwards.
    CFRelease(s);
    EXPECT_EQ(liveObjectCount(), before);
    CFRelease(nullptr);  // tolerated
}

TEST_F(CFOwnership, ConstantStringsAreInternedAndImmortal) {
    CFStringRef a = CFSTR("PluginState");
    EXPECT_EQ(a, CFSTR("PluginState"));
    const CFIndex before = liveObjectCount();
    // One retain against three releases: an ordinary string would go 1, 2, 1, 0 and be freed by
    // the second release, and the length read below would touch freed memory.
    CFRetain(a);
    CFRelease(a);
    CFRelease(a);
    CFRelease(a);
    EXPECT_EQ(CFStringGetLength(a), 11);
    EXPECT_EQ(liveObjectCount(), before);
}

TEST_F(CFOwnership, TypeDictionaryRetainsKeysAndValuesAndReleasesThem) {
    Holder<CFStringRef> key(str("key")), value(str("value")), other(str("other"));
    Holder<CFMutableDictionaryRef> d(typeDictionary());
    CFDictionarySetValue(d.get(), key.get(), value.get());
    // One reference is the Holder's, the other the dictionary's.
    EXPECT_EQ(CFGetRetainCount(key.get()), 2);
    EXPECT_EQ(CFGetRetainCount(value.get()), 2);

    // Replacing releases the old value; setting a value to itself keeps it alive.
    CFDictionarySetValue(d.get(), key.get(), other.get());
    EXPECT_EQ(CFGetRetainCount(value.get()), 1);
    // Storing the value already present must cancel out: the count of other is 2 before and after.
    CFDictionarySetValue(d.get(), key.get(), other.get());
    EXPECT_EQ(CFGetRetainCount(other.get()), 2);

    // Lookup is by equality, not identity, and does not retain.
    Holder<CFStringRef> sameText(str("key"));
    EXPECT_EQ(CFDictionaryGetValue(d.get(), sameText.get()), other.get());
    EXPECT_EQ(CFGetRetainCount(other.get()), 2);

    CFDictionaryRemoveValue(d.get(), key.get());
    EXPECT_EQ(CFGetRetainCount(key.get()), 1);
    EXPECT_EQ(CFGetRetainCount(other.get()), 1);
    EXPECT_EQ(CFDictionaryGetCount(d.get()), 0);
}

TEST_F(CFOwnership, DictionaryCopiesShareValuesButNotChanges) {
    Holder<CFStringRef> value(str("value")), later(str("later"));
    Holder<CFMutableDictionaryRef> original(typeDictionary());
    CFDictionarySetValue(original.get(), CFSTR("a"), value.get());

    Holder<CFDictionaryRef> frozen(CFDictionaryCreateCopy(nullptr, original.get()));
    Holder<CFMutableDictionaryRef> copy(CFDictionaryCreateMutableCopy(nullptr, 0, original.get()));
    EXPECT_EQ(CFGetRetainCount(value.get()), 4);  // ours, the original's and one per copy
    EXPECT_TRUE(CFEqual(frozen.get(), original.get()));

    // These two changes touch only the mutable copy. Removing "a" there drops one reference to
    // value, so the count falls from 4 to 3: ours, the original's and the frozen copy's.
    CFDictionarySetValue(copy.get(), CFSTR("b"), later.get());
    CFDictionaryRemoveValue(copy.get(), CFSTR("a"));
    EXPECT_EQ(CFDictionaryGetValue(original.get(), CFSTR("a")), value.get());
    EXPECT_FALSE(CFDictionaryContainsKey(original.get(), CFSTR("b")));
    EXPECT_EQ(CFGetRetainCount(value.get()), 3);

    // An immutable dictionary cannot change, and its copy is itself once more.
    CFDictionarySetValue(frozen.as<CFMutableDictionaryRef>(), CFSTR("c"), later.get());
    // The cast changes only the static type; the object still knows it is immutable and ignores
    // the call.
    EXPECT_EQ(CFDictionaryGetCount(frozen.get()), 1);
    Holder<CFDictionaryRef> again(CFDictionaryCreateCopy(nullptr, frozen.get()));
    EXPECT_EQ(again.get(), frozen.get());
    EXPECT_FALSE(CFEqual(frozen.get(), copy.get()));
}

TEST_F(CFOwnership, NullCallBacksStorePointersAsTheyAre) {
    Holder<CFStringRef> value(str("value"));
    Holder<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(nullptr, 0, nullptr, nullptr));
    static int key;
    CFDictionarySetValue(d.get(), &key, value.get());
    // Nothing is retained here, so the dictionary's pointer is good only while the Holder keeps
    // value alive.
    EXPECT_EQ(CFGetRetainCount(value.get()), 1);
    EXPECT_EQ(CFDictionaryGetValue(d.get(), &key), value.get());
    int otherKey = 0;
    // Both ints hold 0, yet the lookup misses, because without call-backs keys are compared by
    // address.
    EXPECT_EQ(CFDictionaryGetValue(d.get(), &otherKey), nullptr);
}

TEST_F(CFOwnership, CopyStringKeysAreCopiedNotShared) {
    Holder<CFStringRef> key(str("k"));
    Holder<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(
        nullptr, 0, &kCFCopyStringDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFDictionarySetValue(d.get(), key.get(), kCFBooleanTrue);
    const void* stored = nullptr;
    // The single slot is enough for the one entry, and the null argument skips the values. The key
    // returned is borrowed, so it is not released.
    CFDictionaryGetKeysAndValues(d.get(), &stored, nullptr);
    EXPECT_TRUE(CFEqual(stored, key.get()));
    // Immutable strings copy by retaining; the count shows the dictionary holds its own reference.
    EXPECT_EQ(CFGetRetainCount(key.get()), 2);
}

TEST_F(CFOwnership, ArraysRetainValuesAndCopiesStayApart) {
    Holder<CFStringRef> a(str("a")), b(str("b"));
    Holder<CFMutableArrayRef> list(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFArrayAppendValue(list.get(), a.get());
    CFArrayAppendValue(list.get(), b.get());
    Holder<CFArrayRef> frozen(CFArrayCreateCopy(nullptr, list.get()));
    // Three owners: the Holder, the list and the frozen copy.
    EXPECT_EQ(CFGetRetainCount(a.get()), 3);
    CFArrayRemoveValueAtIndex(list.get(), 0);
    EXPECT_EQ(CFArrayGetCount(list.get()), 1);
    EXPECT_EQ(CFArrayGetCount(frozen.get()), 2);
    EXPECT_EQ(CFArrayGetValueAtIndex(frozen.get(), 0), a.get());
    // Index 2 is one past the end of the frozen array and gives null.
    EXPECT_EQ(CFArrayGetValueAtIndex(frozen.get(), 2), nullptr);
    EXPECT_EQ(CFGetRetainCount(a.get()), 2);
}

TEST_F(CFOwnership, ContainersReleaseTheirContentsWhenFreed) {
    const CFIndex before = liveObjectCount();
    {
        Holder<CFMutableDictionaryRef> d(typeDictionary());
        Holder<CFMutableArrayRef> list(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        for (int i = 0; i < 5; ++i) {
            // The Holder lets go at the end of each pass, which leaves the array as the number's
            // only owner.
            Holder<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberIntType, &i));
            CFArrayAppendValue(list.get(), n.get());
        }
        CFDictionarySetValue(d.get(), CFSTR("list"), list.get());
        Holder<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("xyz"), 3));
        CFDictionarySetValue(d.get(), CFSTR("data"), data.get());
        EXPECT_GT(liveObjectCount(), before);
    }
    // Locals die in reverse order, so the dictionary goes last and holds the final references to
    // the list and the data. Freeing it has to free the list, and with it the five numbers.
    EXPECT_EQ(liveObjectCount(), before);
}

TEST_F(CFOwnership, HolderReleasesUnlessHandedOn) {
    const CFIndex before = liveObjectCount();
    CFStringRef kept;
    {
        Holder<CFStringRef> dropped(str("dropped"));
        Holder<CFStringRef> handed(str("handed"));
        // Gives up ownership without lowering the count, so the Holder's destructor leaves this
        // string alone while the other one is freed.
        kept = handed.release();
    }
    EXPECT_EQ(liveObjectCount(), before + 1);
    // Balances the reference taken over from the Holder; without it the fixture would report a
    // leak.
    CFRelease(kept);
}

}  // namespace

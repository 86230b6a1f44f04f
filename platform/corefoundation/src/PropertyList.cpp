// Property-list checks and deep copies.
#include <vector>

#include "PropertyListTree.h"
#include "corefoundation/CFArray.h"
#include "corefoundation/CFNumber.h"
#include "corefoundation/CFPropertyList.h"
#include "corefoundation/CFString.h"

namespace vexo::cf {

// Checks and copies property-list trees, and packs failure messages into error objects. The check
// and the copy are both recursive walks that branch on the type identifier, start at depth 0 and
// give up past the shared depth limit. A single unsupported node, null value or non-string key
// fails the whole tree. In the copy, Owned holders carry the partly built containers, so giving up
// at any level releases what was made so far.
void reportPropertyListError(CFErrorRef* error, CFIndex code, const std::string& message) {
    if (error == nullptr) return;
    *error = nullptr;
    Owned text(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(message.data()),
                                       static_cast<CFIndex>(message.size()), kCFStringEncodingUTF8, false));
    const void* keys[] = {kCFErrorDebugDescriptionKey};
    const void* values[] = {text.get()};
    // The message may quote input bytes that are not UTF-8, and then text is null. The count of 0
    // makes the error go out without a description instead of storing a null.
    Owned info(CFDictionaryCreate(nullptr, keys, values, text.get() != nullptr ? 1 : 0,
                                  &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    *error = CFErrorCreate(nullptr, kCFErrorDomainCocoa, code, static_cast<CFDictionaryRef>(info.get()));
}

}  // namespace vexo::cf

namespace {

using vexo::cf::kMaxPropertyListDepth;
using vexo::cf::Owned;

// The depth limit bounds the recursion, so even an array that contains itself ends with false.
bool validAt(CFTypeRef node, int depth) {
    if (node == nullptr || depth > kMaxPropertyListDepth) return false;
    const CFTypeID t = CFGetTypeID(node);
    if (t == CFStringGetTypeID() || t == CFDataGetTypeID() || t == CFNumberGetTypeID() ||
        t == CFBooleanGetTypeID())
        return true;
    if (t == CFArrayGetTypeID()) {
        CFArrayRef a = static_cast<CFArrayRef>(node);
        for (CFIndex i = 0; i < CFArrayGetCount(a); ++i)
            if (!validAt(CFArrayGetValueAtIndex(a, i), depth + 1)) return false;
        return true;
    }
    if (t == CFDictionaryGetTypeID()) {
        CFDictionaryRef d = static_cast<CFDictionaryRef>(node);
        const CFIndex n = CFDictionaryGetCount(d);
        std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
        CFDictionaryGetKeysAndValues(d, keys.data(), values.data());
        for (CFIndex i = 0; i < n; ++i)
            if (CFGetTypeID(keys[i]) != CFStringGetTypeID() || !validAt(values[i], depth + 1)) return false;
        return true;
    }
    return false;
}

// Returns a reference the caller owns, or null if any part cannot be copied. Strings, numbers and
// booleans are retained rather than duplicated, whatever mutability asks for.
CFTypeRef deepCopy(CFTypeRef node, CFOptionFlags mutability, int depth) {
    if (node == nullptr || depth > kMaxPropertyListDepth) return nullptr;
    const CFTypeID t = CFGetTypeID(node);
    if (t == CFStringGetTypeID() || t == CFNumberGetTypeID() || t == CFBooleanGetTypeID())
        return CFRetain(node);
    if (t == CFDataGetTypeID()) {
        // Only this option makes data mutable; with mutable containers alone, data is still copied
        // to an immutable object.
        if (mutability == kCFPropertyListMutableContainersAndLeaves)
            return CFDataCreateMutableCopy(nullptr, 0, static_cast<CFDataRef>(node));
        return CFDataCreate(nullptr, CFDataGetBytePtr(static_cast<CFDataRef>(node)),
                            CFDataGetLength(static_cast<CFDataRef>(node)));
    }
    if (t == CFArrayGetTypeID()) {
        CFArrayRef a = static_cast<CFArrayRef>(node);
        Owned copy(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        for (CFIndex i = 0; i < CFArrayGetCount(a); ++i) {
            // The array takes its own reference on append, and item drops the one from the
            // recursive call at the end of each round.
            Owned item(deepCopy(CFArrayGetValueAtIndex(a, i), mutability, depth + 1));
            if (item.get() == nullptr) return nullptr;
            CFArrayAppendValue(static_cast<CFMutableArrayRef>(const_cast<void*>(copy.get())), item.get());
        }
        if (mutability != kCFPropertyListImmutable) return copy.release();
        // The mutable array was only scaffolding: copy releases it on return, and the caller gets
        // the immutable one.
        return CFArrayCreateCopy(nullptr, static_cast<CFArrayRef>(copy.get()));
    }
    if (t == CFDictionaryGetTypeID()) {
        CFDictionaryRef d = static_cast<CFDictionaryRef>(node);
        const CFIndex n = CFDictionaryGetCount(d);
        std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
        CFDictionaryGetKeysAndValues(d, keys.data(), values.data());
        Owned copy(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                             &kCFTypeDictionaryValueCallBacks));
        for (CFIndex i = 0; i < n; ++i) {
            Owned value(deepCopy(values[i], mutability, depth + 1));
            // Keys are not deep-copied, since they must be strings and strings do not change.
            if (value.get() == nullptr || CFGetTypeID(keys[i]) != CFStringGetTypeID()) return nullptr;
            CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(const_cast<void*>(copy.get())), keys[i],
                                 value.get());
        }
        if (mutability != kCFPropertyListImmutable) return copy.release();
        return CFDictionaryCreateCopy(nullptr, static_cast<CFDictionaryRef>(copy.get()));
    }
    return nullptr;
}

}  // namespace

Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format) {
    // Other formats are refused before the tree is looked at.
    return format == kCFPropertyListXMLFormat_v1_0 && validAt(plist, 0);
}

CFPropertyListRef CFPropertyListCreateDeepCopy(CFAllocatorRef, CFPropertyListRef propertyList,
                                               CFOptionFlags mutabilityOption) {
    return deepCopy(propertyList, mutabilityOption, 0);
}

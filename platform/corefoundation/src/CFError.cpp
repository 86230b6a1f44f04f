// Errors: domain, code and user info, with the description the platform composes from them.
#include <string>

#include "CFStringObject.h"
#include "corefoundation/CFError.h"
#include "corefoundation/CFString.h"

// Holds an error as an immutable domain, code and optional user info, retaining both objects until
// it is destroyed. CFErrorCreate checks the argument types before building one, and the getters
// return borrowed parts. CFErrorCopyDescription prefers text from the user info and otherwise
// composes a sentence, giving the caller a reference to release.
struct __CFError final : CFRuntimeObject {
    __CFError(CFStringRef d, CFIndex c, CFDictionaryRef u)
        : CFRuntimeObject(kVexoTypeError),
          domain(static_cast<CFStringRef>(CFRetain(d))),
          code(c),
          userInfo(u != nullptr ? static_cast<CFDictionaryRef>(CFRetain(u)) : nullptr) {}
    ~__CFError() override {
        CFRelease(domain);
        CFRelease(userInfo);
    }

    const CFStringRef domain;
    const CFIndex code;
    const CFDictionaryRef userInfo;
};

const CFStringRef kCFErrorDomainCocoa = CFSTR("NSCocoaErrorDomain");
const CFStringRef kCFErrorDomainOSStatus = CFSTR("NSOSStatusErrorDomain");
const CFStringRef kCFErrorLocalizedDescriptionKey = CFSTR("NSLocalizedDescription");
const CFStringRef kCFErrorDebugDescriptionKey = CFSTR("NSDebugDescription");

namespace {
const __CFError* asError(CFErrorRef e) { return cfCast<__CFError>(e, kVexoTypeError); }
}  // namespace

CFTypeID CFErrorGetTypeID(void) { return kVexoTypeError; }

CFErrorRef CFErrorCreate(CFAllocatorRef, CFStringRef domain, CFIndex code, CFDictionaryRef userInfo) {
    // A null domain has type id 0, so this test rejects it as well and the constructor can rely on
    // a string.
    if (CFGetTypeID(domain) != CFStringGetTypeID()) return nullptr;
    // User info of the wrong type is discarded, but the error is still created.
    if (userInfo != nullptr && CFGetTypeID(userInfo) != CFDictionaryGetTypeID()) userInfo = nullptr;
    return new __CFError(domain, code, userInfo);
}

CFStringRef CFErrorGetDomain(CFErrorRef err) {
    const __CFError* e = asError(err);
    return e != nullptr ? e->domain : nullptr;
}

CFIndex CFErrorGetCode(CFErrorRef err) {
    const __CFError* e = asError(err);
    return e != nullptr ? e->code : 0;
}

CFStringRef CFErrorCopyDescription(CFErrorRef err) {
    const __CFError* e = asError(err);
    if (e == nullptr) return nullptr;
    for (CFStringRef key : {kCFErrorLocalizedDescriptionKey, kCFErrorDebugDescriptionKey}) {
        // Missing user info or a missing key gives null, whose type id is not a string's, so the
        // loop moves on.
        const void* v = CFDictionaryGetValue(e->userInfo, key);
        if (CFGetTypeID(v) == CFStringGetTypeID()) return static_cast<CFStringRef>(CFRetain(v));
    }
    // With domain NSOSStatusErrorDomain and code -50 this reads "The operation couldn't be
    // completed. (NSOSStatusErrorDomain error -50.)".
    const std::string text = "The operation couldn't be completed. (" + vexo::cf::utf8Of(e->domain) +
                             " error " + std::to_string(e->code) + ".)";
    return vexo::cf::stringFromUtf8(text);
}

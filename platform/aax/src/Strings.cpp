// AAX_CString: the plug-in side's string value, bounded to the length it promises.
#include <cstring>

#include "aax/Strings.h"

// Text from a C string, a std::string or another AAX_IString passes through assign, which cuts it
// to kMaxStringLength bytes, and a null pointer gives an empty string.
AAX_CString::AAX_CString(const char* str) { Set(str); }
AAX_CString::AAX_CString(const std::string& str) { assign(str.data(), str.size()); }
AAX_CString::AAX_CString(const AAX_IString& other) { Set(other.Get()); }

void AAX_CString::assign(const char* s, std::size_t n) {
    mString.assign(s, n < kMaxStringLength ? n : kMaxStringLength);
}

void AAX_CString::Set(const char* iString) {
    if (iString == nullptr) {
        mString.clear();
        return;
    }
    assign(iString, std::strlen(iString));
}

AAX_IString& AAX_CString::operator=(const AAX_IString& iOther) {
    if (&iOther != this) Set(iOther.Get());
    return *this;
}

AAX_IString& AAX_CString::operator=(const char* iString) {
    Set(iString);
    return *this;
}

AAX_CString& AAX_CString::operator=(const AAX_CString& other) {
    mString = other.mString;
    return *this;
}

void AAX_CString::Truncate(uint32_t n) {
    // The check keeps resize from padding a shorter string with null characters: "abc" becomes
    // "ab" for 2 but is unchanged for 5.
    if (mString.size() > n) mString.resize(n);
}

// NSString as a value: immutable UTF-16 text with the conversions the views use.
#pragma once

#include "appkit/Foundation.h"

#include <string>

class NSString {
public:
    NSString() = default;
    // From UTF-8; malformed sequences become U+FFFD. Literal text reads like @"...".
    NSString(const char* utf8);  // NOLINT(google-explicit-constructor)
    explicit NSString(std::u16string utf16);

    static NSString stringWithUTF8String(const char* utf8) { return NSString(utf8); }
    static NSString stringWithCharacters(const unichar* characters, NSUInteger length);

    NSUInteger length() const { return chars.size(); }
    // Beyond the end (where Foundation raises a range exception) the answer is 0.
    unichar characterAtIndex(NSUInteger index) const;
    // NUL-terminated UTF-8 that lives as long as this string; unpaired surrogates become U+FFFD.
    const char* UTF8String() const;
    BOOL isEqualToString(const NSString& other) const { return chars == other.chars ? YES : NO; }
    bool operator==(const NSString& other) const { return chars == other.chars; }

    const std::u16string& utf16() const { return chars; }

private:
    std::u16string chars;
    mutable std::string utf8;
    mutable bool utf8Ready = false;
};

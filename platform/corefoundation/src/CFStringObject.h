// The string object, shared with the other objects that hold or produce text.
#pragma once

#include <string>

#include "CFObject.h"

struct __CFString final : CFRuntimeObject {
    explicit __CFString(std::u16string units);
    __CFString(std::u16string units, Immortal);

    bool equals(const CFRuntimeObject& other) const override;
    CFHashCode hash() const override;

    const std::u16string units;
    // UTF-8 form, made once; empty when the text holds an unpaired surrogate.
    std::string utf8;
    bool utf8Valid = true;
    bool ascii = true;

private:
    void makeUtf8();
};

namespace vexo::cf {
// Strict UTF-8 decoding (no overlong forms, surrogates or values past U+10FFFF).
bool decodeUtf8(const unsigned char* bytes, size_t size, std::u16string* out);
// A new string from UTF-8 text; null when it is not valid UTF-8.
CFStringRef stringFromUtf8(const std::string& text);
// The UTF-8 text of a string object, empty for null or non-strings.
std::string utf8Of(CFStringRef s);
}  // namespace vexo::cf

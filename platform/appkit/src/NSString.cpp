// NSString: UTF-8 to UTF-16 and back, with U+FFFD for what does not convert.
#include "appkit/NSString.h"

namespace {

// Stores text as UTF-16 units and converts at the edges: the constructor decodes UTF-8 on the way
// in, and UTF8String encodes it again on first request and keeps the result. Malformed input never
// fails a conversion; it becomes the replacement character and reading goes on after it.
constexpr char16_t kReplacement = 0xFFFD;

// Code points from 0x10000 up become a surrogate pair: 0x1F600 leaves 0xF600, whose upper bits
// give 0xD83D and lower ten bits 0xDE00.
void appendUtf16(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

NSString::NSString(const char* utf8) {
    if (utf8 == nullptr) return;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    while (*s != 0) {
        const unsigned char c = *s;
        // The lead byte's top bits tell how many continuation bytes follow; 0xE2 announces two. A
        // stray continuation byte or a lead from 0xF8 up gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0) {
            chars.push_back(kReplacement);
            ++s;
            continue;
        }
        // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for one, two or three
        // continuation bytes.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        int i = 1;
        for (; i <= extra; ++i) {
            if ((s[i] & 0xC0) != 0x80) break;  // also stops at the terminating NUL
            cp = (cp << 6) | (s[i] & 0x3F);
        }
        // The smallest value each length may encode, which rejects overlong forms: C0 80 decodes
        // to 0, below 0x80.
        static constexpr char32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
        if (i <= extra || cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            chars.push_back(kReplacement);
            // For E2 82 41, i is 2, so one replacement is written and 41 is read next as a letter.
            s += i;  // skip the lead byte and the continuation bytes that were well formed
            continue;
        }
        appendUtf16(chars, cp);
        s += extra + 1;
    }
}

NSString::NSString(std::u16string utf16) : chars(std::move(utf16)) {}

NSString NSString::stringWithCharacters(const unichar* characters, NSUInteger length) {
    if (characters == nullptr) return NSString();
    return NSString(std::u16string(reinterpret_cast<const char16_t*>(characters), length));
}

unichar NSString::characterAtIndex(NSUInteger index) const { return index < chars.size() ? chars[index] : 0; }

const char* NSString::UTF8String() const {
    // The returned pointer refers to this cached copy, so it must not be used after the string is
    // gone.
    if (!utf8Ready) {
        utf8.clear();
        for (std::size_t i = 0; i < chars.size(); ++i) {
            char32_t cp = chars[i];
            // Only a high surrogate directly followed by a low one is joined; a lone half becomes
            // the replacement character below.
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < chars.size() && chars[i + 1] >= 0xDC00 &&
                chars[i + 1] <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
                ++i;
            } else if (cp >= 0xD800 && cp <= 0xDFFF) {
                cp = kReplacement;
            }
            appendUtf8(utf8, cp);
        }
        utf8Ready = true;
    }
    return utf8.c_str();
}

// Immutable strings held as UTF-16 with a UTF-8 copy for the C-string accessors.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "CFStringObject.h"
#include "corefoundation/CFString.h"

using vexo::cf::decodeUtf8;

// Builds string objects and answers the CFString calls on them. Bytes from a caller pass through
// decode into UTF-16 units, and the constructor derives the UTF-8 text and its two flags from
// those units, so the two forms agree from the start. Lengths, indexes, ranges, comparison and
// search all count UTF-16 units, not characters or bytes. Accessors resolve their argument through
// asString and handle a null result themselves. Constant strings sit in one table that is shared
// by all threads and guarded by a lock.
__CFString::__CFString(std::u16string u) : CFRuntimeObject(kVexoTypeString), units(std::move(u)) {
    makeUtf8();
}

// Used for the entries of the constant-string table; the text is derived exactly as in the other
// constructor.
__CFString::__CFString(std::u16string u, Immortal i)
    : CFRuntimeObject(kVexoTypeString, i), units(std::move(u)) {
    makeUtf8();
}

// Walks the units once, joins surrogate pairs into one code point and writes one to four bytes for
// each. As units is const, one run per object is enough.
void __CFString::makeUtf8() {
    utf8.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        // Surrogates are above 0x80 too, so ascii is already cleared if the early return below is
        // taken.
        if (c >= 0x80) ascii = false;
        // The bound on i + 1 keeps a high surrogate at the very end from reading past the text; it
        // then falls to the next branch as unpaired.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The ++i also
            // consumes the low half, so the loop does not meet it again.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Bytes written so far are dropped, so utf8 is either complete or empty. The flag is
            // what tells this case from a string that really is empty.
            utf8Valid = false;
            utf8.clear();
            return;
        }
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // U+20AC becomes E2 82 AC: the top 4 bits go in the lead byte, then two groups of 6
            // bits.
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

// The cast relies on other being a string, so the type has to be settled before the call. Units
// are compared exactly, with no case folding or normalisation.
bool __CFString::equals(const CFRuntimeObject& other) const {
    return units == static_cast<const __CFString&>(other).units;
}

// Covers the same units that equals compares, so equal strings hash alike. Change the two
// together.
CFHashCode __CFString::hash() const { return cfHashBytes(units.data(), units.size() * sizeof(char16_t)); }

namespace vexo::cf {

// The lead byte gives the payload bits and the number of continuation bytes; the finished value is
// range-checked and stored as one or two units. Zero bytes decode to an empty text and count as
// success.
bool decodeUtf8(const unsigned char* p, size_t n, std::u16string* out) {
    out->clear();
    out->reserve(n);
    size_t i = 0;
    while (i < n) {
        unsigned char b = p[i];
        char32_t c;
        size_t extra;
        if (b < 0x80) {
            c = b;
            extra = 0;
        } else if (b >= 0xC2 && b <= 0xDF) {
            // C0 and C1 are left out of this range because they could only begin overlong forms of
            // values below 0x80.
            c = b & 0x1F;
            extra = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            c = b & 0x0F;
            extra = 2;
        } else if (b >= 0xF0 && b <= 0xF4) {
            c = b & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // n - i counts the lead byte too, so extra + 1 bytes are needed. With two bytes left and
        // extra at 2 the test is 2 <= 2 and fails the input, which keeps p[i + k] in bounds.
        if (n - i <= extra && extra > 0) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            c = (c << 6) | (p[i + k] & 0x3F);
        }
        // Two-byte forms need no test here, as a lead of C2 already gives at least 0x80. E0 80 80
        // would give 0 and F4 90 80 80 would give 0x110000; both are refused.
        if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF))) return false;
        if (c >= 0xD800 && c <= 0xDFFF) return false;
        if (c >= 0x10000) {
            c -= 0x10000;
            // Reverses the joining in makeUtf8: 0x1F600 less 0x10000 is 0xF600, which splits into
            // D83D and DE00.
            out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out->push_back(static_cast<char16_t>(c));
        }
        i += extra + 1;
    }
    return true;
}

CFStringRef stringFromUtf8(const std::string& text) {
    std::u16string units;
    if (!decodeUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size(), &units)) return nullptr;
    return new __CFString(std::move(units));
}

// A string with an unpaired surrogate also gives empty text, so an empty result does not prove
// that the string is empty.
std::string utf8Of(CFStringRef s) {
    const __CFString* str = cfCast<__CFString>(s, kVexoTypeString);
    return str != nullptr ? str->utf8 : std::string();
}

}  // namespace vexo::cf

namespace {

const __CFString* asString(CFStringRef s) { return cfCast<__CFString>(s, kVexoTypeString); }

bool decode(const UInt8* bytes, size_t n, CFStringEncoding encoding, std::u16string* out) {
    switch (encoding) {
        case kCFStringEncodingUTF8: return decodeUtf8(bytes, n, out);
        case kCFStringEncodingASCII:
        case kCFStringEncodingISOLatin1:
            out->clear();
            for (size_t i = 0; i < n; ++i) {
                // Latin 1 byte values equal their code points, so both encodings share this loop
                // and only ASCII refuses the upper half.
                if (encoding == kCFStringEncodingASCII && bytes[i] >= 0x80) return false;
                out->push_back(bytes[i]);
            }
            return true;
        default: return false;
    }
}

// The encoded bytes of a string, without terminator; false when it does not convert.
bool encode(const __CFString& s, CFStringEncoding encoding, std::string* out) {
    switch (encoding) {
        case kCFStringEncodingUTF8:
            if (!s.utf8Valid) return false;
            *out = s.utf8;
            return true;
        case kCFStringEncodingASCII:
        case kCFStringEncodingISOLatin1: {
            // The first unit value that does not fit. Surrogates lie far above both limits, so one
            // unit at a time is enough here.
            const char16_t limit = encoding == kCFStringEncodingASCII ? 0x80 : 0x100;
            out->clear();
            for (char16_t c : s.units) {
                if (c >= limit) return false;
                out->push_back(static_cast<char>(c));
            }
            return true;
        }
        default: return false;
    }
}

// Folds ASCII and Latin 1 capitals only, such as 0xC9 to 0xE9; other letters compare exactly. 0xD7
// is the multiplication sign and has no lower case.
char16_t fold(char16_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    return c;
}

bool unitsEqual(const char16_t* a, const char16_t* b, size_t n, bool caseless) {
    for (size_t i = 0; i < n; ++i)
        if (caseless ? fold(a[i]) != fold(b[i]) : a[i] != b[i]) return false;
    return true;
}

}  // namespace

CFTypeID CFStringGetTypeID(void) { return kVexoTypeString; }

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding encoding) {
    if (cStr == nullptr) return nullptr;
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(cStr),
                                   static_cast<CFIndex>(std::strlen(cStr)), encoding, false);
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation) {
    // A null pointer is accepted only with a zero count, which makes an empty string.
    if (numBytes < 0 || (bytes == nullptr && numBytes > 0)) return nullptr;
    size_t n = static_cast<size_t>(numBytes);
    // An external UTF-8 representation may start with a byte-order mark, which is not text.
    if (isExternalRepresentation && encoding == kCFStringEncodingUTF8 && n >= 3 && bytes[0] == 0xEF &&
        bytes[1] == 0xBB && bytes[2] == 0xBF) {
        bytes += 3;
        n -= 3;
    }
    std::u16string units;
    if (!decode(bytes, n, encoding, &units)) return nullptr;
    return new __CFString(std::move(units));
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* chars, CFIndex numChars) {
    if (numChars < 0 || (chars == nullptr && numChars > 0)) return nullptr;
    return new __CFString(
        std::u16string(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(numChars)));
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef theString) {
    // Strings are immutable, so a copy is the same object once more.
    if (asString(theString) == nullptr) return nullptr;
    // The extra retain gives the caller a reference of its own to release, as with any other
    // Create call.
    return static_cast<CFStringRef>(CFRetain(theString));
}

CFIndex CFStringGetLength(CFStringRef theString) {
    const __CFString* s = asString(theString);
    return s != nullptr ? static_cast<CFIndex>(s->units.size()) : 0;
}

UniChar CFStringGetCharacterAtIndex(CFStringRef theString, CFIndex idx) {
    const __CFString* s = asString(theString);
    // Zero is also a legal unit, so callers that must tell the cases apart check the length first.
    if (s == nullptr || idx < 0 || static_cast<size_t>(idx) >= s->units.size()) return 0;
    return s->units[static_cast<size_t>(idx)];
}

void CFStringGetCharacters(CFStringRef theString, CFRange range, UniChar* buffer) {
    const __CFString* s = asString(theString);
    if (s == nullptr || buffer == nullptr || range.location < 0 || range.length < 0) return;
    const size_t start = static_cast<size_t>(range.location);
    const size_t count = static_cast<size_t>(range.length);
    // Start is tested first so that the subtraction cannot wrap, and no sum is formed that could
    // overflow. With 5 units, start 3 and count 3, 3 > 2 leaves the buffer untouched.
    if (start > s->units.size() || count > s->units.size() - start) return;
    std::memcpy(buffer, s->units.data() + start, count * sizeof(UniChar));
}

Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding) {
    if (buffer == nullptr || bufferSize <= 0) return false;
    // Done before anything can fail, so a false return still leaves an empty C string in the
    // buffer.
    buffer[0] = 0;
    const __CFString* s = asString(theString);
    std::string bytes;
    if (s == nullptr || !encode(*s, encoding, &bytes)) return false;
    // The terminator needs room as well: five bytes of text need a bufferSize of at least 6. Text
    // is not truncated to fit.
    if (bytes.size() + 1 > static_cast<size_t>(bufferSize)) return false;
    std::memcpy(buffer, bytes.c_str(), bytes.size() + 1);
    return true;
}

const char* CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding) {
    const __CFString* s = asString(theString);
    if (s == nullptr || !s->utf8Valid) return nullptr;
    // Text with an embedded zero would be cut short, so no direct pointer is offered for it.
    if (s->utf8.find('\0') != std::string::npos) return nullptr;
    // The pointer belongs to the string and lasts only as long as it does. Latin 1 requests get
    // null, so callers need CFStringGetCString as a fallback.
    if (encoding == kCFStringEncodingUTF8 || (encoding == kCFStringEncodingASCII && s->ascii))
        return s->utf8.c_str();
    return nullptr;
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
    if (length < 0) return kCFNotFound;
    switch (encoding) {
        // One unit needs at most three bytes; a surrogate pair needs four for its two units. The
        // terminator is not counted.
        case kCFStringEncodingUTF8: return length * 3;
        case kCFStringEncodingASCII:
        case kCFStringEncodingISOLatin1: return length;
        default: return kCFNotFound;
    }
}

CFComparisonResult CFStringCompare(CFStringRef theString1, CFStringRef theString2,
                                   CFStringCompareFlags options) {
    const __CFString* a = asString(theString1);
    const __CFString* b = asString(theString2);
    if (a == nullptr || b == nullptr)
        return a == b ? kCFCompareEqualTo : (a == nullptr ? kCFCompareLessThan : kCFCompareGreaterThan);
    const bool caseless = (options & kCFCompareCaseInsensitive) != 0;
    const size_t n = std::min(a->units.size(), b->units.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = caseless ? fold(a->units[i]) : a->units[i];
        char16_t y = caseless ? fold(b->units[i]) : b->units[i];
        // Order follows raw unit values, not a locale. If no unit differs, the shorter string
        // sorts first.
        if (x != y) return x < y ? kCFCompareLessThan : kCFCompareGreaterThan;
    }
    if (a->units.size() == b->units.size()) return kCFCompareEqualTo;
    return a->units.size() < b->units.size() ? kCFCompareLessThan : kCFCompareGreaterThan;
}

CFRange CFStringFind(CFStringRef theString, CFStringRef stringToFind, CFStringCompareFlags options) {
    const CFRange none = {kCFNotFound, 0};
    const __CFString* s = asString(theString);
    const __CFString* f = asString(stringToFind);
    if (s == nullptr || f == nullptr || f->units.empty() || f->units.size() > s->units.size()) return none;
    const bool caseless = (options & kCFCompareCaseInsensitive) != 0;
    // The last offset where a match still fits: 5 units searched for 2 gives 3. The size test
    // above keeps this from wrapping.
    const size_t last = s->units.size() - f->units.size();
    const bool backwards = (options & kCFCompareBackwards) != 0;
    const bool anchored = (options & kCFCompareAnchored) != 0;
    for (size_t k = 0; k <= last; ++k) {
        const size_t at = backwards ? last - k : k;
        if (unitsEqual(s->units.data() + at, f->units.data(), f->units.size(), caseless))
            return CFRangeMake(static_cast<CFIndex>(at), static_cast<CFIndex>(f->units.size()));
        // An anchored search tries one offset only: the start, or the end when backwards is also
        // set.
        if (anchored) break;
    }
    return none;
}

Boolean CFStringHasPrefix(CFStringRef theString, CFStringRef prefix) {
    // An empty or null prefix counts as no match.
    if (CFStringGetLength(prefix) == 0) return false;
    return CFStringFind(theString, prefix, kCFCompareAnchored).location == 0;
}

CFStringRef __CFStringMakeConstantString(const char* cStr) {
    // Never destroyed: constant strings must outlive every static that refers to one.
    static std::mutex* lock = new std::mutex;
    static auto* interned = new std::unordered_map<std::string, const __CFString*>;
    const std::string key = cStr != nullptr ? cStr : "";
    // Held over both lookup and insertion, so two threads asking for the same text get the same
    // object.
    std::lock_guard<std::mutex> hold(*lock);
    auto it = interned->find(key);
    if (it != interned->end()) return it->second;
    std::u16string units;
    if (!decodeUtf8(reinterpret_cast<const unsigned char*>(key.data()), key.size(), &units))
        for (unsigned char c : key) units.push_back(c);  // not UTF-8: take the bytes as Latin 1
    const __CFString* s = new __CFString(std::move(units), CFRuntimeObject::Immortal{});
    interned->emplace(key, s);
    return s;
}

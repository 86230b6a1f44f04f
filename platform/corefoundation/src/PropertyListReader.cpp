// Reads Apple's XML property-list form. The input is outside data (preset files, stored host
// state), so every step is bounded: nesting depth, numbers, entities and base64 are all checked.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CFStringObject.h"
#include "PropertyListTree.h"
#include "corefoundation/CFArray.h"
#include "corefoundation/CFNumber.h"
#include "corefoundation/CFPropertyList.h"
#include "corefoundation/CFString.h"

namespace {

using vexo::cf::kMaxPropertyListDepth;
using vexo::cf::Owned;

// Parses an XML property list by recursive descent over a byte range and builds the matching
// objects. Reader keeps one cursor, p_, that only moves forward; document drives it, value picks a
// handler by element name, and dictionary and array call value again for their children. Any error
// throws ParseError through fail, and Owned holders release partly built objects on the way out.
// CFPropertyListCreateWithData is the boundary where that exception becomes a null result and an
// error object.
struct ParseError {
    std::string message;
};

class Reader {
public:
    // Keeps pointers into the caller's bytes without copying them, so the buffer must outlive the
    // reader.
    Reader(const char* p, size_t n, CFOptionFlags options)
        : begin_(p), p_(p), end_(p + n), options_(options) {}

    // Accepts the value with or without a plist element around it. Exactly one value is allowed,
    // and only whitespace, comments, processing instructions or a DOCTYPE may surround it.
    CFTypeRef document() {
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
        skipMisc();
        if (p_ == end_) fail("no property list");
        Tag tag = openTag();
        const bool wrapped = tag.name == "plist";
        if (wrapped) {
            if (tag.empty) fail("empty plist element");
            skipMisc();
            tag = openTag();
        }
        // Held here because the checks below can still fail, and the finished tree must then be
        // released.
        Owned root(value(tag, 0));
        if (wrapped) {
            skipMisc();
            closeTag("plist");
        }
        skipMisc();
        if (p_ != end_) fail("text after the property list");
        return root.release();
    }

    // Counts newlines up to the cursor on demand, so parsing itself need not track lines. Lines
    // start at 1.
    [[noreturn]] void fail(const std::string& what) const {
        int line = 1;
        for (const char* q = begin_; q < p_ && q < end_; ++q) line += *q == '\n';
        throw ParseError{what + " at line " + std::to_string(line)};
    }

private:
    struct Tag {
        std::string name;
        bool empty = false;
    };

    bool startsWith(const char* s) const {
        const size_t n = std::strlen(s);
        return static_cast<size_t>(end_ - p_) >= n && std::memcmp(p_, s, n) == 0;
    }

    // Leaves the cursor just after the terminator, which text relies on when it cuts out a CDATA
    // section.
    void skipPast(const char* terminator) {
        const size_t n = std::strlen(terminator);
        while (static_cast<size_t>(end_ - p_) >= n) {
            if (std::memcmp(p_, terminator, n) == 0) {
                p_ += n;
                return;
            }
            ++p_;
        }
        fail(std::string("missing \"") + terminator + "\"");
    }

    static bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // Whitespace, comments, processing instructions and the document type declaration.
    void skipMisc() {
        for (;;) {
            while (p_ < end_ && space(*p_)) ++p_;
            if (startsWith("<!--")) {
                skipPast("-->");
            } else if (startsWith("<?")) {
                skipPast("?>");
            } else if (startsWith("<!DOCTYPE")) {
                // An internal subset in square brackets has declarations with their own '>', so
                // only a '>' outside the brackets ends the DOCTYPE. Entities declared there are
                // skipped and later fail as unknown.
                int brackets = 0;
                for (p_ += 9;; ++p_) {
                    if (p_ == end_) fail("unterminated DOCTYPE");
                    if (*p_ == '[') ++brackets;
                    if (*p_ == ']') --brackets;
                    if (*p_ == '>' && brackets <= 0) break;
                }
                ++p_;
            } else {
                return;
            }
        }
    }

    static bool nameChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == ':' || c == '-' || c == '.';
    }

    // Expects the cursor on '<'. A closing tag fails here for lack of a name, so the container
    // loops test for "</" first.
    Tag openTag() {
        if (p_ == end_ || *p_ != '<') fail("expected an element");
        ++p_;
        Tag tag;
        while (p_ < end_ && nameChar(*p_)) tag.name += *p_++;
        if (tag.name.empty()) fail("expected an element name");
        // Attributes are skipped; quoted values may hold '>' or '/'.
        for (;;) {
            if (p_ == end_) fail("unterminated tag <" + tag.name + ">");
            const char c = *p_++;
            if (c == '"' || c == '\'') {
                while (p_ < end_ && *p_ != c) ++p_;
                if (p_ == end_) fail("unterminated attribute");
                ++p_;
            } else if (c == '/') {
                if (p_ == end_ || *p_ != '>') fail("stray '/' in a tag");
                ++p_;
                tag.empty = true;
                return tag;
            } else if (c == '>') {
                return tag;
            }
        }
    }

    // After the name only whitespace and '>' may follow, so "</dictx>" does not close a dict.
    void closeTag(const std::string& name) {
        if (!startsWith("</")) fail("expected </" + name + ">");
        p_ += 2;
        if (static_cast<size_t>(end_ - p_) < name.size() || std::memcmp(p_, name.data(), name.size()) != 0)
            fail("expected </" + name + ">");
        p_ += name.size();
        while (p_ < end_ && space(*p_)) ++p_;
        if (p_ == end_ || *p_ != '>') fail("expected </" + name + ">");
        ++p_;
    }

    static void appendUtf8(std::string* out, char32_t c) {
        if (c < 0x80) {
            *out += static_cast<char>(c);
        } else if (c < 0x800) {
            *out += static_cast<char>(0xC0 | (c >> 6));
            *out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *out += static_cast<char>(0xE0 | (c >> 12));
            *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *out += static_cast<char>(0xF0 | (c >> 18));
            *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    void entity(std::string* out) {
        // Looks at no more than 12 bytes from the '&', so a stray ampersand does not scan the rest
        // of the input. The largest reference, "&#x10FFFF;", takes 10.
        const char* semi = static_cast<const char*>(
            std::memchr(p_, ';', static_cast<size_t>(std::min<ptrdiff_t>(end_ - p_, 12))));
        if (semi == nullptr) fail("unterminated entity");
        const std::string name(p_ + 1, semi);
        p_ = semi + 1;
        if (name == "lt")
            *out += '<';
        else if (name == "gt")
            *out += '>';
        else if (name == "amp")
            *out += '&';
        else if (name == "quot")
            *out += '"';
        else if (name == "apos")
            *out += '\'';
        else if (name.size() > 1 && name[0] == '#') {
            // For "&#x41;" the name is "#x41", so the digits "41" are read in base 16 and give 65,
            // the letter A.
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const char* digits = name.data() + (hex ? 2 : 1);
            const char* last = name.data() + name.size();
            unsigned long code = 0;
            auto r = std::from_chars(digits, last, code, hex ? 16 : 10);
            // The whole name must be digits; "#x" alone has none. Zero and surrogates are refused
            // along with values past the Unicode range, so what reaches appendUtf8 has a proper
            // UTF-8 form.
            if (r.ec != std::errc() || r.ptr != last || digits == last || code == 0 || code > 0x10FFFF ||
                (code >= 0xD800 && code <= 0xDFFF))
                fail("bad character reference &" + name + ";");
            appendUtf8(out, static_cast<char32_t>(code));
        } else {
            fail("unknown entity &" + name + ";");
        }
    }

    // Character content up to the closing tag, with entities, CDATA sections and comments.
    std::string text(const Tag& tag) {
        // Bytes are gathered as they stand; string checks later that they are UTF-8. An empty
        // element such as <string/> has no closing tag, so it returns at once.
        std::string out;
        if (tag.empty) return out;
        for (;;) {
            if (p_ == end_) fail("unterminated <" + tag.name + ">");
            if (*p_ == '&') {
                entity(&out);
            } else if (startsWith("<![CDATA[")) {
                p_ += 9;
                const char* start = p_;
                skipPast("]]>");
                // The cursor is already past "]]>", so the content ends three bytes before it.
                // Entities inside are not expanded.
                out.append(start, p_ - 3);
            } else if (startsWith("<!--")) {
                skipPast("-->");
            } else if (*p_ == '<') {
                // CDATA and comments were tested before this, so any other '<' must begin the
                // closing tag. A child element therefore fails here.
                closeTag(tag.name);
                return out;
            } else {
                out += *p_++;
            }
        }
    }

    static std::string trimmed(const std::string& s) {
        size_t a = 0, b = s.size();
        while (a < b && space(s[a])) ++a;
        while (b > a && space(s[b - 1])) --b;
        return s.substr(a, b - a);
    }

    // Called with the opening tag already consumed; the handlers consume everything through the
    // closing tag. The result goes into an Owned at each call.
    CFTypeRef value(const Tag& tag, int depth) {
        // The same limit and the same starting depth as the check and the deep copy, so a tree
        // accepted here is not too deep for them.
        if (depth > kMaxPropertyListDepth) fail("nesting too deep");
        const std::string& n = tag.name;
        if (n == "dict") return dictionary(tag, depth);
        if (n == "array") return array(tag, depth);
        if (n == "string") return string(text(tag));
        if (n == "data") return data(text(tag));
        if (n == "integer") return integer(trimmed(text(tag)));
        if (n == "real") return real(trimmed(text(tag)));
        if (n == "true" || n == "false") {
            // Also reads the closing tag, so both <true/> and <true></true> are accepted.
            if (!trimmed(text(tag)).empty()) fail("<" + n + "> with content");
            return n == "true" ? kCFBooleanTrue : kCFBooleanFalse;
        }
        if (n == "key") fail("<key> outside a dictionary");
        fail("unsupported element <" + n + ">");
    }

    CFTypeRef string(const std::string& s) {
        CFStringRef str = vexo::cf::stringFromUtf8(s);
        if (str == nullptr) fail("text that is not UTF-8");
        return str;
    }

    // Reads strict key and value pairs, with comments and whitespace allowed between them.
    CFTypeRef dictionary(const Tag& tag, int depth) {
        Owned dict(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                             &kCFTypeDictionaryValueCallBacks));
        CFMutableDictionaryRef d = static_cast<CFMutableDictionaryRef>(const_cast<void*>(dict.get()));
        if (!tag.empty) {
            for (;;) {
                skipMisc();
                if (startsWith("</")) {
                    closeTag("dict");
                    break;
                }
                Tag keyTag = openTag();
                if (keyTag.name != "key") fail("expected <key> in a dictionary");
                Owned key(string(text(keyTag)));
                skipMisc();
                // Without this test openTag would fail anyway, but with a message that does not
                // name the problem.
                if (startsWith("</")) fail("a key without a value");
                Owned item(value(openTag(), depth + 1));
                // Setting replaces an existing entry, so with a repeated key the last value wins.
                // The dictionary takes its own references, and key and item release theirs.
                CFDictionarySetValue(d, key.get(), item.get());
            }
        }
        // Either mutable option returns the working dictionary itself; the immutable one returns a
        // copy and lets dict release the original.
        if (options_ != kCFPropertyListImmutable) return dict.release();
        return CFDictionaryCreateCopy(nullptr, d);
    }

    CFTypeRef array(const Tag& tag, int depth) {
        Owned list(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        CFMutableArrayRef a = static_cast<CFMutableArrayRef>(const_cast<void*>(list.get()));
        if (!tag.empty) {
            for (;;) {
                skipMisc();
                if (startsWith("</")) {
                    closeTag("array");
                    break;
                }
                Owned item(value(openTag(), depth + 1));
                CFArrayAppendValue(a, item.get());
            }
        }
        if (options_ != kCFPropertyListImmutable) return list.release();
        return CFArrayCreateCopy(nullptr, a);
    }

    // Decodes base64 by shifting six bits per character into acc and taking a byte out whenever
    // eight are ready. Whitespace is skipped anywhere.
    CFTypeRef data(const std::string& s) {
        std::vector<UInt8> bytes;
        bytes.reserve(s.size() / 4 * 3);
        unsigned acc = 0;
        int bits = 0, pads = 0, chars = 0;
        for (char c : s) {
            if (space(c)) continue;
            int v;
            if (c >= 'A' && c <= 'Z')
                v = c - 'A';
            else if (c >= 'a' && c <= 'z')
                v = c - 'a' + 26;
            else if (c >= '0' && c <= '9')
                v = c - '0' + 52;
            else if (c == '+')
                v = 62;
            else if (c == '/')
                v = 63;
            else if (c == '=') {
                ++pads;
                continue;
            } else {
                fail("bad base64 in <data>");
            }
            if (pads > 0) fail("base64 after padding in <data>");
            ++chars;
            // Old bits run off the top of the unsigned value, which does no harm as only the
            // lowest bits are still needed.
            acc = (acc << 6) | static_cast<unsigned>(v);
            bits += 6;
            // For "TQ==", T is 19 and Q is 16, so acc is 1232 with 12 bits; shifting right by 4
            // gives 77, the letter M. The 4 leftover bits are dropped.
            if (bits >= 8) {
                bits -= 8;
                bytes.push_back(static_cast<UInt8>((acc >> bits) & 0xFF));
            }
        }
        // One character left over carries only six bits and cannot form a byte. Missing padding is
        // accepted: "TQ" reads the same as "TQ==".
        if (chars % 4 == 1 || pads > 2) fail("truncated base64 in <data>");
        const CFIndex n = static_cast<CFIndex>(bytes.size());
        if (options_ == kCFPropertyListMutableContainersAndLeaves) {
            CFMutableDataRef d = CFDataCreateMutable(nullptr, 0);
            CFDataAppendBytes(d, bytes.data(), n);
            return d;
        }
        return CFDataCreate(nullptr, bytes.data(), n);
    }

    CFTypeRef integer(const std::string& s) {
        const char* p = s.data();
        const char* e = p + s.size();
        bool negative = false;
        // The sign is taken off first because the magnitude is parsed as unsigned. A second sign
        // is then refused by from_chars.
        if (p < e && (*p == '-' || *p == '+')) negative = *p++ == '-';
        int base = 10;
        // More than two characters are needed, so a bare "0x" is read as decimal and fails at the
        // x. A sign may precede the prefix: "-0x10" is -16.
        if (e - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            base = 16;
            p += 2;
        }
        unsigned long long magnitude = 0;
        auto r = std::from_chars(p, e, magnitude, base);
        if (p == e || r.ec != std::errc() || r.ptr != e) fail("bad <integer> \"" + s + "\"");
        // The negative side reaches one further. For -9223372036854775808 the unsigned 0 -
        // magnitude gives the same bit pattern, which converts to the smallest SInt64 without
        // negating a signed value.
        const unsigned long long limit = negative ? 9223372036854775808ull : 9223372036854775807ull;
        if (magnitude > limit) fail("<integer> out of range");
        const SInt64 v = negative ? static_cast<SInt64>(0 - magnitude) : static_cast<SInt64>(magnitude);
        return CFNumberCreate(nullptr, kCFNumberSInt64Type, &v);
    }

    // Special names are matched in any letter case through the lowered copy; ordinary numbers are
    // parsed from the original text.
    CFTypeRef real(const std::string& s) {
        std::string lower;
        for (char c : s) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        Float64 d;
        if (lower == "nan") {
            d = std::numeric_limits<double>::quiet_NaN();
        } else if (lower == "inf" || lower == "+inf" || lower == "infinity" || lower == "+infinity") {
            d = std::numeric_limits<double>::infinity();
        } else if (lower == "-inf" || lower == "-infinity") {
            d = -std::numeric_limits<double>::infinity();
        } else {
            const char* p = s.data();
            const char* e = p + s.size();
            // from_chars does not accept a leading plus, so it is stepped over.
            if (p < e && *p == '+') ++p;
            auto r = std::from_chars(p, e, d);
            // Requiring r.ptr to reach the end refuses trailing text such as "1.5x", and a value
            // too large for a double, such as 1e999, fails through r.ec.
            if (p == e || r.ec != std::errc() || r.ptr != e) fail("bad <real> \"" + s + "\"");
        }
        return CFNumberCreate(nullptr, kCFNumberFloat64Type, &d);
    }

    const char* const begin_;
    const char* p_;
    const char* const end_;
    const CFOptionFlags options_;
};

}  // namespace

// The caller owns the returned tree. The error slot is cleared first, so it is null after success.
CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef, CFDataRef data, CFOptionFlags options,
                                               CFPropertyListFormat* format, CFErrorRef* error) {
    if (error != nullptr) *error = nullptr;
    if (CFGetTypeID(data) != CFDataGetTypeID()) {
        vexo::cf::reportPropertyListError(error, kCFPropertyListReadCorruptError, "no data");
        return nullptr;
    }
    const char* p = reinterpret_cast<const char*>(CFDataGetBytePtr(data));
    const size_t n = static_cast<size_t>(CFDataGetLength(data));
    // The binary form is recognised by its first six bytes so that callers get a distinct error
    // code instead of a misleading syntax error.
    if (n >= 6 && std::memcmp(p, "bplist", 6) == 0) {
        vexo::cf::reportPropertyListError(error, kCFPropertyListReadUnknownVersionError,
                                          "binary property lists are not read");
        return nullptr;
    }
    Reader reader(p, n, options);
    try {
        CFPropertyListRef plist = reader.document();
        // Set only after a complete parse; on failure the caller's format variable keeps its old
        // value.
        if (format != nullptr) *format = kCFPropertyListXMLFormat_v1_0;
        return plist;
    } catch (const ParseError& e) {
        // Only ParseError is turned into an error object; other exceptions, such as a failed
        // allocation, pass on to the caller.
        vexo::cf::reportPropertyListError(error, kCFPropertyListReadCorruptError, e.message);
        return nullptr;
    }
}

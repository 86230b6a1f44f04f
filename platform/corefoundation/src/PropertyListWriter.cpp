// Writes property lists in Apple's XML form: sorted keys, tab indentation, base64 data.
#include <algorithm>
#include <charconv>
#include <cmath>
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

// Serialises a property-list tree into one XML text in memory and returns it as a CFData.
// CFPropertyListCreateData checks the format and the tree, puts this header into the writer's text
// and starts write at the root. write and writeDictionary call each other down the tree, appending
// to that shared text as they go. A false from any level travels straight up, and the half-built
// text is dropped with the writer, so no partial document is returned. The closing plist tag is
// added only after the whole tree succeeds.
const char kHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

class Writer {
public:
    // Output only grows. After write returns false it still holds the elements written so far, so
    // use it only on success.
    std::string text;

    // depth is both the tab count and the recursion guard: the root is 0, a node at 256 is still
    // written, and one at 257 fails the whole write.
    bool write(CFTypeRef node, int depth) {
        if (node == nullptr || depth > kMaxPropertyListDepth) return false;
        const CFTypeID t = CFGetTypeID(node);
        if (t == CFStringGetTypeID()) {
            // The header declares UTF-8, so a string not marked valid is refused rather than
            // written as bytes a parser would reject.
            if (!static_cast<const __CFString*>(cfObject(node))->utf8Valid) return false;
            line(depth, "<string>" + escaped(vexo::cf::utf8Of(static_cast<CFStringRef>(node))) + "</string>");
        } else if (t == CFBooleanGetTypeID()) {
            line(depth, CFBooleanGetValue(static_cast<CFBooleanRef>(node)) ? "<true/>" : "<false/>");
        } else if (t == CFNumberGetTypeID()) {
            writeNumber(static_cast<CFNumberRef>(node), depth);
        } else if (t == CFDataGetTypeID()) {
            writeData(static_cast<CFDataRef>(node), depth);
        } else if (t == CFArrayGetTypeID()) {
            CFArrayRef a = static_cast<CFArrayRef>(node);
            if (CFArrayGetCount(a) == 0) {
                line(depth, "<array/>");
                return true;
            }
            line(depth, "<array>");
            for (CFIndex i = 0; i < CFArrayGetCount(a); ++i)
                if (!write(CFArrayGetValueAtIndex(a, i), depth + 1)) return false;
            line(depth, "</array>");
        } else if (t == CFDictionaryGetTypeID()) {
            return writeDictionary(static_cast<CFDictionaryRef>(node), depth);
        } else {
            return false;
        }
        return true;
    }

private:
    void line(int depth, const std::string& s) {
        text.append(static_cast<size_t>(depth), '\t');
        text += s;
        text += '\n';
    }

    // Works byte by byte even on UTF-8, because the bytes of multi-byte characters are all 0x80 or
    // above and cannot match these three. Quotes stay as they are since the result is used only as
    // element content, not in attributes. "a<b" becomes "a&lt;b".
    static std::string escaped(const std::string& s) {
        std::string out;
        out.reserve(s.size());
        for (char c : s) {
            switch (c) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                default: out += c;
            }
        }
        return out;
    }

    void writeNumber(CFNumberRef n, int depth) {
        // Integers take their own path because a double would lose digits beyond 2^53.
        if (!CFNumberIsFloatType(n)) {
            SInt64 v = 0;
            CFNumberGetValue(n, kCFNumberSInt64Type, &v);
            line(depth, "<integer>" + std::to_string(v) + "</integer>");
            return;
        }
        Float64 d = 0;
        CFNumberGetValue(n, kCFNumberFloat64Type, &d);
        std::string s;
        if (std::isnan(d)) {
            s = "nan";
        } else if (std::isinf(d)) {
            s = d > 0 ? "+infinity" : "-infinity";
        } else {
            // Shortest text that reads back to the same double, independent of the locale.
            char buf[64];
            auto r = std::to_chars(buf, buf + sizeof buf, d);
            // to_chars adds no terminator, so r.ptr marks the end. The shortest form of a double
            // needs at most 24 characters, well within the buffer.
            s.assign(buf, r.ptr);
        }
        line(depth, "<real>" + s + "</real>");
    }

    void writeData(CFDataRef data, int depth) {
        static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const UInt8* p = CFDataGetBytePtr(data);
        const size_t n = static_cast<size_t>(CFDataGetLength(data));
        std::string b64;
        // Each started group of three bytes gives four characters: 4 bytes reserve (4 + 2) / 3 * 4
        // = 8.
        b64.reserve((n + 2) / 3 * 4);
        for (size_t i = 0; i < n; i += 3) {
            // Packs three bytes into 24 bits, with zeros for missing ones, then cuts them into
            // four 6-bit indexes. The single byte 0x4D gives 0x4D0000, indexes 19 and 16, and so
            // "TQ==".
            const unsigned v = (p[i] << 16) | ((i + 1 < n ? p[i + 1] : 0) << 8) | (i + 2 < n ? p[i + 2] : 0);
            b64 += alphabet[(v >> 18) & 63];
            b64 += alphabet[(v >> 12) & 63];
            b64 += i + 1 < n ? alphabet[(v >> 6) & 63] : '=';
            b64 += i + 2 < n ? alphabet[v & 63] : '=';
        }
        line(depth, "<data>");
        // A multiple of 4, so a full line holds 17 whole groups, or 51 bytes. Empty data writes
        // just the two tags.
        constexpr size_t kLine = 68;
        for (size_t i = 0; i < b64.size(); i += kLine) line(depth, b64.substr(i, kLine));
        line(depth, "</data>");
    }

    bool writeDictionary(CFDictionaryRef d, int depth) {
        const CFIndex n = CFDictionaryGetCount(d);
        if (n == 0) {
            line(depth, "<dict/>");
            return true;
        }
        std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
        CFDictionaryGetKeysAndValues(d, keys.data(), values.data());
        // Indexes are sorted instead of the keys, so each key keeps its value: keys b, a give the
        // order 1, 0.
        std::vector<size_t> order(keys.size());
        for (size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
            // Must run before the sort, whose comparison casts keys to strings unchecked. Nothing
            // has been written yet when a key is refused.
            if (CFGetTypeID(keys[i]) != CFStringGetTypeID()) return false;
            if (!static_cast<const __CFString*>(cfObject(keys[i]))->utf8Valid) return false;
        }
        // Sorted keys make the text depend on the content alone, not on insertion order.
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return CFStringCompare(static_cast<CFStringRef>(keys[a]), static_cast<CFStringRef>(keys[b]), 0) ==
                   kCFCompareLessThan;
        });
        line(depth, "<dict>");
        for (size_t i : order) {
            line(depth + 1,
                 "<key>" + escaped(vexo::cf::utf8Of(static_cast<CFStringRef>(keys[i]))) + "</key>");
            if (!write(values[i], depth + 1)) return false;
        }
        line(depth, "</dict>");
        return true;
    }
};

}  // namespace

CFDataRef CFPropertyListCreateData(CFAllocatorRef, CFPropertyListRef propertyList,
                                   CFPropertyListFormat format, CFOptionFlags, CFErrorRef* error) {
    // Cleared first, so a caller's stale error does not survive a successful call.
    if (error != nullptr) *error = nullptr;
    if (format != kCFPropertyListXMLFormat_v1_0) {
        vexo::cf::reportPropertyListError(error, kCFPropertyListWriteStreamError,
                                          "only the XML property-list format is written");
        return nullptr;
    }
    Writer w;
    w.text = kHeader;
    // Validation runs first, but write can still fail on its own checks, such as depth or invalid
    // UTF-8. Both cases report the same error.
    if (!CFPropertyListIsValid(propertyList, format) || !w.write(propertyList, 0)) {
        vexo::cf::reportPropertyListError(error, kCFPropertyListWriteStreamError,
                                          "the tree holds a value that is not a property-list type");
        return nullptr;
    }
    w.text += "</plist>\n";
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(w.text.data()),
                        static_cast<CFIndex>(w.text.size()));
}

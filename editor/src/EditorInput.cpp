// Which characters are typed text, and their UTF-8.
#include "vexo/EditorInput.h"

namespace vexo {

// Decides which code points count as typed text and encodes them one at a time; typedText runs the
// filter first, then the encoder.
bool isTypedCharacter(uint32_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
    if (c >= 0xF700 && c <= 0xF8FF) return false;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    return c <= 0x10FFFF;
}

// Writes up to four bytes plus a NUL and returns the count without the NUL.
size_t encodeUtf8(uint32_t c, char out[5]) {
    size_t n = 0;
    if (c < 0x80) {
        out[n++] = static_cast<char>(c);
    } else if (c < 0x800) {
        // For example, 0xE9 becomes 0xC3, 0xA9.
        out[n++] = static_cast<char>(0xC0 | (c >> 6));
        out[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // A surrogate has no UTF-8 form and yields an empty string.
        if (c >= 0xD800 && c <= 0xDFFF) return out[0] = 0, 0;
        out[n++] = static_cast<char>(0xE0 | (c >> 12));
        out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
        out[n++] = static_cast<char>(0xF0 | (c >> 18));
        out[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[n++] = static_cast<char>(0x80 | (c & 0x3F));
    }
    // Values above 0x10FFFF match no branch and arrive with n still 0.
    out[n] = 0;
    return n;
}

}  // namespace vexo

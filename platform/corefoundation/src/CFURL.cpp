// File URLs over an absolute path, with the percent-encoded "file://" string made once.
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "CFStringObject.h"
#include "corefoundation/CFString.h"
#include "corefoundation/CFURL.h"

// Turns a file-system path into a URL object and hands back its string or path. Both Create calls
// end in makeURL, which makes the path absolute, strips trailing slashes, builds the escaped text
// and gives both to the object. The object owns one reference to the string and releases it when
// destroyed. Equality and hash use only the path, so a directory URL equals a file URL for the
// same path although their strings differ.
struct __CFURL final : CFRuntimeObject {
    __CFURL(std::string p, CFStringRef s) : CFRuntimeObject(kVexoTypeURL), path(std::move(p)), string(s) {}
    ~__CFURL() override { CFRelease(string); }

    bool equals(const CFRuntimeObject& o) const override {
        return path == static_cast<const __CFURL&>(o).path;
    }
    CFHashCode hash() const override { return cfHashBytes(path.data(), path.size()); }

    const std::string path;  // absolute, no trailing slash except for the root
    const CFStringRef string;
};

namespace {

const __CFURL* asURL(CFURLRef u) { return cfCast<__CFURL>(u, kVexoTypeURL); }

// strchr would also match a zero byte, its own terminator; makeURL has already refused such paths.
bool unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("-._~/", c);
}

CFURLRef makeURL(std::string path, bool isDirectory) {
    if (path.empty() || path.find('\0') != std::string::npos) return nullptr;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr) return nullptr;
        path = std::string(cwd) + "/" + path;
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::string text = "file://";
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : path) {
        if (unreserved(c)) {
            text += static_cast<char>(c);
        } else {
            text += '%';
            text += hex[c >> 4];
            text += hex[c & 15];
        }
    }
    // The root already ends in a slash, so it does not get a second one.
    if (isDirectory && path != "/") text += '/';
    CFStringRef s = CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingASCII);
    if (s == nullptr) return nullptr;
    try {
        return new __CFURL(std::move(path), s);
    } catch (...) {
        // Until the constructor has run, nothing else would release the string.
        CFRelease(s);
        throw;
    }
}

}  // namespace

CFTypeID CFURLGetTypeID(void) { return kVexoTypeURL; }

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef filePath, CFURLPathStyle pathStyle,
                                       Boolean isDirectory) {
    if (pathStyle != kCFURLPOSIXPathStyle || CFGetTypeID(filePath) != CFStringGetTypeID()) return nullptr;
    return makeURL(vexo::cf::utf8Of(filePath), isDirectory);
}

CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const UInt8* buffer, CFIndex bufLen,
                                                 Boolean isDirectory) {
    if (buffer == nullptr || bufLen <= 0) return nullptr;
    return makeURL(std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(bufLen)),
                   isDirectory);
}

CFStringRef CFURLGetString(CFURLRef anURL) {
    const __CFURL* u = asURL(anURL);
    // The reference stays with the URL; callers retain it if they need it longer.
    return u != nullptr ? u->string : nullptr;
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle) {
    const __CFURL* u = asURL(anURL);
    if (u == nullptr || pathStyle != kCFURLPOSIXPathStyle) return nullptr;
    // A path given as raw bytes need not be UTF-8, and then the result is null.
    return vexo::cf::stringFromUtf8(u->path);
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, UInt8* buffer, CFIndex maxBufLen) {
    const __CFURL* u = asURL(url);
    if (u == nullptr || buffer == nullptr || maxBufLen <= 0) return false;
    // Counts the terminator; when the path does not fit, nothing is written.
    if (u->path.size() + 1 > static_cast<size_t>(maxBufLen)) return false;
    std::memcpy(buffer, u->path.c_str(), u->path.size() + 1);
    return true;
}

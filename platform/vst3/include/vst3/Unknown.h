// Base types, result codes, interface identifiers and FUnknown of the VST3 binary interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Steinberg {

using int8 = char;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using TBool = uint8;
using TSize = int64;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using String128 = TChar[128];
using FIDString = const char8*;
using CString = const char8*;
using tresult = int32;

// Linux and macOS values; Windows uses HRESULTs, which this platform never sees.
enum : tresult {
    kNoInterface = -1,
    kResultOk = 0,
    kResultTrue = 0,
    // Used as a bare condition a tresult reads backwards, since kResultTrue is 0 and this is 1.
    // Compare with a named code instead.
    kResultFalse = 1,
    kInvalidArgument = 2,
    kNotImplemented = 3,
    kInternalError = 4,
    kNotInitialized = 5,
    kOutOfMemory = 6,
};

// 16 bytes; outside Windows each 32-bit word is stored most significant byte first.
using TUID = char[16];

// Shifts make the byte order independent of the machine: 0x22888DDB becomes 22 88 8D DB. The casts
// are needed because bytes above 0x7F would be a narrowing error inside braces where char is
// signed.
#define VEXO_VST3_WORD(l)                                                         \
    static_cast<char>(((l) >> 24) & 0xFF), static_cast<char>(((l) >> 16) & 0xFF), \
        static_cast<char>(((l) >> 8) & 0xFF), static_cast<char>((l)&0xFF)
#define VEXO_VST3_IID(l1, l2, l3, l4) \
    { VEXO_VST3_WORD(l1), VEXO_VST3_WORD(l2), VEXO_VST3_WORD(l3), VEXO_VST3_WORD(l4) }

// Hosts hand identifiers over as bare pointers without alignment; compare all 16 bytes.
inline bool iidEqual(const void* a, const void* b) {
    // Null on either side counts as no match and is tested first, since memcmp needs valid
    // pointers. sizeof names the array type, so it gives 16 and not the size of a pointer.
    return a != nullptr && b != nullptr && std::memcmp(a, b, sizeof(TUID)) == 0;
}

// Compile-time check of an identifier against its bytes as published.
constexpr bool iidBytesAre(const TUID& iid, const char (&bytes)[17]) {
    // The literal has 17 chars because of its closing NUL, and only the first 16 are compared. A
    // literal one byte short has another array type and does not compile. The plain loop can run
    // in a constant expression, where memcmp cannot.
    for (int i = 0; i < 16; ++i)
        if (iid[i] != bytes[i]) return false;
    return true;
}

// Declaration order here is the vtable layout the host calls through, so functions must not be
// reordered or inserted. A virtual destructor would add slots too; objects end through release
// instead.
class FUnknown {
public:
    virtual tresult queryInterface(const TUID iid, void** obj) = 0;
    virtual uint32 addRef() = 0;
    virtual uint32 release() = 0;
    static constexpr TUID iid = VEXO_VST3_IID(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
};

// Queries `unknown` for interface I; the caller owns the returned reference.
template <class I>
I* queryInterfaceOf(FUnknown* unknown) {
    if (unknown == nullptr) return nullptr;
    void* obj = nullptr;
    // Any code but kResultOk gives null, and whatever the callee left in obj is then ignored.
    if (unknown->queryInterface(I::iid, &obj) != kResultOk) return nullptr;
    return static_cast<I*>(obj);
}

class IPluginBase : public FUnknown {
public:
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;
    static constexpr TUID iid = VEXO_VST3_IID(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
};

enum : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };

class IBStream : public FUnknown {
public:
    // The count is a signed 32-bit number, so larger transfers need several calls. A short read
    // shows up in numBytesRead, which the caller has to compare with what it asked for.
    virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
    virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
    virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
    virtual tresult tell(int64* pos) = 0;
    static constexpr TUID iid = VEXO_VST3_IID(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
};

class ISizeableStream : public FUnknown {
public:
    virtual tresult getStreamSize(int64* size) = 0;  // a reference in the published interface
    virtual tresult setStreamSize(int64 size) = 0;
    static constexpr TUID iid = VEXO_VST3_IID(0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F);
};

// ---- factory ---------------------------------------------------------------------------

struct PFactoryInfo {
    // These are bits to be combined in flags: kComponentNonDiscardable with kUnicode is 8 | 0x10 =
    // 0x18.
    enum : int32 {
        kNoFlags = 0,
        kClassesDiscardable = 1,
        kLicenseCheck = 2,
        kComponentNonDiscardable = 8,
        kUnicode = 0x10,
    };
    // The terminator counts against the field, leaving 63 characters here. The array form of
    // copyField takes the size from the field and zeroes the rest.
    char8 vendor[64];
    char8 url[256];
    char8 email[128];
    int32 flags;
};

// The largest int32, used as a cardinality that sets no practical limit on instances.
enum : int32 { kManyInstances = 0x7FFFFFFF };

struct PClassInfo {
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
};

// Repeats the fields of PClassInfo at the same offsets and continues at byte 116, where the
// shorter record ends.
struct PClassInfo2 {
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char8 vendor[64];
    char8 version[64];
    char8 sdkVersion[64];
};

class IPluginFactory : public FUnknown {
public:
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 countClasses() = 0;
    virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
    // Both identifiers are 16 raw bytes despite the string type. They have no terminator and can
    // contain zeros, as FUnknown::iid does from its first byte, so they need iidEqual and not a
    // string comparison.
    virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;
    static constexpr TUID iid = VEXO_VST3_IID(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
};

// The new function comes after the inherited slots, so a pointer to this interface also works for
// callers that know only IPluginFactory.
class IPluginFactory2 : public IPluginFactory {
public:
    virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;
    static constexpr TUID iid = VEXO_VST3_IID(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
};

// ---- layout checks ---------------------------------------------------------------------

static_assert(sizeof(TUID) == 16);
static_assert(sizeof(TBool) == 1 && sizeof(char16) == 2 && sizeof(String128) == 256);
// 64 + 256 + 128 bytes of text put flags at 448, and its 4 bytes end the record at 452 without
// padding.
static_assert(sizeof(PFactoryInfo) == 452 && alignof(PFactoryInfo) == 4);
static_assert(offsetof(PFactoryInfo, vendor) == 0 && offsetof(PFactoryInfo, url) == 64);
static_assert(offsetof(PFactoryInfo, email) == 320 && offsetof(PFactoryInfo, flags) == 448);
static_assert(sizeof(PClassInfo) == 116 && alignof(PClassInfo) == 4);
static_assert(offsetof(PClassInfo, cardinality) == 16 && offsetof(PClassInfo, category) == 20);
static_assert(offsetof(PClassInfo, name) == 52);
// 16 + 4 + 32 + 64 + 4 + 128 + 3 x 64 = 440. A changed field size would shift what the host reads,
// so it stops the build here.
static_assert(sizeof(PClassInfo2) == 440 && alignof(PClassInfo2) == 4);
static_assert(offsetof(PClassInfo2, cardinality) == 16 && offsetof(PClassInfo2, category) == 20);
static_assert(offsetof(PClassInfo2, name) == 52 && offsetof(PClassInfo2, classFlags) == 116);
static_assert(offsetof(PClassInfo2, subCategories) == 120 && offsetof(PClassInfo2, vendor) == 248);
static_assert(offsetof(PClassInfo2, version) == 312 && offsetof(PClassInfo2, sdkVersion) == 376);

static_assert(iidBytesAre(FUnknown::iid, "\x00\x00\x00\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46"));
static_assert(iidBytesAre(IPluginBase::iid,
                          "\x22\x88\x8D\xDB\x15\x6E\x45\xAE\x83\x58\xB3\x48\x08\x19\x06\x25"));
static_assert(iidBytesAre(IBStream::iid, "\xC3\xBF\x6E\xA2\x30\x99\x47\x52\x9B\x6B\xF9\x90\x1E\xE3\x3E\x9B"));
static_assert(iidBytesAre(ISizeableStream::iid,
                          "\x04\xF9\x54\x9E\xE0\x2F\x4E\x6E\x87\xE8\x6A\x87\x47\xF4\xE1\x7F"));
static_assert(iidBytesAre(IPluginFactory::iid,
                          "\x7A\x4D\x81\x1C\x52\x11\x4A\x1F\xAE\xD9\xD2\xEE\x0B\x43\xBF\x9F"));
static_assert(iidBytesAre(IPluginFactory2::iid,
                          "\x00\x07\xB6\x50\xF2\x4B\x4C\x0B\xA4\x64\xED\xB9\xF0\x0B\x2A\xBB"));

}  // namespace Steinberg

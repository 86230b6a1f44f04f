// The product's identity in one place: names, vendor, identifiers, categories and version. The
// description table is built from it, the entry points and format registrations read it, and
// cmake/VexoBundle.cmake reads kProductName from this file for the bundle and module names.
#pragma once

#include <cstdint>

namespace vexo {

// A four-character code as the int32 whose most significant byte is the first character.
constexpr int32_t fourCharCode(const char (&code)[5]) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
                                static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
                                static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
                                static_cast<uint32_t>(static_cast<unsigned char>(code[3])));
}

// Names.
inline constexpr char kProductName[] = "Vexo Limiter";
inline constexpr char kProductShorterName[] = "VexoLimiter";  // also the Audio Unit export prefix
inline constexpr char kProductShortestName[] = "Vexo";
inline constexpr char kProductDescription[] = "Brick-wall look-ahead peak limiter";
inline constexpr char kPresetFolderName[] = "Vexo Limiter";

// Vendor.
inline constexpr char kVendorName[] = "Orlen Brask";
inline constexpr char kVendorUrl[] = "https://www.orlenbrask.com/vexolimiter";  // also the logo's link
inline constexpr char kVendorEmail[] = "mailto:support@orlenbrask.com";
inline constexpr char kBundleIdentifier[] = "com.orlenbrask.vexolimiter";

// Version 2.0, as text (VST3 class information) and as 0x00MMmm00 (Audio Unit, VST2, AAX).
inline constexpr int32_t kVersionMajor = 2;
inline constexpr int32_t kVersionMinor = 0;
inline constexpr int32_t kVersionNumber = kVersionMajor << 16 | kVersionMinor << 8;
inline constexpr char kVersionText[] = "2.0";
static_assert(kVersionText[0] == '0' + kVersionMajor && kVersionText[2] == '0' + kVersionMinor);

// Identifiers. The VST2 identifier is also the AAX product identifier; the manufacturer code
// serves Audio Unit and AAX.
inline constexpr char kVst2IdText[] = "BrVx";
inline constexpr int32_t kVstUniqueId = fourCharCode(kVst2IdText);
inline constexpr char kManufacturerCodeText[] = "Brsk";
inline constexpr int32_t kManufacturerCode = fourCharCode(kManufacturerCodeText);
inline constexpr char kAaxPluginTypeText[] = "Brsl";
inline constexpr int32_t kAaxPluginType = fourCharCode(kAaxPluginTypeText);
// The VST3 class identifier as four words (in memory each word is stored big-endian) and as text.
inline constexpr uint32_t kVst3ClassIdWords[4] = {0x5A1C7E40, 0x3B9D4F62, 0x8E17C0DE, 0x0B7A5E11};
inline constexpr char kVst3ClassIdText[] = "5A1C7E40-3B9D-4F62-8E17-C0DE0B7A5E11";
// The product tag that the older block-format state carries.
inline constexpr char kProductIdentifier[] = "brask-vexolimiter-1";

// Categories, in each format's own words and numbers.
inline constexpr char kVst3SubCategories[] = "Fx|Dynamics";
inline constexpr char kVst2CategoryName[] = "kPlugCategEffect";
inline constexpr int32_t kVst2Category = 1;
inline constexpr char kAaxCategoryName[] = "ePlugInCategory_Dynamics";
inline constexpr int32_t kAaxCategory = 2;

namespace identity_detail {
constexpr char hexDigit(uint32_t v) { return static_cast<char>(v < 10 ? '0' + v : 'A' + (v - 10)); }
// The text form is the words' hex digits in groups of 8, 4, 4, 4 and 12.
constexpr bool classIdTextMatchesWords() {
    int pos = 0;
    for (int digit = 0; digit < 32; ++digit) {
        if (digit == 8 || digit == 12 || digit == 16 || digit == 20)
            if (kVst3ClassIdText[pos++] != '-') return false;
        const uint32_t word = kVst3ClassIdWords[digit / 8];
        if (kVst3ClassIdText[pos++] != hexDigit(word >> (28 - 4 * (digit % 8)) & 0xF)) return false;
    }
    return kVst3ClassIdText[pos] == 0;
}
}  // namespace identity_detail
static_assert(identity_detail::classIdTextMatchesWords());

// The compiled-in description table built from the identity: entries "key^value", ended by an
// empty entry. It is the plug-in's static configuration; PluginDSP offers it as block 0.
const char* descriptionTable();

}  // namespace vexo

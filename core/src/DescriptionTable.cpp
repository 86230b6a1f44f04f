// The plug-in's description table, assembled at compile time from the product identity.
#include <array>
#include <cstddef>

#include "vexo/ProductIdentity.h"

namespace vexo {

namespace {

// "key^value" with its terminating NUL.
template <std::size_t K, std::size_t V>
constexpr std::array<char, K + V> entry(const char (&key)[K], const char (&value)[V]) {
    std::array<char, K + V> out{};
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < K; ++i) out[n++] = key[i];
    out[n++] = '^';
    for (std::size_t i = 0; i + 1 < V; ++i) out[n++] = value[i];
    out[n] = 0;
    return out;
}

// The entries one after another, then the empty entry that ends the table.
template <std::size_t... N>
constexpr std::array<char, (N + ... + 1)> table(const std::array<char, N>&... entries) {
    std::array<char, (N + ... + 1)> out{};
    std::size_t n = 0;
    (([&] {
         for (char c : entries) out[n++] = c;
     }()),
     ...);
    out[n] = 0;
    return out;
}

// The keys "midi" and "tail" are absent, so their defaults apply.
constexpr auto kTable = table(
    entry("version", kVersionText), entry("name", kProductName), entry("vendor", kVendorName),
    entry("desc", kProductDescription), entry("url", kVendorUrl), entry("email", kVendorEmail),
    entry("synth", "false"), entry("inputs", "2"), entry("outputs", "2"), entry("latency", "64"),
    entry("presetdir", kPresetFolderName), entry("vstid", kVst2IdText), entry("manuf", kManufacturerCodeText),
    entry("auexport", kProductShorterName), entry("cfbundleid", kBundleIdentifier),
    entry("vst3cat", kVst2CategoryName), entry("vst3subcat", kVst3SubCategories),
    entry("vst3uuid", kVst3ClassIdText), entry("rtascat", kAaxCategoryName),
    entry("shortername", kProductShorterName), entry("shortestname", kProductShortestName));

}  // namespace

const char* descriptionTable() { return kTable.data(); }

}  // namespace vexo

// Test font material: system font files read as input, renamed copies and font collections.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testfonts {

using Bytes = std::vector<uint8_t>;

constexpr const char* veraPath = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";
constexpr const char* dejavuDir = "/usr/share/fonts/truetype/dejavu/";

Bytes readFile(const std::string& path);  // empty when the file cannot be read
Bytes dejavu(const char* fileName);       // a file of fonts-dejavu-core

// A copy of a TrueType file whose name table gives the family and style asked for (an empty
// text leaves that name out).
Bytes renamed(const Bytes& font, const std::string& family, const std::string& style);

// A TrueType collection holding the given single-face files in order.
Bytes collection(const std::vector<Bytes>& fonts);

}  // namespace testfonts

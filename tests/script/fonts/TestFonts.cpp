// Builds test fonts from real TrueType files by rewriting their sfnt table directories.
#include "TestFonts.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testfonts {
namespace {

// Font files are big-endian: bytes 00 01 00 00 read as 0x00010000. Reading past the end throws, so
// an empty or cut-off font stops the test instead of giving stray values.
uint32_t read32(const Bytes& b, size_t at) {
    if (at + 4 > b.size()) throw std::runtime_error("truncated font");
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
uint16_t read16(const Bytes& b, size_t at) {
    if (at + 2 > b.size()) throw std::runtime_error("truncated font");
    return uint16_t(b[at] << 8 | b[at + 1]);
}
// Overwrites four existing bytes, high byte first, without a range check; the caller must have
// grown the buffer beforehand.
void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}
void append16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void append32(Bytes& b, uint32_t v) {
    append16(b, uint16_t(v >> 16));
    append16(b, uint16_t(v));
}
// Tables in a font file start on 4-byte boundaries; a size of 10 grows to 12 and a size of 12
// stays.
void pad4(Bytes& b) {
    while (b.size() % 4) b.push_back(0);
}

struct Table {
    uint32_t tag, checksum, offset, length;
};

std::vector<Table> tables(const Bytes& font) {
    std::vector<Table> out;
    const uint16_t count = read16(font, 4);
    for (uint16_t i = 0; i < count; ++i) {
        // The directory follows a 12-byte header and takes 16 bytes per table, so record 2 starts
        // at 44.
        const size_t at = 12 + 16 * size_t(i);
        out.push_back({read32(font, at), read32(font, at + 4), read32(font, at + 8), read32(font, at + 12)});
    }
    return out;
}

// Windows Unicode name records (UTF-16BE) for family, style, full name and PostScript name;
// empty texts get no record.
Bytes nameTable(const std::string& family, const std::string& style) {
    // Filled in ascending id order, the order in which name records have to be stored.
    std::vector<std::pair<uint16_t, std::string>> names;
    if (!family.empty()) names.emplace_back(1, family);
    if (!style.empty()) names.emplace_back(2, style);
    if (!family.empty() && !style.empty()) {
        const std::string full = family + " " + style;
        std::string postscript;
        for (char c : full) {
            // PostScript names may not contain spaces: "MiXed NAME Semi BOLD" becomes
            // "MiXedNAMESemiBOLD".
            if (c != ' ') postscript += c;
        }
        names.emplace_back(4, full);
        names.emplace_back(6, postscript);
    }
    Bytes table, strings;
    append16(table, 0);
    append16(table, uint16_t(names.size()));
    // Start of the string area, after the 6-byte header and 12 bytes per record: four names give
    // 54.
    append16(table, uint16_t(6 + 12 * names.size()));
    for (const auto& [id, text] : names) {
        append16(table, 3);
        append16(table, 1);
        append16(table, 0x409);
        append16(table, id);
        append16(table, uint16_t(text.size() * 2));
        // The offset is taken before the text is appended, so it points at this name's first byte.
        append16(table, uint16_t(strings.size()));
        // The cast stops a negative char from being sign-extended into a wrong 16-bit unit.
        for (char c : text) append16(strings, uint8_t(c));
    }
    table.insert(table.end(), strings.begin(), strings.end());
    return table;
}

}  // namespace

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes dejavu(const char* fileName) { return readFile(std::string(dejavuDir) + fileName); }

Bytes renamed(const Bytes& font, const std::string& family, const std::string& style) {
    Bytes out = font;
    pad4(out);
    const Bytes name = nameTable(family, style);
    const uint16_t count = read16(font, 4);
    for (uint16_t i = 0; i < count; ++i) {
        const size_t at = 12 + 16 * size_t(i);
        if (read32(font, at) != 0x6E616D65) continue;  // 'name'
        // Nothing is appended until the loop ends, so the padded size is exactly where the new
        // table will land. A 65930-byte font is padded to 65932, which becomes the offset. The old
        // table's bytes stay in place, no longer referenced.
        put32(out, at + 8, uint32_t(out.size()));
        put32(out, at + 12, uint32_t(name.size()));
    }
    out.insert(out.end(), name.begin(), name.end());
    pad4(out);
    return out;
}

Bytes collection(const std::vector<Bytes>& fonts) {
    Bytes out;
    append32(out, 0x74746366);  // 'ttcf'
    append32(out, 0x00010000);
    append32(out, uint32_t(fonts.size()));
    const size_t offsetsAt = out.size();
    // Space for the font offsets is reserved now and filled in once the position of each directory
    // is known.
    out.resize(out.size() + 4 * fonts.size());

    std::vector<std::vector<Table>> all;
    std::vector<size_t> directories;
    for (size_t f = 0; f < fonts.size(); ++f) {
        all.push_back(tables(fonts[f]));
        directories.push_back(out.size());
        put32(out, offsetsAt + 4 * f, uint32_t(out.size()));
        out.insert(out.end(), fonts[f].begin(), fonts[f].begin() + 12);  // offset table
        // Leaves room for the table records, written in the second pass. With three fonts the
        // first directory starts at 24; if that font had two tables, the next would start at 24 +
        // 12 + 32 = 68.
        out.resize(out.size() + 16 * all.back().size());
    }
    for (size_t f = 0; f < fonts.size(); ++f) {
        for (size_t t = 0; t < all[f].size(); ++t) {
            const Table& table = all[f][t];
            // Widening to size_t keeps the sum of two large 32-bit values from wrapping round and
            // passing the check.
            if (size_t(table.offset) + table.length > fonts[f].size()) {
                throw std::runtime_error("table outside font");
            }
            pad4(out);
            const size_t at = directories[f] + 12 + 16 * t;
            put32(out, at, table.tag);
            put32(out, at + 4, table.checksum);
            // Table offsets in a collection count from the start of the whole file, so the font's
            // own offset is replaced by the current end, after padding and before the copy.
            put32(out, at + 8, uint32_t(out.size()));
            put32(out, at + 12, table.length);
            out.insert(out.end(), fonts[f].begin() + table.offset,
                       fonts[f].begin() + table.offset + table.length);
        }
    }
    pad4(out);
    return out;
}

}  // namespace testfonts

// The data model's own chunk: a count, then per parameter its identifier and normalised value.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace aax_detail {

using ChunkValues = std::vector<std::pair<std::string, double>>;

// uint32 count; per record: uint32 identifier length (1..255), the identifier, float64 value;
// numbers little-endian.
std::vector<unsigned char> writeDefaultChunk(const ChunkValues& values);
// False for anything that is not exactly such a sequence; nothing is returned then.
bool readDefaultChunk(const void* data, std::size_t size, ChunkValues* out);

}  // namespace aax_detail

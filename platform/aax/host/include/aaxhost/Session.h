// The plug-in's state as a host keeps it in a session or preset: every chunk the data model
// offers, and the insert's bypass, which the host stores itself.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "aax/Types.h"
#include "aaxhost/Instance.h"

namespace aaxhost {

// Layout (integers little-endian): 'A' 'X' 's' 's', uint32 version 1, uint32 flags (bit 0:
// bypassed), uint32 chunk count, then per chunk uint32 identifier, uint32 size and the bytes.
using Chunks = std::vector<std::pair<AAX_CTypeID, std::vector<uint8_t>>>;
std::vector<uint8_t> makeSession(const Chunks& chunks, bool bypassed);

// Every chunk in the data model's order (GetChunkSize, then GetChunk into that much room).
bool saveSession(Instance& instance, std::vector<uint8_t>* out, std::string* error);

// Offers every chunk to the data model (SetChunk), in order; the bypass is set only when all
// were taken. Bytes that do not begin with the session tag are one bare chunk `bareChunkID`.
// False with a reason for a damaged session or a refused chunk.
bool loadSession(Instance& instance, const std::vector<uint8_t>& in, AAX_CTypeID bareChunkID,
                 std::string* error);

}  // namespace aaxhost

// Reading a saved state for --load-state (and the editor harness's input files): only a regular
// file, and only up to a size no real content comes near.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexo::host {

// This plug-in's state is under a hundred bytes in any container; the limit only keeps a wrong
// file name (a disk image, /dev/zero) from being read into memory.
constexpr size_t kMaxStateBytes = size_t{16} << 20;

// The whole file, or false with a one-line message naming it.
bool readStateFile(const std::string& path, std::vector<uint8_t>* out, std::string* error);

// The same for any input file (a GUI script, an events file) of at most maxBytes; kind names what
// the file holds in the message for one that is too large ("a GUI script").
bool readRegularFile(const std::string& path, size_t maxBytes, const char* kind, std::vector<uint8_t>* out,
                     std::string* error);

}  // namespace vexo::host

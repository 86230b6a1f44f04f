// Reading a saved state for --load-state: only a regular file, and only up to a size no real
// state comes near.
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

}  // namespace vexo::host

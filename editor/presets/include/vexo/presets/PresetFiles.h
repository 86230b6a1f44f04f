// File work of the preset store: reading, replacing and deleting preset files, listing a preset
// folder, and creating the folders on the way to one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexo::presets {

using PresetBytes = std::vector<unsigned char>;
using PresetNames = std::vector<std::string>;

// The largest preset a MemoryBlock can carry: its total with the 8-byte header is an int32.
constexpr int64_t kMaxPresetBytes = INT32_MAX - 8;

// Listing goes this many folder levels down: files in up to five subfolders are found.
constexpr int kMaxListingDepth = 6;

bool isDirectory(const std::string& path);

// The whole content of a regular file of at most kMaxPresetBytes; empty for anything else (a
// missing file, a folder, a device or pipe, a read that stops short).
PresetBytes readPresetFile(const std::string& path);

// Replaces `path` with the bytes: they go to a new file beside it, which is then renamed over
// it, so a failed write leaves the old preset as it was. False on any failure.
bool writePresetFile(const std::string& path, const void* data, size_t size);

// Deletes the regular file at `path` (a symbolic link to one loses only the link); false for a
// missing file, a folder or anything else, and when the file could not be removed.
bool deletePresetFile(const std::string& path);

// Creates the folder `path` (mode 0755) when nothing exists there. A dangling symbolic link in
// its place is removed first; a file, folder or live link is never touched.
void createFolder(const std::string& path);

// Appends the relative names of the files below `folder` to `out`, each subfolder adding its
// name and '/', down to kMaxListingDepth levels. Entries that cannot be examined are skipped.
void listPresetFolder(const std::string& folder, PresetNames& out);

// Ascending byte order (a prefix first), each name once.
void sortUnique(PresetNames& names);

}  // namespace vexo::presets

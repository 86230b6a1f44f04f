// The native object behind one script PluginPresets: a product's user presets in its preset
// folder, and its factory presets from the factory folder and an optional archive in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "vexo/presets/PresetArchive.h"
#include "vexo/presets/PresetFiles.h"

namespace vexo::presets {

// Main thread only, like the script that owns it. Names that are not contained (see
// isContainedName) touch no file: they give false and empty results. A folder name that is not
// contained leaves only the archive working.
class PresetStore {
public:
    // The archive bytes are copied (see PresetArchive).
    PresetStore(std::string folderName, const void* archiveData, int64_t archiveSize);

    const std::string& folderName() const { return folderName_; }
    bool hasArchive() const { return archive_.isOpen(); }

    // The archive's names and the factory folder's files, sorted, each once.
    PresetNames systemPresets();
    // The user preset folder's files, sorted.
    PresetNames userPresets();

    // Creates the preset folder when needed, then replaces the file with the bytes.
    bool savePreset(const std::string& file, const void* data, size_t size);
    // Creates the preset folder when needed (also for a file that is not there), then deletes it.
    bool deletePreset(const std::string& file);

    // The user preset's bytes; empty when it is missing.
    PresetBytes loadUserPreset(const std::string& file);
    // The factory folder's file, or the archive entry of that name when the file is missing or
    // empty; empty when neither has it.
    PresetBytes loadSystemPreset(const std::string& file);

private:
    // The path of `file` in the preset folder, when both names are contained and the folder exists.
    std::optional<std::string> presetPath(const std::string& file, bool create, bool factory) const;

    std::string folderName_;
    PresetArchive archive_;
};

}  // namespace vexo::presets

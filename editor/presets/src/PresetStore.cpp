// The preset store's operations over its folders and its archive.
#include "vexo/presets/PresetStore.h"

#include "vexo/presets/PresetFolders.h"
#include "vexo/presets/PresetNames.h"

namespace vexo::presets {

PresetStore::PresetStore(std::string folderName, const void* archiveData, int64_t archiveSize)
    : folderName_(std::move(folderName)), archive_(archiveData, archiveSize) {}

std::optional<std::string> PresetStore::presetPath(const std::string& file, bool create, bool factory) const {
    // Tested before presetFolder, so a refused file name creates no folders even when create is
    // set.
    if (!isContainedName(file)) return std::nullopt;
    const std::optional<std::string> folder = presetFolder(folderName_, create, factory);
    // createFolder reports no failure; this test is where a folder that could not be made shows
    // up.
    if (!folder || !isDirectory(*folder)) return std::nullopt;
    return *folder + "/" + file;
}

PresetNames PresetStore::systemPresets() {
    PresetNames names = archive_.names();
    if (const std::optional<std::string> folder = presetFolder(folderName_, false, true))
        listPresetFolder(*folder, names);
    // The listing was appended to the archive's names, so a preset present in both stands twice
    // until this merges them.
    sortUnique(names);
    return names;
}

PresetNames PresetStore::userPresets() {
    PresetNames names;
    // No directory check is needed, since listing a folder that cannot be opened adds nothing.
    if (const std::optional<std::string> folder = presetFolder(folderName_, false, false))
        listPresetFolder(*folder, names);
    sortUnique(names);
    return names;
}

bool PresetStore::savePreset(const std::string& file, const void* data, size_t size) {
    const std::optional<std::string> path = presetPath(file, true, false);
    return path && writePresetFile(*path, data, size);
}

bool PresetStore::deletePreset(const std::string& file) {
    const std::optional<std::string> path = presetPath(file, true, false);
    return path && deletePresetFile(*path);
}

PresetBytes PresetStore::loadUserPreset(const std::string& file) {
    const std::optional<std::string> path = presetPath(file, false, false);
    // An empty file, an unreadable one and a missing one all look the same to the caller.
    return path ? readPresetFile(*path) : PresetBytes{};
}

PresetBytes PresetStore::loadSystemPreset(const std::string& file) {
    // presetPath refuses such a name too, but the empty result would then fall through to the
    // archive lookup below.
    if (!isContainedName(file)) return {};
    PresetBytes bytes;
    if (const std::optional<std::string> path = presetPath(file, false, true)) bytes = readPresetFile(*path);
    // Also covers a factory file that is too large or fails to read, since readPresetFile returns
    // nothing for those.
    if (bytes.empty()) bytes = archive_.read(file);
    return bytes;
}

}  // namespace vexo::presets

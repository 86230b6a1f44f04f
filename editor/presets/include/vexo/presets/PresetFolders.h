// Where a product's presets live: the root-folder choice (Application Support, the shared
// folders, the home folder) and the walk that turns root and folder name into the preset folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vexo::presets {

// Folder below the base that holds every product's preset folder, and the extra level of the
// factory presets when they come from a fallback base.
constexpr const char* kPresetsPart = "VstPresets";
constexpr const char* kFactorySuffix = "/Factory Presets";

// Shared folders that may already hold a product's presets, and take precedence when they do.
constexpr const char* kSharedUsers = "/Users/Shared";
constexpr const char* kSharedItems = "/Shared Items";

// What the root choice starts from; a missing value is a lookup that failed.
struct PresetBases {
    std::optional<std::string> applicationSupport;  // of the user, or of the local domain for factory
    std::optional<std::string> home;                // see homeFolder()
};

using ExistsFunction = std::function<bool(const std::string& path)>;

// The root folder of the presets of `folderName`, the first of these whose test passes:
// an existing preset folder below the base, then below "/Users/Shared/" and "/Shared Items/";
// then an existing base, "/Users/Shared", "/Shared Items"; then the home folder. The base is
// Application Support when it exists (with "VstPresets"), else the home folder (with
// "VstPresets" and, for factory presets, "/Factory Presets"). Empty when every step needs a home
// folder that there is none of.
std::optional<std::string> choosePresetRoot(const PresetBases& bases, std::string_view folderName,
                                            bool factory, const ExistsFunction& exists);

// HOME when it is an absolute path; otherwise the account's home folder from the password
// database; empty when there is none, so no preset path is ever made relative or under "/".
std::optional<std::string> homeFolder();

// The bases of this machine: Application Support through the Folder Manager, and homeFolder().
PresetBases systemPresetBases(bool factory);

// The preset folder of `folderName` (no trailing '/'), with both '/' and '\\' of the name as
// separators; when `create` is set every missing folder on the way is made. Empty for a name
// that is not contained (see isContainedName) or when there is no root.
std::optional<std::string> presetFolder(std::string_view folderName, bool create, bool factory);

}  // namespace vexo::presets

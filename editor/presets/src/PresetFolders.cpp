// The preset store's folder rules over the Folder Manager and the environment.
#include "vexo/presets/PresetFolders.h"

#include <cstdlib>

#include "carbon/Folders.h"
#include "vexo/presets/PresetFiles.h"
#include "vexo/presets/PresetNames.h"

namespace vexo::presets {
namespace {

std::optional<std::string> folderPath(FSVolumeRefNum domain, OSType type) {
    FSRef ref{};
    UInt8 path[1024];
    if (FSFindFolder(domain, type, false, &ref) != 0 || FSRefMakePath(&ref, path, sizeof(path)) != 0)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(path));
}

}  // namespace

// Returns the root without folderName. The first pass looks for a root that already holds the
// product's folder, the second settles for a base that exists, so presets already in a shared
// place win over an empty preferred one.
std::optional<std::string> choosePresetRoot(const PresetBases& bases, std::string_view folderName,
                                            bool factory, const ExistsFunction& exists) {
    std::string part = kPresetsPart;
    const std::string sub = factory ? part + kFactorySuffix : part;
    std::optional<std::string> base;
    if (bases.applicationSupport && exists(*bases.applicationSupport)) {
        base = bases.applicationSupport;
    } else {
        // Only the home and shared places need the factory suffix: application support already
        // differs by domain, so there part stays plain.
        base = bases.home;
        part = sub;
    }
    const std::string name(folderName);
    const std::string users = std::string(kSharedUsers) + "/" + sub;
    const std::string items = std::string(kSharedItems) + "/" + sub;
    if (base && exists(*base + "/" + part + "/" + name)) return *base + "/" + part;
    if (exists(users + "/" + name)) return users;
    if (exists(items + "/" + name)) return items;
    if (base && exists(*base)) return *base + "/" + part;
    if (exists(kSharedUsers)) return users;
    if (exists(kSharedItems)) return items;
    // Reached when no base exists. Home is returned unchecked, so the caller may get a path that
    // is not there.
    if (bases.home) return *bases.home + "/" + sub;
    return std::nullopt;
}

std::optional<std::string> homeFolder() {
    // A relative HOME would depend on the working directory, so it is passed over for the Folder
    // Manager's answer.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return std::string(home);
    return folderPath(kUserDomain, kCurrentUserFolderType);
}

PresetBases systemPresetBases(bool factory) {
    return {folderPath(factory ? kLocalDomain : kUserDomain, kApplicationSupportFolderType), homeFolder()};
}

std::optional<std::string> presetFolder(std::string_view folderName, bool create, bool factory) {
    if (!isContainedName(folderName)) return std::nullopt;
    const std::optional<std::string> root =
        choosePresetRoot(systemPresetBases(factory), folderName, factory, isDirectory);
    if (!root) return std::nullopt;
    // The closing slash makes the loop handle the last component like the others. With create set,
    // root "/Lib/Presets" and name "My\Synth" make /Lib, /Lib/Presets, /Lib/Presets/My and
    // /Lib/Presets/My/Synth in turn, each parent before its child.
    const std::string walk = *root + "/" + std::string(folderName) + "/";
    std::string result;
    result.reserve(walk.size());
    for (size_t i = 0; i < walk.size(); ++i) {
        const char c = walk[i];
        if (c != '/' && c != '\\') {
            result += c;
            continue;
        }
        // Short prefixes are "" and "/" (or a one-letter relative root): nothing to create there.
        if (create && result.size() > 2) createFolder(result);
        // The final separator is dropped, so callers add their own before a file name.
        if (i + 1 < walk.size()) result += '/';
    }
    return result;
}

}  // namespace vexo::presets

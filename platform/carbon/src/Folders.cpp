// The Folder Manager stand-in: folder lookup by domain and type, and FSRefs that carry a path.
#include "carbon/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An FSRef holds a tag and an index into the table of paths handed out, so a reference stays
// valid (and 80 bytes) however long its path is. The table only grows: each distinct folder
// enters it once.
constexpr UInt32 kRefTag = 0x76665352;  // "vfSR"
constexpr OSErr kParamErr = -50;

// Guards both gPaths and gLocalFolder. It is not recursive, so FSFindFolder must not hold it while
// calling localFolder or storeRef, which lock it themselves.
std::mutex gLock;
// An FSRef stores a position in this table, so removing or reordering entries would make
// references already handed out name other folders.
std::deque<std::string> gPaths;
std::optional<std::string> gLocalFolder;

bool isAbsolute(const char* p) { return p != nullptr && p[0] == '/'; }

std::optional<std::string> accountHome() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit; the size then starts at 16384.
    std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the entry did not fit, so the buffer doubles and the lookup repeats. From 16384
    // that is at most six doublings, to 1048576 bytes; if even that is too small, found stays
    // null.
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found == nullptr || !isAbsolute(found->pw_dir)) return std::nullopt;
    // pw_dir points into buffer, so the text must be copied before the function returns.
    return std::string(found->pw_dir);
}

// XDG base directories: a value that is unset, empty or relative is ignored.
std::optional<std::string> xdgDataHome() {
    if (const char* d = std::getenv("XDG_DATA_HOME"); isAbsolute(d)) return std::string(d);
    const char* h = std::getenv("HOME");
    std::optional<std::string> home = isAbsolute(h) ? std::optional<std::string>(h) : accountHome();
    if (!home) return std::nullopt;
    return *home + "/.local/share";
}

// An override set through setLocalApplicationSupportFolder wins, then the first absolute entry of
// XDG_DATA_DIRS, then the fixed default.
std::string localFolder() {
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (gLocalFolder) return *gLocalFolder;
    }
    if (const char* dirs = std::getenv("XDG_DATA_DIRS")) {
        const std::string all(dirs);
        for (size_t start = 0; start <= all.size();) {
            // For "rel::/opt/share", the entry at 0 is relative, the one at 4 is empty, and the
            // one at 5 is returned.
            size_t end = all.find(':', start);
            if (end == std::string::npos) end = all.size();
            if (end > start && all[start] == '/') return all.substr(start, end - start);
            start = end + 1;
        }
    }
    return "/usr/local/share";
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p: every missing folder along the path, mode 0755.
bool makeFolders(const std::string& path) {
    // Starting at 1 avoids an empty prefix for the root slash: "/a/b" tries "/a" at i = 2 and
    // "/a/b" at i = 4.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string prefix = path.substr(0, i);
        if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is also reported for a plain file, so the final path is checked to be a folder.
    return isDirectory(path);
}

void storeRef(const std::string& path, FSRef* ref) {
    UInt32 index = 0;
    {
        std::lock_guard<std::mutex> lock(gLock);
        for (; index < gPaths.size() && gPaths[index] != path; ++index) {}
        if (index == gPaths.size()) gPaths.push_back(path);
    }
    std::memset(ref->hidden, 0, sizeof(ref->hidden));
    std::memcpy(ref->hidden, &kRefTag, 4);
    std::memcpy(ref->hidden + 4, &index, 4);
}

}  // namespace

// Domain and type pairs not matched below leave path empty and give fnfErr. foundRef is written
// only on success.
OSErr FSFindFolder(FSVolumeRefNum domain, OSType folderType, Boolean createFolder, FSRef* foundRef) {
    if (foundRef == nullptr) return kParamErr;
    if (domain == kOnAppropriateDisk) domain = kUserDomain;
    std::optional<std::string> path;
    if (folderType == kApplicationSupportFolderType && domain == kUserDomain)
        path = xdgDataHome();
    else if (folderType == kApplicationSupportFolderType && domain == kLocalDomain)
        path = localFolder();
    else if (folderType == kCurrentUserFolderType && domain == kUserDomain)
        path = accountHome();
    if (!path) return fnfErr;
    if (!isDirectory(*path) && !(createFolder && makeFolders(*path))) return fnfErr;
    storeRef(*path, foundRef);
    return 0;
}

OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 pathBufferSize) {
    if (ref == nullptr || path == nullptr) return kParamErr;
    UInt32 tag = 0, index = 0;
    std::memcpy(&tag, ref->hidden, 4);
    std::memcpy(&index, ref->hidden + 4, 4);
    std::lock_guard<std::mutex> lock(gLock);
    // Rejects a reference whose tag or index storeRef could not have written.
    if (tag != kRefTag || index >= gPaths.size()) return kParamErr;
    const std::string& p = gPaths[index];
    // The terminating zero counts: "/tmp" needs 5 bytes.
    if (p.size() + 1 > pathBufferSize) return kParamErr;
    std::memcpy(path, p.c_str(), p.size() + 1);
    return 0;
}

namespace standin {

// Null restores the environment lookup. References already handed out keep their old path.
void setLocalApplicationSupportFolder(const char* path) {
    std::lock_guard<std::mutex> lock(gLock);
    if (path != nullptr)
        gLocalFolder = std::string(path);
    else
        gLocalFolder.reset();
}

}  // namespace standin

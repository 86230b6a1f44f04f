// Preset files on disk: complete reads of regular files only, replacement through a renamed
// temporary file, and the recursive listing of a preset folder.
#include "vexo/presets/PresetFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexo::presets {
namespace {

struct FileDescriptor {
    int fd;
    explicit FileDescriptor(int f) : fd(f) {}
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    // Closes now and reports whether the close went well (a write may fail only here).
    bool close() {
        const int f = fd;
        fd = -1;
        return ::close(f) == 0;
    }
};

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

// Opens a regular file for reading. O_NONBLOCK keeps the open of a pipe from waiting for a
// writer; the type is checked on the open file, so it cannot change between check and read.
int openRegularFile(const std::string& path, struct stat& st) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A name beside `path` that no other save of this process uses, for the file that replaces it.
std::string temporaryBeside(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    return folder + "/.preset-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

void listInto(const std::string& folder, const std::string& prefix, int depth, PresetNames& out) {
    if (depth >= kMaxListingDepth) return;
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) return;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name.empty() || name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            listInto(path, prefix + name + "/", depth + 1, out);
        else
            out.push_back(prefix + name);
    }
}

}  // namespace

bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

PresetBytes readPresetFile(const std::string& path) {
    struct stat st {};
    FileDescriptor file(openRegularFile(path, st));
    if (file.fd < 0 || st.st_size < 0 || st.st_size > kMaxPresetBytes) return {};
    PresetBytes bytes(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};  // the file shrank or could not be read: no partial preset
        done += static_cast<size_t>(n);
    }
    return bytes;
}

bool writePresetFile(const std::string& path, const void* data, size_t size) {
    if (data == nullptr && size > 0) return false;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = temporaryBeside(path);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    FileDescriptor file(fd);
    // fsync before the rename, so a crash cannot leave the new name holding a file not yet written.
    const bool written =
        writeAll(fd, static_cast<const unsigned char*>(data), size) && fsync(fd) == 0 && file.close();
    if (written && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

bool deletePresetFile(const std::string& path) {
    struct stat st {};
    FileDescriptor file(openRegularFile(path, st));
    if (file.fd < 0) return false;
    file.close();
    return ::unlink(path.c_str()) == 0;
}

void createFolder(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) return;
    // Nothing reachable is there; lstat tells a dangling link from no entry at all.
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(path.c_str());
    ::mkdir(path.c_str(), 0755);
}

void listPresetFolder(const std::string& folder, PresetNames& out) { listInto(folder, "", 0, out); }

void sortUnique(PresetNames& names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

}  // namespace vexo::presets

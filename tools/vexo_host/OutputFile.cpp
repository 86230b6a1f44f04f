// Output files of the host: where a path leads, whether it may be written, and the temporary file
// that becomes it only once everything has succeeded.
#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vexo::host {
namespace {

constexpr int kMaxLinks = 40;  // as many as the kernel follows in one path

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows a chain of symbolic links to the path it ends at (which need not exist yet, so a link
// to a file still to be made is followed too); false with an errno value when it cannot.
bool followLinks(std::string* path, int* err) {
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st {};
        if (lstat(path->c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = readlink(path->c_str(), target.data(), target.size());
        if (n < 0 || n >= static_cast<ssize_t>(target.size())) {
            *err = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        target.resize(static_cast<size_t>(n));
        *path = target[0] == '/' ? target : folderOf(*path) + "/" + target;
    }
    *err = ELOOP;
    return false;
}

// Root passes every access check, so a file that grants no one write access counts as read-only
// for root too: replacing it is what the user guarded against.
bool mayWrite(const std::string& path, const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool writeAll(int fd, const void* data, size_t size, int* err) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            *err = errno;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::unique_ptr<OutputFile> OutputFile::prepare(const std::string& path, std::string* error) {
    std::unique_ptr<OutputFile> out(new OutputFile);
    out->path_ = out->final_ = path;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return out->fail(error, "cannot write", EISDIR), nullptr;
        if (!mayWrite(path, st)) return out->fail(error, "cannot write", EACCES), nullptr;
        out->exists_ = true;
        out->streamed_ = !S_ISREG(st.st_mode);
        out->device_ = st.st_dev;
        out->inode_ = st.st_ino;
        out->mode_ = st.st_mode;
    } else if (errno != ENOENT) {
        return out->fail(error, "cannot write", errno), nullptr;
    }
    if (out->streamed_) return out;  // opened by its own name at commit; the kernel follows links
    int err = 0;
    if (!followLinks(&out->final_, &err)) return out->fail(error, "cannot write", err), nullptr;
    if (!out->exists_) {
        char* folder = realpath(folderOf(out->final_).c_str(), nullptr);
        out->compare_ = folder ? std::string(folder) + "/" + nameOf(out->final_) : out->final_;
        std::free(folder);
    }
    return out;
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

bool OutputFile::isFile(const std::string& otherPath) const {
    struct stat st {};
    return exists_ && stat(otherPath.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

bool OutputFile::sameTarget(const OutputFile& other) const {
    if (exists_ || other.exists_)
        return exists_ && other.exists_ && device_ == other.device_ && inode_ == other.inode_;
    return compare_ == other.compare_;
}

int OutputFile::open(std::string* error) {
    if (fd_ >= 0) return fd_;
    if (streamed_) {
        // Nothing can be made beside a device, so the content waits in an unnamed file.
        const char* folder = std::getenv("TMPDIR");
        std::string name = std::string(folder && *folder ? folder : "/tmp") + "/vexo-host-XXXXXX";
        fd_ = mkostemp(name.data(), O_CLOEXEC);
        if (fd_ < 0) return fail(error, "cannot make a temporary file for", errno), -1;
        ::unlink(name.c_str());
        return fd_;
    }
    const std::string base = final_ + ".partial-" + std::to_string(getpid());
    for (int n = 0; fd_ < 0; ++n) {
        temp_ = n == 0 ? base : base + "-" + std::to_string(n);
        // Exclusive: never write through a file or link that something else put at that name.
        fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && (errno != EEXIST || n == 99)) {
            const int err = errno;
            temp_.clear();
            return fail(error, "cannot create", err), -1;
        }
    }
    // The file that is replaced keeps its permissions.
    if (exists_ && fchmod(fd_, mode_ & 0777) != 0) return fail(error, "cannot create", errno), -1;
    return fd_;
}

bool OutputFile::write(const void* data, size_t size, std::string* error) {
    int err = 0;
    if (fd_ < 0) return fail(error, "cannot write", EBADF);
    return writeAll(fd_, data, size, &err) || fail(error, "cannot write", err);
}

bool OutputFile::commit(std::string* error) {
    if (fd_ < 0) return fail(error, "cannot write", EBADF);
    if (streamed_) {
        committed_ = copyInto(error);
        ::close(fd_);
        fd_ = -1;
        return committed_;
    }
    // On disk before the rename, so a crash cannot leave an empty file where the old one was.
    if (fsync(fd_) != 0) return fail(error, "cannot write", errno);
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) return fail(error, "cannot write", errno);
    if (std::rename(temp_.c_str(), final_.c_str()) != 0) return fail(error, "cannot write", errno);
    committed_ = true;
    return true;
}

bool OutputFile::copyInto(std::string* error) {
    if (lseek(fd_, 0, SEEK_SET) != 0) return fail(error, "cannot write", errno);
    // Opening a FIFO waits for its reader, as a shell's redirection into one does.
    const int target = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (target < 0) return fail(error, "cannot write", errno);
    char buffer[1 << 16];
    int err = 0;
    while (err == 0) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno != EINTR) err = errno;
            continue;
        }
        writeAll(target, buffer, static_cast<size_t>(n), &err);
    }
    if (::close(target) != 0 && err == 0) err = errno;
    return err == 0 || fail(error, "cannot write", err);
}

bool OutputFile::fail(std::string* error, const char* what, int err) const {
    *error = std::string(what) + " '" + path_ + "': " + std::strerror(err);
    return false;
}

bool commitAll(const std::vector<OutputFile*>& outputs, std::string* error) {
    for (const bool streamed : {true, false})
        for (OutputFile* o : outputs)
            if (o != nullptr && o->streamed() == streamed && !o->commit(error)) return false;
    return true;
}

}  // namespace vexo::host

// Reads input files whole, refusing folders, devices, FIFOs and files too large for what they hold.
#include "StateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vexo::host {
namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool fail(std::string* error, const char* what, const std::string& path, const char* why) {
    *error = std::string(what) + " '" + path + "': " + why;
    return false;
}

}  // namespace

bool readStateFile(const std::string& path, std::vector<uint8_t>* out, std::string* error) {
    return readRegularFile(path, kMaxStateBytes, "a state", out, error);
}

bool readRegularFile(const std::string& path, size_t maxBytes, const char* kind, std::vector<uint8_t>* out,
                     std::string* error) {
    // Non-blocking, so that a FIFO is refused at once instead of waiting for a writer.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return fail(error, "cannot open", path, std::strerror(errno));
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) return fail(error, "cannot read", path, std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return fail(error, "cannot read", path, std::strerror(EISDIR));
    if (!S_ISREG(st.st_mode)) return fail(error, "cannot read", path, "not a regular file");
    const std::string tooLarge =
        "larger than " + std::string(kind) + " can be (" + std::to_string(maxBytes >> 20) + " MiB)";
    if (static_cast<uint64_t>(st.st_size) > maxBytes)
        return fail(error, "cannot read", path, tooLarge.c_str());

    // Read to the end rather than to st_size: the file may change while it is read.
    out->clear();
    uint8_t buffer[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(error, "cannot read", path, std::strerror(errno));
        }
        if (out->size() + static_cast<size_t>(n) > maxBytes)
            return fail(error, "cannot read", path, tooLarge.c_str());
        out->insert(out->end(), buffer, buffer + n);
    }
}

}  // namespace vexo::host

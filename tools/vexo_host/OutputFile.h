// A file the host writes all or nothing: the content goes to a temporary file first and is put in
// place only by commit, so a failed run leaves whatever the path named untouched.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vexo::host {

class OutputFile {
public:
    // Resolves where path leads (symbolic links are followed) and checks that it may be written;
    // creates nothing. Refuses a directory and an existing file the user may not write.
    static std::unique_ptr<OutputFile> prepare(const std::string& path, std::string* error);

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // removes an uncommitted temporary file

    const std::string& path() const { return path_; }
    // An existing device or FIFO: its content is written into it at commit instead of replacing it.
    bool streamed() const { return streamed_; }
    // Whether the existing file at otherPath is this output's target (same device and inode).
    bool isFile(const std::string& otherPath) const;
    // Whether both outputs would end up in the same file.
    bool sameTarget(const OutputFile& other) const;

    // Creates the temporary file and returns its descriptor (readable and writable), or -1 with
    // a message. The descriptor stays owned by this object.
    int open(std::string* error);
    bool write(const void* data, size_t size, std::string* error);
    // Puts the finished content in place: renamed over the target after it is flushed to disk, or
    // copied into a device or FIFO. False with a message on failure.
    bool commit(std::string* error);

private:
    OutputFile() = default;
    bool fail(std::string* error, const char* what, int err) const;
    bool copyInto(std::string* error);

    std::string path_;     // as the user gave it, for messages and for opening a device
    std::string final_;    // where the content goes, symbolic links followed
    std::string compare_;  // final_ with its folder made absolute, to compare outputs not yet there
    std::string temp_;     // the temporary file beside final_; empty when it has no name
    bool exists_ = false, streamed_ = false, committed_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    mode_t mode_ = 0;
    int fd_ = -1;
};

// Commits the outputs (null entries skipped) in the order that leaves least behind when one fails:
// copies into a device or FIFO, which can fail half-way, before renames, which hardly fail. Stops at
// the first failure, so the outputs after it stay uncommitted.
bool commitAll(const std::vector<OutputFile*>& outputs, std::string* error);

}  // namespace vexo::host

// The command-line host's files: a failed run leaves every path as it was, devices and FIFOs are
// written into, symbolic links are followed, and no output may replace a file the run reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "HostRunner.h"
#include "VexoHostFixture.h"

using namespace vexo::test;
namespace fs = std::filesystem;

namespace {

// Lowers the file-size limit that the host inherits: its writes past it fail as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lower = saved_;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

void expectRefused(const HostRun& r, const std::string& message) {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vexo-host: " + message + "\n");
}

bool isDevice(const fs::path& p, unsigned minor) {
    struct stat st {};
    return lstat(p.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, minor);
}

class VexoHostFiles : public HostFolderTest {
protected:
    void SetUp() override {
        HostFolderTest::SetUp();
        writeWav(dir_ / "in.wav", testSignal(2, 3000), SF_FORMAT_FLOAT);
        // What a plain run writes, to compare with what other kinds of path receive.
        const HostRun r = runHost(dir_, "in.wav expected.wav");
        ASSERT_EQ(r.status, 0) << r.err;
        expected_ = fileBytes(dir_ / "expected.wav");
        fs::remove(dir_ / "expected.wav");
    }

    // Every name below the folder with its kind, permissions and link target or content.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> s;
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            const fs::file_status st = fs::symlink_status(e.path());
            std::string what = std::to_string(static_cast<int>(st.type())) + " " +
                               std::to_string(static_cast<int>(st.permissions()));
            if (fs::is_symlink(st)) {
                what += " -> ";
                what += fs::read_symlink(e.path()).string();
            } else if (fs::is_regular_file(st)) {
                const auto size = fs::file_size(e.path());
                what += " ";
                what += size < (1u << 20) ? fileBytes(e.path()) : "size " + std::to_string(size);
            }
            s[fs::relative(e.path(), dir_).string()] = what;
        }
        return s;
    }

    // A node like /dev/null (minor 3) or /dev/full (minor 7) inside the folder, so that a host that
    // replaced it would do no harm; false where none can be made (no privilege, a nodev mount).
    bool makeDevice(const char* name, unsigned minor) {
        const fs::path p = dir_ / name;
        if (mknod(p.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) return false;
        const int fd = open(p.c_str(), O_WRONLY);
        if (fd >= 0) close(fd);
        return fd >= 0;
    }

    std::string expected_;
};

}  // namespace

TEST_F(VexoHostFiles, FifoIsWrittenIntoNotReplaced) {
    const fs::path fifo = dir_ / "out.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::string received;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        received = fileBytes(fifo);
        done = true;
    });
    const HostRun r = runHost(dir_, "in.wav out.fifo");
    // A host that never opened the FIFO leaves the reader waiting for a writer: be that writer.
    while (!done) {
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            close(fd);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(received == expected_) << received.size() << " bytes, " << expected_.size() << " expected";
}

TEST_F(VexoHostFiles, DevicesAreWrittenIntoNotReplaced) {
    if (!makeDevice("null", 3) || !makeDevice("full", 7)) GTEST_SKIP() << "no device nodes can be made here";
    const HostRun ok = runHost(dir_, "in.wav null --save-state null");
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_TRUE(isDevice(dir_ / "null", 3));

    std::ofstream(dir_ / "out.wav") << "the previous render";
    const auto before = snapshot();
    expectRefused(runHost(dir_, "in.wav full"), "cannot write 'full': No space left on device");
    // The state fails to go in after the render is complete: the render is not committed either.
    expectRefused(runHost(dir_, "in.wav out.wav --save-state full"),
                  "cannot write 'full': No space left on device");
    EXPECT_TRUE(isDevice(dir_ / "full", 7));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(VexoHostFiles, SymbolicLinksAreFollowedToTheirTarget) {
    fs::create_directory(dir_ / "takes");
    std::ofstream(dir_ / "takes" / "old.wav") << "an older take";
    fs::permissions(dir_ / "takes" / "old.wav", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("takes/old.wav", dir_ / "current.wav");
    fs::create_symlink("takes/new.wav", dir_ / "next.wav");  // the take it names is still to come
    fs::create_symlink("next.wav", dir_ / "chained.wav");
    for (const char* out : {"current.wav", "chained.wav"}) {
        const HostRun r = runHost(dir_, std::string("in.wav ") + out);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    EXPECT_TRUE(fs::is_symlink(dir_ / "current.wav"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "next.wav"));
    EXPECT_TRUE(fileBytes(dir_ / "takes" / "old.wav") == expected_);
    EXPECT_TRUE(fileBytes(dir_ / "takes" / "new.wav") == expected_);
    // The file that is replaced keeps its permissions.
    EXPECT_EQ(fs::status(dir_ / "takes" / "old.wav").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);

    fs::create_symlink("loop.wav", dir_ / "loop.wav");
    expectRefused(runHost(dir_, "in.wav loop.wav"),
                  "cannot write 'loop.wav': Too many levels of symbolic links");
}

TEST_F(VexoHostFiles, OutputsThatWouldDestroyAFileAreRefused) {
    ASSERT_EQ(runHost(dir_, "in.wav first.wav --save-state preset.state").status, 0);
    fs::create_hard_link(dir_ / "in.wav", dir_ / "hard.wav");
    fs::create_symlink("in.wav", dir_ / "soft.wav");
    std::ofstream(dir_ / "kept.wav") << "read-only";
    fs::permissions(dir_ / "kept.wav",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directory(dir_ / "folder");
    const auto before = snapshot();
    const struct {
        std::string args, message;
    } cases[] = {
        {"in.wav in.wav", "'in.wav' is the input file"},
        {"in.wav hard.wav", "'hard.wav' is the input file"},
        {"in.wav soft.wav", "'soft.wav' is the input file"},
        {"in.wav out.wav --save-state ./in.wav", "'./in.wav' is the input file"},
        {"in.wav preset.state --load-state preset.state",
         "'preset.state' is the state file given to --load-state"},
        {"in.wav kept.wav", "cannot write 'kept.wav': Permission denied"},
        {"in.wav folder", "cannot write 'folder': Is a directory"},
        {"in.wav out.wav --save-state ./out.wav",
         "the state and the output would be the same file './out.wav'"},
        {"in.wav first.wav --save-state first.wav",
         "the state and the output would be the same file 'first.wav'"},
    };
    for (const auto& c : cases) {
        expectRefused(runHost(dir_, c.args), c.message);
        EXPECT_EQ(snapshot(), before) << c.args;
    }

    // Saving over the state just loaded is how a preset is updated.
    const HostRun update =
        runHost(dir_, "in.wav out.wav --load-state preset.state --save-state preset.state Threshold=-6dB");
    ASSERT_EQ(update.status, 0) << update.err;
    const HostRun list = runHost(dir_, "--list --load-state preset.state");
    EXPECT_NE(list.out.find("Threshold (thresh) = -6.0dB"), std::string::npos) << list.out;
}

TEST_F(VexoHostFiles, NothingIsCommittedUnlessEverythingSucceeded) {
    std::ofstream(dir_ / "out.wav") << "the previous render";
    std::ofstream(dir_ / "preset.state") << "the previous state";
    const auto before = snapshot();
    // The state cannot be made once the render is complete: the render is not committed either.
    expectRefused(runHost(dir_, "in.wav out.wav --save-state nodir/preset.state"),
                  "cannot create 'nodir/preset.state': No such file or directory");
    EXPECT_EQ(snapshot(), before);
    {
        const FileSizeLimit fullDisk(16 * 1024);  // less than the render needs
        expectRefused(runHost(dir_, "in.wav out.wav --save-state preset.state"), "cannot write the output");
    }
    EXPECT_EQ(snapshot(), before);  // no temporary file left either
}

TEST_F(VexoHostFiles, LoadStateReadsOnlyRegularFilesOfAStateSize) {
    fs::create_directory(dir_ / "folder");
    ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0644), 0);
    std::ofstream(dir_ / "huge.state").close();
    fs::resize_file(dir_ / "huge.state", (16u << 20) + 1);  // sparse: costs no disk
    const auto before = snapshot();
    const struct {
        std::string path, message;
    } cases[] = {
        {"folder", "cannot read 'folder': Is a directory"},
        {"/dev/null", "cannot read '/dev/null': not a regular file"},
        {"pipe", "cannot read 'pipe': not a regular file"},  // at once, without waiting for a writer
        {"huge.state", "cannot read 'huge.state': larger than a state can be (16 MiB)"},
        {"missing.state", "cannot open 'missing.state': No such file or directory"},
    };
    for (const auto& c : cases) {
        expectRefused(runHost(dir_, "in.wav out.wav --load-state " + c.path), c.message);
        EXPECT_EQ(snapshot(), before) << c.path;
    }
}

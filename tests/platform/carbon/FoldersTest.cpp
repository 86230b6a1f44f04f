// The Folder Manager stand-in: which folder each domain and type gives, when it is created, and
// how FSRefMakePath reports a buffer that is too small.
#include "carbon/Folders.h"
#include "SavedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <pwd.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Looks folders up inside a fresh temporary directory, by pointing environment variables or the
// local-folder override at it and comparing the path that comes back. Most checks go through find,
// which chains FSFindFolder and FSRefMakePath and turns a failure of either into text, so paths
// and errors compare alike. Teardown clears the override before deleting the tree.
class Folders : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, since mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/vexo-folders-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override {
        standin::setLocalApplicationSupportFolder(nullptr);
        fs::remove_all(root);
    }

    // The folder's path, or "error N".
    static std::string find(FSVolumeRefNum domain, OSType type, bool create) {
        FSRef ref{};
        if (OSErr e = FSFindFolder(domain, type, create, &ref); e != 0) return "error " + std::to_string(e);
        UInt8 path[1024];
        if (OSStatus s = FSRefMakePath(&ref, path, sizeof(path)); s != 0) return "error " + std::to_string(s);
        return reinterpret_cast<const char*>(path);
    }

    std::string root;
    // Covers the three variables that the tests overwrite.
    vexo::test::SavedEnvironment home{"HOME"}, dataHome{"XDG_DATA_HOME"}, dataDirs{"XDG_DATA_DIRS"};
};

TEST_F(Folders, UserApplicationSupportIsTheDataHomeAndIsCreatedOnlyWhenAsked) {
    const std::string data = root + "/data/share";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    // -43 is the File Manager's "file not found" code; the next check makes sure the failed lookup
    // created nothing.
    EXPECT_EQ(find(kUserDomain, kApplicationSupportFolderType, false), "error -43");
    EXPECT_FALSE(fs::exists(data));
    // Neither "data" nor "share" exists yet, so both levels have to be created.
    EXPECT_EQ(find(kUserDomain, kApplicationSupportFolderType, true), data);
    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_EQ(find(kOnAppropriateDisk, kApplicationSupportFolderType, false), data);
}

TEST_F(Folders, AnUnusableDataHomeFallsBackToHomeLocalShare) {
    fs::create_directories(root + "/.local/share");
    setenv("HOME", root.c_str(), 1);
    // An empty value and a relative path both count as unset, which leads to .local/share under
    // HOME.
    for (const char* ignored : {"", "relative/share"}) {
        setenv("XDG_DATA_HOME", ignored, 1);
        EXPECT_EQ(find(kUserDomain, kApplicationSupportFolderType, false), root + "/.local/share") << ignored;
    }
}

TEST_F(Folders, LocalApplicationSupportIsConfigurableWithADataDirsDefault) {
    const std::string local = root + "/local";
    fs::create_directories(local);
    standin::setLocalApplicationSupportFolder(local.c_str());
    EXPECT_EQ(find(kLocalDomain, kApplicationSupportFolderType, false), local);

    standin::setLocalApplicationSupportFolder(nullptr);
    // The relative entry is passed over, and root wins over /usr/share because it comes earlier.
    setenv("XDG_DATA_DIRS", ("relative:" + root + ":/usr/share").c_str(), 1);
    EXPECT_EQ(find(kLocalDomain, kApplicationSupportFolderType, false), root);
}

TEST_F(Folders, CurrentUserFolderIsTheAccountHomeWhateverHomeSays) {
    // HOME is pointed elsewhere, so a match with the account entry proves that HOME was not
    // consulted.
    setenv("HOME", root.c_str(), 1);
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    // Nothing is created in this lookup, so a missing account home would give an error instead of
    // a path.
    if (!fs::is_directory(pw->pw_dir)) GTEST_SKIP() << "the account has no home folder";
    EXPECT_EQ(find(kUserDomain, kCurrentUserFolderType, false), pw->pw_dir);
    EXPECT_EQ(find(kLocalDomain, kCurrentUserFolderType, false), "error -43");
    EXPECT_EQ(find(kUserDomain, 0x70726566 /* 'pref' */, false), "error -43");
}

TEST_F(Folders, MakePathNeedsRoomForTheTerminatorAndAKnownReference) {
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    FSRef ref{};
    ASSERT_EQ(FSFindFolder(kUserDomain, kApplicationSupportFolderType, false, &ref), 0);
    // Exactly the path plus its terminator: a 24-character root needs 25 bytes, so a size of 24
    // fails and 25 succeeds. The 'x' filling means the final comparison holds only if the
    // terminator was written.
    std::string buffer(root.size() + 1, 'x');
    auto* out = reinterpret_cast<UInt8*>(buffer.data());
    EXPECT_EQ(FSRefMakePath(&ref, out, static_cast<UInt32>(root.size())), -50);
    EXPECT_EQ(FSRefMakePath(&ref, out, static_cast<UInt32>(root.size() + 1)), 0);
    EXPECT_EQ(buffer.c_str(), root);

    // A reference that no lookup has filled in is refused with -50, the parameter error, even
    // though the stated size is ample.
    const FSRef zero{};
    EXPECT_EQ(FSRefMakePath(&zero, out, 1024), -50);
    EXPECT_EQ(FSRefMakePath(nullptr, out, 1024), -50);
    EXPECT_EQ(FSRefMakePath(&ref, nullptr, 1024), -50);
    EXPECT_EQ(FSFindFolder(kUserDomain, kApplicationSupportFolderType, false, nullptr), -50);
}

}  // namespace

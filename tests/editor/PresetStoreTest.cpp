// The preset store in a temporary folder tree: saving, listing, loading and deleting user
// presets, factory presets from the folder and the archive, and names that would leave the folder.
#include <gtest/gtest.h>

#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PresetTestSupport.h"
#include "vexo/presets/PresetStore.h"

namespace {

using namespace vexo::presets;
using namespace preset_test;

class PresetStoreTest : public PresetFolderTest {
protected:
    bool save(PresetStore& store, const std::string& file, const std::string& content) {
        return store.savePreset(file, content.data(), content.size());
    }

    // Every path below the temporary root, for checking that nothing appeared outside.
    std::set<std::string> tree() const {
        // Only paths are collected, so an overwritten file does not show up here; tests that care
        // about content must read the file as well.
        std::set<std::string> paths;
        for (const auto& e : fs::recursive_directory_iterator(root)) paths.insert(e.path().string());
        return paths;
    }
};

// The names "b" and "B" must be two files, so the temporary folder has to be on a case-sensitive
// file system.
TEST_F(PresetStoreTest, SaveListLoadAndReplace) {
    PresetStore store(kFolder, nullptr, 0);
    EXPECT_TRUE(store.userPresets().empty());
    EXPECT_FALSE(fs::exists(userPresets())) << "listing creates nothing";

    EXPECT_TRUE(save(store, "b", "second"));
    EXPECT_TRUE(save(store, "a", "first"));
    EXPECT_TRUE(save(store, "B", ""));
    EXPECT_TRUE(save(store, ".hidden", "dot"));
    EXPECT_EQ(readFile(userPresets() + "/a"), "first");
    // The order is by character code, not alphabetical: '.' comes before 'B', and 'B' before 'a'.
    EXPECT_EQ(store.userPresets(), (PresetNames{".hidden", "B", "a", "b"}));

    EXPECT_TRUE(save(store, "a", "replaced"));
    EXPECT_EQ(text(store.loadUserPreset("a")), "replaced");
    // An empty preset and a missing one load alike; only the listing tells them apart.
    EXPECT_TRUE(store.loadUserPreset("B").empty());
    EXPECT_TRUE(store.loadUserPreset("missing").empty());
    EXPECT_EQ(store.userPresets().size(), 4u) << "no temporary file is left behind";

    EXPECT_TRUE(save(store, "back\\slash", "plain"));
    EXPECT_EQ(readFile(userPresets() + "/back\\slash"), "plain") << "in a file name '\\' is no separator";
    EXPECT_TRUE(store.deletePreset("back\\slash"));

    // The preset folder itself is made on demand, but a folder inside the file name must exist
    // first: the same kind of name works once "sub" is there.
    EXPECT_FALSE(save(store, "nosuch/x", "x")) << "subfolders of a file name are not made";
    fs::create_directories(userPresets() + "/sub");
    EXPECT_TRUE(save(store, "sub/x", "in sub"));
    EXPECT_EQ(text(store.loadUserPreset("sub/x")), "in sub");
}

// The depth counts the folders above the file: "1/2/3/4/5/five" has five and is listed, while the
// file below "6" has six and is left out. Names are relative to the preset folder.
TEST_F(PresetStoreTest, ListingFindsFilesFiveFoldersDeepButNotSix) {
    PresetStore store(kFolder, nullptr, 0);
    writeFile(userPresets() + "/top", "");
    writeFile(userPresets() + "/1/2/3/4/5/five", "");
    writeFile(userPresets() + "/1/2/3/4/5/6/six", "");
    writeFile(userPresets() + "/a b/x", "");
    EXPECT_EQ(store.userPresets(), (PresetNames{"1/2/3/4/5/five", "a b/x", "top"}));
}

TEST_F(PresetStoreTest, DeleteRemovesOnlyRegularFiles) {
    PresetStore store(kFolder, nullptr, 0);
    EXPECT_FALSE(store.deletePreset("missing"));
    EXPECT_TRUE(fs::is_directory(userPresets())) << "the folder is made even for a deletion";

    ASSERT_TRUE(save(store, "p", "x"));
    EXPECT_TRUE(store.deletePreset("p"));
    EXPECT_FALSE(fs::exists(userPresets() + "/p"));
    EXPECT_FALSE(store.deletePreset("p"));

    fs::create_directories(userPresets() + "/folder");
    EXPECT_FALSE(store.deletePreset("folder"));
    // The empty name passes the name rule and would point at the preset folder itself, so the
    // deletion has to refuse it.
    EXPECT_FALSE(store.deletePreset(""));
    EXPECT_TRUE(fs::is_directory(userPresets() + "/folder"));
}

TEST_F(PresetStoreTest, OnlyCompleteRegularFilesWithinTheLimitAreRead) {
    PresetStore store(kFolder, nullptr, 0);
    fs::create_directories(userPresets() + "/folder");
    // Opening a pipe for reading normally blocks until a writer appears, so a load that simply
    // opened it would hang the test.
    ASSERT_EQ(mkfifo((userPresets() + "/pipe").c_str(), 0644), 0);
    EXPECT_TRUE(store.loadUserPreset("folder").empty());
    EXPECT_TRUE(store.loadUserPreset("pipe").empty()) << "and the open does not wait for a writer";

    // A sparse file one byte over what a MemoryBlock can carry: refused without reading it.
    const std::string huge = userPresets() + "/huge";
    const int fd = open(huge.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate extends the file without writing data, so the smallest size over the limit costs
    // almost no disk space.
    ASSERT_EQ(ftruncate(fd, kMaxPresetBytes + 1), 0);
    close(fd);
    EXPECT_TRUE(store.loadUserPreset("huge").empty());
    // The listing does not promise that a name can be loaded: "huge" and "pipe" appear although
    // both loads came back empty. The folder is not listed.
    EXPECT_EQ(store.userPresets(), (PresetNames{"huge", "pipe"}));
}

TEST_F(PresetStoreTest, NamesThatLeaveTheFolderTouchNothing) {
    PresetStore store(kFolder, nullptr, 0);
    // This save makes the preset folder before the snapshot, so its creation cannot show up as a
    // difference later.
    ASSERT_TRUE(save(store, "inside", "x"));
    // This is exactly where "../x" would land. Its content is compared at the end because the
    // snapshot holds paths only.
    writeFile(root + "/user/VstPresets/x", "outside");
    const std::set<std::string> before = tree();
    // '\' is an ordinary character in a file name, yet "a\..\b" is still refused, because the name
    // rule treats it as a separator.
    for (const char* name : {"/x", "../x", "a/../b", "a\\..\\b", "x/..", ".."}) {
        EXPECT_FALSE(save(store, name, "overwritten")) << name;
        EXPECT_FALSE(store.deletePreset(name)) << name;
        EXPECT_TRUE(store.loadUserPreset(name).empty()) << name;
        EXPECT_TRUE(store.loadSystemPreset(name).empty()) << name;
    }
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(readFile(root + "/user/VstPresets/x"), "outside");

    // Names with dots that are not "..": plain names.
    for (const char* name : {"...", "a..b"}) {
        EXPECT_TRUE(save(store, name, name));
        EXPECT_EQ(text(store.loadUserPreset(name)), name);
    }
}

// A refused folder name switches off everything on disk, for user and factory presets alike, while
// the archive keeps working because it needs no folder.
TEST_F(PresetStoreTest, FolderNamesThatLeaveTheRootLeaveOnlyTheArchive) {
    const auto zip = makeZip({{"factory", "from archive"}});
    for (const char* folder : {"/abs", "../up", "a\\..\\..\\up"}) {
        PresetStore store(folder, zip.data(), static_cast<int64_t>(zip.size()));
        const std::set<std::string> before = tree();
        EXPECT_FALSE(save(store, "p", "x")) << folder;
        EXPECT_FALSE(store.deletePreset("p"));
        EXPECT_TRUE(store.userPresets().empty());
        EXPECT_EQ(store.systemPresets(), PresetNames{"factory"});
        EXPECT_EQ(text(store.loadSystemPreset("factory")), "from archive");
        EXPECT_EQ(tree(), before) << folder;
    }
}

TEST_F(PresetStoreTest, SystemPresetsAreTheArchivePlusTheFactoryFolder) {
    auto zip = makeZip({{"shared", "archive shared"}, {"empty", "archive empty"}, {"only archive", "zip"}});
    PresetStore store(kFolder, zip.data(), static_cast<int64_t>(zip.size()));
    // The store has its own copy: the caller's bytes may go.
    std::fill(zip.begin(), zip.end(), 0);
    // The bytes are zeroed before this release because shrink_to_fit is only a request: a store
    // that kept the pointer could otherwise still find a good archive there.
    zip.clear();
    zip.shrink_to_fit();

    // These files appear after the store was built, so the folder has to be read at each call and
    // not once in the constructor.
    writeFile(factoryPresets() + "/shared", "folder shared");
    writeFile(factoryPresets() + "/empty", "");
    writeFile(factoryPresets() + "/sub/only folder", "folder");
    // "shared" and "empty" are in both sources but are listed once, and the two sources are merged
    // into one sorted list.
    EXPECT_EQ(store.systemPresets(), (PresetNames{"empty", "only archive", "shared", "sub/only folder"}));

    EXPECT_EQ(text(store.loadSystemPreset("shared")), "folder shared") << "the file comes first";
    // An empty factory file therefore cannot hide the archive's entry of the same name.
    EXPECT_EQ(text(store.loadSystemPreset("empty")), "archive empty") << "an empty file falls back";
    EXPECT_EQ(text(store.loadSystemPreset("only archive")), "zip") << "a missing file falls back";
    EXPECT_EQ(text(store.loadSystemPreset("sub/only folder")), "folder");
    EXPECT_TRUE(store.loadSystemPreset("nowhere").empty());
    EXPECT_TRUE(store.loadUserPreset("shared").empty()) << "factory presets are not user presets";
}

TEST_F(PresetStoreTest, AGarbageArchiveIsNoArchive) {
    // One byte repeated 4096 times contains no zip directory, so the archive cannot be opened.
    const std::string garbage(4096, '\x50');
    PresetStore store(kFolder, garbage.data(), static_cast<int64_t>(garbage.size()));
    EXPECT_FALSE(store.hasArchive());
    writeFile(factoryPresets() + "/f", "folder");
    // Losing the archive does not disable the store: the factory folder is still listed, and a
    // name found nowhere loads as empty.
    EXPECT_EQ(store.systemPresets(), PresetNames{"f"});
    EXPECT_TRUE(store.loadSystemPreset("g").empty());
}

}  // namespace

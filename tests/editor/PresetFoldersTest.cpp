// Where presets live: the names the store accepts, the root-folder choice over an injected
// "exists", the home-folder rule and the walk that creates the preset folder.
#include <gtest/gtest.h>

#include <set>

#include <unistd.h>

#include "PresetTestSupport.h"
#include "vexo/presets/PresetFolders.h"
#include "vexo/presets/PresetNames.h"

namespace {

using namespace vexo::presets;
using namespace preset_test;

// The rule works on whole path components and takes both '/' and '\' as separators. "a\..\b" is
// refused because its middle component is "..", while "a..b" and "..." pass because their dots
// belong to a longer component. "x/.." is refused even though it leads back to the folder itself.
// The empty name passes, so callers have to cope with it themselves.
TEST(PresetNames, AbsoluteNamesAndDotDotComponentsAreRefused) {
    const struct {
        const char* name;
        bool contained;
    } cases[] = {
        {"/x", false}, {"../x", false}, {"a/../b", false}, {"a\\..\\b", false}, {"x/..", false},
        {"..", false}, {"\\..", false}, {"...", true},     {"a..b", true},      {"..a", true},
        {"a..", true}, {"x", true},     {"a/b", true},     {"a\\b", true},      {"", true},
        {"./x", true}, {"a//b", true},  {"x/", true},
    };
    for (const auto& c : cases) EXPECT_EQ(isContainedName(c.name), c.contained) << c.name;
}

// The root for folder "P" with a home of "/h" (when given) over the paths that exist.
struct RootCase {
    const char* what;
    // An empty optional means there is no such base at all; a base that is given but not listed in
    // `existing` is a separate case.
    std::optional<std::string> applicationSupport;
    std::optional<std::string> home;
    bool factory;
    // Matched as exact strings: listing a folder does not make its parents exist, so cases that
    // need "/as" name it as well.
    std::set<std::string> existing;
    // The expected root, without the folder "P"; empty when no place can be chosen.
    std::optional<std::string> root;
};

// A folder "P" that already exists wins over a place where it would be new: with "/as" and
// "/Users/Shared/VstPresets/P" present, the shared root is chosen. Otherwise a base that exists is
// used, and the home is the last resort even when it does not exist. Factory presets get the extra
// "Factory Presets" level below the home and the shared folders, but not below Application
// Support.
TEST(PresetRoot, FirstMatchingRuleWins) {
    const std::string as = "/as";
    const std::optional<std::string> none;
    const RootCase cases[] = {
        {"existing folder below Application Support",
         as,
         "/h",
         false,
         {"/as", "/as/VstPresets/P", "/Users/Shared/VstPresets/P"},
         "/as/VstPresets"},
        {"an existing shared folder beats a new one",
         as,
         "/h",
         false,
         {"/as", "/Users/Shared/VstPresets/P"},
         "/Users/Shared/VstPresets"},
        {"shared factory folder",
         as,
         "/h",
         true,
         {"/as", "/Shared Items/VstPresets/Factory Presets/P"},
         "/Shared Items/VstPresets/Factory Presets"},
        {"Users/Shared before Shared Items",
         as,
         "/h",
         false,
         {"/Users/Shared/VstPresets/P", "/Shared Items/VstPresets/P"},
         "/Users/Shared/VstPresets"},
        {"new folder below Application Support", as, "/h", false, {"/as", "/h"}, "/as/VstPresets"},
        {"factory below Application Support has no extra level", as, "/h", true, {"/as"}, "/as/VstPresets"},
        {"Application Support that does not exist", as, "/h", false, {"/h"}, "/h/VstPresets"},
        {"home base for factory presets", none, "/h", true, {"/h"}, "/h/VstPresets/Factory Presets"},
        {"existing folder below home",
         none,
         "/h",
         true,
         {"/h/VstPresets/Factory Presets/P", "/Users/Shared/VstPresets/Factory Presets/P"},
         "/h/VstPresets/Factory Presets"},
        {"shared folder when no base exists",
         none,
         "/h",
         false,
         {"/Users/Shared", "/Shared Items"},
         "/Users/Shared/VstPresets"},
        {"Shared Items when no base exists",
         none,
         "/h",
         true,
         {"/Shared Items"},
         "/Shared Items/VstPresets/Factory Presets"},
        {"nothing exists: home", none, "/h", false, {}, "/h/VstPresets"},
        {"nothing exists: home, factory", as, "/h", true, {}, "/h/VstPresets/Factory Presets"},
        {"no home: shared folder", none, none, false, {"/Users/Shared"}, "/Users/Shared/VstPresets"},
        {"no home and nothing exists", none, none, false, {}, none},
    };
    for (const RootCase& c : cases) {
        // The lookup replaces the disk, so the result does not depend on which shared folders the
        // test machine has.
        const auto exists = [&](const std::string& p) { return c.existing.count(p) > 0; };
        EXPECT_EQ(choosePresetRoot({c.applicationSupport, c.home}, "P", c.factory, exists), c.root) << c.what;
    }
}

class PresetHome : public PresetFolderTest {};

TEST_F(PresetHome, UnusableHomeGivesTheAccountHomeOrNothing) {
    FSRef ref{};
    UInt8 path[1024];
    std::optional<std::string> account;
    // `account` stays empty if either call fails, and the checks below accept both outcomes. SetUp
    // has already pointed HOME at the temporary tree, so they also rely on this lookup not
    // following HOME.
    if (FSFindFolder(kUserDomain, kCurrentUserFolderType, false, &ref) == 0 &&
        FSRefMakePath(&ref, path, sizeof(path)) == 0)
        account = reinterpret_cast<const char*>(path);

    EXPECT_EQ(homeFolder(), root + "/home");
    // The null entry stands for an unset HOME; its cast gives the list a single element type.
    for (const char* bad :
         {static_cast<const char*>(""), "relative/home", static_cast<const char*>(nullptr)}) {
        if (bad)
            setenv("HOME", bad, 1);
        else
            unsetenv("HOME");
        EXPECT_EQ(homeFolder(), account) << (bad ? bad : "unset");
        // Without Application Support the home is the base; the folder is never made from "".
        setenv("XDG_DATA_HOME", (root + "/missing").c_str(), 1);
        // Creation is off because the result may lie in the real account home, which the test must
        // not change.
        const std::optional<std::string> folder = presetFolder("P", false, false);
        if (account) {
            EXPECT_EQ(folder, *account + "/VstPresets/P");
        } else if (folder) {
            // A shared folder may still be chosen here. rfind gives 0 only for a path starting
            // with "/VstPresets", which is what joining to an empty home would produce.
            EXPECT_NE(folder->rfind("/VstPresets", 0), 0u) << *folder;
        }
    }
}

TEST_F(PresetFolderTest, WalkCreatesEveryLevelAndTakesBackslashAsSeparator) {
    // With creation off the path is still worked out in full, but nothing is made on disk.
    EXPECT_EQ(presetFolder("Maker\\Product", false, false), root + "/user/VstPresets/Maker/Product");
    EXPECT_FALSE(fs::exists(root + "/user/VstPresets"));
    EXPECT_EQ(presetFolder("Maker\\Product", true, false), root + "/user/VstPresets/Maker/Product");
    EXPECT_TRUE(fs::is_directory(root + "/user/VstPresets/Maker/Product"));
    // The last argument selects factory presets, which go to the local domain instead of the
    // user's.
    EXPECT_EQ(presetFolder("P", true, true), root + "/local/VstPresets/P");
    EXPECT_TRUE(fs::is_directory(root + "/local/VstPresets/P"));
    // Refused names give no path, even with creation on.
    EXPECT_EQ(presetFolder("../P", true, false), std::nullopt);
    EXPECT_EQ(presetFolder("/P", true, false), std::nullopt);
}

TEST_F(PresetFolderTest, WalkReplacesOnlyADanglingLink) {
    fs::create_directories(root + "/user/VstPresets");
    fs::create_symlink(root + "/nowhere", root + "/user/VstPresets/Dangling");
    fs::create_directories(root + "/elsewhere");
    // Unlike "Dangling", this link has a target, so the walk has to go through it and leave it in
    // place.
    fs::create_directory_symlink(root + "/elsewhere", root + "/user/VstPresets/Linked");
    writeFile(root + "/user/VstPresets/File", "keep");

    presetFolder("Dangling", true, false);
    // is_symlink looks at the link itself while is_directory follows it, so both checks are needed
    // to show that a real folder took the link's place.
    EXPECT_FALSE(fs::is_symlink(root + "/user/VstPresets/Dangling"));
    EXPECT_TRUE(fs::is_directory(root + "/user/VstPresets/Dangling"));

    presetFolder("Linked/Sub", true, false);
    EXPECT_TRUE(fs::is_symlink(root + "/user/VstPresets/Linked"));
    EXPECT_TRUE(fs::is_directory(root + "/elsewhere/Sub"));

    // A regular file stands where a folder is needed. Only the survival of its content is checked,
    // not the returned path.
    presetFolder("File/Sub", true, false);
    EXPECT_EQ(readFile(root + "/user/VstPresets/File"), "keep");
}

}  // namespace

// The bundle layout: stems with and without a named suffix, trailing slashes, and the binary's
// path for this machine.
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <string>

#include "bundle/BundleLayout.h"

namespace {

using vexo::bundle::binaryPath;
using vexo::bundle::bundleStem;

TEST(BundleLayout, StemDropsTheSuffixOnlyWhereThereIsOne) {
    struct Case {
        const char* path;
        const char* suffix;  // null: any suffix
        const char* stem;
    } cases[] = {
        {"/b/Vexo Limiter.vst3", ".vst3", "Vexo Limiter"},
        {"/b/Vexo Limiter.vst3///", ".vst3", "Vexo Limiter"},
        {"Plain.vst3", ".vst3", "Plain"},
        {"/b/Other.bundle", ".vst3", "Other.bundle"},  // another suffix stays
        {"/b/.vst3", ".vst3", ".vst3"},                // nothing would be left
        {"/b/Vexo Limiter.aaxplugin", nullptr, "Vexo Limiter"},
        {"/b/v1.2.aaxplugin/", nullptr, "v1.2"},  // only the last suffix
        {"/b/.hidden", nullptr, ".hidden"},       // a leading dot is the name
        {"/b/NoSuffix", nullptr, "NoSuffix"},
        {"/", nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bundleStem(c.path, c.suffix != nullptr ? c.suffix : ""), c.stem) << c.path;
}

TEST(BundleLayout, BinaryStandsInTheMachinesFolder) {
    utsname machine{};
    ASSERT_EQ(uname(&machine), 0);
    const std::string folder = std::string("/Contents/") + machine.machine + "-linux/";
    EXPECT_EQ(binaryPath("/b/X.vst3", "X"), "/b/X.vst3" + folder + "X.so");
    EXPECT_EQ(binaryPath("/b/X.component//", "Exe Name"), "/b/X.component" + folder + "Exe Name.so");
    EXPECT_EQ(binaryPath("rel", "r"), "rel" + folder + "r.so");
}

}  // namespace

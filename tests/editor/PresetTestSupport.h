// Shared pieces of the preset store's tests: a temporary machine layout (user and local
// Application Support, home folder); zip archives come from PresetZipMaker.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "PresetZipMaker.h"
#include "SavedEnvironment.h"
#include "carbon/Folders.h"

namespace preset_test {

namespace fs = std::filesystem;

// A fresh folder tree: <root>/user is the user's Application Support, <root>/local the local
// domain's, <root>/home the home folder. User presets of kFolder live in userPresets(), factory
// presets in factoryPresets().
class PresetFolderTest : public ::testing::Test {
protected:
    static constexpr const char* kFolder = "Vexo Test Presets";

    void SetUp() override {
        char pattern[] = "/tmp/vexo-presets-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directories(root + "/user");
        fs::create_directories(root + "/local");
        fs::create_directories(root + "/home");
        setenv("XDG_DATA_HOME", (root + "/user").c_str(), 1);
        setenv("HOME", (root + "/home").c_str(), 1);
        standin::setLocalApplicationSupportFolder((root + "/local").c_str());
    }
    void TearDown() override {
        standin::setLocalApplicationSupportFolder(nullptr);
        fs::remove_all(root);
    }

    std::string userPresets() const { return root + "/user/VstPresets/" + kFolder; }
    std::string factoryPresets() const { return root + "/local/VstPresets/" + kFolder; }

    static void writeFile(const std::string& path, const std::string& content) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string root;

private:
    vexo::test::SavedEnvironment home_{"HOME"}, dataHome_{"XDG_DATA_HOME"};
};

inline std::string text(const std::vector<unsigned char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace preset_test

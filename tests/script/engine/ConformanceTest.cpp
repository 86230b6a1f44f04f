// Runs every script of the conformance corpus through sqrun and compares its combined
// standard output and error with the expected text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> CorpusNames() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(VEXO_CONFORMANCE_DIR, ec)) {
        if (e.path().extension() == ".nut") names.push_back(e.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One writable copy of the corpus per process: scripts may create scratch files.
const fs::path& WorkDir() {
    static fs::path dir = [] {
        char tmpl[] = "/tmp/vexo_conformance_XXXXXX";
        char* d = mkdtemp(tmpl);
        fs::path p = d ? fs::path(d) : fs::temp_directory_path() / "vexo_conformance";
        fs::copy(VEXO_CONFORMANCE_DIR, p, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        return p;
    }();
    return dir;
}

std::string RunCommand(const std::string& args) {
    std::string cmd = "cd '" + WorkDir().string() + "' && '" VEXO_SQRUN "' " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "<popen failed>";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

class Conformance : public ::testing::TestWithParam<std::string> {};

TEST_P(Conformance, OutputMatchesStock) {
    const std::string name = GetParam();
    std::string expected = ReadAll(fs::path(VEXO_CONFORMANCE_DIR) / (name + ".out"));
    std::string actual = RunCommand("'" + name + ".nut'");
    EXPECT_EQ(expected, actual) << "script " << name << ".nut";
}

// The runner's compile mode writes a stream that runs with the same output.
TEST_P(Conformance, CompiledStreamRunsLikeSource) {
    const std::string name = GetParam();
    std::string expected = ReadAll(fs::path(VEXO_CONFORMANCE_DIR) / (name + ".out"));
    std::string compiled = RunCommand("-c '" + name + ".cnut' '" + name + ".nut'");
    if (!compiled.empty()) {
        // A script that does not compile reports the same error in compile mode.
        EXPECT_EQ(expected, compiled) << "compiling " << name;
        return;
    }
    EXPECT_EQ(expected, RunCommand("'" + name + ".cnut'")) << "compiled " << name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, Conformance, ::testing::ValuesIn(CorpusNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace

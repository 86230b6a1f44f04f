// Runs each NAME.nut of this folder with the standard libraries and compares its printed output
// with NAME.out. Scripts find a fresh scratch folder in the global TMPDIR (ending in '/').
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "squirrel.h"
#include "sqstdaux.h"
#include "sqstdio.h"
#include "vexo/StandardLibraries.h"

namespace fs = std::filesystem;

namespace {

// Shared by capture_print and the test body, since the print callback gets no argument to carry a
// destination; each script test clears it before opening its VM.
std::string g_out;

// Formats in two passes: the first vsnprintf only measures and uses up ap, so the second needs the
// copy ap2. Printing 42 with "%d" measures 2, allocates 3 for the terminating NUL and appends 2
// characters. Empty output or a formatting error appends nothing.
void capture_print(HSQUIRRELVM, const SQChar* fmt, ...) {
    va_list ap, ap2;
    va_start(ap, fmt);
    va_copy(ap2, ap);
    int n = vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    if (n > 0) {
        std::string s((size_t)n + 1, '\0');
        vsnprintf(s.data(), s.size(), fmt, ap2);
        g_out.append(s.data(), (size_t)n);
    }
    va_end(ap2);
}

// A file that cannot be opened reads as an empty string, so a script without its .out file is
// expected to print nothing.
std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Directory order is unspecified, so the names are sorted to keep the test order stable. Each name
// also becomes a GoogleTest parameter name, so script files may use only letters, digits and
// underscores.
std::vector<std::string> scripts() {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(VEXO_STDLIB_SCRIPTS))
        if (e.path().extension() == ".nut") out.push_back(e.path().stem().string());
    std::sort(out.begin(), out.end());
    return out;
}

class StdlibScript : public ::testing::TestWithParam<std::string> {};

TEST_P(StdlibScript, PrintsExpectedOutput) {
    const fs::path dir(VEXO_STDLIB_SCRIPTS);
    const std::string name = GetParam();
    const std::string src = read_file(dir / (name + ".nut"));
    const std::string expected = read_file(dir / (name + ".out"));
    // The script name and process id keep scripts and concurrent test runs out of each other's
    // folders.
    fs::path tmp = fs::temp_directory_path() / ("vexo_stdlib_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(tmp);
    fs::create_directories(tmp);

    g_out.clear();
    HSQUIRRELVM v = sq_open(1024);
    sq_setprintfunc(v, capture_print);
    sq_pushroottable(v);
    vexo::registerStandardLibraries(v);
    sq_pushstring(v, "TMPDIR", -1);
    std::string t = tmp.string() + "/";
    sq_pushstring(v, t.c_str(), -1);
    // The new slot takes the key and value off the stack, leaving the root table for the pop
    // below.
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    sqstd_seterrorhandlers(v);
    const std::string srcname = name + ".nut";
    if (SQ_SUCCEEDED(sq_compilebuffer(v, src.data(), (SQInteger)src.size(), srcname.c_str(), SQTrue))) {
        sq_pushroottable(v);
        // A failing script adds this line instead of ending the test, so an .out file can expect
        // the failure.
        if (SQ_FAILED(sq_call(v, 1, SQFalse, SQTrue))) g_out += "Error\n";
        sq_pop(v, 1);
    } else {
        g_out += "Compile error\n";
    }
    // Closing the VM releases what the script still holds before its folder goes, and anything
    // printed meanwhile still counts in the comparison.
    sq_close(v);
    fs::remove_all(tmp);
    EXPECT_EQ(g_out, expected);
}

INSTANTIATE_TEST_SUITE_P(Scripts, StdlibScript, ::testing::ValuesIn(scripts()),
                         [](const auto& info) { return info.param; });

}  // namespace

namespace {

TEST(FileWrappers, RefuseNullHandlesBadSizesAndOrigins) {
    fs::path p = fs::temp_directory_path() / ("vexo_fwrap_" + std::to_string(getpid()));
    SQFILE f = sqstd_fopen(p.string().c_str(), "wb+");
    ASSERT_NE(f, nullptr);
    char buf[8] = "abcdefg";
    EXPECT_EQ(sqstd_fwrite(buf, 1, 7, f), 7);
    EXPECT_EQ(sqstd_fwrite(buf, -1, 7, f), 0);
    EXPECT_EQ(sqstd_fwrite(buf, 1, -7, f), 0);
    EXPECT_EQ(sqstd_fseek(f, 0, 7), -1);
    EXPECT_EQ(sqstd_fseek(f, -1, SQ_SEEK_SET), -1);
    // The refused writes added nothing: 2 back from the end of 7 bytes is position 5, which leaves
    // 2 bytes for the read of 8 that sets end-of-file.
    EXPECT_EQ(sqstd_fseek(f, -2, SQ_SEEK_END), 0);
    EXPECT_EQ(sqstd_ftell(f), 5);
    EXPECT_EQ(sqstd_fread(buf, 1, -1, f), 0);
    EXPECT_EQ(sqstd_fread(buf, 1, 8, f), 2);
    EXPECT_NE(sqstd_feof(f), 0);
    EXPECT_EQ(sqstd_fclose(f), 0);
    // p is a regular file, so no path below it can be opened.
    EXPECT_EQ(sqstd_fopen((p / "sub").string().c_str(), "rb"), nullptr);
    EXPECT_EQ(sqstd_fread(buf, 1, 1, nullptr), 0);
    EXPECT_EQ(sqstd_fwrite(buf, 1, 1, nullptr), 0);
    EXPECT_EQ(sqstd_fseek(nullptr, 0, SQ_SEEK_SET), -1);
    EXPECT_EQ(sqstd_ftell(nullptr), -1);
    EXPECT_EQ(sqstd_fflush(nullptr), -1);
    EXPECT_EQ(sqstd_fclose(nullptr), -1);
    fs::remove(p);
}

// The one call the editor, the tools and the tests make: all five libraries in the table on top,
// which stays on top (the editor keeps its root table at the bottom of the stack).
TEST(StandardLibraries, RegisterIntoTheTableOnTopAndKeepTheStack) {
    HSQUIRRELVM v = sq_open(1024);
    sq_newtable(v);
    const SQInteger top = sq_gettop(v);
    EXPECT_TRUE(SQ_SUCCEEDED(vexo::registerStandardLibraries(v)));
    EXPECT_EQ(sq_gettop(v), top);
    EXPECT_EQ(sq_gettype(v, -1), OT_TABLE);
    for (const char* name : {"blob", "file", "getenv", "sin", "format"}) {
        sq_pushstring(v, name, -1);
        EXPECT_TRUE(SQ_SUCCEEDED(sq_rawget(v, -2))) << name;
        // Drops whatever the lookup left, so the table is on top again for the next name.
        sq_settop(v, top);
    }
    sq_close(v);
}

}  // namespace

// The system opener: the address reaches the opener as one argument, untouched by any shell, and
// the caller does not wait for the opener.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "vexo/UrlLauncher.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Waits for the file that the fake opener writes last; a test that never sees it times out.
void waitFor(const fs::path& p) {
    while (!fs::exists(p)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace

TEST(UrlLauncher, TheSystemOpenerGetsTheAddressAsItsOneArgumentAndIsNotWaitedFor) {
    const fs::path dir = fs::temp_directory_path() / ("vexo-opener-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // The fake opener records its arguments, then holds on until the test lets it go: a launcher
    // that waited for it would never return.
    const fs::path opener = dir / "xdg-open";
    {
        std::ofstream script(opener);
        script << "#!/bin/sh\n"
                  "printf '%s|' \"$#\" \"$@\" > \""
               << (dir / "args.tmp").string()
               << "\"\n"
                  "mv \""
               << (dir / "args.tmp").string() << "\" \"" << (dir / "args").string()
               << "\"\n"
                  "while [ ! -e \""
               << (dir / "go").string()
               << "\" ]; do sleep 0.01; done\n"
                  ": > \""
               << (dir / "done").string() << "\"\n";
    }
    fs::permissions(opener, fs::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    setenv("PATH", (dir.string() + ":" + saved).c_str(), 1);

    const std::string url = "https://example.com/a b?x=1&y=$(touch " + (dir / "pwned").string() + ");z='q'";
    vexo::launchUrlWithSystemOpener(url.c_str());
    waitFor(dir / "args");
    std::ofstream(dir / "go").close();
    waitFor(dir / "done");
    setenv("PATH", saved.c_str(), 1);

    EXPECT_EQ(slurp(dir / "args"), "1|" + url + "|");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    fs::remove_all(dir);
}

TEST(UrlLauncher, TheHookReplacesTheOpener) {
    static std::string seen;
    const vexo::UrlLauncher previous = vexo::setUrlLauncher([](const char* url) { seen = url; });
    vexo::openUrl("https://a.example");
    vexo::openUrl(nullptr);
    vexo::openUrl("");
    EXPECT_EQ(seen, "https://a.example");
    EXPECT_NE(vexo::setUrlLauncher(nullptr), nullptr);  // null goes back to the system opener
    EXPECT_EQ(vexo::setUrlLauncher(previous), &vexo::launchUrlWithSystemOpener);
}

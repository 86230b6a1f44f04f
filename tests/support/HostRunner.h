// Runs the built command-line host (VEXO_HOST_PATH) in a folder and collects its status and output.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vexo::test {

// status is the exit code, or -1 when the command did not exit normally, as after a signal.
struct HostRun {
    int status;
    std::string out, err;
};

inline std::string fileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// args reaches the shell unquoted, so it can hold several arguments; dir is single-quoted and must
// not contain a single quote itself.
inline HostRun runHost(const std::filesystem::path& dir, const std::string& args) {
    const std::string cmd =
        "cd '" + dir.string() + "' && '" VEXO_HOST_PATH "' " + args + " >stdout.txt 2>stderr.txt";
    const int rc = std::system(cmd.c_str());
    auto slurp = [&](const char* name) {
        std::string s = fileBytes(dir / name);
        // Removing each capture leaves dir with only the files the test and the host put there.
        std::filesystem::remove(dir / name);
        return s;
    };
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp("stdout.txt"), slurp("stderr.txt")};
}

}  // namespace vexo::test

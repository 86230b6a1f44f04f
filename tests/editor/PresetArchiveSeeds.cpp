// Writes the seed archives of the preset-archive fuzzer into the folder given as the argument:
// small deflated and stored zips with folder entries, an empty entry and a long name.
#include <cstdio>
#include <string>

#include "PresetZipMaker.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    using preset_test::makeZip;
    const std::vector<std::vector<unsigned char>> seeds = {
        makeZip({{"Factory/Init", "state chunk bytes"}, {"Factory/", ""}, {"empty", ""}}),
        makeZip({{"stored", std::string(300, 's')}, {std::string(260, 'n'), "long name"}}, false),
        makeZip({{"a", std::string(4000, 'a')}}),
    };
    int n = 0;
    for (const auto& seed : seeds) {
        const std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++) + ".zip";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || seed.empty() || std::fwrite(seed.data(), 1, seed.size(), f) != seed.size() ||
            std::fclose(f) != 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

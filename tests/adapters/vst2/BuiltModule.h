// The built VST2 module as a host holds it: loaded with dlopen, its entry points found by name,
// what its ELF file asks of the dynamic loader, and the fixture of the tests that drive it.
#pragma once

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ScriptedHost.h"

namespace vst2test {

using Entry = AEffect* (*)(audioMasterCallback);

class Module {
public:
    explicit Module(const char* path = VEXO_VST2_MODULE) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~Module() {
        if (handle != nullptr) dlclose(handle);
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    void* handle;
    Entry entry(const char* name) const { return reinterpret_cast<Entry>(dlsym(handle, name)); }
};

// What the module's ELF file names: its defined dynamic symbols, the libraries it needs and its
// run paths (DT_RPATH and DT_RUNPATH).
struct ElfNames {
    std::set<std::string> exported;
    std::set<std::string> needed;
    std::vector<std::string> runPaths;
};

inline ElfNames readElfNames(const char* path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ElfNames names;
    if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    auto section = [&](size_t i) {
        Elf64_Shdr s;
        std::memcpy(&s, bytes.data() + header.e_shoff + i * sizeof(Elf64_Shdr), sizeof s);
        return s;
    };
    for (size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr s = section(i);
        if (s.sh_type != SHT_DYNSYM && s.sh_type != SHT_DYNAMIC) continue;
        const char* strings = bytes.data() + section(s.sh_link).sh_offset;
        if (s.sh_type == SHT_DYNSYM) {
            for (size_t k = 0; k < s.sh_size / sizeof(Elf64_Sym); ++k) {
                Elf64_Sym sym;
                std::memcpy(&sym, bytes.data() + s.sh_offset + k * sizeof sym, sizeof sym);
                if (sym.st_shndx != SHN_UNDEF && sym.st_name != 0)
                    names.exported.insert(strings + sym.st_name);
            }
            continue;
        }
        for (size_t k = 0; k < s.sh_size / sizeof(Elf64_Dyn); ++k) {
            Elf64_Dyn entry;
            std::memcpy(&entry, bytes.data() + s.sh_offset + k * sizeof entry, sizeof entry);
            if (entry.d_tag == DT_NEEDED) names.needed.insert(strings + entry.d_un.d_val);
            if (entry.d_tag == DT_RPATH || entry.d_tag == DT_RUNPATH)
                names.runPaths.push_back(strings + entry.d_un.d_val);
        }
    }
    return names;
}

// One loaded module and one scripted host per test.
class Vst2Module : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(module.handle, nullptr) << dlerror(); }
    std::unique_ptr<Effect> create() {
        AEffect* e = module.entry("VSTPluginMain")(ScriptedHost::callback);
        EXPECT_NE(e, nullptr);
        return std::make_unique<Effect>(e);
    }

    Module module;
    ScriptedHost host;
};

}  // namespace vst2test

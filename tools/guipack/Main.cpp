// Builds the embedded GUI script: joins the sources, compiles them with the engine, writes the
// closure stream, deflates it and generates the C++ source that carries it.
//   guipack --assets <folder> --out <folder> [--stream <file>] [--map <file>] <main source>
// `embed` names are files of the assets folder. The output folder receives GuiScriptBlob.h (the
// lengths as constants) and GuiScriptBlob.cpp (the compressed bytes); --stream also writes the
// uncompressed stream, --map the table that leads a source name and line of the stream (as a
// script error names them) back to the file that holds it.
#include "ScriptSources.h"
#include "squirrel.h"

#include <zlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

struct Options {
    std::string assets, out, stream, map, main;
};

bool parseArguments(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if ((a == "--assets" || a == "--out" || a == "--stream" || a == "--map") && i + 1 < argc) {
            (a == "--assets"   ? o.assets
             : a == "--out"    ? o.out
             : a == "--stream" ? o.stream
                               : o.map) = argv[++i];
        } else if (!a.empty() && a[0] != '-' && o.main.empty()) {
            o.main = a;
        } else {
            return false;
        }
    }
    return !o.assets.empty() && !o.out.empty() && !o.main.empty();
}

void printToStderr(HSQUIRRELVM, const SQChar* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

// Names the file and its own line where the unit's source name and line number point, so that
// an error in a part leads to the part.
void reportCompileError(HSQUIRRELVM vm, const SQChar* message, const SQChar* source, SQInteger line,
                        SQInteger column) {
    const auto* unit = static_cast<const guipack::JoinedSource*>(sq_getforeignptr(vm));
    const guipack::SourceFile* file =
        unit != nullptr ? unit->locate(source, static_cast<int>(line)) : nullptr;
    if (file != nullptr) {
        std::fprintf(stderr, "guipack: %s:%d:%d: %s\n", file->path.c_str(),
                     static_cast<int>(line) - file->firstLine + 1, static_cast<int>(column), message);
    } else {
        std::fprintf(stderr, "guipack: %s:%d:%d: %s\n", source, static_cast<int>(line),
                     static_cast<int>(column), message);
    }
}

// `embed` reads files from the assets folder only.
SQRESULT loadAsset(SQUserPointer up, const SQChar* name, SQUserPointer* data, SQInteger* size) {
    const std::string& folder = *static_cast<const std::string*>(up);
    std::ifstream in(folder + "/" + name, std::ios::binary | std::ios::ate);
    if (!in) return SQ_ERROR;
    const std::streamoff length = in.tellg();
    if (length < 0 || length > 0x7FFFFFFF) return SQ_ERROR;
    in.seekg(0);
    void* buffer = length > 0 ? sq_malloc(static_cast<SQUnsignedInteger>(length)) : nullptr;
    if (length > 0 && (buffer == nullptr || !in.read(static_cast<char*>(buffer), length))) {
        if (buffer != nullptr) sq_free(buffer, static_cast<SQUnsignedInteger>(length));
        return SQ_ERROR;
    }
    *data = buffer;
    *size = static_cast<SQInteger>(length);
    return SQ_OK;
}

SQInteger appendBytes(SQUserPointer up, SQUserPointer source, SQInteger size) {
    Bytes& out = *static_cast<Bytes*>(up);
    const unsigned char* bytes = static_cast<const unsigned char*>(source);
    out.insert(out.end(), bytes, bytes + size);
    return size;
}

bool compile(const guipack::JoinedSource& unit, const std::string& name, const std::string& assets,
             Bytes& stream) {
    HSQUIRRELVM vm = sq_open(1024);
    sq_setforeignptr(vm, const_cast<guipack::JoinedSource*>(&unit));
    sq_setprintfunc(vm, printToStderr);
    sq_setcompilererrorhandler(vm, reportCompileError);
    std::string folder = assets;
    sq_setembedloader(vm, loadAsset, &folder);
    bool ok = SQ_SUCCEEDED(sq_compilebuffer(vm, unit.text.data(), static_cast<SQInteger>(unit.text.size()),
                                            name.c_str(), SQTrue));
    if (ok) {
        ok = SQ_SUCCEEDED(sq_writeclosure(vm, appendBytes, &stream));
        if (!ok) std::fprintf(stderr, "guipack: cannot write the compiled stream\n");
    }
    sq_close(vm);
    return ok;
}

bool deflateStream(const Bytes& stream, Bytes& packed) {
    uLongf length = compressBound(static_cast<uLong>(stream.size()));
    packed.resize(length);
    if (compress2(packed.data(), &length, stream.data(), static_cast<uLong>(stream.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        return false;
    }
    packed.resize(length);
    return true;
}

// Writes through a temporary name, so that an interrupted build leaves no half file behind.
bool writeFile(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(text.data(), static_cast<std::streamsize>(text.size()))) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// One line per file: the source name, the line numbers its lines have under it, and its path.
std::string lineMap(const guipack::JoinedSource& unit) {
    std::string text =
        "# Where the GUI script's lines come from: a script error's source name and line N, within\n"
        "# first-last, is line N - first + 1 of the file.\n";
    for (const guipack::SourceFile& f : unit.files) {
        text += f.name + "\t" + std::to_string(f.firstLine) + "-" +
                std::to_string(f.firstLine + f.lineCount - 1) + "\t" + f.path + "\n";
    }
    return text;
}

std::string header(size_t inflated, size_t compressed) {
    return "// Generated by guipack from the GUI script sources and assets; do not edit.\n"
           "#pragma once\n\n#include <cstdint>\n\nnamespace vexo::guiblob {\n\n"
           "// Length of the compiled-script stream once inflated.\n"
           "constexpr int32_t kInflatedLength = " +
           std::to_string(inflated) +
           ";\n// Length of its zlib stream.\n"
           "constexpr int32_t kCompressedLength = " +
           std::to_string(compressed) +
           ";\nextern const unsigned char kCompressed[kCompressedLength];\n\n}  // namespace vexo::guiblob\n";
}

std::string source(const Bytes& packed) {
    std::string text =
        "// Generated by guipack from the GUI script sources and assets; do not edit.\n"
        "#include \"GuiScriptBlob.h\"\n\nnamespace vexo::guiblob {\n\n"
        "const unsigned char kCompressed[kCompressedLength] = {\n";
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < packed.size(); i++) {
        text += "0x";
        text += digits[packed[i] >> 4];
        text += digits[packed[i] & 15];
        text += (i + 1) % 24 == 0 ? ",\n" : ",";
    }
    text += "\n};\n\n}  // namespace vexo::guiblob\n";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseArguments(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: guipack --assets <folder> --out <folder> [--stream <file>] [--map <file>] "
                     "<main source>\n");
        return 2;
    }
    guipack::JoinedSource unit;
    std::vector<guipack::SourceProblem> problems;
    if (!guipack::joinSources(options.main, unit, problems)) {
        for (const auto& p : problems) {
            std::fprintf(stderr, "guipack: %s:%d:%d: %s\n", p.file.c_str(), p.line, p.column,
                         p.message.c_str());
        }
        return 1;
    }
    Bytes stream, packed;
    if (!compile(unit, unit.files.front().name, options.assets, stream)) return 1;
    if (!deflateStream(stream, packed)) {
        std::fprintf(stderr, "guipack: deflate failed\n");
        return 1;
    }
    if (!options.stream.empty() && !writeFile(options.stream, std::string(stream.begin(), stream.end()))) {
        std::fprintf(stderr, "guipack: cannot write %s\n", options.stream.c_str());
        return 1;
    }
    if (!options.map.empty() && !writeFile(options.map, lineMap(unit))) {
        std::fprintf(stderr, "guipack: cannot write %s\n", options.map.c_str());
        return 1;
    }
    if (!writeFile(options.out + "/GuiScriptBlob.h", header(stream.size(), packed.size())) ||
        !writeFile(options.out + "/GuiScriptBlob.cpp", source(packed))) {
        std::fprintf(stderr, "guipack: cannot write into %s\n", options.out.c_str());
        return 1;
    }
    return 0;
}

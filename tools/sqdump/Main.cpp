// sqdump: compiles a script file and prints its function prototypes.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "squirrel.h"
#include "DumpFormat.h"

namespace {

// Turns one input file into a function prototype and prints its listing on standard output. The
// first two bytes decide whether the file is loaded as a compiled stream or compiled as source,
// and both routes give main a prototype to release. The exit code is 2 when no path is given or
// the file or the VM cannot be opened, 1 when no prototype results, and 0 otherwise.
void PrintCompileError(HSQUIRRELVM, const SQChar* desc, const SQChar* source, SQInteger line,
                       SQInteger column) {
    std::fprintf(stderr, "%s line = (%d) column = (%d) : error %s\n", source, (int)line, (int)column, desc);
}

}  // namespace

int main(int argc, char** argv) {
    bool lineinfo = false;
    const char* path = nullptr;
    // The flag may stand before or after the path. When several paths are given, the last one is
    // used.
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "-g") == 0)
            lineinfo = true;
        else
            path = argv[i];
    }
    if (!path) {
        std::fprintf(stderr,
                     "usage: sqdump [-g] script.nut|compiled.cnut\n  -g  emit line instructions (debug info) "
                     "when compiling\n");
        return 2;
    }
    // Binary mode keeps the bytes as they are on disk, which a compiled stream needs.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "sqdump: cannot open %s\n", path);
        return 2;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    HSQUIRRELVM v = sq_open(1024);
    if (!v) return 2;
    sq_setcompilererrorhandler(v, PrintCompileError);
    std::string error;
    // A compiled-script stream begins with the 16-bit tag 0xFAFA; anything else is source text.
    bool stream = text.size() >= 2 && (unsigned char)text[0] == 0xFA && (unsigned char)text[1] == 0xFA;
    SQFunctionProto* f =
        stream ? SqDumpLoadStream(v, text, &error) : SqDumpCompile(v, text, path, lineinfo, &error);
    int rc = 0;
    if (!f) {
        std::fprintf(stderr, "Error [%s]\n", error.c_str());
        rc = 1;
    } else {
        std::fputs(SqDumpProto(f).c_str(), stdout);
        // The release comes before sq_close, while the VM that the prototype was made with still
        // exists.
        SqDumpRelease(f);
    }
    sq_close(v);
    return rc;
}

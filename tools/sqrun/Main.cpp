// Runs a script (source or compiled stream) and prints what it prints; errors are reported
// as the stock error handler does. `sqrun -c out.cnut in.nut` compiles to a stream instead.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sqclocale.h"
#include "sqstdaux.h"
#include "squirrel.h"
#include "vexo/StandardLibraries.h"

namespace {

// Formats under the "C" locale and writes to standard output.
void PrintFunc(HSQUIRRELVM, const SQChar* fmt, ...) {
    char local[1024];
    va_list vl, vl2;
    va_start(vl, fmt);
    // The first formatting pass uses up vl, so the second pass needs its own copy, taken
    // beforehand.
    va_copy(vl2, vl);
    int n = cl_vsprintf(local, sizeof(local), fmt, vl);
    // The terminator needs a byte too: 1023 characters fit in local, while 1024 go to the heap
    // buffer of n + 1 bytes.
    if (n >= 0 && (size_t)n < sizeof(local)) {
        fwrite(local, 1, (size_t)n, stdout);
    } else if (n >= 0) {
        std::vector<char> big((size_t)n + 1);
        cl_vsprintf(big.data(), big.size(), fmt, vl2);
        fwrite(big.data(), 1, (size_t)n, stdout);
    }
    va_end(vl2);
    va_end(vl);
}

// Appends to out without clearing it. An empty file is a success that adds nothing.
bool ReadFile(const char* path, std::vector<char>& out) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) out.insert(out.end(), buf, buf + n);
    fclose(f);
    return true;
}

// Read cursor for ReadMem. It borrows the vector, which must outlive the sq_readclosure call.
struct MemReader {
    const std::vector<char>* data;
    size_t pos;
};

// Hands out at most what is left and moves the cursor. With 10 bytes of data and pos at 8, a
// request for 4 returns 2, and the next one returns 0.
SQInteger ReadMem(SQUserPointer up, SQUserPointer dst, SQInteger size) {
    MemReader* r = (MemReader*)up;
    if (size <= 0) return 0;
    size_t left = r->data->size() - r->pos;
    size_t n = (size_t)size < left ? (size_t)size : left;
    memcpy(dst, r->data->data() + r->pos, n);
    r->pos += n;
    return (SQInteger)n;
}

SQInteger WriteFile(SQUserPointer up, SQUserPointer src, SQInteger size) {
    return (SQInteger)fwrite(src, 1, (size_t)size, (FILE*)up);
}

// The single pop balances the root table push, so this counts on the registration leaving the
// stack height unchanged.
void RegisterLibs(HSQUIRRELVM v) {
    sq_pushroottable(v);
    vexo::registerStandardLibraries(v);
    sq_pop(v, 1);
}

// sq_getlasterror pushes the error value, and the pop removes it whatever its type. An error that
// is not a string prints nothing.
void PrintLastError(HSQUIRRELVM v) {
    const SQChar* err;
    sq_getlasterror(v);
    if (SQ_SUCCEEDED(sq_getstring(v, -1, &err))) printf("Error [%s]\n", err);
    sq_pop(v, 1);
}

// Pushes the closure of a source or compiled file.
bool Load(HSQUIRRELVM v, const char* path, const std::vector<char>& data) {
    // Data shorter than two bytes cannot hold the tag and goes to the compiler as source.
    if (data.size() >= 2 && (unsigned char)data[0] == 0xFA && (unsigned char)data[1] == 0xFA) {
        MemReader r{&data, 0};
        return SQ_SUCCEEDED(sq_readclosure(v, ReadMem, &r));
    }
    return SQ_SUCCEEDED(sq_compilebuffer(v, data.data(), (SQInteger)data.size(), path, SQTrue));
}

int Usage() {
    fprintf(stderr, "usage: sqrun file.nut | sqrun -c out.cnut in.nut\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool compileOnly = false;
    const char* out = nullptr;
    const char* in = nullptr;
    if (argc == 2) {
        in = argv[1];
    } else if (argc == 4 && strcmp(argv[1], "-c") == 0) {
        compileOnly = true;
        out = argv[2];
        in = argv[3];
    } else {
        return Usage();
    }
    std::vector<char> data;
    if (!ReadFile(in, data)) {
        fprintf(stderr, "sqrun: cannot open %s\n", in);
        return 1;
    }
    HSQUIRRELVM v = sq_open(1024);
    sq_setprintfunc(v, PrintFunc);
    RegisterLibs(v);
    // The handlers are set before Load so that compile errors are reported through them as well as
    // runtime errors.
    sqstd_seterrorhandlers(v);
    int rc = 0;
    if (!Load(v, in, data)) {
        PrintLastError(v);
        rc = 1;
    } else if (compileOnly) {
        // The output is opened after a successful load, so a script that does not compile leaves
        // an existing output file untouched.
        FILE* f = fopen(out, "wb");
        if (!f) {
            fprintf(stderr, "sqrun: cannot write %s\n", out);
            rc = 1;
        } else {
            if (SQ_FAILED(sq_writeclosure(v, WriteFile, f))) {
                PrintLastError(v);
                rc = 1;
            }
            // fclose writes out what is still buffered, so a full disk may show up here and not in
            // WriteFile.
            if (fclose(f) != 0) rc = 1;
        }
        sq_pop(v, 1);
    } else {
        // The root table is the call's one argument, its "this". sq_call removes it and leaves the
        // closure, which the pop below takes off.
        sq_pushroottable(v);
        if (SQ_FAILED(sq_call(v, 1, SQFalse, SQTrue))) {
            PrintLastError(v);
            rc = 1;
        }
        sq_pop(v, 1);
    }
    fflush(stdout);
    sq_close(v);
    return rc;
}

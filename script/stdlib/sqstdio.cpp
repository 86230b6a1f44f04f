// Standard io library: C-file wrappers (also used by the compiler's embed), the file class and script
// loading.
#include <cstdio>
#include <cstdint>
#include <new>

#include "squirrel.h"
#include "sqstdio.h"
#include "sqstdstream.h"

// ---------------------------------------------------------------------------------------------
// C-file wrappers. Every entry point tolerates a null handle and refuses negative sizes, so a
// script can never drive the C library into undefined behaviour through them.

SQFILE sqstd_fopen(const SQChar* filename, const SQChar* mode) {
    // Both strings are checked here, so callers such as sqstd_loadfile need only test the returned
    // handle: null covers a missing argument as well as a failed open.
    if (!filename || !mode) return nullptr;
    return (SQFILE)std::fopen(filename, mode);
}

// The result counts whole items, not bytes. Callers that need a byte count therefore pass size 1
// and put the length in count; with the two swapped, a short read would come back as 0.
SQInteger sqstd_fread(SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file) {
    if (!file || !buffer || size <= 0 || count <= 0) return 0;
    return (SQInteger)std::fread(buffer, (size_t)size, (size_t)count, (FILE*)file);
}

SQInteger sqstd_fwrite(const SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file) {
    if (!file || !buffer || size <= 0 || count <= 0) return 0;
    return (SQInteger)std::fwrite(buffer, (size_t)size, (size_t)count, (FILE*)file);
}

// Returns 0 on success and a nonzero value on failure, as fseek does, so callers compare against 0
// rather than test for a positive result.
SQInteger sqstd_fseek(SQFILE file, SQInteger offset, SQInteger origin) {
    if (!file) return -1;
    int whence;
    // Script origins are mapped one by one because the C constants need not share their values; an
    // unknown origin is refused before the position can move.
    switch (origin) {
        case SQ_SEEK_SET: whence = SEEK_SET; break;
        case SQ_SEEK_CUR: whence = SEEK_CUR; break;
        case SQ_SEEK_END: whence = SEEK_END; break;
        default: return -1;
    }
    return (SQInteger)std::fseek((FILE*)file, (long)offset, whence);
}

SQInteger sqstd_ftell(SQFILE file) {
    if (!file) return -1;
    long pos = std::ftell((FILE*)file);
    // Positions beyond the 32-bit range cannot be represented by a script integer.
    if (pos < 0 || pos > 0x7FFFFFFFL) return -1;
    return (SQInteger)pos;
}

SQInteger sqstd_fflush(SQFILE file) {
    if (!file) return -1;
    return (SQInteger)std::fflush((FILE*)file);
}

SQInteger sqstd_fclose(SQFILE file) {
    if (!file) return -1;
    return (SQInteger)std::fclose((FILE*)file);
}

// A null handle reports end of file, so a read loop over it stops. For a real handle the flag is
// set only after a read has run into the end, not when the position merely reaches it.
SQInteger sqstd_feof(SQFILE file) {
    if (!file) return 1;
    return (SQInteger)std::feof((FILE*)file);
}

// ---------------------------------------------------------------------------------------------
// The file class.

struct SQFile : public SQStream {
    SQFile(SQFILE file, bool owns) : _handle(file), _owns(owns) {}
    ~SQFile() override { Close(); }
    // Clearing the handle and the flag makes a second call do nothing, so the destructor may run
    // after an explicit close. Reads and writes on the emptied object then return 0 through the
    // wrappers' null checks.
    void Close() {
        if (_handle && _owns) sqstd_fclose(_handle);
        _handle = nullptr;
        _owns = false;
    }
    SQInteger Read(void* buffer, SQInteger size) override { return sqstd_fread(buffer, 1, size, _handle); }
    SQInteger Write(void* buffer, SQInteger size) override { return sqstd_fwrite(buffer, 1, size, _handle); }
    SQInteger Flush() override { return sqstd_fflush(_handle); }
    SQInteger Tell() override { return sqstd_ftell(_handle); }
    // Measures by seeking to the end and then restores the old position: at offset 10 of a
    // 100-byte file it returns 100 and leaves the offset at 10. A handle that cannot tell its
    // position returns -1 before anything is moved.
    SQInteger Len() override {
        SQInteger prevpos = Tell();
        if (prevpos < 0) return -1;
        Seek(0, SQ_SEEK_END);
        SQInteger size = Tell();
        Seek(prevpos, SQ_SEEK_SET);
        return size;
    }
    SQInteger Seek(SQInteger offset, SQInteger origin) override {
        return sqstd_fseek(_handle, offset, origin);
    }
    bool IsValid() override { return _handle != nullptr; }
    // Compares positions instead of asking sqstd_feof, so it is true as soon as the last byte has
    // been read. With a null handle both sides are -1, which also counts as the end.
    bool EOS() override { return Tell() == Len(); }
    SQFILE GetHandle() { return _handle; }

private:
    SQFILE _handle;
    // True when Close must fclose the handle; false for borrowed handles such as stdout, which
    // have to outlive this object.
    bool _owns;
};

static SQInteger _file__typeof(HSQUIRRELVM v) {
    sq_pushstring(v, _SC("file"), -1);
    return 1;
}

// Runs when the VM releases the instance. Deleting the SQFile goes through its destructor, which
// closes the handle only if it is owned.
static SQInteger _file_releasehook(SQUserPointer p, SQInteger) {
    delete (SQFile*)p;
    return 1;
}

// Accepts either a file name with a mode, or a raw handle with an ownership marker, the form
// sqstd_createfile uses. Stack slot 1 is the instance under construction.
static SQInteger _file_constructor(HSQUIRRELVM v) {
    const SQChar *filename, *mode;
    bool owns = true;
    SQFILE newf;
    if (sq_gettype(v, 2) == OT_STRING && sq_gettype(v, 3) == OT_STRING) {
        sq_getstring(v, 2, &filename);
        sq_getstring(v, 3, &mode);
        newf = sqstd_fopen(filename, mode);
        if (!newf) return sq_throwerror(v, _SC("cannot open file"));
    } else if (sq_gettype(v, 2) == OT_USERPOINTER) {
        // Only null means borrowed; a marker of any other type makes the object the owner.
        // sqstd_createfile pushes 1 or null accordingly.
        owns = !(sq_gettype(v, 3) == OT_NULL);
        sq_getuserpointer(v, 2, &newf);
    } else {
        return sq_throwerror(v, _SC("wrong parameter"));
    }
    SQStream* old = nullptr;
    // The tag check proves that slot 1 is a file instance and fetches the pointer it already
    // carries, which is non-null if the constructor is called again on a live object.
    if (SQ_FAILED(
            sq_getinstanceup(v, 1, (SQUserPointer*)&old, (SQUserPointer)(uintptr_t)SQSTD_FILE_TYPE_TAG))) {
        // No SQFile holds the handle yet, so an owned one has to be closed by hand on this path.
        if (owns) sqstd_fclose(newf);
        return sq_throwerror(v, _SC("invalid type tag"));
    }
    SQFile* f = new (std::nothrow) SQFile(newf, owns);
    // Once the SQFile exists, deleting it closes an owned handle; if allocation failed, the handle
    // is closed directly. Doing both would close it twice.
    if (!f || SQ_FAILED(sq_setinstanceup(v, 1, f))) {
        if (f)
            delete f;
        else if (owns)
            sqstd_fclose(newf);
        return sq_throwerror(v, _SC("cannot create blob with negative size"));
    }
    // The previous object goes only after the new pointer is installed, so the instance never
    // refers to freed memory. On a first construction this deletes null, which does nothing.
    delete old;
    sq_setreleasehook(v, 1, _file_releasehook);
    return 0;
}

// The counts include the instance itself, so the constructor takes two arguments. The mask covers
// only the instance, which is why the constructor checks the types of its arguments itself.
static const SQRegFunction _file_methods[] = {{_SC("constructor"), _file_constructor, 3, _SC("x")},
                                              {_SC("_typeof"), _file__typeof, 1, _SC("x")},
                                              {0, 0, 0, 0}};

// Builds a script file object by calling the class stored in the registry under "std_file", so
// declare_stream must have run first. On success exactly one new value, the instance, stays on the
// stack.
SQRESULT sqstd_createfile(HSQUIRRELVM v, SQFILE file, SQBool own) {
    SQInteger top = sq_gettop(v);
    sq_pushregistrytable(v);
    sq_pushstring(v, _SC("std_file"), -1);
    if (SQ_SUCCEEDED(sq_get(v, -2))) {
        sq_remove(v, -2);
        sq_pushroottable(v);
        sq_pushuserpointer(v, file);
        if (own)
            sq_pushinteger(v, 1);
        else
            sq_pushnull(v);
        // The three parameters are the root table as the call's this, the handle and the ownership
        // marker. The class remains below the result and is removed next.
        if (SQ_SUCCEEDED(sq_call(v, 3, SQTrue, SQFalse))) {
            sq_remove(v, -2);
            return SQ_OK;
        }
    }
    // Drops whatever the failed lookup or call left behind, so the stack is as high as on entry.
    sq_settop(v, top);
    return SQ_OK;
}

// Hands out the handle without giving up ownership: the file object may still close it, so the
// caller must not keep it beyond the object's life.
SQRESULT sqstd_getfile(HSQUIRRELVM v, SQInteger idx, SQFILE* file) {
    SQFile* fileobj = nullptr;
    if (SQ_SUCCEEDED(sq_getinstanceup(v, idx, (SQUserPointer*)&fileobj,
                                      (SQUserPointer)(uintptr_t)SQSTD_FILE_TYPE_TAG)) &&
        fileobj) {
        *file = fileobj->GetHandle();
        return SQ_OK;
    }
    return sq_throwerror(v, _SC("not a file"));
}

// ---------------------------------------------------------------------------------------------
// Loading and saving scripts.

// Byte readers for the compiler; 0 ends the input.
static SQInteger _io_file_lexfeed_ASCII(SQUserPointer file) {
    unsigned char c;
    if (sqstd_fread(&c, 1, 1, (SQFILE)file) > 0) return c;
    return 0;
}

static SQInteger _io_file_lexfeed_UTF8(SQUserPointer file) {
    // Indexed by the top four bits of the lead byte, giving the length of the whole sequence; 0
    // marks a byte that cannot start one.
    static const SQInteger utf8_lengths[16] = {
        1, 1, 1, 1, 1, 1, 1, 1, /* 0000 to 0111 : 1 byte (plain ASCII) */
        0, 0, 0, 0,             /* 1000 to 1011 : not valid */
        2, 2,                   /* 1100, 1101 : 2 bytes */
        3,                      /* 1110 : 3 bytes */
        4                       /* 1111 :4 bytes */
    };
    // Indexed by sequence length; each mask keeps the payload bits of the lead byte. Entries 0 and
    // 1 are unused, since those lengths never reach the masking step.
    static const unsigned char byte_masks[5] = {0, 0, 0x1f, 0x0f, 0x07};
    unsigned char inchar;
    if (sqstd_fread(&inchar, 1, 1, (SQFILE)file) != 1) return 0;
    SQInteger c = inchar;
    if (c >= 0x80) {
        SQInteger codelen = utf8_lengths[c >> 4];
        if (codelen == 0) return 0;  // an invalid lead byte ends the input
        // For the bytes E2 82 AC the length is 3 and the lead leaves 2; the loop then gives 2*64+2
        // = 130 and 130*64+44 = 8364, which is U+20AC. A sequence cut off by the end of the file
        // ends the input.
        c &= byte_masks[codelen];
        for (SQInteger n = 0; n < codelen - 1; n++) {
            unsigned char tmp;
            if (sqstd_fread(&tmp, 1, 1, (SQFILE)file) != 1) return 0;
            c = (c << 6) | (tmp & 0x3F);
        }
    }
    return c;
}

// Low byte first: 41 00 gives 0x41. A single byte left over at the end counts as the end of the
// input.
static SQInteger _io_file_lexfeed_UCS2_LE(SQUserPointer file) {
    unsigned char b[2];
    if (sqstd_fread(b, 1, 2, (SQFILE)file) != 2) return 0;
    return (SQInteger)(b[0] | (b[1] << 8));
}

static SQInteger _io_file_lexfeed_UCS2_BE(SQUserPointer file) {
    unsigned char b[2];
    if (sqstd_fread(b, 1, 2, (SQFILE)file) != 2) return 0;
    return (SQInteger)((b[0] << 8) | b[1]);
}

static SQInteger file_read(SQUserPointer file, SQUserPointer buf, SQInteger size) {
    SQInteger ret = sqstd_fread(buf, 1, size, (SQFILE)file);
    // An empty read becomes -1, so the bytecode loader sees a failure rather than a successful
    // read of nothing.
    if (ret != 0) return ret;
    return -1;
}

static SQInteger file_write(SQUserPointer file, SQUserPointer p, SQInteger size) {
    return sqstd_fwrite(p, 1, size, (SQFILE)file);
}

// The first two bytes choose between bytecode and source text, and for text also the reader. On
// success the loaded closure is left on the stack, and each path closes the file.
SQRESULT sqstd_loadfile(HSQUIRRELVM v, const SQChar* filename, SQBool printerror) {
    SQFILE file = sqstd_fopen(filename, _SC("rb"));
    if (!file) return sq_throwerror(v, _SC("cannot open the file"));
    unsigned char head[2];
    unsigned short us = 0;
    // The bytes are combined low byte first, so the marks below read reversed: FF FE in the file
    // becomes 0xFEFF. A file shorter than two bytes keeps 0 and is compiled as plain text.
    if (sqstd_fread(head, 1, 2, file) == 2) us = (unsigned short)(head[0] | (head[1] << 8));
    SQLEXREADFUNC func = _io_file_lexfeed_ASCII;
    if (us == SQ_BYTECODE_STREAM_TAG) {
        // The tag is part of the bytecode stream, so the reader has to start again from the first
        // byte.
        sqstd_fseek(file, 0, SQ_SEEK_SET);
        if (SQ_SUCCEEDED(sq_readclosure(v, file_read, file))) {
            sqstd_fclose(file);
            return SQ_OK;
        }
    } else {
        switch (us) {
            case 0xFFFE: func = _io_file_lexfeed_UCS2_BE; break;
            case 0xFEFF: func = _io_file_lexfeed_UCS2_LE; break;
            // EF BB are two thirds of the UTF-8 mark, so a third byte must confirm it before the
            // UTF-8 reader is chosen.
            case 0xBBEF: {
                unsigned char uc;
                if (sqstd_fread(&uc, 1, 1, file) != 1) {
                    sqstd_fclose(file);
                    return sq_throwerror(v, _SC("io error"));
                }
                if (uc != 0xBF) {
                    sqstd_fclose(file);
                    return sq_throwerror(v, _SC("Unrecognozed ecoding"));
                }
                func = _io_file_lexfeed_UTF8;
                break;
            }
            // No mark was found, so the two bytes are source text and are rewound for the
            // compiler.
            default: sqstd_fseek(file, 0, SQ_SEEK_SET); break;
        }
        if (SQ_SUCCEEDED(sq_compile(v, func, file, filename, printerror))) {
            sqstd_fclose(file);
            return SQ_OK;
        }
    }
    sqstd_fclose(file);
    return SQ_ERROR;
}

// The caller must have pushed the object to serve as this. On success that object stays on the
// stack, with the result above it when retval is set.
SQRESULT sqstd_dofile(HSQUIRRELVM v, const SQChar* filename, SQBool retval, SQBool printerror) {
    if (SQ_SUCCEEDED(sqstd_loadfile(v, filename, printerror))) {
        // The stack now holds this and the closure; copying the lower one supplies the call's only
        // parameter.
        sq_push(v, -2);
        if (SQ_SUCCEEDED(sq_call(v, 1, retval, SQTrue))) {
            // The call leaves the closure in place, below the result if there is one, hence the
            // two offsets.
            sq_remove(v, retval ? -2 : -1);
            return 1;
        }
        sq_pop(v, 1);
    }
    return SQ_ERROR;
}

// Serializes the closure on top of the stack. Opening truncates an existing file, so its old
// content is gone even if serialization then fails.
SQRESULT sqstd_writeclosuretofile(HSQUIRRELVM v, const SQChar* filename) {
    SQFILE file = sqstd_fopen(filename, _SC("wb+"));
    if (!file) return sq_throwerror(v, _SC("cannot open the file"));
    if (SQ_SUCCEEDED(sq_writeclosure(v, file_write, file))) {
        sqstd_fclose(file);
        return SQ_OK;
    }
    sqstd_fclose(file);
    return SQ_ERROR;
}

static SQInteger _g_io_loadfile(HSQUIRRELVM v) {
    const SQChar* filename;
    SQBool printerror = SQFalse;
    sq_getstring(v, 2, &filename);
    // The flag is optional, so the stack height is checked before slot 3 is read.
    if (sq_gettop(v) >= 3) sq_getbool(v, 3, &printerror);
    if (SQ_SUCCEEDED(sqstd_loadfile(v, filename, printerror))) return 1;
    return SQ_ERROR;
}

static SQInteger _g_io_writeclosuretofile(HSQUIRRELVM v) {
    const SQChar* filename;
    sq_getstring(v, 2, &filename);
    if (SQ_SUCCEEDED(sqstd_writeclosuretofile(v, filename))) return 1;
    return SQ_ERROR;
}

static SQInteger _g_io_dofile(HSQUIRRELVM v) {
    const SQChar* filename;
    SQBool printerror = SQFalse;
    sq_getstring(v, 2, &filename);
    if (sq_gettop(v) >= 3) sq_getbool(v, 3, &printerror);
    // Pushes the caller's this for sqstd_dofile, which expects it on top of the stack.
    sq_push(v, 1);
    if (SQ_SUCCEEDED(sqstd_dofile(v, filename, SQTrue, printerror))) return 1;
    return SQ_ERROR;
}

static const SQRegFunction iolib_funcs[] = {
    {_SC("loadfile"), _g_io_loadfile, -2, _SC(".sb")},
    {_SC("dofile"), _g_io_dofile, -2, _SC(".sb")},
    {_SC("writeclosuretofile"), _g_io_writeclosuretofile, 3, _SC(".sc")},
    {0, 0, 0, 0}};

namespace {

// The compiler's `embed` reads files through this, relative to the current directory.
SQRESULT LoadEmbedFile(SQUserPointer, const SQChar* filename, SQUserPointer* data, SQInteger* size) {
    SQFILE f = sqstd_fopen(filename, "rb");
    if (!f) return SQ_ERROR;
    // -1 stands for a length that could not be determined and keeps both the allocation and the
    // success test from accepting it.
    SQInteger n = -1;
    if (sqstd_fseek(f, 0, SQ_SEEK_END) == 0) {
        n = sqstd_ftell(f);
        if (sqstd_fseek(f, 0, SQ_SEEK_SET) != 0) n = -1;
    }
    // An empty file needs no buffer: it succeeds with a null pointer and size 0.
    SQUserPointer buf = n > 0 ? sq_malloc((SQUnsignedInteger)n) : nullptr;
    // A directory opens but neither measures nor reads.
    const bool ok = n == 0 || (n > 0 && buf != nullptr && sqstd_fread(buf, 1, n, f) == n);
    sqstd_fclose(f);
    if (!ok) {
        // sq_free needs the size of the block, so n must still be the value that was allocated.
        if (buf != nullptr) sq_free(buf, (SQUnsignedInteger)n);
        return SQ_ERROR;
    }
    *data = buf;
    *size = n;
    // The buffer now belongs to the caller, who has to release it with sq_free and the returned
    // size.
    return SQ_OK;
}

}  // namespace

// Expects the target table on top of the stack and restores the stack height at the end.
SQRESULT sqstd_register_iolib(HSQUIRRELVM v) {
    SQInteger top = sq_gettop(v);
    sq_setembedloader(v, &LoadEmbedFile, nullptr);
    // Must come before the standard streams are created, because sqstd_createfile looks the class
    // up in the registry.
    declare_stream(v, _SC("file"), (SQUserPointer)(uintptr_t)SQSTD_FILE_TYPE_TAG, _SC("std_file"),
                   _file_methods, iolib_funcs);
    sq_pushstring(v, _SC("stdout"), -1);
    // Borrowed, so releasing the script object leaves the process's own stream open.
    sqstd_createfile(v, stdout, SQFalse);
    // The key and value lie on top, so the table is at -3.
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, _SC("stdin"), -1);
    sqstd_createfile(v, stdin, SQFalse);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, _SC("stderr"), -1);
    sqstd_createfile(v, stderr, SQFalse);
    sq_newslot(v, -3, SQFalse);
    sq_settop(v, top);
    return SQ_OK;
}

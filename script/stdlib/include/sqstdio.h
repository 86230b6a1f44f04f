// Standard io library: the stream interface, C-file wrappers, the file class and loading of scripts from
// files.
#ifndef SQSTDIO_H
#define SQSTDIO_H

#include "squirrel.h"

#ifdef __cplusplus

// Gives native code one abstract byte-stream interface, a set of wrappers that work on an opaque
// file handle, and calls that exchange such handles with script objects or load, run and save
// scripts by file name. A handle from sqstd_fopen goes through the other wrappers and ends with
// sqstd_fclose, unless it is handed to a script object that owns it.
#define SQSTD_STREAM_TYPE_TAG 0x80000000

struct SQStream {
    // Virtual, so deleting a stream through this base also runs the destructor of the concrete
    // stream.
    virtual ~SQStream() {}
    virtual SQInteger Read(void* buffer, SQInteger size) = 0;
    virtual SQInteger Write(void* buffer, SQInteger size) = 0;
    virtual SQInteger Flush() = 0;
    virtual SQInteger Tell() = 0;
    virtual SQInteger Len() = 0;
    virtual SQInteger Seek(SQInteger offset, SQInteger origin) = 0;
    virtual bool IsValid() = 0;
    virtual bool EOS() = 0;
};

extern "C" {
#endif

// These numbers differ from the usual C library values, where SEEK_SET is 0, so an origin has to
// be translated before it reaches fseek.
#define SQ_SEEK_CUR 0
#define SQ_SEEK_END 1
#define SQ_SEEK_SET 2

typedef void* SQFILE;

SQUIRREL_API SQFILE sqstd_fopen(const SQChar* filename, const SQChar* mode);
SQUIRREL_API SQInteger sqstd_fread(SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file);
SQUIRREL_API SQInteger sqstd_fwrite(const SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file);
SQUIRREL_API SQInteger sqstd_fseek(SQFILE file, SQInteger offset, SQInteger origin);
SQUIRREL_API SQInteger sqstd_ftell(SQFILE file);
SQUIRREL_API SQInteger sqstd_fflush(SQFILE file);
SQUIRREL_API SQInteger sqstd_fclose(SQFILE file);
SQUIRREL_API SQInteger sqstd_feof(SQFILE file);

SQUIRREL_API SQRESULT sqstd_createfile(HSQUIRRELVM v, SQFILE file, SQBool own);
SQUIRREL_API SQRESULT sqstd_getfile(HSQUIRRELVM v, SQInteger idx, SQFILE* file);

SQUIRREL_API SQRESULT sqstd_loadfile(HSQUIRRELVM v, const SQChar* filename, SQBool printerror);
SQUIRREL_API SQRESULT sqstd_dofile(HSQUIRRELVM v, const SQChar* filename, SQBool retval, SQBool printerror);
SQUIRREL_API SQRESULT sqstd_writeclosuretofile(HSQUIRRELVM v, const SQChar* filename);

/* Also installs the file-based loader of `embed` for every VM of v's shared state. */
SQUIRREL_API SQRESULT sqstd_register_iolib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif

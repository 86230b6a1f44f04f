// Shared pieces of the stream-based libraries: type tags, the blob stream and class declaration.
#pragma once

#include <cstddef>
#include <cstdint>

#include "squirrel.h"
#include "sqstdio.h"

#define SQSTD_FILE_TYPE_TAG (SQSTD_STREAM_TYPE_TAG | 0x00000001)
#define SQSTD_BLOB_TYPE_TAG (SQSTD_STREAM_TYPE_TAG | 0x00000002)

// Memory stream. Growing past the end extends the size; resize changes only the capacity unless
// it shrinks below the size (the stock behaviour scripts rely on). All arithmetic on sizes and
// positions is done in 64 bits so a script can never wrap them around.
struct SQBlob : public SQStream {
    explicit SQBlob(SQInteger size);
    ~SQBlob() override;
    bool Ok() const { return _buf != nullptr; }
    SQInteger Write(void* buffer, SQInteger size) override;
    SQInteger Read(void* buffer, SQInteger size) override;
    bool Resize(SQInteger n);
    void Swap2();
    void Swap4();
    SQInteger Seek(SQInteger offset, SQInteger origin) override;
    bool IsValid() override { return _buf != nullptr; }
    bool EOS() override { return _ptr == _size; }
    SQInteger Flush() override { return 0; }
    SQInteger Tell() override { return _ptr; }
    SQInteger Len() override { return _size; }
    SQUserPointer GetBuf() { return _buf; }

private:
    bool Grow(int64_t newsize);
    unsigned char* _buf = nullptr;
    SQInteger _size = 0;
    SQInteger _allocated = 0;
    SQInteger _ptr = 0;
};

// Registers class `name` (registry key `reg_name`, derived from the stream base) and the global
// functions into the table on top of the stack.
SQRESULT declare_stream(HSQUIRRELVM v, const SQChar* name, SQUserPointer typetag, const SQChar* reg_name,
                        const SQRegFunction* methods, const SQRegFunction* globals);

// Registers each function of the NULL-terminated list into the table on top of the stack.
void sqstd_register_functions(HSQUIRRELVM v, const SQRegFunction* funcs, bool named);

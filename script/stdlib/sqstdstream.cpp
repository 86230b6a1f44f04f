// The stream base class shared by blob and file: reading and writing numbers and blobs, seeking.
#include <cstring>
#include <vector>

#include "sqstdblob.h"
#include "sqstdstream.h"

// Gives scripts one set of read, write and seek functions for objects that implement SQStream. The
// script-facing functions begin with this macro, which fetches the native object as `self` or
// returns a script error from the function around it. The type tag is looked up along the base
// classes, so blobs and files both pass with the stream tag. declare_stream builds a concrete
// class on the shared base, which init_streamclass creates on first use, and both install their
// functions through sqstd_register_functions.
#define SETUP_STREAM(v)                                                                                      \
    SQStream* self = nullptr;                                                                                \
    if (SQ_FAILED(                                                                                           \
            sq_getinstanceup(v, 1, (SQUserPointer*)&self, (SQUserPointer)(uintptr_t)SQSTD_STREAM_TYPE_TAG))) \
        return sq_throwerror(v, _SC("invalid type tag"));                                                    \
    if (!self || !self->IsValid()) return sq_throwerror(v, _SC("the stream is invalid"));

static SQInteger _stream_readblob(HSQUIRRELVM v) {
    SETUP_STREAM(v);
    SQInteger size = 0;
    sq_getinteger(v, 2, &size);
    if (size < 0) return sq_throwerror(v, _SC("negative size"));
    SQInteger len = self->Len();
    // Bounds the allocation by the whole stream length: asking a 10-byte stream for 1000000 bytes
    // allocates 10. How much is left after the current position is settled by Read.
    if (size > len) size = len;
    if (size <= 0) return sq_throwerror(v, _SC("no data left to read"));
    std::vector<unsigned char> data((size_t)size);
    SQInteger res = self->Read(data.data(), size);
    if (res <= 0) return sq_throwerror(v, _SC("no data left to read"));
    if (res > size) res = size;
    // The blob is created only now, at the size really read: if 5 bytes were asked for and Read
    // gave 2, the script gets a 2-byte blob. It stays on the stack as the result.
    SQUserPointer blobp = sqstd_createblob(v, res);
    if (!blobp) return sq_throwerror(v, _SC("io error"));
    memcpy(blobp, data.data(), (size_t)res);
    return 1;
}

// Counts a short read as failure, so a number cut off by the end of the stream raises an error.
// The bytes are taken in the byte order of the host.
template <typename T>
static bool read_exact(SQStream* s, T& out) {
    return s->Read(&out, (SQInteger)sizeof(T)) == (SQInteger)sizeof(T);
}

// The format is a character code that alone decides how many bytes are consumed. The stream does
// not record types, so values must be read back with the formats, and in the order, used to write
// them.
static SQInteger _stream_readn(HSQUIRRELVM v) {
    SETUP_STREAM(v);
    SQInteger format = 0;
    sq_getinteger(v, 2, &format);
    switch (format) {
        case 'l':
        case 'i': {
            int32_t i;
            if (!read_exact(self, i)) return sq_throwerror(v, _SC("io error"));
            sq_pushinteger(v, (SQInteger)i);
            break;
        }
        case 's': {
            int16_t s;
            if (!read_exact(self, s)) return sq_throwerror(v, _SC("io error"));
            sq_pushinteger(v, s);
            break;
        }
        // Differs from 's' only in sign: bytes FF FF give 65535 here and -1 there. 'b' and 'c'
        // differ in the same way.
        case 'w': {
            uint16_t w;
            if (!read_exact(self, w)) return sq_throwerror(v, _SC("io error"));
            sq_pushinteger(v, w);
            break;
        }
        case 'c': {
            int8_t c;
            if (!read_exact(self, c)) return sq_throwerror(v, _SC("io error"));
            sq_pushinteger(v, c);
            break;
        }
        case 'b': {
            uint8_t c;
            if (!read_exact(self, c)) return sq_throwerror(v, _SC("io error"));
            sq_pushinteger(v, c);
            break;
        }
        case 'f': {
            float f;
            if (!read_exact(self, f)) return sq_throwerror(v, _SC("io error"));
            sq_pushfloat(v, f);
            break;
        }
        case 'd': {
            double d;
            if (!read_exact(self, d)) return sq_throwerror(v, _SC("io error"));
            sq_pushfloat(v, (SQFloat)d);
            break;
        }
        default: return sq_throwerror(v, _SC("invalid format"));
    }
    return 1;
}

static SQInteger _stream_writeblob(HSQUIRRELVM v) {
    SETUP_STREAM(v);
    SQUserPointer data;
    if (SQ_FAILED(sqstd_getblob(v, 2, &data))) return sq_throwerror(v, _SC("invalid parameter"));
    SQInteger size = sqstd_getblobsize(v, 2);
    if (size < 0) return sq_throwerror(v, _SC("invalid parameter"));
    // An empty blob skips Write and returns 0 as success; otherwise a partial write raises, so a
    // returned count is the full size.
    if (size > 0 && self->Write(data, size) != size) return sq_throwerror(v, _SC("io error"));
    sq_pushinteger(v, size);
    return 1;
}

template <typename T>
static SQInteger write_value(HSQUIRRELVM v, SQStream* s, T value) {
    // A blob that cannot grow any more refuses the write; files keep the stock unchecked write.
    if (s->Write(&value, (SQInteger)sizeof(T)) != (SQInteger)sizeof(T) && dynamic_cast<SQBlob*>(s))
        return sq_throwerror(v, _SC("io error"));
    return 0;
}

static SQInteger _stream_writen(HSQUIRRELVM v) {
    SETUP_STREAM(v);
    SQInteger format = 0, ti = 0;
    SQFloat tf = 0;
    sq_getinteger(v, 3, &format);
    switch (format) {
        case 'l':
        case 'i': sq_getinteger(v, 2, &ti); return write_value(v, self, (int32_t)ti);
        case 's': sq_getinteger(v, 2, &ti); return write_value(v, self, (int16_t)ti);
        // The casts pick both T and the bytes written, and they keep the low bits without a range
        // check: 70000 as 'w' stores 4464, and 300 as 'b' stores 44.
        case 'w': sq_getinteger(v, 2, &ti); return write_value(v, self, (uint16_t)ti);
        case 'c': sq_getinteger(v, 2, &ti); return write_value(v, self, (int8_t)ti);
        case 'b': sq_getinteger(v, 2, &ti); return write_value(v, self, (uint8_t)ti);
        case 'f': sq_getfloat(v, 2, &tf); return write_value(v, self, (float)tf);
        case 'd': sq_getfloat(v, 2, &tf); return write_value(v, self, (double)tf);
        default: return sq_throwerror(v, _SC("invalid format"));
    }
}

static SQInteger _stream_seek(HSQUIRRELVM v) {
    SETUP_STREAM(v);
    SQInteger offset = 0, origin = SQ_SEEK_SET;
    sq_getinteger(v, 2, &offset);
    // Slot 1 is the stream and slot 2 the offset, so a top above 2 means an origin was passed;
    // without one the offset counts from the start.
    if (sq_gettop(v) > 2) {
        SQInteger t = 0;
        sq_getinteger(v, 3, &t);
        switch (t) {
            case 'b': origin = SQ_SEEK_SET; break;
            case 'c': origin = SQ_SEEK_CUR; break;
            case 'e': origin = SQ_SEEK_END; break;
            default: return sq_throwerror(v, _SC("invalid origin"));
        }
    }
    sq_pushinteger(v, self->Seek(offset, origin));
    return 1;
}

static SQInteger _stream_tell(HSQUIRRELVM v) {
    SETUP_STREAM(v);
    sq_pushinteger(v, self->Tell());
    return 1;
}

static SQInteger _stream_len(HSQUIRRELVM v) {
    SETUP_STREAM(v);
    sq_pushinteger(v, self->Len());
    return 1;
}

static SQInteger _stream_flush(HSQUIRRELVM v) {
    SETUP_STREAM(v);
    // Flush reports success as zero, hence the inverted test: the script gets 1 on success and
    // null on failure.
    if (!self->Flush())
        sq_pushinteger(v, 1);
    else
        sq_pushnull(v);
    return 1;
}

static SQInteger _stream_eos(HSQUIRRELVM v) {
    SETUP_STREAM(v);
    if (self->EOS())
        sq_pushinteger(v, 1);
    else
        sq_pushnull(v);
    return 1;
}

// The argument count includes `this`: a positive one is exact, a negative one a minimum, so -2
// makes the origin of seek optional. In the masks x is an instance and n a number. The row of
// zeros ends the loop in sqstd_register_functions.
static const SQRegFunction _stream_methods[] = {{_SC("readblob"), _stream_readblob, 2, _SC("xn")},
                                                {_SC("readn"), _stream_readn, 2, _SC("xn")},
                                                {_SC("writeblob"), _stream_writeblob, -2, _SC("xx")},
                                                {_SC("writen"), _stream_writen, 3, _SC("xnn")},
                                                {_SC("seek"), _stream_seek, -2, _SC("xnn")},
                                                {_SC("tell"), _stream_tell, 1, _SC("x")},
                                                {_SC("len"), _stream_len, 1, _SC("x")},
                                                {_SC("eos"), _stream_eos, 1, _SC("x")},
                                                {_SC("flush"), _stream_flush, 1, _SC("x")},
                                                {0, 0, 0, 0}};

void sqstd_register_functions(HSQUIRRELVM v, const SQRegFunction* funcs, bool named) {
    for (const SQRegFunction* f = funcs; f->name; f++) {
        sq_pushstring(v, f->name, -1);
        sq_newclosure(v, f->f, 0);
        sq_setparamscheck(v, f->nparamscheck, f->typemask);
        if (named) sq_setnativeclosurename(v, -1, f->name);
        // The stack is table, name, closure, so -3 is the table. The call pops the other two,
        // leaving the table on top for the next row.
        sq_newslot(v, -3, SQFalse);
    }
}

// Creates the base class once per VM: registry slot "std_stream" and the root-table global
// `stream`, whatever table the library is registered into.
static void init_streamclass(HSQUIRRELVM v) {
    sq_pushregistrytable(v);
    sq_pushstring(v, _SC("std_stream"), -1);
    // On success sq_get replaces the key with the class; on failure the key is simply gone, so it
    // is pushed again below.
    if (SQ_FAILED(sq_get(v, -2))) {
        sq_pushstring(v, _SC("std_stream"), -1);
        sq_newclass(v, SQFalse);
        sq_settypetag(v, -1, (SQUserPointer)(uintptr_t)SQSTD_STREAM_TYPE_TAG);
        sqstd_register_functions(v, _stream_methods, false);
        sq_newslot(v, -3, SQFalse);
        sq_pushroottable(v);
        sq_pushstring(v, _SC("stream"), -1);
        sq_pushstring(v, _SC("std_stream"), -1);
        // The stack is registry, root table, "stream", "std_stream", so -4 reads the class back
        // from the registry and both tables share one class object.
        sq_get(v, -4);
        sq_newslot(v, -3, SQFalse);
        sq_pop(v, 1);
    } else {
        sq_pop(v, 1);
    }
    sq_pop(v, 1);
}

SQRESULT declare_stream(HSQUIRRELVM v, const SQChar* name, SQUserPointer typetag, const SQChar* reg_name,
                        const SQRegFunction* methods, const SQRegFunction* globals) {
    if (sq_gettype(v, -1) != OT_TABLE) return sq_throwerror(v, _SC("table expected"));
    SQInteger top = sq_gettop(v);
    init_streamclass(v);
    sq_pushregistrytable(v);
    sq_pushstring(v, reg_name, -1);
    sq_pushstring(v, _SC("std_stream"), -1);
    if (SQ_SUCCEEDED(sq_get(v, -3))) {
        // SQTrue derives the new class from the one sq_get just left on top, and consumes it.
        sq_newclass(v, SQTrue);
        sq_settypetag(v, -1, typetag);
        sqstd_register_functions(v, methods, true);
        sq_newslot(v, -3, SQFalse);
        sq_pop(v, 1);
        sqstd_register_functions(v, globals, true);
        sq_pushstring(v, name, -1);
        sq_pushregistrytable(v);
        sq_pushstring(v, reg_name, -1);
        sq_get(v, -2);
        // Dropping the registry from under the class leaves table, name, class, the layout
        // sq_newslot expects with -3.
        sq_remove(v, -2);
        sq_newslot(v, -3, SQFalse);
        sq_settop(v, top);
        return SQ_OK;
    }
    sq_settop(v, top);
    return SQ_ERROR;
}

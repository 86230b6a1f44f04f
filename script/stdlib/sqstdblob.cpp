// Blob library: the blob class (a memory stream with indexing and byte swaps) and bit-cast helpers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "sqstdblob.h"
#include "sqstdstream.h"

// The payload is never larger than a script integer can address.
static const int64_t kMaxBlobSize = 0x7FFFFFFF;

// The bytes start at zero. A constructor cannot return an error, so a negative size or failed
// allocation just ends it early, and _blob_constructor tests Ok() before using the object.
SQBlob::SQBlob(SQInteger size) {
    if (size < 0) return;
    // One spare byte keeps the buffer valid for a zero-size blob.
    _buf = (unsigned char*)calloc((size_t)size + 1, 1);
    if (!_buf) return;
    _size = size;
    _allocated = size;
}

SQBlob::~SQBlob() { free(_buf); }

// Changes the capacity, not the length: a 10-byte blob resized to 100 still has length 10, with
// room for 90 more bytes before the next allocation. Resized to 4, it loses its tail and its
// length becomes 4.
bool SQBlob::Resize(SQInteger n) {
    if (n < 0 || !_buf) return false;
    if (n != _allocated) {
        // The new block is obtained before the old one is freed, so a failed allocation leaves the
        // blob as it was.
        unsigned char* newbuf = (unsigned char*)calloc((size_t)n + 1, 1);
        if (!newbuf) return false;
        memcpy(newbuf, _buf, (size_t)(_size < n ? _size : n));
        free(_buf);
        _buf = newbuf;
        _allocated = n;
        // Length and position may not lie past the new capacity; Read and Write index the buffer
        // on that basis.
        if (_size > _allocated) _size = _allocated;
        if (_ptr > _allocated) _ptr = _allocated;
    }
    return true;
}

// Sets the length to newsize, reallocating only when the capacity is too small. Doubling keeps a
// run of small appends cheap: from length 100, a request for 101 reserves 200, while a request for
// 500 reserves exactly 500. The caller passes only sizes above the current length.
bool SQBlob::Grow(int64_t newsize) {
    if (newsize > kMaxBlobSize) return false;
    if (newsize > _allocated) {
        int64_t twice = (int64_t)_size * 2;
        int64_t target = newsize > twice ? newsize : twice;
        // Doubling may overshoot the limit even when newsize itself fits, so the reserve is capped
        // and not refused.
        if (target > kMaxBlobSize) target = kMaxBlobSize;
        if (!Resize((SQInteger)target)) return false;
    }
    _size = (SQInteger)newsize;
    return true;
}

// Writes at the current position and either takes all the bytes or returns 0. With length 10 and
// position 4, writing 8 bytes ends at 12, so the length becomes 12 and the first 6 bytes overwrite
// old data.
SQInteger SQBlob::Write(void* buffer, SQInteger size) {
    if (!_buf || size <= 0) return 0;
    // Added in 64 bits, since position plus size can exceed a 32-bit integer before Grow has a
    // chance to refuse it.
    int64_t end = (int64_t)_ptr + size;
    // The source may be this blob's own buffer (b.writeblob(b)), which growing would free.
    const unsigned char* src = (const unsigned char*)buffer;
    std::vector<unsigned char> copy;
    if ((uintptr_t)src >= (uintptr_t)_buf && (uintptr_t)src <= (uintptr_t)(_buf + _allocated)) {
        copy.assign(src, src + size);
        src = copy.data();
    }
    if (end > _size && !Grow(end)) return 0;
    memmove(_buf + _ptr, src, (size_t)size);
    _ptr += size;
    return size;
}

// Returns what is left when less than size remains: at position 8 of 10, a request for 5 yields 2.
// At the end it returns 0 and the position stays.
SQInteger SQBlob::Read(void* buffer, SQInteger size) {
    if (!_buf || size <= 0) return 0;
    SQInteger n = _size - _ptr;
    if (size < n) n = size;
    if (n <= 0) return 0;
    memcpy(buffer, _buf + _ptr, (size_t)n);
    _ptr += n;
    return n;
}

// Reverses the bytes of each 16-bit unit in place over the whole blob, whatever the position; an
// odd last byte stays as it is.
void SQBlob::Swap2() {
    for (SQInteger i = 0; i + 1 < _size; i += 2) {
        unsigned char t = _buf[i];
        _buf[i] = _buf[i + 1];
        _buf[i + 1] = t;
    }
}

// Reverses each group of four bytes, so 01 02 03 04 becomes 04 03 02 01; up to three bytes left at
// the end are untouched.
void SQBlob::Swap4() {
    for (SQInteger i = 0; i + 3 < _size; i += 4) {
        unsigned char a = _buf[i], b = _buf[i + 1];
        _buf[i] = _buf[i + 3];
        _buf[i + 1] = _buf[i + 2];
        _buf[i + 2] = b;
        _buf[i + 3] = a;
    }
}

// Returns 0 on success and -1 on failure, when the position does not move. The end itself is a
// valid position, ready for appending, but nothing beyond it is: with length 10, offset -4 from
// the end gives 6 and offset 1 is refused.
SQInteger SQBlob::Seek(SQInteger offset, SQInteger origin) {
    int64_t base;
    switch (origin) {
        case SQ_SEEK_SET: base = 0; break;
        case SQ_SEEK_CUR: base = _ptr; break;
        case SQ_SEEK_END: base = _size; break;
        default: return -1;
    }
    int64_t pos = base + offset;
    if (pos < 0 || pos > _size) return -1;
    _ptr = (SQInteger)pos;
    return 0;
}

// Declares self and returns from the enclosing function on failure, so it belongs at the top of a
// native method, before anything that would need undoing.
#define SETUP_BLOB(v)                                                                                      \
    SQBlob* self = nullptr;                                                                                \
    if (SQ_FAILED(                                                                                         \
            sq_getinstanceup(v, 1, (SQUserPointer*)&self, (SQUserPointer)(uintptr_t)SQSTD_BLOB_TYPE_TAG))) \
        return sq_throwerror(v, _SC("invalid type tag"));                                                  \
    if (!self || !self->IsValid()) return sq_throwerror(v, _SC("the stream is invalid"));

static SQInteger _blob_resize(HSQUIRRELVM v) {
    SETUP_BLOB(v);
    SQInteger size = 0;
    sq_getinteger(v, 2, &size);
    if (size < 0) return sq_throwerror(v, _SC("negative size"));
    if (!self->Resize(size)) return sq_throwerror(v, _SC("resize failed"));
    return 0;
}

static SQInteger _blob_swap4(HSQUIRRELVM v) {
    SETUP_BLOB(v);
    self->Swap4();
    return 0;
}

static SQInteger _blob_swap2(HSQUIRRELVM v) {
    SETUP_BLOB(v);
    self->Swap2();
    return 0;
}

// Only the low 8 bits are stored, so 300 becomes 44 and -1 becomes 255. The index is checked
// against the length, not the capacity, so assignment cannot extend a blob.
static SQInteger _blob__set(HSQUIRRELVM v) {
    SETUP_BLOB(v);
    SQInteger idx = 0, val = 0;
    sq_getinteger(v, 2, &idx);
    sq_getinteger(v, 3, &val);
    if (idx < 0 || idx >= self->Len()) return sq_throwerror(v, _SC("index out of range"));
    ((unsigned char*)self->GetBuf())[idx] = (unsigned char)val;
    // The assigned value is returned as the script gave it, not the truncated byte.
    sq_push(v, 3);
    return 1;
}

static SQInteger _blob__get(HSQUIRRELVM v) {
    SETUP_BLOB(v);
    SQInteger idx = 0;
    sq_getinteger(v, 2, &idx);
    if (idx < 0 || idx >= self->Len()) return sq_throwerror(v, _SC("index out of range"));
    // Read through an unsigned pointer, so scripts see 0 to 255 and never a negative number.
    sq_pushinteger(v, ((unsigned char*)self->GetBuf())[idx]);
    return 1;
}

// Drives foreach: null asks for the first index, an index asks for the one after it, and a null
// answer ends the loop. Three bytes give 0, 1, 2 and then null.
static SQInteger _blob__nexti(HSQUIRRELVM v) {
    SETUP_BLOB(v);
    if (sq_gettype(v, 2) == OT_NULL) {
        sq_pushinteger(v, 0);
        return 1;
    }
    SQInteger idx;
    if (SQ_SUCCEEDED(sq_getinteger(v, 2, &idx))) {
        if ((int64_t)idx + 1 < self->Len()) {
            sq_pushinteger(v, idx + 1);
            return 1;
        }
        sq_pushnull(v);
        return 1;
    }
    return sq_throwerror(v, _SC("internal error (_nexti) wrong argument type"));
}

static SQInteger _blob__typeof(HSQUIRRELVM v) {
    sq_pushstring(v, _SC("blob"), -1);
    return 1;
}

// Runs when the VM releases the instance. The cast matches the SQBlob pointer that
// _blob_constructor stored.
static SQInteger _blob_releasehook(SQUserPointer p, SQInteger) {
    delete (SQBlob*)p;
    return 1;
}

static SQInteger _blob_constructor(HSQUIRRELVM v) {
    SQInteger nparam = sq_gettop(v);
    SQInteger size = 0;
    // The count includes `this`, so 2 means a size was passed; without one the blob starts empty.
    if (nparam == 2) sq_getinteger(v, 2, &size);
    if (size < 0) return sq_throwerror(v, _SC("cannot create blob with negative size"));
    // Only an instance of the blob class may carry a blob; a second constructor call replaces it.
    SQBlob* old = nullptr;
    if (SQ_FAILED(
            sq_getinstanceup(v, 1, (SQUserPointer*)&old, (SQUserPointer)(uintptr_t)SQSTD_BLOB_TYPE_TAG)))
        return sq_throwerror(v, _SC("invalid type tag"));
    SQBlob* b = new (std::nothrow) SQBlob(size);
    if (!b || !b->Ok()) {
        delete b;
        return sq_throwerror(v, _SC("cannot create blob with negative size"));
    }
    if (SQ_FAILED(sq_setinstanceup(v, 1, b))) {
        delete b;
        return sq_throwerror(v, _SC("cannot create blob with negative size"));
    }
    // The former blob goes only after the new one is attached, so each failure above leaves the
    // instance with its old contents.
    delete old;
    sq_setreleasehook(v, 1, _blob_releasehook);
    return 0;
}

// Reinterprets the bits instead of converting the value: 1065353216 (0x3F800000) becomes 1.0.
// Copying with memcpy avoids reading an integer object through a float pointer, which C++ does not
// define.
static SQInteger _g_blob_casti2f(HSQUIRRELVM v) {
    SQInteger i = 0;
    sq_getinteger(v, 2, &i);
    SQFloat f;
    static_assert(sizeof(f) == sizeof(i), "32-bit numbers");
    memcpy(&f, &i, sizeof(f));
    sq_pushfloat(v, f);
    return 1;
}

// The reverse of casti2f: 1.0 gives 1065353216, not 1.
static SQInteger _g_blob_castf2i(HSQUIRRELVM v) {
    SQFloat f = 0;
    sq_getfloat(v, 2, &f);
    SQInteger i;
    memcpy(&i, &f, sizeof(i));
    sq_pushinteger(v, i);
    return 1;
}

// Moves each byte to its mirrored place, so 0x11223344 becomes 0x44332211. Unsigned shifts keep a
// set top bit from spreading.
static uint32_t swap_dword(uint32_t n) {
    return (n >> 24) | ((n >> 8) & 0x0000FF00u) | ((n << 8) & 0x00FF0000u) | (n << 24);
}

static SQInteger _g_blob_swap2(HSQUIRRELVM v) {
    SQInteger i = 0;
    sq_getinteger(v, 2, &i);
    // Stock result: the signed 16-bit value shifted left by 8, or'ed with its high byte (not masked).
    int32_t s = (int16_t)i;
    // For 0x1234 the left part is 0x123400 and the right part 0x12, giving 0x123412. The shift is
    // done unsigned because s may be negative.
    uint32_t r = ((uint32_t)s << 8) | (uint32_t)((s >> 8) & 0x00FF);
    sq_pushinteger(v, (SQInteger)r);
    return 1;
}

static SQInteger _g_blob_swap4(HSQUIRRELVM v) {
    SQInteger i = 0;
    sq_getinteger(v, 2, &i);
    sq_pushinteger(v, (SQInteger)swap_dword((uint32_t)i));
    return 1;
}

static SQInteger _g_blob_swapfloat(HSQUIRRELVM v) {
    SQFloat f = 0;
    sq_getfloat(v, 2, &f);
    uint32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    // The swap works on the integer copy of the bits, as shifts are not available on a float.
    bits = swap_dword(bits);
    memcpy(&f, &bits, sizeof(f));
    sq_pushfloat(v, f);
    return 1;
}

// The number is the expected argument count including `this`, and a negative one means at least
// that many. In the masks, x is an instance and n a number, which is why the methods read numbers
// without checking the result.
static const SQRegFunction _blob_methods[] = {{_SC("constructor"), _blob_constructor, -1, _SC("xn")},
                                              {_SC("resize"), _blob_resize, 2, _SC("xn")},
                                              {_SC("swap2"), _blob_swap2, 1, _SC("x")},
                                              {_SC("swap4"), _blob_swap4, 1, _SC("x")},
                                              {_SC("_set"), _blob__set, 3, _SC("xnn")},
                                              {_SC("_get"), _blob__get, 2, _SC("xn")},
                                              {_SC("_typeof"), _blob__typeof, 1, _SC("x")},
                                              {_SC("_nexti"), _blob__nexti, 2, _SC("x")},
                                              {0, 0, 0, 0}};

static const SQRegFunction bloblib_funcs[] = {
    {_SC("casti2f"), _g_blob_casti2f, 2, _SC(".n")},     {_SC("castf2i"), _g_blob_castf2i, 2, _SC(".n")},
    {_SC("swap2"), _g_blob_swap2, 2, _SC(".n")},         {_SC("swap4"), _g_blob_swap4, 2, _SC(".n")},
    {_SC("swapfloat"), _g_blob_swapfloat, 2, _SC(".n")}, {0, 0, 0, 0}};

// On failure it returns -1, leaves *ptr untouched and raises no script error. The pointer holds
// only until a resize or a growing write replaces the buffer.
SQRESULT sqstd_getblob(HSQUIRRELVM v, SQInteger idx, SQUserPointer* ptr) {
    SQBlob* blob = nullptr;
    if (SQ_FAILED(
            sq_getinstanceup(v, idx, (SQUserPointer*)&blob, (SQUserPointer)(uintptr_t)SQSTD_BLOB_TYPE_TAG)) ||
        !blob || !blob->IsValid())
        return -1;
    *ptr = blob->GetBuf();
    return SQ_OK;
}

// A result of -1 means the value is not a usable blob, which keeps it distinct from the 0 of an
// empty one.
SQInteger sqstd_getblobsize(HSQUIRRELVM v, SQInteger idx) {
    SQBlob* blob = nullptr;
    if (SQ_FAILED(
            sq_getinstanceup(v, idx, (SQUserPointer*)&blob, (SQUserPointer)(uintptr_t)SQSTD_BLOB_TYPE_TAG)) ||
        !blob || !blob->IsValid())
        return -1;
    return blob->Len();
}

// Creates the blob by calling the script class. On success the new instance stays on top of the
// stack and its buffer is returned, non-null even for size 0 thanks to the spare byte; on failure
// the stack is restored and null comes back.
SQUserPointer sqstd_createblob(HSQUIRRELVM v, SQInteger size) {
    SQInteger top = sq_gettop(v);
    sq_pushregistrytable(v);
    sq_pushstring(v, _SC("std_blob"), -1);
    if (SQ_SUCCEEDED(sq_get(v, -2))) {
        // Drops the registry table from under the class, leaving only what the call needs.
        sq_remove(v, -2);
        sq_pushnull(v);  // `this` of the constructor call; the class call replaces it
        sq_pushinteger(v, size);
        SQBlob* blob = nullptr;
        if (SQ_SUCCEEDED(sq_call(v, 2, SQTrue, SQFalse)) &&
            SQ_SUCCEEDED(sq_getinstanceup(v, -1, (SQUserPointer*)&blob,
                                          (SQUserPointer)(uintptr_t)SQSTD_BLOB_TYPE_TAG)) &&
            blob) {
            // sq_call removes the arguments but not the callee, so the class still lies under the
            // new instance and is taken out here.
            sq_remove(v, -2);
            return blob->GetBuf();
        }
    }
    sq_settop(v, top);
    return nullptr;
}

SQRESULT sqstd_register_bloblib(HSQUIRRELVM v) {
    // The name std_blob has to match the registry key that sqstd_createblob looks up, and the tag
    // has to match the one tested by the blob methods.
    return declare_stream(v, _SC("blob"), (SQUserPointer)(uintptr_t)SQSTD_BLOB_TYPE_TAG, _SC("std_blob"),
                          _blob_methods, bloblib_funcs);
}

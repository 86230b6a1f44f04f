// Test support for compiled streams: a VM with captured output, memory streams, an independent
// stream walker and a builder of hand-made streams.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "squirrel.h"
#include "sqstdaux.h"
#include "vexo/StandardLibraries.h"

namespace streamtest {

// The print callback has no pointer to its Vm, so the target is shared by the whole process: the
// Vm created or activated last receives the output, and a null target drops it.
inline std::string* g_capture = nullptr;

inline void capture_print(HSQUIRRELVM, const SQChar* fmt, ...) {
    char small[1024];
    va_list ap;
    va_start(ap, fmt);
    // The first vsnprintf uses up `ap`, so the second pass for long text needs a copy made
    // beforehand. Both lists must be ended.
    va_list ap2;
    va_copy(ap2, ap);
    int n = vsnprintf(small, sizeof(small), fmt, ap);
    va_end(ap);
    if (n >= 0 && g_capture) {
        // The returned length leaves out the terminator, so 1023 characters still fit in `small`,
        // while 1024 need the second pass with a buffer of 1025.
        if ((size_t)n < sizeof(small)) {
            g_capture->append(small, (size_t)n);
        } else {
            std::string big((size_t)n + 1, '\0');
            vsnprintf(big.data(), big.size(), fmt, ap2);
            g_capture->append(big.data(), (size_t)n);
        }
    }
    va_end(ap2);
}

// A VM with the standard libraries, the stock error handlers and print captured into `out`.
struct Vm {
    HSQUIRRELVM v;
    std::string out;
    // Without `libs` the VM is bare, with no library functions and no error handlers, which suits
    // tests that only load streams or call simple closures.
    explicit Vm(bool libs = true) {
        v = sq_open(1024);
        g_capture = &out;
        sq_setprintfunc(v, capture_print);
        if (libs) {
            sq_pushroottable(v);
            vexo::registerStandardLibraries(v);
            sq_pop(v, 1);
            sqstd_seterrorhandlers(v);
        }
    }
    ~Vm() {
        // The VM closes while `out` is still the target, so text printed during shutdown is
        // captured. The target is cleared only if it is still this object's, which leaves a newer
        // Vm's capture alone.
        sq_close(v);
        if (g_capture == &out) g_capture = nullptr;
    }
    // A copy would close the same VM twice, and the capture target points at this object's own
    // `out`.
    Vm(const Vm&) = delete;
    Vm& operator=(const Vm&) = delete;
    void Activate() { g_capture = &out; }
    std::string LastError() {
        // Pushes the error value, and the text is copied before the pop because the pointer
        // belongs to the VM's string. An error that is no string, including no error at all, gives
        // the placeholder.
        sq_getlasterror(v);
        const SQChar* s = nullptr;
        std::string r = SQ_SUCCEEDED(sq_getstring(v, -1, &s)) ? std::string(s) : std::string("<non-string>");
        sq_pop(v, 1);
        return r;
    }
    bool Compile(const std::string& src, const std::string& name) {
        // On success the closure is left on top of the stack, where write_closure() and RunTop()
        // expect it.
        return SQ_SUCCEEDED(sq_compilebuffer(v, src.data(), (SQInteger)src.size(), name.c_str(), SQTrue));
    }
    // Calls the closure on top with the root table as `this`, pops it; errors are appended to out.
    void RunTop() {
        // Another Vm may have been created since this one, so the capture is taken back before the
        // script prints.
        Activate();
        sq_pushroottable(v);
        if (SQ_FAILED(sq_call(v, 1, SQFalse, SQTrue))) out += "Error [" + LastError() + "]\n";
        // sq_call removes its arguments but leaves the closure, which this pop takes away after
        // success and failure alike.
        sq_pop(v, 1);
    }
};

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

using Bytes = std::vector<uint8_t>;

inline SQInteger write_to_vector(SQUserPointer up, SQUserPointer p, SQInteger n) {
    Bytes* b = (Bytes*)up;
    b->insert(b->end(), (uint8_t*)p, (uint8_t*)p + n);
    // Returning the full count reports success; a smaller one would count as a write failure.
    return n;
}

// Does not own the bytes, so the buffer has to outlive the read. `reads` counts callback calls,
// which lets tests limit how long a loader goes on after the input has ended.
struct MemReader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    size_t reads = 0;
};

// Returns what is left when less than asked remains, as a file would.
inline SQInteger read_from_memory(SQUserPointer up, SQUserPointer p, SQInteger n) {
    MemReader* r = (MemReader*)up;
    r->reads++;
    size_t left = r->size - r->pos;
    size_t take = (size_t)n < left ? (size_t)n : left;
    memcpy(p, r->data + r->pos, take);
    r->pos += take;
    return (SQInteger)take;
}

inline bool write_closure(HSQUIRRELVM v, Bytes& out) {
    // Clears old contents first, so `out` holds one stream, or the part written before a failure.
    // The closure stays on the stack and can still be called.
    out.clear();
    return SQ_SUCCEEDED(sq_writeclosure(v, write_to_vector, &out));
}

inline SQRESULT read_closure(HSQUIRRELVM v, const Bytes& in, size_t len = (size_t)-1) {
    // `len` cuts the input short without copying it. The default is the largest size_t, so it
    // falls back to the full size, as does any length beyond the end.
    MemReader r{in.data(), len < in.size() ? len : in.size()};
    return sq_readclosure(v, read_from_memory, &r);
}

// ---------------------------------------------------------------------------------------------
// Walker: parses a stream from the format's field table alone.

constexpr uint32_t T_NULL = 0x01000001, T_INTEGER = 0x05000002, T_FLOAT = 0x05000004, T_STRING = 0x08000010,
                   T_USERDATA = 0x0A000080;

// `i` holds the 32 raw bits of an integer or a float; a float is not converted, so its bits can be
// compared or written back unchanged.
struct WObj {
    uint32_t type = 0;
    int32_t i = 0;
    std::string bytes;  // string text or userdata payload
};

struct WInstr {
    int32_t a1;
    uint8_t op, a0, a2, a3;
};

// Keeps only what the tests look at; outer values, local info, line entries and defaults are
// stepped over. `flags_offset` is the byte position of the flags word, for tests that patch it.
struct WProto {
    WObj source, name;
    uint32_t counts[8] = {};
    std::vector<WObj> literals, params;
    std::vector<WInstr> instructions;
    std::vector<WProto> children;
    uint32_t stacksize = 0, flags = 0;
    size_t flags_offset = 0;
};

// `ok` never returns to true once it is false. Later reads then yield zeros or empty values
// without moving on, so callers can check once at the end.
struct Walker {
    const Bytes& b;
    size_t pos = 0;
    bool ok = true;
    explicit Walker(const Bytes& bytes) : b(bytes) {}
    bool need(size_t n) {
        // Compares with the bytes that remain instead of adding to `pos`, so a huge `n` cannot
        // overflow. `pos` never passes the size, so the subtraction cannot wrap either.
        if (!ok || b.size() - pos < n) ok = false;
        return ok;
    }
    uint32_t u32() {
        if (!need(4)) return 0;
        // Little-endian: 80 00 00 0A gives 0x0A000080. The top byte is cast first because a byte
        // is promoted to signed int, where shifting a value of 0x80 or more by 24 would not fit.
        uint32_t x = b[pos] | (b[pos + 1] << 8) | (b[pos + 2] << 16) | ((uint32_t)b[pos + 3] << 24);
        pos += 4;
        return x;
    }
    std::string raw(uint32_t n) {
        if (!need(n)) return {};
        std::string s((const char*)&b[pos], n);
        pos += n;
        return s;
    }
    WObj object() {
        WObj o;
        o.type = u32();
        switch (o.type) {
            case T_NULL: break;
            case T_INTEGER:
            case T_FLOAT: o.i = (int32_t)u32(); break;
            case T_STRING:
            case T_USERDATA: o.bytes = raw(u32()); break;
            // The length of an unknown type is unknown too, so there is no way to find the next
            // field.
            default: ok = false;
        }
        return o;
    }
    WProto proto(int depth = 0) {
        WProto p;
        if (depth > 1000) {
            ok = false;
            return p;
        }
        p.source = object();
        p.name = object();
        for (uint32_t& c : p.counts) c = u32();
        // Testing `ok` in the loops ends them at the first failed read, so a damaged count does
        // not run to its full value.
        for (uint32_t i = 0; ok && i < p.counts[0]; i++) p.literals.push_back(object());
        for (uint32_t i = 0; ok && i < p.counts[1]; i++) p.params.push_back(object());
        for (uint32_t i = 0; ok && i < p.counts[2]; i++) {
            u32();
            object();
            object();
        }
        for (uint32_t i = 0; ok && i < p.counts[3]; i++) {
            object();
            u32();
            u32();
            u32();
        }
        // Line entries take 8 bytes and defaults 4. The count is widened before multiplying,
        // because a product such as 0x7FFFFFFF * 8 does not fit in 32 bits.
        if (need((size_t)p.counts[4] * 8)) pos += (size_t)p.counts[4] * 8;
        if (need((size_t)p.counts[5] * 4)) pos += (size_t)p.counts[5] * 4;
        for (uint32_t i = 0; ok && i < p.counts[6]; i++) {
            WInstr ins;
            ins.a1 = (int32_t)u32();
            if (!need(4)) break;
            ins.op = b[pos];
            ins.a0 = b[pos + 1];
            ins.a2 = b[pos + 2];
            ins.a3 = b[pos + 3];
            pos += 4;
            p.instructions.push_back(ins);
        }
        for (uint32_t i = 0; ok && i < p.counts[7]; i++) p.children.push_back(proto(depth + 1));
        p.stacksize = u32();
        p.flags_offset = pos;
        p.flags = u32();
        return p;
    }
    // The whole stream: tag, then one prototype that ends at the last byte.
    bool stream(WProto& top) {
        if (!need(2) || b[0] != 0xFA || b[1] != 0xFA) return false;
        pos = 2;
        top = proto();
        return ok && pos == b.size();
    }
};

// ---------------------------------------------------------------------------------------------
// Builder of hand-made streams.

struct BOuter {
    uint32_t kind;
    WObj src;
    std::string name;
};

struct BLocal {
    WObj name;
    uint32_t pos, start, end;
};

// The defaults describe a function with the single parameter `this` and a frame of 4 slots. The
// instruction list starts empty, and the loader refuses that, so a valid prototype needs at least
// a RETURN.
struct BProto {
    WObj source{T_STRING, 0, "built.nut"};
    WObj name{T_STRING, 0, "main"};
    std::vector<WObj> literals;
    std::vector<WObj> params{WObj{T_STRING, 0, "this"}};
    std::vector<BOuter> outers;
    std::vector<BLocal> locals;
    std::vector<std::pair<int32_t, int32_t>> lines;
    std::vector<int32_t> defaults;
    std::vector<WInstr> instructions;
    std::vector<BProto> children;
    uint32_t stacksize = 4;
    uint32_t flags = 0;
    // Overrides of the eight counts (for damaged streams); UINT32_MAX keeps the real count.
    uint32_t count_override[8] = {UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX,
                                  UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX};
};

inline WObj s_obj(const std::string& s) { return WObj{T_STRING, 0, s}; }
inline WObj i_obj(int32_t i) { return WObj{T_INTEGER, i, {}}; }
inline WObj null_obj() { return WObj{T_NULL, 0, {}}; }

struct Builder {
    Bytes b;
    void u32(uint32_t x) {
        // Lowest byte first, matching Walker::u32().
        for (int i = 0; i < 4; i++) b.push_back((uint8_t)(x >> (8 * i)));
    }
    void obj(const WObj& o) {
        u32(o.type);
        // A type other than these four gets only its type word, which suits null and also lets
        // tests write types the format does not know.
        if (o.type == T_INTEGER || o.type == T_FLOAT) u32((uint32_t)o.i);
        if (o.type == T_STRING || o.type == T_USERDATA) {
            u32((uint32_t)o.bytes.size());
            b.insert(b.end(), o.bytes.begin(), o.bytes.end());
        }
    }
    void proto(const BProto& p) {
        obj(p.source);
        obj(p.name);
        uint32_t counts[8] = {(uint32_t)p.literals.size(),     (uint32_t)p.params.size(),
                              (uint32_t)p.outers.size(),       (uint32_t)p.locals.size(),
                              (uint32_t)p.lines.size(),        (uint32_t)p.defaults.size(),
                              (uint32_t)p.instructions.size(), (uint32_t)p.children.size()};
        // An override changes the announced number only; the lists below are written at their real
        // length, so the two can be made to disagree.
        for (int i = 0; i < 8; i++) u32(p.count_override[i] != UINT32_MAX ? p.count_override[i] : counts[i]);
        for (const WObj& o : p.literals) obj(o);
        for (const WObj& o : p.params) obj(o);
        for (const BOuter& o : p.outers) {
            u32(o.kind);
            obj(o.src);
            obj(s_obj(o.name));
        }
        for (const BLocal& l : p.locals) {
            obj(l.name);
            u32(l.pos);
            u32(l.start);
            u32(l.end);
        }
        for (auto& li : p.lines) {
            u32((uint32_t)li.first);
            u32((uint32_t)li.second);
        }
        for (int32_t d : p.defaults) u32((uint32_t)d);
        for (const WInstr& ins : p.instructions) {
            // An instruction takes 8 bytes: the 32-bit a1 comes first, then the opcode and the
            // three byte operands.
            u32((uint32_t)ins.a1);
            b.push_back(ins.op);
            b.push_back(ins.a0);
            b.push_back(ins.a2);
            b.push_back(ins.a3);
        }
        // Children come before the parent's own frame size and flags, so those two words close the
        // prototype. For the outermost one they are the last 8 bytes of the stream.
        for (const BProto& c : p.children) proto(c);
        u32(p.stacksize);
        u32(p.flags);
    }
    static Bytes stream(const BProto& top) {
        Builder bl;
        // The tag is written once for the whole stream; nested prototypes follow without one.
        bl.b = {0xFA, 0xFA};
        bl.proto(top);
        return bl.b;
    }
};

// Takes operands in numeric order, while WInstr stores a1 first, so the arguments are rearranged
// here.
inline WInstr ins(uint8_t op, uint8_t a0 = 0, int32_t a1 = 0, uint8_t a2 = 0, uint8_t a3 = 0) {
    return WInstr{a1, op, a0, a2, a3};
}

// Opcode numbers of the instruction set, for hand-made streams.
enum : uint8_t {
    LINE = 0x00,
    LOAD = 0x01,
    LOADINT = 0x02,
    DLOAD = 0x04,
    TAILCALL = 0x05,
    CALL = 0x06,
    GETK = 0x09,
    MOVE = 0x0A,
    ARITH = 0x11,
    RETURN = 0x13,
    LOADNULLS = 0x14,
    LOADROOTTABLE = 0x15,
    JMP = 0x18,
    JZ = 0x1A,
    LOADFREEVAR = 0x1B,
    NEWTABLE = 0x1E,
    NEWARRAY = 0x1F,
    APPENDARRAY = 0x20,
    COMPARITH = 0x22,
    CLOSURE = 0x30,
    YIELD = 0x31,
    FOREACH = 0x33,
    POSTFOREACH = 0x34,
    PUSHTRAP = 0x38,
    POPTRAP = 0x39,
    THROW = 0x3A,
    CLASS = 0x3B,
    // This is the highest opcode listed; the test for an opcode past the set uses the next number,
    // 0x3D.
    NEWSLOTA = 0x3C
};

// What the loader reports for a stream that is complete but could not have been compiled.
inline const std::string kCorrupt = "invalid or corrupted closure stream";

}  // namespace streamtest

// Compiled-script streams: writing closures and their prototypes, and reading them back with every
// operand checked before anything can run.
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "sqpcheader.h"
#include "sqclosure.h"
#include "sqfuncproto.h"
#include "sqobject.h"
#include "sqopcodes.h"
#include "sqstate.h"
#include "sqstring.h"
#include "squserdata.h"
#include "sqvm.h"

namespace {

const SQChar* const kWriteFailure = _SC("io error (write function failure)");
const SQChar* const kReadFailure =
    _SC("io error, read function failure, the origin stream could be corrupted/trucated");
// A stream that is complete but describes something the compiler never produces.
const SQChar* const kCorrupt = _SC("invalid or corrupted closure stream");

// Nested functions deeper than this are refused (the reader recurses once per level).
constexpr int kMaxNesting = 200;
// Large fields are read in pieces of this size, so memory grows only with the input that
// actually arrives, whatever length a damaged stream announces.
constexpr SQInteger kReadChunk = 1 << 20;
// Fixed-size records (line infos, defaults, instructions) are read this many at a time.
constexpr uint32_t kRecordChunk = 65536;
// A prototype's frame: slots are 8-bit operands.
constexpr SQInteger kMaxStackSize = SQ_MAX_FUNC_STACKSIZE + 1;

// Bits of the flags word that ends each prototype. They are part of the stream format, so changing
// one makes existing streams read differently.
const uint32_t kFlagVarParams = 1;
const uint32_t kFlagGenerator = 2;

// Writes the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void put_u32(uint8_t* p, uint32_t x) {
    p[0] = (uint8_t)x;
    p[1] = (uint8_t)(x >> 8);
    p[2] = (uint8_t)(x >> 16);
    p[3] = (uint8_t)(x >> 24);
}

// Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t get_u32(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// The engine's name of the type a type word names by its raw bit; a word from a damaged stream
// may name no type at all.
const SQChar* type_name(uint32_t t) {
    static const SQObjectType kTypes[] = {
        OT_NULL,   OT_INTEGER,   OT_FLOAT,   OT_BOOL,          OT_STRING,    OT_TABLE,
        OT_ARRAY,  OT_USERDATA,  OT_CLOSURE, OT_NATIVECLOSURE, OT_GENERATOR, OT_USERPOINTER,
        OT_THREAD, OT_FUNCPROTO, OT_CLASS,   OT_INSTANCE,      OT_WEAKREF};
    // Drops the flag bits, so a word with a known raw type but odd flags still gets a name for the
    // error message.
    const uint32_t raw = t & _RT_MASK;
    for (SQObjectType k : kTypes)
        if ((uint32_t)_RAW_TYPE(k) == raw) return IdType2Name(k);
    return _SC("unknown");
}

// ---------------------------------------------------------------------------------------------
// Writing

struct Writer {
    SQVM* v;
    SQUserPointer up;
    SQWRITEFUNC write;

    // An empty write succeeds without calling the callback. Any count other than n is a failure,
    // so a callback that writes part of the data and reports less is not called again for the
    // rest.
    bool Bytes(const void* p, SQInteger n) {
        if (n == 0) return true;
        if (write(up, (SQUserPointer)p, n) != n) {
            v->Raise_Error(_SC("%s"), kWriteFailure);
            return false;
        }
        return true;
    }
    bool U32(uint32_t x) {
        uint8_t b[4];
        put_u32(b, x);
        return Bytes(b, 4);
    }
    // Writes a type word, flags included, and then the value. The integer 5 takes 8 bytes: the
    // type word, then 05 00 00 00; null is the type word alone. Types not listed, bool among them,
    // raise an error, by which time earlier parts of the stream have already gone out.
    bool Object(const SQObjectPtr& o) {
        switch (sq_type(o)) {
            case OT_NULL: return U32((uint32_t)OT_NULL);
            case OT_INTEGER: return U32((uint32_t)OT_INTEGER) && U32((uint32_t)_integer(o));
            case OT_FLOAT: {
                uint32_t bits;
                SQFloat f = _float(o);
                // The bits are copied as they are, so NaN payloads and the sign of -0.0 survive
                // the round trip.
                memcpy(&bits, &f, sizeof(bits));
                return U32((uint32_t)OT_FLOAT) && U32(bits);
            }
            case OT_STRING:
                // The length goes first and no terminator is written, so strings may contain zero
                // characters.
                return U32((uint32_t)OT_STRING) && U32((uint32_t)_string(o)->_len) &&
                       Bytes(_stringval(o), _string(o)->_len);
            case OT_USERDATA:
                // Only size and raw bytes are stored. A delegate or release hook is not, so a
                // userdata read back has neither.
                return U32((uint32_t)OT_USERDATA) && U32((uint32_t)_userdata(o)->_size) &&
                       Bytes(_userdataval(o), _userdata(o)->_size);
            default:
                v->Raise_Error(_SC("cannot serialize a %s"), type_name((uint32_t)sq_type(o)));
                return false;
        }
    }
    // A run of fixed-size records, encoded little-endian into one block.
    template <typename T, typename Enc>
    bool Block(const T* items, SQInteger n, size_t recsize, Enc enc) {
        if (n <= 0) return true;
        // Encodes all records before one write, so the callback is called once per table. The
        // allocation may throw std::bad_alloc, which sq_writeclosure catches.
        std::vector<uint8_t> buf((size_t)n * recsize);
        for (SQInteger i = 0; i < n; i++) enc(&buf[(size_t)i * recsize], items[i]);
        return Bytes(buf.data(), (SQInteger)buf.size());
    }
    bool Proto(const SQFunctionProto* f);
};

// Writes names, eight counts, the tables in the order of those counts, nested prototypes, then
// stack size and flags. Reader::Proto reads exactly this sequence, so a change here needs the same
// change there.
bool Writer::Proto(const SQFunctionProto* f) {
    if (!Object(f->_sourcename) || !Object(f->_name)) return false;
    // This order is part of the format and matches the order of the sections below as well as the
    // Count calls in Reader::Proto.
    const SQInteger counts[8] = {f->_nliterals,  f->_nparameters,    f->_noutervalues,  f->_nlocalvarinfos,
                                 f->_nlineinfos, f->_ndefaultparams, f->_ninstructions, f->_nfunctions};
    uint8_t head[32];
    for (int i = 0; i < 8; i++) put_u32(head + 4 * i, (uint32_t)counts[i]);
    if (!Bytes(head, sizeof(head))) return false;
    for (SQInteger i = 0; i < f->_nliterals; i++)
        if (!Object(f->_literals[i])) return false;
    for (SQInteger i = 0; i < f->_nparameters; i++)
        if (!Object(f->_parameters[i])) return false;
    for (SQInteger i = 0; i < f->_noutervalues; i++) {
        const SQOuterVar& ov = f->_outervalues[i];
        if (!U32((uint32_t)ov._type) || !Object(ov._src) || !Object(ov._name)) return false;
    }
    for (SQInteger i = 0; i < f->_nlocalvarinfos; i++) {
        const SQLocalVarInfo& lvi = f->_localvarinfos[i];
        if (!Object(lvi._name) || !U32((uint32_t)lvi._pos) || !U32((uint32_t)lvi._start_op) ||
            !U32((uint32_t)lvi._end_op))
            return false;
    }
    if (!Block(f->_lineinfos, f->_nlineinfos, 8, [](uint8_t* p, const SQLineInfo& li) {
            put_u32(p, (uint32_t)li._line);
            put_u32(p + 4, (uint32_t)li._op);
        }))
        return false;
    if (!Block(f->_defaultparams, f->_ndefaultparams, 4,
               [](uint8_t* p, const SQInteger& d) { put_u32(p, (uint32_t)d); }))
        return false;
    // Fields are written one by one, so the stream does not depend on the host's byte order. The
    // byte positions match the in-memory layout: _arg1 in bytes 0 to 3, then op, _arg0, _arg2,
    // _arg3.
    if (!Block(f->_instructions, f->_ninstructions, 8, [](uint8_t* p, const SQInstruction& ins) {
            put_u32(p, (uint32_t)ins._arg1);
            p[4] = ins.op;
            p[5] = ins._arg0;
            p[6] = ins._arg2;
            p[7] = ins._arg3;
        }))
        return false;
    for (SQInteger i = 0; i < f->_nfunctions; i++) {
        // The type is checked first because _funcproto reads the pointer without looking at it.
        if (sq_type(f->_functions[i]) != OT_FUNCPROTO) {
            v->Raise_Error(_SC("cannot serialize a %s"), type_name((uint32_t)sq_type(f->_functions[i])));
            return false;
        }
        if (!Proto(_funcproto(f->_functions[i]))) return false;
    }
    uint32_t flags = (f->_bgenerator ? kFlagGenerator : 0) | (f->_varparams ? kFlagVarParams : 0);
    return U32((uint32_t)f->_stacksize) && U32(flags);
}

// ---------------------------------------------------------------------------------------------
// Reading

// Everything of one prototype as read, before it is checked and turned into an SQFunctionProto.
struct ProtoData {
    SQObjectPtr sourcename, name;
    std::vector<SQObjectPtr> literals, parameters;
    std::vector<SQOuterVar> outers;
    std::vector<SQLocalVarInfo> locals;
    std::vector<SQLineInfo> lines;
    std::vector<SQInteger> defaults;
    std::vector<SQInstruction> instructions;
    std::vector<SQObjectPtr> functions;  // nested prototypes, already checked on their own
    // Stack size and flags come last in the stream, and most checks depend on them. That is why
    // the whole prototype is collected here before anything is validated.
    SQInteger stacksize = 0;
    uint32_t flags = 0;
};

struct Reader {
    SQVM* v;
    SQUserPointer up;
    SQREADFUNC read;

    // Returns false so that callers can raise the error and leave in one statement.
    bool Fail(const SQChar* msg) {
        v->Raise_Error(_SC("%s"), msg);
        return false;
    }
    // A short read is an error and is not retried; the callback has to deliver all n bytes in one
    // call. Nothing is read when n is 0.
    bool Bytes(void* p, SQInteger n) {
        if (n == 0) return true;
        if (read(up, (SQUserPointer)p, n) != n) return Fail(kReadFailure);
        return true;
    }
    bool U32(uint32_t& x) {
        uint8_t b[4];
        if (!Bytes(b, 4)) return false;
        x = get_u32(b);
        return true;
    }
    // A count of entries: negative as a script integer means a damaged stream.
    bool Count(uint32_t& x) {
        if (!U32(x)) return false;
        // Limits counts to the positive range of SQInteger, so the later casts to SQInteger cannot
        // turn negative.
        if (x > 0x7FFFFFFFu) return Fail(kCorrupt);
        return true;
    }
    // n bytes into out, in pieces, so a hostile length costs only what the input really holds.
    bool Payload(std::vector<uint8_t>& out, uint32_t n) {
        out.clear();
        size_t done = 0;
        while (done < n) {
            // Takes the smaller of the remainder and 1 MiB. A length of 2.5 MiB is read as 1, 1
            // and 0.5 MiB; if the input ends in the second piece, the third is not allocated.
            size_t piece = n - done < (size_t)kReadChunk ? n - done : (size_t)kReadChunk;
            out.resize(done + piece);
            if (!Bytes(out.data() + done, (SQInteger)piece)) return false;
            done += piece;
        }
        return true;
    }
    bool Object(SQObjectPtr& o);
    bool Proto(SQObjectPtr& ret, int depth);
};

// Reads what Writer::Object wrote. The full type word must match, flags included. o is assigned
// only after its value has been read completely.
bool Reader::Object(SQObjectPtr& o) {
    uint32_t t;
    if (!U32(t)) return false;
    switch (t) {
        case (uint32_t)OT_NULL: o.Null(); return true;
        case (uint32_t)OT_INTEGER: {
            uint32_t x;
            if (!U32(x)) return false;
            // Restores the sign: the word 0xFFFFFFFF becomes -1.
            o = (SQInteger)x;
            return true;
        }
        case (uint32_t)OT_FLOAT: {
            uint32_t x;
            if (!U32(x)) return false;
            SQFloat f;
            memcpy(&f, &x, sizeof(f));
            o = f;
            return true;
        }
        case (uint32_t)OT_STRING: {
            uint32_t len;
            std::vector<uint8_t> bytes;
            if (!Count(len) || !Payload(bytes, len)) return false;
            // With length 0 the vector's data() may be null, so an empty literal stands in for it.
            const SQChar* text = len ? (const SQChar*)bytes.data() : _SC("");
            o = SQString::Create(_ss(v), text, (SQInteger)len);
            return true;
        }
        case (uint32_t)OT_USERDATA: {
            uint32_t size;
            std::vector<uint8_t> bytes;
            if (!Count(size) || !Payload(bytes, size)) return false;
            // The new userdata has a count of zero until o takes it. Nothing between the two can
            // return early, so it is not lost.
            SQUserData* ud = SQUserData::Create(_ss(v), (SQInteger)size);
            if (size) memcpy(ud->_val, bytes.data(), size);
            o = ud;
            return true;
        }
        default: v->Raise_Error(_SC("cannot serialize a %s"), type_name(t)); return false;
    }
}

// The operator is stored as its character code in an 8-bit operand, so '+' appears as 43.
bool is_arith(int op) { return op == '+' || op == '-' || op == '*' || op == '/' || op == '%'; }
bool is_bitw(int op) {
    // The values are not contiguous: 1 is no operator, so a plain range test would let it through.
    return op == BW_AND || op == BW_OR || op == BW_XOR || op == BW_SHIFTL || op == BW_SHIFTR ||
           op == BW_USHIFTR;
}
bool is_cmp(int op) { return op == CMP_G || op == CMP_GE || op == CMP_L || op == CMP_LE; }

// Every operand of every instruction must stay inside the function's frame, literal table,
// outer values, nested functions and instruction array; execution can never run off the end.
// Beyond ranges, only combinations the interpreter handles pass: registers an instruction
// writes while it still reads another must differ, and only a generator yields.
bool instructions_valid(const ProtoData& p) {
    // Everything is widened to 64 bits so that sums such as i + 1 + a1 cannot overflow, even with
    // a1 at the limit of int32_t.
    const int64_t S = p.stacksize, L = (int64_t)p.literals.size(), O = (int64_t)p.outers.size();
    const int64_t F = (int64_t)p.functions.size(), I = (int64_t)p.instructions.size();
    // An empty function or one that does not end in a return is refused, since falling through the
    // last instruction would leave the array.
    if (I == 0 || p.instructions.back().op != _OP_RETURN) return false;
    for (int64_t i = 0; i < I; i++) {
        const SQInstruction& ins = p.instructions[(size_t)i];
        const int64_t a0 = ins._arg0, a1 = ins._arg1, a2 = ins._arg2, a3 = ins._arg3;
        // True for a slot inside the frame: with S = 10, 0 to 9 pass.
        auto stk = [&](int64_t x) { return x >= 0 && x < S; };
        auto lit = [&](int64_t x) { return x >= 0 && x < L; };
        // Takes an absolute instruction index, so each case first adds its relative offset.
        auto jmp = [&](int64_t target) { return target >= 0 && target < I; };
        bool ok;
        switch (ins.op) {
            case _OP_LINE: ok = true; break;
            case _OP_LOAD: ok = stk(a0) && lit(a1); break;
            case _OP_LOADINT:
            case _OP_LOADFLOAT:
            case _OP_LOADROOTTABLE:
            case _OP_LOADBOOL:
            case _OP_VARGC: ok = stk(a0); break;
            // Two loads in one instruction: literal a1 goes with slot a0, literal a3 with slot a2.
            case _OP_DLOAD: ok = stk(a0) && lit(a1) && stk(a2) && lit(a3); break;
            case _OP_TAILCALL:
            // The arguments fill a3 slots starting at a2, and there is at least one. With S = 10
            // and a2 = 7, a3 = 3 uses slots 7 to 9 and passes; a3 = 4 would reach slot 10 and
            // fails.
            case _OP_CALL: ok = stk(a0) && stk(a1) && a3 >= 1 && a2 + a3 <= S; break;
            case _OP_PREPCALL: ok = stk(a0) && stk(a1) && stk(a2) && stk(a3); break;
            case _OP_PREPCALLK: ok = stk(a0) && lit(a1) && stk(a2) && stk(a3); break;
            case _OP_GETK: ok = stk(a0) && lit(a1) && stk(a2); break;
            case _OP_MOVE:
            case _OP_GETVARGV:
            case _OP_GETPARENT:
            case _OP_RESUME:
            case _OP_NEG:
            case _OP_NOT:
            case _OP_BWNOT:
            case _OP_CLONE:
            case _OP_TYPEOF:
            case _OP_INCL:
            case _OP_PINCL: ok = stk(a0) && stk(a1); break;
            case _OP_NEWSLOT:
            case _OP_SET:
            case _OP_DMOVE: ok = stk(a0) && stk(a1) && stk(a2) && stk(a3); break;
            case _OP_DELETE:
            case _OP_GET:
            case _OP_EXISTS:
            case _OP_INSTANCEOF:
            case _OP_DELEGATE:
            case _OP_INC:
            case _OP_PINC: ok = stk(a0) && stk(a1) && stk(a2); break;
            case _OP_EQ:
            // a3 decides what a1 means: a literal index when nonzero, a slot when zero. Checking
            // against the wrong table would let an index beyond the other one pass.
            case _OP_NE: ok = stk(a0) && stk(a2) && (a3 ? lit(a1) : stk(a1)); break;
            case _OP_ARITH: ok = stk(a0) && stk(a1) && stk(a2) && is_arith((int)a3); break;
            case _OP_BITW: ok = stk(a0) && stk(a1) && stk(a2) && is_bitw((int)a3); break;
            case _OP_CMP: ok = stk(a0) && stk(a1) && stk(a2) && is_cmp((int)a3); break;
            // An a0 of 0xFF means nothing is returned, so a1 is not read and may hold anything.
            case _OP_RETURN: ok = a0 == 0xFF || stk(a1); break;
            // The VM reads the yielded slot unless a2 says none, and returns it unless a0 does.
            // Only a generator's own frame can yield: a function reached by a tail call from a
            // generator would otherwise be suspended in its place and resumed without its code.
            case _OP_YIELD: ok = (p.flags & kFlagGenerator) && ((a0 == 0xFF && a2 == 0xFF) || stk(a1)); break;
            // The range is a1 slots from a0 on. With S = 10 and a0 = 8, a count of 2 passes and 3
            // fails; a count of 0 is allowed.
            case _OP_LOADNULLS: ok = stk(a0) && a1 >= 0 && a0 + a1 <= S; break;
            // Offsets count from the following instruction. At i = 4, an a1 of -5 goes to
            // instruction 0 and passes, while -6 gives -1 and fails.
            case _OP_JMP: ok = jmp(i + 1 + a1); break;
            case _OP_JNZ:
            case _OP_JZ: ok = stk(a0) && jmp(i + 1 + a1); break;
            case _OP_AND:
            case _OP_OR: ok = stk(a0) && stk(a2) && jmp(i + 1 + a1); break;
            // a1 indexes the outer values here, not the frame, so it is compared with O.
            case _OP_LOADFREEVAR: ok = stk(a0) && a1 >= 0 && a1 < O; break;
            // A literal's size hint is bounded by the instructions that fill it.
            case _OP_NEWTABLE:
            case _OP_NEWARRAY: ok = stk(a0) && a1 >= 0 && a1 <= I; break;
            case _OP_APPENDARRAY: ok = stk(a0) && (a3 ? lit(a1) : stk(a1)); break;
            case _OP_COMPARITH:
                // a1 packs two slots, one in each 16-bit half: 0x00030005 names slots 3 and 5. The
                // cast to unsigned keeps a negative a1 from carrying its sign into the upper half.
                ok = stk(a0) && stk((int64_t)((uint32_t)a1 >> 16)) && stk(a1 & 0xFFFF) && stk(a2) &&
                     is_arith((int)a3);
                break;
            case _OP_COMPARITHL: ok = stk(a0) && stk(a1) && stk(a2) && is_arith((int)a3); break;
            case _OP_CLOSURE: ok = stk(a0) && a1 >= 0 && a1 < F; break;
            // The key, value and iterator slots follow a2; a normal step skips the next instruction.
            // The container must be none of them: a step writes them while it still reads it.
            case _OP_FOREACH:
                // Checking a2 + 2 covers a2 and a2 + 1 too, as a2 is not negative. With a2 = 4 the
                // step uses slots 4 to 6, so a0 may be 3 or 7 but not 5. Skipping the next
                // instruction lands on i + 2, which therefore has to exist.
                ok = stk(a0) && stk(a2 + 2) && (a0 < a2 || a0 > a2 + 2) && jmp(i + 1 + a1) && i + 2 < I;
                break;
            // Unlike the other jumps, this offset counts from the instruction itself, so there is
            // no + 1.
            case _OP_POSTFOREACH: ok = stk(a0) && jmp(i + a1); break;
            case _OP_PUSHTRAP: ok = stk(a0) && jmp(i + 1 + a1); break;
            case _OP_POPTRAP: ok = true; break;
            case _OP_THROW: ok = stk(a0); break;
            // -1 in a1 stands for no base class and 0xFF in a2 for no attributes; other values
            // must be slots.
            case _OP_CLASS: ok = stk(a0) && (a1 == -1 || stk(a1)) && (a2 == 0xFF || stk(a2)); break;
            case _OP_NEWSLOTA:
                // Unknown flag bits are refused. With the attributes flag the slot just below a2
                // is used as well, so a2 = 0 fails in that case.
                ok = (a0 & ~(int64_t)(SQ_NEW_SLOT_ATTRIBUTES_FLAG | SQ_NEW_SLOT_STATIC_FLAG)) == 0 &&
                     stk(a1) && stk(a2) && stk(a3) && (!(a0 & SQ_NEW_SLOT_ATTRIBUTES_FLAG) || stk(a2 - 1));
                break;
            // An opcode without a case is refused, so a new instruction needs an entry here before
            // streams containing it can load.
            default: ok = false; break;
        }
        if (!ok) return false;
    }
    return true;
}

// Both names of a prototype may be absent, in which case the compiled stream carries null.
bool is_string_or_null(const SQObjectPtr& o) { return sq_type(o) == OT_STRING || sq_type(o) == OT_NULL; }

// Checks of a prototype on its own (everything but what it takes from its enclosing function).
bool proto_valid(const ProtoData& p) {
    const int64_t P = (int64_t)p.parameters.size(), S = p.stacksize;
    if (!is_string_or_null(p.sourcename) || !is_string_or_null(p.name)) return false;
    // There is at least one parameter, and the frame must have room for all of them. The upper
    // limit of 256 slots is what an 8-bit operand can address, 0 to 255. A stack size of -1, set
    // by Reader::Proto for an oversized word, fails at S < P.
    if (P < 1 || S < P || S > kMaxStackSize) return false;
    for (const SQObjectPtr& pn : p.parameters)
        if (sq_type(pn) != OT_STRING) return false;
    // The first parameter cannot have a default, so three parameters allow at most two.
    if ((int64_t)p.defaults.size() > P - 1) return false;
    // Defaults and a variable argument list exclude each other.
    if (!p.defaults.empty() && (p.flags & kFlagVarParams)) return false;
    for (const SQOuterVar& ov : p.outers) {
        if (sq_type(ov._name) != OT_STRING) return false;
        // The source's type depends on the kind: an index for locals and outer values, a name for
        // symbols. child_fits reads the index without checking its type, so it relies on this
        // test.
        switch (ov._type) {
            case otLOCAL:
            case otOUTER:
                if (sq_type(ov._src) != OT_INTEGER) return false;
                break;
            case otSYMBOL:
                if (sq_type(ov._src) != OT_STRING) return false;
                break;
            default: return false;
        }
    }
    // A local's name must be a string and its slot must lie inside the frame.
    for (const SQLocalVarInfo& lv : p.locals)
        if (sq_type(lv._name) != OT_STRING || (int64_t)lv._pos >= S) return false;
    return instructions_valid(p);
}

// What a nested function captures when its closure is made must exist in the enclosing frame.
bool child_fits(const SQFunctionProto* child, const ProtoData& parent) {
    // The child has passed proto_valid by now, so the sources of otLOCAL and otOUTER are known to
    // be integers. These checks have to wait until the parent's stack size and outer values have
    // been read.
    const int64_t S = parent.stacksize, O = (int64_t)parent.outers.size();
    for (SQInteger i = 0; i < child->_noutervalues; i++) {
        const SQOuterVar& ov = child->_outervalues[i];
        // A captured local is a slot in the parent's frame: with a parent stack size of 6, 0 to 5
        // are accepted.
        if (ov._type == otLOCAL && (_integer(ov._src) < 0 || _integer(ov._src) >= S)) return false;
        if (ov._type == otOUTER && (_integer(ov._src) < 0 || _integer(ov._src) >= O)) return false;
    }
    // A default is stored as the parent's slot that holds its value when the closure is made, not
    // as the value itself.
    for (SQInteger i = 0; i < child->_ndefaultparams; i++)
        if (child->_defaultparams[i] < 0 || child->_defaultparams[i] >= S) return false;
    return true;
}

// Collects a prototype in p, checks it, and only then builds the SQFunctionProto. ret is set at
// the very end, so on failure it is untouched and what was read is released with p.
bool Reader::Proto(SQObjectPtr& ret, int depth) {
    // The top level has depth 0, so depth 200 is still read and 201 is refused before it takes any
    // input.
    if (depth > kMaxNesting) return Fail(kCorrupt);
    ProtoData p;
    if (!Object(p.sourcename) || !Object(p.name)) return false;
    uint32_t nliterals, nparameters, nouters, nlocals, nlines, ndefaults, ninstructions, nfunctions;
    // The counts must be read in the order in which Writer::Proto puts them into its header.
    if (!Count(nliterals) || !Count(nparameters) || !Count(nouters) || !Count(nlocals) || !Count(nlines) ||
        !Count(ndefaults) || !Count(ninstructions) || !Count(nfunctions))
        return false;
    // Entries are appended as they arrive; nothing is reserved from the announced counts.
    for (uint32_t i = 0; i < nliterals; i++) {
        SQObjectPtr o;
        if (!Object(o)) return false;
        // Moving hands over the reference without touching its count.
        p.literals.push_back(std::move(o));
    }
    for (uint32_t i = 0; i < nparameters; i++) {
        SQObjectPtr o;
        if (!Object(o)) return false;
        p.parameters.push_back(std::move(o));
    }
    for (uint32_t i = 0; i < nouters; i++) {
        uint32_t kind;
        SQObjectPtr src, name;
        if (!U32(kind) || !Object(src) || !Object(name)) return false;
        // Kinds above 2 are folded to 3 so that no arbitrary word is cast to the enum; proto_valid
        // refuses kinds it does not list.
        p.outers.emplace_back(name, src, (SQOuterType)(kind > 2 ? 3 : kind));
    }
    for (uint32_t i = 0; i < nlocals; i++) {
        SQLocalVarInfo lvi;
        uint32_t pos, start, end;
        if (!Object(lvi._name) || !U32(pos) || !U32(start) || !U32(end)) return false;
        lvi._pos = pos;
        lvi._start_op = start;
        lvi._end_op = end;
        p.locals.push_back(lvi);
    }
    std::vector<uint8_t> block;
    for (uint32_t done = 0; done < nlines;) {
        // At most 65536 records per round: 70000 lines are read as 65536 and 4464. The limit also
        // keeps n * 8 at no more than 524288, well inside 32 bits, which a large count times 8
        // would not be.
        uint32_t n = nlines - done < kRecordChunk ? nlines - done : kRecordChunk;
        if (!Payload(block, n * 8)) return false;
        for (uint32_t k = 0; k < n; k++) {
            SQLineInfo li;
            li._line = (SQInteger)get_u32(&block[k * 8]);
            li._op = (SQInteger)get_u32(&block[k * 8 + 4]);
            p.lines.push_back(li);
        }
        done += n;
    }
    for (uint32_t done = 0; done < ndefaults;) {
        uint32_t n = ndefaults - done < kRecordChunk ? ndefaults - done : kRecordChunk;
        if (!Payload(block, n * 4)) return false;
        // The entries are slot numbers of the enclosing frame; child_fits checks them when the
        // parent is complete.
        for (uint32_t k = 0; k < n; k++) p.defaults.push_back((SQInteger)get_u32(&block[k * 4]));
        done += n;
    }
    for (uint32_t done = 0; done < ninstructions;) {
        uint32_t n = ninstructions - done < kRecordChunk ? ninstructions - done : kRecordChunk;
        if (!Payload(block, n * 8)) return false;
        for (uint32_t k = 0; k < n; k++) {
            // Decodes the 8 bytes in the order the writer used. op is taken as it is, and
            // instructions_valid refuses unknown values.
            const uint8_t* b = &block[k * 8];
            SQInstruction ins;
            ins._arg1 = (int32_t)get_u32(b);
            ins.op = b[4];
            ins._arg0 = b[5];
            ins._arg2 = b[6];
            ins._arg3 = b[7];
            p.instructions.push_back(ins);
        }
        done += n;
    }
    for (uint32_t i = 0; i < nfunctions; i++) {
        SQObjectPtr f;
        // The nested prototype is complete when this returns: it has been checked itself, and so
        // have its own children against it.
        if (!Proto(f, depth + 1)) return false;
        p.functions.push_back(std::move(f));
    }
    uint32_t stacksize;
    if (!U32(stacksize) || !U32(p.flags)) return false;
    // A word too large for SQInteger becomes -1, which proto_valid refuses, instead of being
    // converted to some other number.
    p.stacksize = stacksize > 0x7FFFFFFFu ? -1 : (SQInteger)stacksize;

    // Has to come before child_fits, which compares the children with this stack size and these
    // outer values.
    if (!proto_valid(p)) return Fail(kCorrupt);
    for (const SQObjectPtr& f : p.functions)
        if (!child_fits(_funcproto(f), p)) return Fail(kCorrupt);

    // The sizes come from the vectors filled above, so the copy loops below stay inside the arrays
    // that Create was asked for.
    SQFunctionProto* f = SQFunctionProto::Create(
        (SQInteger)p.instructions.size(), (SQInteger)p.literals.size(), (SQInteger)p.parameters.size(),
        (SQInteger)p.functions.size(), (SQInteger)p.outers.size(), (SQInteger)p.lines.size(),
        (SQInteger)p.locals.size(), (SQInteger)p.defaults.size());
    if (!f) return Fail(kCorrupt);
    // Takes the first reference, so the prototype is released if anything below leaves early.
    SQObjectPtr holder(f);
    f->_sourcename = p.sourcename;
    f->_name = p.name;
    for (size_t n = 0; n < p.literals.size(); n++) f->_literals[n] = p.literals[n];
    for (size_t n = 0; n < p.parameters.size(); n++) f->_parameters[n] = p.parameters[n];
    for (size_t n = 0; n < p.outers.size(); n++) f->_outervalues[n] = p.outers[n];
    for (size_t n = 0; n < p.locals.size(); n++) f->_localvarinfos[n] = p.locals[n];
    for (size_t n = 0; n < p.lines.size(); n++) f->_lineinfos[n] = p.lines[n];
    for (size_t n = 0; n < p.defaults.size(); n++) f->_defaultparams[n] = p.defaults[n];
    for (size_t n = 0; n < p.instructions.size(); n++) f->_instructions[n] = p.instructions[n];
    for (size_t n = 0; n < p.functions.size(); n++) f->_functions[n] = p.functions[n];
    f->_stacksize = p.stacksize;
    f->_bgenerator = (p.flags & kFlagGenerator) != 0;
    f->_varparams = (p.flags & kFlagVarParams) != 0;
    ret = holder;
    return true;
}

}  // namespace

// Does not catch std::bad_alloc from the writer's buffers; sq_writeclosure does.
bool SQFunctionProto::Save(SQVM* v, SQUserPointer up, SQWRITEFUNC write) {
    Writer w{v, up, write};
    return w.Proto(this);
}

// Catches failed growth of the reader's vectors and turns it into a script error; allocations made
// through sq_malloc abort the process instead. On false an error has been raised and ret is
// unchanged.
bool SQFunctionProto::Load(SQVM* v, SQUserPointer up, SQREADFUNC read, SQObjectPtr& ret) {
    Reader r{v, up, read};
    try {
        return r.Proto(ret, 0);
    } catch (const std::bad_alloc&) {
        v->Raise_Error(_SC("%s"), _SC("out of memory"));
        return false;
    }
}

bool SQClosure::Save(SQVM* v, SQUserPointer up, SQWRITEFUNC write) {
    // _function is a general object slot, so its type is checked before it is used as a prototype.
    if (sq_type(_function) != OT_FUNCPROTO) {
        v->Raise_Error(_SC("cannot serialize a %s"), type_name((uint32_t)sq_type(_function)));
        return false;
    }
    return _funcproto(_function)->Save(v, up, write);
}

bool SQClosure::Load(SQVM* v, SQUserPointer up, SQREADFUNC read, SQObjectPtr& ret) {
    SQObjectPtr proto;
    if (!SQFunctionProto::Load(v, up, read, proto)) return false;
    // The top-level closure is made without an enclosing frame: it can capture nothing.
    SQFunctionProto* f = _funcproto(proto);
    // Captures and defaults are slots or outer values of an enclosing function, and child_fits has
    // had no parent to compare the outermost prototype with. A closure made here would also lack
    // the values themselves.
    if (f->_noutervalues != 0 || f->_ndefaultparams != 0) {
        v->Raise_Error(_SC("%s"), kCorrupt);
        return false;
    }
    // The closure takes its own reference to the prototype, so it survives when proto goes out of
    // scope.
    ret = SQClosure::Create(_ss(v), f);
    return true;
}

// Writes the closure on top of the stack and leaves it there. On failure the callback may already
// have received part of the stream.
SQRESULT sq_writeclosure(HSQUIRRELVM v, SQWRITEFUNC w, SQUserPointer up) {
    SQ_ASSERT_UITHREAD();
    // The stack size is tested first, because index -1 refers to nothing on an empty stack.
    if (sq_gettop(v) < 1 || sq_gettype(v, -1) != OT_CLOSURE) {
        SQObjectType t = sq_gettop(v) < 1 ? OT_NULL : sq_gettype(v, -1);
        v->Raise_Error(_SC("wrong argument type, expected '%s' got '%.50s'"), IdType2Name(OT_CLOSURE),
                       type_name((uint32_t)t));
        return SQ_ERROR;
    }
    HSQOBJECT o;
    sq_getstackobj(v, -1, &o);
    // Holds a reference during the writing, so the closure stays alive even if the callback
    // changes the stack.
    SQObjectPtr closure(o);
    // The tag is split low byte first, and sq_readclosure puts it together the same way.
    unsigned char tag[2] = {(unsigned char)(SQ_BYTECODE_STREAM_TAG & 0xFF),
                            (unsigned char)(SQ_BYTECODE_STREAM_TAG >> 8)};
    if (w(up, tag, 2) != 2) return sq_throwerror(v, _SC("io error"));
    try {
        // Save has already raised its own error, so only the result code is passed on; raising
        // again would replace the more exact message.
        if (!_closure(closure)->Save(v, up, w)) return SQ_ERROR;
    } catch (const std::bad_alloc&) {
        return sq_throwerror(v, _SC("out of memory"));
    }
    return SQ_OK;
}

// Pushes one closure on success and nothing on failure.
SQRESULT sq_readclosure(HSQUIRRELVM v, SQREADFUNC r, SQUserPointer up) {
    SQ_ASSERT_UITHREAD();
    unsigned char tag[2];
    if (r(up, tag, 2) != 2) return sq_throwerror(v, _SC("io error"));
    // Checked before any parsing, so input of another kind gets its own message and is not read
    // beyond these two bytes.
    if ((tag[0] | (tag[1] << 8)) != SQ_BYTECODE_STREAM_TAG) return sq_throwerror(v, _SC("invalid stream"));
    SQObjectPtr closure;
    if (!SQClosure::Load(v, up, r, closure)) return SQ_ERROR;
    // Happens only after the whole stream has been read and checked, so a partly loaded closure
    // does not reach the stack.
    v->Push(closure);
    return SQ_OK;
}

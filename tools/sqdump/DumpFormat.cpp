// Listing of function prototypes for the bytecode dump tool and the compiler tests.
#include "DumpFormat.h"

#include <cstring>

#include "sqpcheader.h"
#include "sqclocale.h"
#include "sqcompiler.h"
#include "sqfuncproto.h"
#include "sqclosure.h"
#include "sqobject.h"
#include "sqstring.h"
#include "squserdata.h"
#include "sqvm.h"

namespace {

// Turns function prototypes into a text listing, and obtains such prototypes from source text or
// from a compiled stream. The listing is built by appending to one string, and nested functions
// follow their parent with deeper indentation. Both ways of obtaining a prototype feed the engine
// through a small reader over a caller's string and return the prototype with a reference added.
// The caller gives that reference back through the release function once it is done with the
// listing.
void Appendf(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Appendf(std::string& out, const char* fmt, ...) {
    char buf[512];
    va_list vl;
    va_start(vl, fmt);
    int n = cl_vsprintf(buf, sizeof(buf), fmt, vl);
    va_end(vl);
    // Longer output is cut to the 511 characters that fit before the terminator; a negative result
    // adds nothing.
    if (n > 0) out.append(buf, (size_t)n < sizeof(buf) ? (size_t)n : sizeof(buf) - 1);
}

void AppendQuoted(std::string& out, const SQChar* s, SQInteger len) {
    out += '"';
    for (SQInteger i = 0; i < len; i++) {
        // Going by length rather than to a terminator keeps embedded zero bytes, shown as \x00.
        // The unsigned cast makes a byte such as 0xC3 print as \xc3.
        unsigned char c = (unsigned char)s[i];
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || c >= 0x7F)
                    Appendf(out, "\\x%02x", c);
                else
                    out += (char)c;
        }
    }
    out += '"';
}

void AppendObject(std::string& out, const SQObjectPtr& o) {
    switch (sq_type(o)) {
        case OT_NULL: out += "null"; break;
        case OT_INTEGER: Appendf(out, "%d", (int)_integer(o)); break;
        // Nine significant digits tell any two single-precision values apart; 0.1 shows as
        // 0.100000001.
        case OT_FLOAT: Appendf(out, "%.9g", (double)_float(o)); break;
        case OT_BOOL: out += _integer(o) ? "true" : "false"; break;
        case OT_STRING: AppendQuoted(out, _stringval(o), _string(o)->_len); break;
        case OT_USERDATA: Appendf(out, "userdata(%d bytes)", (int)_userdata(o)->_size); break;
        // No address is printed, so such entries read the same in each run.
        default: out += "<object>"; break;
    }
}

const char* OpName(int op) {
    const char* n = sq_opcode_name(op);
    if (!n) return "???";
    return n + 4;  // drop "_OP_"
}

void AppendInstruction(std::string& out, const SQInstruction& i) {
    Appendf(out, "%s %d %d %d %d", OpName(i.op), (int)i._arg0, (int)i._arg1, (int)i._arg2, (int)i._arg3);
    // This instruction keeps the bits of a float in _arg1. For 1.0 the argument prints as
    // 1065353216, and the copy back into a float adds "; 1".
    if (i.op == _OP_LOADFLOAT) {
        float f;
        std::memcpy(&f, &i._arg1, sizeof(f));
        Appendf(out, " ; %.9g", (double)f);
    }
}

// `f` must not be null. Outer values and default parameters get a section only if there are some,
// while the other headings appear even when empty.
void DumpProto(std::string& out, const SQFunctionProto* f, const std::string& ind) {
    out += ind + "function ";
    AppendObject(out, f->_name);
    out += " source ";
    AppendObject(out, f->_sourcename);
    Appendf(out, " stack %d generator %d varparams %d\n", (int)f->_stacksize, f->_bgenerator ? 1 : 0,
            f->_varparams ? 1 : 0);
    out += ind + "  parameters:";
    for (SQInteger i = 0; i < f->_nparameters; i++) {
        out += ' ';
        AppendObject(out, f->_parameters[i]);
    }
    out += '\n';
    out += ind + "  literals:\n";
    for (SQInteger i = 0; i < f->_nliterals; i++) {
        Appendf(out, "%s    %d: ", ind.c_str(), (int)i);
        AppendObject(out, f->_literals[i]);
        out += '\n';
    }
    out += ind + "  instructions:\n";
    for (SQInteger i = 0; i < f->_ninstructions; i++) {
        Appendf(out, "%s    %d: ", ind.c_str(), (int)i);
        AppendInstruction(out, f->_instructions[i]);
        out += '\n';
    }
    out += ind + "  lines:";
    for (SQInteger i = 0; i < f->_nlineinfos; i++)
        Appendf(out, " %d@%d", (int)f->_lineinfos[i]._line, (int)f->_lineinfos[i]._op);
    out += '\n';
    out += ind + "  locals:\n";
    for (SQInteger i = 0; i < f->_nlocalvarinfos; i++) {
        const SQLocalVarInfo& l = f->_localvarinfos[i];
        out += ind + "    ";
        AppendObject(out, l._name);
        Appendf(out, " slot %u ops %u..%u\n", (unsigned)l._pos, (unsigned)l._start_op, (unsigned)l._end_op);
    }
    if (f->_noutervalues) {
        out += ind + "  outers:\n";
        static const char* const kinds[] = {"local", "symbol", "outer"};
        for (SQInteger i = 0; i < f->_noutervalues; i++) {
            const SQOuterVar& o = f->_outervalues[i];
            out += ind + "    ";
            AppendObject(out, o._name);
            // The unsigned cast sends a negative type to "?" as well, so the table is never
            // indexed out of range.
            Appendf(out, " %s ", (unsigned)o._type < 3 ? kinds[o._type] : "?");
            AppendObject(out, o._src);
            out += '\n';
        }
    }
    if (f->_ndefaultparams) {
        out += ind + "  defaults:";
        for (SQInteger i = 0; i < f->_ndefaultparams; i++) Appendf(out, " %d", (int)f->_defaultparams[i]);
        out += '\n';
    }
    for (SQInteger i = 0; i < f->_nfunctions; i++) {
        if (sq_type(f->_functions[i]) == OT_FUNCPROTO)
            DumpProto(out, _funcproto(f->_functions[i]), ind + "  ");
    }
}

struct TextReader {
    const std::string* text;
    size_t pos;
};

// Returns 0 at the end of the text, so a zero byte inside it looks the same as the end. The
// unsigned cast keeps bytes from 0x80 up from turning negative.
SQInteger ReadChar(SQUserPointer up) {
    TextReader* r = (TextReader*)up;
    if (r->pos >= r->text->size()) return 0;
    return (SQInteger)(unsigned char)(*r->text)[r->pos++];
}

struct StreamReader {
    const std::string* bytes;
    size_t pos;
};

// Copies no more than is left: with 10 bytes and pos 8, a request for 4 gives 2. A size of zero or
// less gives 0.
SQInteger ReadBytes(SQUserPointer up, SQUserPointer buf, SQInteger size) {
    StreamReader* r = (StreamReader*)up;
    size_t left = r->bytes->size() - r->pos;
    size_t n = size > 0 ? ((size_t)size < left ? (size_t)size : left) : 0;
    std::memcpy(buf, r->bytes->data() + r->pos, n);
    r->pos += n;
    return (SQInteger)n;
}

}  // namespace

std::string SqDumpProto(const SQFunctionProto* f) {
    std::string out;
    if (f) DumpProto(out, f, "");
    return out;
}

std::string SqDumpInstructions(const SQFunctionProto* f) {
    std::string out;
    if (!f) return out;
    for (SQInteger i = 0; i < f->_ninstructions; i++) {
        AppendInstruction(out, f->_instructions[i]);
        out += '\n';
    }
    return out;
}

SQFunctionProto* SqDumpCompile(SQVM* v, const std::string& text, const char* sourcename, bool lineinfo,
                               std::string* error) {
    TextReader r{&text, 0};
    SQObjectPtr out;
    if (!Compile(v, ReadChar, &r, sourcename, out, true, lineinfo)) {
        // A last error that is not a string gives an empty message.
        if (error) *error = sq_type(v->_lasterror) == OT_STRING ? _stringval(v->_lasterror) : "";
        return nullptr;
    }
    if (sq_type(out) != OT_FUNCPROTO) return nullptr;
    SQFunctionProto* f = _funcproto(out);
    // `out` drops its own reference on return, so without this one the caller could be left with a
    // freed prototype.
    f->_uiRef++;
    return f;
}

// Call it once for each prototype obtained from SqDumpCompile or SqDumpLoadStream; null is
// ignored.
void SqDumpRelease(SQFunctionProto* f) {
    if (f && --f->_uiRef == 0) sq_releaseobject(f);
}

SQFunctionProto* SqDumpLoadStream(SQVM* v, const std::string& bytes, std::string* error) {
    StreamReader r{&bytes, 0};
    SQInteger top = sq_gettop(v);
    SQFunctionProto* f = nullptr;
    if (SQ_SUCCEEDED(sq_readclosure(v, ReadBytes, &r))) {
        HSQOBJECT o;
        if (SQ_SUCCEEDED(sq_getstackobj(v, -1, &o)) && o._type == OT_CLOSURE &&
            sq_type(_closure(o)->_function) == OT_FUNCPROTO) {
            f = _funcproto(_closure(o)->_function);
            // Taken before the stack is reset below, since that drops the closure that holds the
            // prototype.
            f->_uiRef++;
        }
    } else if (error) {
        // Pushes the error onto the stack, where index -1 reads it. The text is copied into
        // `error` before the stack is reset.
        sq_getlasterror(v);
        const SQChar* msg = nullptr;
        *error = SQ_SUCCEEDED(sq_getstring(v, -1, &msg)) && msg ? msg : "cannot read the stream";
    }
    sq_settop(v, top);
    return f;
}

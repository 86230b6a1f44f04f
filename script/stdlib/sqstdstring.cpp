// String library: printf-like format under the "C" locale, strip, split and the regexp class.
#include <cstdint>
#include <cstring>
#include <string>

#include "sqclocale.h"
#include "sqstdstream.h"
#include "sqstdstring.h"

// Gives scripts printf-like formatting, trimming, splitting and a regexp class. Formatting walks
// the template: literal text is copied, while a specification is cut out by validate_format,
// paired with an argument of the type its conversion char needs, and printed by append_formatted.
// A regexp instance owns one compiled SQRex, which the constructor stores, the matching methods
// fetch through SETUP_REX and the release hook frees. sqstd_register_stringlib installs the class
// and the functions in the table on top of the stack.
#define MAX_FORMAT_LEN 20
// The digit counters are tested with >=, so a third digit already fails and widths and precisions
// stay at 99 or below.
#define MAX_WFORMAT_LEN 3

static bool fmt_isdigit(SQChar c) { return c >= '0' && c <= '9'; }

// Copies one conversion specification (flags, width, precision and the conversion char) from
// src[n..] into fmt, prefixed with '%'. Returns the index of the conversion char, or -1 after
// raising the error.
static SQInteger validate_format(HSQUIRRELVM v, SQChar* fmt, const SQChar* src, SQInteger n) {
    SQInteger wc = 0;
    SQInteger start = n;
    fmt[0] = '%';
    while (src[n] != '\0' && strchr(_SC("-+ #0"), src[n])) n++;
    while (fmt_isdigit(src[n])) {
        n++;
        wc++;
        if (wc >= MAX_WFORMAT_LEN) return sq_throwerror(v, _SC("width format too long"));
    }
    if (src[n] == '.') {
        n++;
        wc = 0;
        while (fmt_isdigit(src[n])) {
            n++;
            wc++;
            if (wc >= MAX_WFORMAT_LEN) return sq_throwerror(v, _SC("precision format too long"));
        }
    }
    if (n - start > MAX_FORMAT_LEN) return sq_throwerror(v, _SC("format too long"));
    // Copies the flags and digits plus the conversion char. For "%5.2f" start is 1 and n is 4, so
    // four chars go to fmt[1..4] and the terminator to fmt[5]. At the limit of 20 the terminator
    // lands in fmt[22], the last element of the caller's array, so the limit and that array size
    // must change together.
    memcpy(&fmt[1], &src[start], (size_t)((n - start) + 1) * sizeof(SQChar));
    fmt[(n - start) + 2] = '\0';
    return n;
}

// Appends one formatted value; the formatter is bounded, so the size is asked first when needed.
template <typename T>
static void append_formatted(std::string& out, const SQChar* fmt, T value) {
    char small[128];
    int n = cl_sprintf(small, sizeof(small), fmt, value);
    if (n < 0) return;
    // A result of 127 chars still fits with its terminator. From 128 on, the value is formatted
    // again into n + 1 chars, and appending n leaves the terminator out.
    if ((size_t)n < sizeof(small)) {
        out.append(small, (size_t)n);
        return;
    }
    std::string big((size_t)n + 1, '\0');
    cl_sprintf(big.data(), big.size(), fmt, value);
    out.append(big.data(), (size_t)n);
}

// Arguments follow the format string on the stack, one per specification; "%%" uses none and
// surplus arguments are ignored. The result lies in the VM's scratch pad, so the caller must use
// *output before the pad is requested again and must not free it. On failure *outlen and *output
// are not set.
SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger nformatstringidx, SQInteger* outlen, SQChar** output) {
    const SQChar* format;
    if (SQ_FAILED(sq_getstring(v, nformatstringidx, &format))) return -1;
    SQChar fmt[MAX_FORMAT_LEN + 3];
    std::string dest;
    SQInteger n = 0, nparam = nformatstringidx + 1;
    while (format[n] != '\0') {
        if (format[n] != '%') {
            dest.push_back(format[n]);
            n++;
        } else if (format[n + 1] == '%') {
            dest.push_back('%');
            n += 2;
        } else {
            n++;
            if (nparam > sq_gettop(v))
                return sq_throwerror(v, _SC("not enough paramters for the given format string"));
            // n comes back at the conversion char, which the switch then reads. Length modifiers
            // and '*' are not parsed, so they land in that place and are refused: "%ld" ends in
            // "invalid format".
            n = validate_format(v, fmt, format, n);
            if (n < 0) return -1;
            const SQChar* ts = nullptr;
            SQInteger ti = 0;
            SQFloat tf = 0;
            switch (format[n]) {
                case 's':
                    if (SQ_FAILED(sq_getstring(v, nparam, &ts)))
                        return sq_throwerror(v, _SC("string expected for the specified format"));
                    append_formatted(dest, fmt, ts);
                    break;
                case 'i':
                case 'd':
                case 'c':
                case 'o':
                case 'u':
                case 'x':
                case 'X':
                    if (SQ_FAILED(sq_getinteger(v, nparam, &ti)))
                        return sq_throwerror(v, _SC("integer expected for the specified format"));
                    // Without a length modifier the formatter expects a plain int, so a wider
                    // script integer is narrowed to match.
                    append_formatted(dest, fmt, (int)ti);
                    break;
                case 'f':
                case 'g':
                case 'G':
                case 'e':
                case 'E':
                    if (SQ_FAILED(sq_getfloat(v, nparam, &tf)))
                        return sq_throwerror(v, _SC("float expected for the specified format"));
                    append_formatted(dest, fmt, (double)tf);
                    break;
                default: return sq_throwerror(v, _SC("invalid format"));
            }
            n++;
            nparam++;
        }
    }
    if (dest.size() > 0x7FFFFFF0u) return sq_throwerror(v, _SC("format too long"));
    SQChar* pad = sq_getscratchpad(v, (SQInteger)dest.size() + 1);
    // Copied by size because %c with the value 0 puts a NUL inside the text; *outlen counts it
    // too.
    memcpy(pad, dest.data(), dest.size());
    pad[dest.size()] = '\0';
    *outlen = (SQInteger)dest.size();
    *output = pad;
    return SQ_OK;
}

static SQInteger _string_format(HSQUIRRELVM v) {
    SQChar* dest = nullptr;
    SQInteger length = 0;
    if (SQ_FAILED(sqstd_format(v, 2, &length, &dest))) return -1;
    sq_pushstring(v, dest, length);
    return 1;
}

// A fixed set, space and codes 9 to 13, that does not depend on the locale.
static bool c_isspace(SQChar c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

static const SQChar* strip_l(const SQChar* str) {
    const SQChar* t = str;
    while (*t != '\0' && c_isspace(*t)) t++;
    return t;
}

// Stock right strip: never looks at the first char, so an all-blank string keeps one char.
static const SQChar* strip_r(const SQChar* str, SQInteger len) {
    // An empty string must leave here, as len - 1 would point before the buffer.
    if (len == 0) return str;
    const SQChar* t = &str[len - 1];
    while (t != str && c_isspace(*t)) t--;
    // One past the last kept char: for "ab  " t stops at 'b' and the result is str + 2.
    return t + 1;
}

static SQInteger _string_strip(HSQUIRRELVM v) {
    const SQChar* str;
    sq_getstring(v, 2, &str);
    SQInteger len = sq_getsize(v, 2);
    const SQChar *start = strip_l(str), *end = strip_r(str, len);
    // On an all-blank string the two scans cross: for three spaces start is str + 3 and end is str
    // + 1, so the length is forced to 0 instead of -2.
    sq_pushstring(v, start, end > start ? (SQInteger)(end - start) : 0);
    return 1;
}

static SQInteger _string_lstrip(HSQUIRRELVM v) {
    const SQChar* str;
    sq_getstring(v, 2, &str);
    const SQChar* start = strip_l(str);
    sq_pushstring(v, start, -1);
    return 1;
}

static SQInteger _string_rstrip(HSQUIRRELVM v) {
    const SQChar* str;
    sq_getstring(v, 2, &str);
    SQInteger len = sq_getsize(v, 2);
    const SQChar* end = strip_r(str, len);
    sq_pushstring(v, str, (SQInteger)(end - str));
    return 1;
}

// strtok semantics: any char of seps separates, empty tokens are dropped, NUL ends both strings.
static SQInteger _string_split(HSQUIRRELVM v) {
    const SQChar *str, *seps;
    sq_getstring(v, 2, &str);
    sq_getstring(v, 3, &seps);
    if (sq_getsize(v, 3) == 0) return sq_throwerror(v, _SC("empty separators string"));
    sq_newarray(v, 0);
    const SQChar* p = str;
    for (;;) {
        // Skipping a whole run of separators is what drops empty tokens: "a,,b" split by "," gives
        // "a" and "b". A string of separators alone reaches the NUL at once and yields an empty
        // array.
        p += strspn(p, seps);
        if (*p == '\0') break;
        size_t tl = strcspn(p, seps);
        sq_pushstring(v, p, (SQInteger)tl);
        if (SQ_FAILED(sq_arrayappend(v, -2))) return SQ_ERROR;
        p += tl;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The regexp class.

static const int rex_type_tag_anchor = 0;
// The address of a static object serves as the tag, so no other object can share it; the value
// stored there is irrelevant.
#define SQSTD_REX_TYPE_TAG ((SQUserPointer)&rex_type_tag_anchor)

// Returns from the enclosing function on a foreign instance, and also on a null pointer, which
// means no compiled expression has been stored yet.
#define SETUP_REX(v)                                                                           \
    SQRex* self = nullptr;                                                                     \
    if (SQ_FAILED(sq_getinstanceup(v, 1, (SQUserPointer*)&self, SQSTD_REX_TYPE_TAG)) || !self) \
        return sq_throwerror(v, _SC("invalid type tag"));

// Called when the VM releases the instance, which ends its ownership of the compiled expression.
static SQInteger _rexobj_releasehook(SQUserPointer p, SQInteger) {
    sqstd_rex_free((SQRex*)p);
    return 1;
}

// Leaves the new table on the stack for the caller. Both offsets count from str, and end is
// exclusive.
static void _addrexmatch(HSQUIRRELVM v, const SQChar* str, const SQChar* begin, const SQChar* end) {
    sq_newtable(v);
    sq_pushstring(v, _SC("begin"), -1);
    sq_pushinteger(v, (SQInteger)(begin - str));
    sq_rawset(v, -3);
    sq_pushstring(v, _SC("end"), -1);
    sq_pushinteger(v, (SQInteger)(end - str));
    sq_rawset(v, -3);
}

// The start offset of search and capture must lie inside the subject string.
static bool get_start(HSQUIRRELVM v, SQInteger& start) {
    start = 0;
    if (sq_gettop(v) > 2) sq_getinteger(v, 3, &start);
    SQInteger len = sq_getsize(v, 2);
    // A start equal to len is accepted and leaves the empty tail to search.
    return start >= 0 && start <= len;
}

static SQInteger _regexp_search(HSQUIRRELVM v) {
    SETUP_REX(v);
    const SQChar *str, *begin, *end;
    SQInteger start;
    sq_getstring(v, 2, &str);
    if (!get_start(v, start)) return sq_throwerror(v, _SC("index out of range"));
    // The search begins at the offset, but positions are reported from the start of the subject:
    // finding "ab" in "xxab" from 2 gives begin 2 and end 4. Without a match the script gets null.
    if (sqstd_rex_search(self, str + start, &begin, &end)) {
        _addrexmatch(v, str, begin, end);
        return 1;
    }
    return 0;
}

static SQInteger _regexp_capture(HSQUIRRELVM v) {
    SETUP_REX(v);
    const SQChar *str, *begin, *end;
    SQInteger start;
    sq_getstring(v, 2, &str);
    if (!get_start(v, start)) return sq_throwerror(v, _SC("index out of range"));
    if (sqstd_rex_search(self, str + start, &begin, &end)) {
        SQInteger n = sqstd_rex_getsubexpcount(self);
        SQRexMatch match;
        sq_newarray(v, 0);
        for (SQInteger i = 0; i < n; i++) {
            sqstd_rex_getsubexp(self, i, &match);
            // A group that is empty or took no part in the match is reported as begin 0 and end 0.
            // It still gets an entry, so array indexes stay in step with group numbers.
            if (match.len > 0)
                _addrexmatch(v, str, match.begin, match.begin + match.len);
            else
                _addrexmatch(v, str, str, str);
            sq_arrayappend(v, -2);
        }
        return 1;
    }
    return 0;
}

static SQInteger _regexp_match(HSQUIRRELVM v) {
    SETUP_REX(v);
    const SQChar* str;
    sq_getstring(v, 2, &str);
    sq_pushbool(v, sqstd_rex_match(self, str) == SQTrue ? SQTrue : SQFalse);
    return 1;
}

static SQInteger _regexp_subexpcount(HSQUIRRELVM v) {
    SETUP_REX(v);
    sq_pushinteger(v, sqstd_rex_getsubexpcount(self));
    return 1;
}

static SQInteger _regexp_constructor(HSQUIRRELVM v) {
    const SQChar *error = nullptr, *pattern;
    sq_getstring(v, 2, &pattern);
    SQRex* old = nullptr;
    // Fetches what an earlier constructor call on this instance may have stored, so that it can be
    // freed once replaced.
    if (SQ_FAILED(sq_getinstanceup(v, 1, (SQUserPointer*)&old, SQSTD_REX_TYPE_TAG)))
        return sq_throwerror(v, _SC("invalid type tag"));
    // Compiling comes before the instance is touched, so a bad pattern raises an error and leaves
    // the previous expression in use.
    SQRex* rex = sqstd_rex_compile(pattern, &error);
    if (!rex) return sq_throwerror(v, error ? error : _SC("unexpected character"));
    if (SQ_FAILED(sq_setinstanceup(v, 1, rex))) {
        // The instance did not take the new expression, so it still belongs to this function and
        // would leak.
        sqstd_rex_free(rex);
        return sq_throwerror(v, _SC("invalid type tag"));
    }
    // Freed only after the instance points to the new expression, so it is never left holding a
    // freed pointer.
    sqstd_rex_free(old);
    sq_setreleasehook(v, 1, _rexobj_releasehook);
    return 0;
}

static SQInteger _regexp__typeof(HSQUIRRELVM v) {
    sq_pushstring(v, _SC("regexp"), -1);
    return 1;
}

#define _DECL_REX_FUNC(name, nparams, pmask) \
    { _SC(#name), _regexp_##name, nparams, pmask }
// The -2 of search and capture makes the start offset optional, which get_start then takes as 0.
static const SQRegFunction rexobj_funcs[] = {_DECL_REX_FUNC(constructor, 2, _SC(".s")),
                                             _DECL_REX_FUNC(search, -2, _SC("xsn")),
                                             _DECL_REX_FUNC(match, 2, _SC("xs")),
                                             _DECL_REX_FUNC(capture, -2, _SC("xsn")),
                                             _DECL_REX_FUNC(subexpcount, 1, _SC("x")),
                                             _DECL_REX_FUNC(_typeof, 1, _SC("x")),
                                             {0, 0, 0, 0}};
#undef _DECL_REX_FUNC

#define _DECL_FUNC(name, nparams, pmask) \
    { _SC(#name), _string_##name, nparams, pmask }
// The '.' in the masks accepts any type as `this`, since these are plain functions in a table and
// not methods.
static const SQRegFunction stringlib_funcs[] = {
    _DECL_FUNC(format, -2, _SC(".s")), _DECL_FUNC(strip, 2, _SC(".s")),  _DECL_FUNC(lstrip, 2, _SC(".s")),
    _DECL_FUNC(rstrip, 2, _SC(".s")),  _DECL_FUNC(split, 3, _SC(".ss")), {0, 0, 0, 0}};
#undef _DECL_FUNC

SQRESULT sqstd_register_stringlib(HSQUIRRELVM v) {
    sq_pushstring(v, _SC("regexp"), -1);
    sq_newclass(v, SQFalse);
    sq_settypetag(v, -1, SQSTD_REX_TYPE_TAG);
    sqstd_register_functions(v, rexobj_funcs, true);
    // Pops the name and the class, so the target table is on top again for the string functions
    // that follow.
    sq_newslot(v, -3, SQFalse);
    sqstd_register_functions(v, stringlib_funcs, true);
    return 1;
}

// Lexer of the script dialect: stock tokens plus `:=`, the `#line` directive and `embed`.
#include "sqlexer.h"

#include <cctype>
#include <cstring>

#include "sqclocale.h"
#include "sqobject.h"
#include "sqstate.h"

namespace {

// Turns a stream of characters into tokens, one per Lex call, with a single character of lookahead
// held in _currdata. Init stores the reader callback and loads the first character; Lex then
// branches on the current character and passes longer tokens to ReadString, ReadNumber, ReadID or
// ReadEmbed. Those gather text in the shared buffer _longstr and leave the value in _nvalue,
// _fvalue or _svalue. Because _svalue points into that buffer, a caller has to use or copy the
// text before asking for another token. Error reports through the callback and then throws, which
// ends the lexing.
struct Keyword {
    const char* name;
    SQInteger token;
};

// Order matters only for readability; each token appears once.
const Keyword kKeywords[] = {
    {"while", TK_WHILE},
    {"do", TK_DO},
    {"if", TK_IF},
    {"else", TK_ELSE},
    {"break", TK_BREAK},
    {"continue", TK_CONTINUE},
    {"return", TK_RETURN},
    {"null", TK_NULL},
    {"function", TK_FUNCTION},
    {"var", TK_LOCAL},
    {"for", TK_FOR},
    {"foreach", TK_FOREACH},
    {"in", TK_IN},
    {"typeof", TK_TYPEOF},
    {"delegate", TK_DELEGATE},
    {"delete", TK_DELETE},
    {"try", TK_TRY},
    {"catch", TK_CATCH},
    {"throw", TK_THROW},
    {"clone", TK_CLONE},
    {"yield", TK_YIELD},
    {"resume", TK_RESUME},
    {"switch", TK_SWITCH},
    {"case", TK_CASE},
    {"default", TK_DEFAULT},
    {"this", TK_THIS},
    {"parent", TK_PARENT},
    {"class", TK_CLASS},
    {"extends", TK_EXTENDS},
    {"constructor", TK_CONSTRUCTOR},
    {"instanceof", TK_INSTANCEOF},
    {"vargc", TK_VARGC},
    {"vargv", TK_VARGV},
    {"true", TK_TRUE},
    {"false", TK_FALSE},
    {"static", TK_STATIC},
    {"embed", TK_EMBED},
    {"enum", TK_ENUM},
    {"const", TK_CONST},
};

// Character classes of the "C" locale, whatever locale the process has set.
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsODigit(int c) { return c >= '0' && c <= '7'; }
bool IsXDigit(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Bytes from 0x80 up are not letters here, so they cannot be part of an identifier.
bool IsAlpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAlnum(int c) { return IsAlpha(c) || IsDigit(c); }
bool IsCntrl(int c) { return (c >= 0 && c < 0x20) || c == 0x7F; }
bool IsExponent(int c) { return c == 'e' || c == 'E'; }

// Works in unsigned arithmetic, so a literal too large for the type wraps around instead of
// causing signed overflow. For "42" the result goes from 4 to 4 * 10 + 2.
SQUnsignedInteger LexInteger(const SQChar* s) {
    SQUnsignedInteger r = 0;
    for (; *s; s++) r = r * 10 + (SQUnsignedInteger)(*s - '0');
    return r;
}

// Setting bit 0x20 folds upper case to lower, so 'F' and 'f' both give 15, and "1F" becomes 1 * 16
// + 15 = 31. Characters are not checked here; both callers pass only what IsXDigit accepted.
SQUnsignedInteger LexHexadecimal(const SQChar* s) {
    SQUnsignedInteger r = 0;
    for (; *s; s++) {
        int c = (unsigned char)*s;
        if (IsDigit(c))
            r = r * 16 + (SQUnsignedInteger)(c - '0');
        else
            r = r * 16 + (SQUnsignedInteger)((c | 0x20) - 'a' + 10);
    }
    return r;
}

// Takes the digits after the leading zero: for 017 ReadNumber passes "17", which gives 1 * 8 + 7 =
// 15.
SQUnsignedInteger LexOctal(const SQChar* s) {
    SQUnsignedInteger r = 0;
    for (; *s; s++) r = r * 8 + (SQUnsignedInteger)(*s - '0');
    return r;
}

}  // namespace

#define SQ_CUR_CHAR (_currdata)
// The argument is expanded twice, so it must have no side effects. Calls such as ReadNumber are
// therefore stored in a variable first.
#define SQ_RETURN_TOKEN(t)      \
    {                           \
        _prevtoken = _curtoken; \
        _curtoken = t;          \
        return t;               \
    }
// A zero byte inside the source counts as the end of input too, since Next stores 0 for both.
#define SQ_IS_EOB() (SQ_CUR_CHAR <= 0)
// The column is added up as unsigned because signed overflow would be undefined behaviour.
#define SQ_NEXT()                                                             \
    {                                                                         \
        Next();                                                               \
        _currentcolumn = (SQInteger)((SQUnsignedInteger)_currentcolumn + 1u); \
    }
#define SQ_INIT_TEMP_STRING() _longstr.clear()
#define SQ_APPEND_CHAR(c) _longstr.push_back((SQChar)(c))
#define SQ_TERMINATE_BUFFER() _longstr.push_back('\0')

// The ed pointer has to be the SQCompiler, because LineDirective casts _errtarget to that type.
// All fields are set before the closing call to Next, which already uses the reader and may call
// Error.
void SQLexer::Init(SQSharedState* ss, SQLEXREADFUNC rg, SQUserPointer up, CompilerErrorFunc efunc, void* ed) {
    _errfunc = efunc;
    _errtarget = ed;
    _sharedstate = ss;
    _readf = rg;
    _up = up;
    _lasttokenline = _currentline = 1;
    _currentcolumn = 0;
    _prevtoken = -1;
    _curtoken = -1;
    // Calls Next directly rather than SQ_NEXT, so the column stays 0 while the first character is
    // loaded.
    Next();
}

// Never returns: it throws even when no callback is set. Code below depends on that, as several
// switch cases end in an Error call with no break after it.
void SQLexer::Error(const SQChar* err) {
    if (_errfunc) _errfunc(_errtarget, err);
    throw SQCompileAbort();
}

void SQLexer::Next() {
    SQInteger t = _readf(_up);
    if (t > SQ_MAX_CHAR) Error("Invalid character");
    if (t != 0) {
        // The cast maps a reader result that came from a signed char back to 0..255, for example
        // -61 to 195, so such a byte is not mistaken for the end of input.
        _currdata = (int)(unsigned char)t;
        return;
    }
    _currdata = 0;
}

// Covers only words in the keyword table, so TK_LOCAL gives "var" while operators such as TK_EQ
// give null. Callers must handle the null.
const SQChar* SQLexer::Tok2Str(SQInteger tok) const {
    for (const Keyword& k : kKeywords)
        if (k.token == tok) return k.name;
    return nullptr;
}

// The comparison is exact and case sensitive: "while" is a keyword, "While" an ordinary
// identifier.
SQInteger SQLexer::GetIDType(const SQChar* s) const {
    for (const Keyword& k : kKeywords)
        if (strcmp(k.name, s) == 0) return k.token;
    return TK_IDENTIFIER;
}

void SQLexer::LexBlockComment() {
    for (;;) {
        switch (SQ_CUR_CHAR) {
            case '*':
                SQ_NEXT();
                if (SQ_CUR_CHAR == '/') {
                    SQ_NEXT();
                    return;
                }
                continue;
            case '\n':
                // Newlines inside a comment must be reported as well, or the line numbers of later
                // tokens would be too low.
                NextLine();
                SQ_NEXT();
                continue;
            case 0: Error("missing \"*/\" in comment");
            default: SQ_NEXT();
        }
    }
}

void SQLexer::SkipBlanks() {
    while (SQ_CUR_CHAR == ' ') SQ_NEXT();
}

// Reads a line number and a quoted source name, then skips the rest of the line. Returns false if
// the input ends on the way, which Lex reports as end of input, and true with the closing newline
// still unread.
bool SQLexer::LineDirective() {
    SQ_NEXT();  // '#'
    static const char kWord[] = "line";
    for (int i = 0; kWord[i] && SQ_CUR_CHAR == kWord[i]; i++) SQ_NEXT();
    SkipBlanks();
    if (SQ_IS_EOB()) return false;
    SQInteger line = ReadNumber() == TK_FLOAT ? sq_ftoi(_fvalue) : _nvalue;
    _currentline = (SQInteger)((SQUnsignedInteger)line - 1u);
    SkipBlanks();
    if (SQ_IS_EOB()) return false;
    // The name is read as a normal string, so escapes are expanded and a backslash in a path must
    // be doubled.
    if (ReadString('"', false) == -1) Error("unfinished string");
    SetSourceName((SQCompiler*)_errtarget, &_longstr[0]);
    while (SQ_CUR_CHAR != '\n') {
        if (SQ_IS_EOB()) return false;
        SQ_NEXT();
    }
    return true;
}

// Returns 0 at the end of input, leaving _curtoken and _prevtoken as they were. Inside the switch,
// continue applies to the while loop, so blanks, comments and directives simply start over at the
// next character.
SQInteger SQLexer::Lex() {
    _lasttokenline = _currentline;
    while (SQ_CUR_CHAR != 0) {
        switch (SQ_CUR_CHAR) {
            case '\t':
            case '\r':
            case ' ': SQ_NEXT(); continue;
            case '\n':
                NextLine();
                // A newline is recorded as if it were a token but not returned. When the next
                // token is returned, _prevtoken is '\n', which tells the parser that a line break
                // came before it.
                _prevtoken = _curtoken;
                _curtoken = '\n';
                SQ_NEXT();
                // Must follow SQ_NEXT, which would otherwise add to it; the first character of the
                // new line is thus column 1.
                _currentcolumn = 1;
                continue;
            case '#':
                if (!LineDirective()) return 0;
                continue;
            case '/':
                SQ_NEXT();
                switch (SQ_CUR_CHAR) {
                    case '*':
                        SQ_NEXT();
                        LexBlockComment();
                        continue;
                    // Stops in front of the newline so that the '\n' case above counts the line.
                    case '/': do { SQ_NEXT();
                        } while (SQ_CUR_CHAR != '\n' && !SQ_IS_EOB());
                        continue;
                    case '=': SQ_NEXT(); SQ_RETURN_TOKEN(TK_DIVEQ);
                    case '>': SQ_NEXT(); SQ_RETURN_TOKEN(TK_ATTR_CLOSE);
                    default: SQ_RETURN_TOKEN('/');
                }
            case '=':
                SQ_NEXT();
                if (SQ_CUR_CHAR != '=') SQ_RETURN_TOKEN('=');
                SQ_NEXT();
                SQ_RETURN_TOKEN(TK_EQ);
            // Longer operators are tried before the plain '<'. There is no token for "<-", so
            // "a<-1" gives '<' followed by '-'.
            case '<':
                SQ_NEXT();
                if (SQ_CUR_CHAR == '=') {
                    SQ_NEXT();
                    SQ_RETURN_TOKEN(TK_LE);
                }
                if (SQ_CUR_CHAR == '<') {
                    SQ_NEXT();
                    SQ_RETURN_TOKEN(TK_SHIFTL);
                }
                if (SQ_CUR_CHAR == '/') {
                    SQ_NEXT();
                    SQ_RETURN_TOKEN(TK_ATTR_OPEN);
                }
                SQ_RETURN_TOKEN('<');
            case '>':
                SQ_NEXT();
                if (SQ_CUR_CHAR == '=') {
                    SQ_NEXT();
                    SQ_RETURN_TOKEN(TK_GE);
                }
                if (SQ_CUR_CHAR == '>') {
                    SQ_NEXT();
                    // Each further '>' extends the operator: ">>" is TK_SHIFTR and ">>>" is
                    // TK_USHIFTR.
                    if (SQ_CUR_CHAR == '>') {
                        SQ_NEXT();
                        SQ_RETURN_TOKEN(TK_USHIFTR);
                    }
                    SQ_RETURN_TOKEN(TK_SHIFTR);
                }
                SQ_RETURN_TOKEN('>');
            case '!':
                SQ_NEXT();
                if (SQ_CUR_CHAR != '=') SQ_RETURN_TOKEN('!');
                SQ_NEXT();
                SQ_RETURN_TOKEN(TK_NE);
            case '@': {
                SQ_NEXT();
                if (SQ_CUR_CHAR != '"') Error("string expected");
                SQInteger stype = ReadString('"', true);
                if (stype != -1) SQ_RETURN_TOKEN(stype);
                Error("error parsing the string");
            }
            case '"':
            case '\'': {
                // The opening quote is passed by value and serves as the closing delimiter, so a
                // double quote may stand unescaped inside single quotes and the reverse.
                SQInteger stype = ReadString(SQ_CUR_CHAR, false);
                if (stype != -1) SQ_RETURN_TOKEN(stype);
                Error("error parsing the string");
            }
            case '{':
            case '}':
            case '(':
            case ')':
            case '[':
            case ']':
            case ';':
            case ',':
            case '?':
            case '^':
            case '~': {
                // Saved before advancing, because SQ_CUR_CHAR names the following character once
                // SQ_NEXT has run.
                SQInteger ret = SQ_CUR_CHAR;
                SQ_NEXT();
                SQ_RETURN_TOKEN(ret);
            }
            case '.':
                SQ_NEXT();
                // A number cannot start with a dot: ".5" gives the token '.' and then the integer
                // 5.
                if (SQ_CUR_CHAR != '.') SQ_RETURN_TOKEN('.');
                SQ_NEXT();
                if (SQ_CUR_CHAR != '.') Error("invalid token '..'");
                SQ_NEXT();
                SQ_RETURN_TOKEN(TK_VARPARAMS);
            case '&':
                SQ_NEXT();
                if (SQ_CUR_CHAR != '&') SQ_RETURN_TOKEN('&');
                SQ_NEXT();
                SQ_RETURN_TOKEN(TK_AND);
            case '|':
                SQ_NEXT();
                if (SQ_CUR_CHAR != '|') SQ_RETURN_TOKEN('|');
                SQ_NEXT();
                SQ_RETURN_TOKEN(TK_OR);
            case ':':
                SQ_NEXT();
                if (SQ_CUR_CHAR == '=') {
                    SQ_NEXT();
                    SQ_RETURN_TOKEN(TK_NEWSLOT);
                }
                if (SQ_CUR_CHAR == ':') {
                    SQ_NEXT();
                    SQ_RETURN_TOKEN(TK_DOUBLE_COLON);
                }
                SQ_RETURN_TOKEN(':');
            case '*':
                SQ_NEXT();
                if (SQ_CUR_CHAR == '=') {
                    SQ_NEXT();
                    SQ_RETURN_TOKEN(TK_MULEQ);
                }
                SQ_RETURN_TOKEN('*');
            case '%':
                SQ_NEXT();
                if (SQ_CUR_CHAR == '=') {
                    SQ_NEXT();
                    SQ_RETURN_TOKEN(TK_MODEQ);
                }
                SQ_RETURN_TOKEN('%');
            case '-':
                SQ_NEXT();
                if (SQ_CUR_CHAR == '=') {
                    SQ_NEXT();
                    SQ_RETURN_TOKEN(TK_MINUSEQ);
                }
                if (SQ_CUR_CHAR == '-') {
                    SQ_NEXT();
                    SQ_RETURN_TOKEN(TK_MINUSMINUS);
                }
                SQ_RETURN_TOKEN('-');
            case '+':
                SQ_NEXT();
                if (SQ_CUR_CHAR == '=') {
                    SQ_NEXT();
                    SQ_RETURN_TOKEN(TK_PLUSEQ);
                }
                if (SQ_CUR_CHAR == '+') {
                    SQ_NEXT();
                    SQ_RETURN_TOKEN(TK_PLUSPLUS);
                }
                SQ_RETURN_TOKEN('+');
            default: {
                if (IsDigit(SQ_CUR_CHAR)) {
                    SQInteger ret = ReadNumber();
                    SQ_RETURN_TOKEN(ret);
                }
                if (IsAlpha(SQ_CUR_CHAR) || SQ_CUR_CHAR == '_') {
                    SQInteger t = ReadID();
                    // ReadID has to run first to recognise the word. With _inembed set, the word
                    // comes back as plain TK_EMBED, which ReadEmbed then rejects as a file name.
                    if (t == TK_EMBED && !_inembed) t = ReadEmbed();
                    SQ_RETURN_TOKEN(t);
                }
                // Characters with no meaning of their own, such as '$', are returned as their code
                // and left for the parser to judge; control characters are refused here.
                SQInteger c = SQ_CUR_CHAR;
                if (IsCntrl((int)c)) Error("unexpected character(control)");
                SQ_NEXT();
                SQ_RETURN_TOKEN(c);
            }
        }
    }
    return 0;
}

// Called with the opening quote still current. Double quotes give TK_STRING_LITERAL with the text
// in _svalue, single quotes give TK_INTEGER with the character code in _nvalue. Returns -1 only
// when the input ends right after the opening quote; a later end raises an error here.
SQInteger SQLexer::ReadString(SQInteger ndelim, bool verbatim) {
    SQ_INIT_TEMP_STRING();
    SQ_NEXT();
    if (SQ_IS_EOB()) return -1;
    for (;;) {
        while (SQ_CUR_CHAR != ndelim) {
            switch (SQ_CUR_CHAR) {
                case 0: Error("unfinished string");
                case '\n':
                    // Only verbatim strings may span lines; the newline is kept in the text and
                    // still counted as a line.
                    if (!verbatim) Error("newline in a constant");
                    SQ_APPEND_CHAR(SQ_CUR_CHAR);
                    SQ_NEXT();
                    NextLine();
                    break;
                case '\\':
                    if (verbatim) {
                        // A verbatim string keeps the backslash, and the next character gets no
                        // special treatment.
                        SQ_APPEND_CHAR('\\');
                        SQ_NEXT();
                        break;
                    }
                    SQ_NEXT();
                    switch (SQ_CUR_CHAR) {
                        case 'x': {
                            SQ_NEXT();
                            if (!IsXDigit(SQ_CUR_CHAR)) Error("hexadecimal number expected");
                            // Takes one to four hexadecimal digits greedily, then the cast narrows
                            // the value to one character. "\x41" gives 'A', but in "\x41b" the b
                            // is read as a third digit.
                            const int maxdigits = 4;
                            SQChar temp[maxdigits + 1];
                            int n = 0;
                            while (IsXDigit(SQ_CUR_CHAR) && n < maxdigits) {
                                temp[n++] = (SQChar)SQ_CUR_CHAR;
                                SQ_NEXT();
                            }
                            temp[n] = 0;
                            SQ_APPEND_CHAR((SQChar)LexHexadecimal(temp));
                            break;
                        }
                        case 't':
                            SQ_APPEND_CHAR('\t');
                            SQ_NEXT();
                            break;
                        case 'a':
                            SQ_APPEND_CHAR('\a');
                            SQ_NEXT();
                            break;
                        case 'b':
                            SQ_APPEND_CHAR('\b');
                            SQ_NEXT();
                            break;
                        case 'n':
                            SQ_APPEND_CHAR('\n');
                            SQ_NEXT();
                            break;
                        case 'r':
                            SQ_APPEND_CHAR('\r');
                            SQ_NEXT();
                            break;
                        case 'v':
                            SQ_APPEND_CHAR('\v');
                            SQ_NEXT();
                            break;
                        case 'f':
                            SQ_APPEND_CHAR('\f');
                            SQ_NEXT();
                            break;
                        // Not an octal escape: "\012" gives a zero character followed by the text
                        // "12".
                        case '0':
                            SQ_APPEND_CHAR('\0');
                            SQ_NEXT();
                            break;
                        case '\\':
                            SQ_APPEND_CHAR('\\');
                            SQ_NEXT();
                            break;
                        case '"':
                            SQ_APPEND_CHAR('"');
                            SQ_NEXT();
                            break;
                        case '\'':
                            SQ_APPEND_CHAR('\'');
                            SQ_NEXT();
                            break;
                        default: Error("unrecognised escaper char");
                    }
                    break;
                default: SQ_APPEND_CHAR(SQ_CUR_CHAR); SQ_NEXT();
            }
        }
        // Steps over the closing quote. In a verbatim string a second quote directly after it
        // stands for one literal quote and the outer loop goes on, so @"a""b" yields a"b.
        SQ_NEXT();
        if (verbatim && SQ_CUR_CHAR == '"') {  // "" inside a verbatim string
            SQ_APPEND_CHAR(SQ_CUR_CHAR);
            SQ_NEXT();
        } else {
            break;
        }
    }
    SQ_TERMINATE_BUFFER();
    // The terminator is already in the buffer and is not part of the length.
    SQInteger len = (SQInteger)_longstr.size() - 1;
    if (ndelim == '\'') {
        if (len == 0) Error("empty constant");
        if (len > 1) Error("constant too long");
        // A single-quoted character is an integer constant: 'A' is 65.
        _nvalue = _longstr[0];
        return TK_INTEGER;
    }
    _svalue = &_longstr[0];
    return TK_STRING_LITERAL;
}

// Collects the digits first and converts them at the end according to the form seen. A sign is not
// part of the number, except after an exponent.
SQInteger SQLexer::ReadNumber() {
    enum { TINT, TFLOAT, THEX, TSCIENTIFIC, TOCTAL };
    int type = TINT;
    int firstchar = SQ_CUR_CHAR;
    SQ_INIT_TEMP_STRING();
    SQ_NEXT();
    // Only a zero followed by x, X or an octal digit selects another base. "0" alone and "08" take
    // the decimal path, and "08" is 8.
    if (firstchar == '0' && (SQ_CUR_CHAR == 'x' || SQ_CUR_CHAR == 'X' || IsODigit(SQ_CUR_CHAR))) {
        if (IsODigit(SQ_CUR_CHAR)) {
            type = TOCTAL;
            while (IsODigit(SQ_CUR_CHAR)) {
                SQ_APPEND_CHAR(SQ_CUR_CHAR);
                SQ_NEXT();
            }
            // Catches an 8 or 9 after octal digits, as in "018", which would otherwise split into
            // two numbers.
            if (IsDigit(SQ_CUR_CHAR)) Error("invalid octal number");
        } else {
            SQ_NEXT();
            type = THEX;
            while (IsXDigit(SQ_CUR_CHAR)) {
                SQ_APPEND_CHAR(SQ_CUR_CHAR);
                SQ_NEXT();
            }
            // Two hexadecimal digits fill one byte, so an 8-byte SQInteger allows 16 digits. The
            // terminator is not yet in the buffer, and leading zeros count as digits.
            if (_longstr.size() > sizeof(SQInteger) * 2) Error("too many digits for an Hex number");
        }
    } else {
        SQ_APPEND_CHAR(firstchar);
        while (SQ_CUR_CHAR == '.' || IsDigit(SQ_CUR_CHAR) || IsExponent(SQ_CUR_CHAR)) {
            if (SQ_CUR_CHAR == '.') type = TFLOAT;
            if (IsExponent(SQ_CUR_CHAR)) {
                // An exponent needs a decimal point before it: "1.0e5" is accepted, "1e5" is not.
                // A second exponent fails as well, since the type is by then TSCIENTIFIC.
                if (type != TFLOAT) Error("invalid numeric format");
                type = TSCIENTIFIC;
                SQ_APPEND_CHAR(SQ_CUR_CHAR);
                SQ_NEXT();
                if (SQ_CUR_CHAR == '+' || SQ_CUR_CHAR == '-') {
                    SQ_APPEND_CHAR(SQ_CUR_CHAR);
                    SQ_NEXT();
                }
                // The first exponent digit is only checked here; the shared append below stores
                // it.
                if (!IsDigit(SQ_CUR_CHAR)) Error("exponent expected");
            }
            SQ_APPEND_CHAR(SQ_CUR_CHAR);
            SQ_NEXT();
        }
    }
    SQ_TERMINATE_BUFFER();
    switch (type) {
        case TSCIENTIFIC:
        case TFLOAT: {
            char* end;
            _fvalue = (SQFloat)cl_strtod(&_longstr[0], &end);
            return TK_FLOAT;
        }
        case THEX: _nvalue = (SQInteger)LexHexadecimal(&_longstr[0]); return TK_INTEGER;
        case TOCTAL: _nvalue = (SQInteger)LexOctal(&_longstr[0]); return TK_INTEGER;
        default: _nvalue = (SQInteger)LexInteger(&_longstr[0]); return TK_INTEGER;
    }
}

// Lex has already checked the first character, so the loop stores it untested; digits are allowed
// from the second character on.
SQInteger SQLexer::ReadID() {
    SQ_INIT_TEMP_STRING();
    do {
        SQ_APPEND_CHAR(SQ_CUR_CHAR);
        SQ_NEXT();
    } while (IsAlnum(SQ_CUR_CHAR) || SQ_CUR_CHAR == '_');
    SQ_TERMINATE_BUFFER();
    SQInteger res = GetIDType(&_longstr[0]);
    // TK_CONSTRUCTOR also carries its text, so it can be used as a name. Other keywords leave
    // _svalue unchanged.
    if (res == TK_IDENTIFIER || res == TK_CONSTRUCTOR) _svalue = &_longstr[0];
    return res;
}

SQInteger SQLexer::ReadEmbed() {
    // The file name is read without expanding a further `embed`, so chains cannot recurse.
    _inembed = true;
    // This nested call skips blanks, newlines and comments, so the name may stand on a later line.
    // It also updates the token history: once Lex returns the embed token, _prevtoken is
    // TK_STRING_LITERAL.
    SQInteger tok = Lex();
    _inembed = false;
    if (tok != TK_STRING_LITERAL) Error("expected file name after embed");
    // Files come through the loader the embedding program installed; the engine opens none.
    SQEMBEDLOADER load = _sharedstate->_embedloader;
    SQUserPointer data = nullptr;
    SQInteger size = 0;
    // The null test comes first so that a missing loader is never called. The file name is still
    // in _longstr at this point.
    if (load == nullptr || SQ_FAILED(load(_sharedstate->_embedloaderup, &_longstr[0], &data, &size)))
        Error("embed: file not found");
    // An empty file is valid, even with a null buffer. A negative size, or a null buffer with a
    // positive size, is reported like a missing file.
    if (size < 0 || (size > 0 && data == nullptr)) {
        if (data != nullptr) sq_free(data, 0);
        Error("embed: file not found");
    }
    // The loader's buffer is freed before anything can abort the compilation.
    _longstr.assign((size_t)size, '\0');
    // Skipped for an empty file, whose data pointer may be null. The contents replace the file
    // name in _longstr.
    if (size > 0) std::memcpy(_longstr.data(), data, (size_t)size);
    if (data != nullptr) sq_free(data, (SQUnsignedInteger)size);
    // No terminator is added and the data may contain zero bytes, so the length has to be taken
    // from _nvalue.
    _nvalue = size;
    _svalue = _longstr.data();
    return TK_EMBED_DATA;
}

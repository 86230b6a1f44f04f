// Lexer: turns script text from a read callback into tokens (with the line directive and embed).
#pragma once

#include <vector>

#include "squirrel.h"
#include "sqcompiler.h"

struct SQSharedState;

class SQLexer {
public:
    SQLexer() = default;
    void Init(SQSharedState* ss, SQLEXREADFUNC rg, SQUserPointer up, CompilerErrorFunc efunc, void* ed);
    SQInteger Lex();
    // Keyword text of a token, NULL for tokens that are no keyword.
    const SQChar* Tok2Str(SQInteger tok) const;

    [[noreturn]] void Error(const SQChar* err);

private:
    SQInteger GetIDType(const SQChar* s) const;
    SQInteger ReadString(SQInteger ndelim, bool verbatim);
    SQInteger ReadNumber();
    void LexBlockComment();
    SQInteger ReadID();
    SQInteger ReadEmbed();
    // Returns false at the end of the source.
    bool LineDirective();
    void Next();
    void SkipBlanks();
    // Line numbers come from the source (#line), so they wrap instead of overflowing.
    void NextLine() { _currentline = (SQInteger)((SQUnsignedInteger)_currentline + 1u); }

public:
    SQInteger _curtoken = -1;
    SQInteger _prevtoken = -1;
    SQInteger _currentline = 1;
    SQInteger _lasttokenline = 1;
    SQInteger _currentcolumn = 0;
    const SQChar* _svalue = nullptr;
    SQInteger _nvalue = 0;
    SQFloat _fvalue = 0;
    std::vector<SQChar> _longstr;

private:
    SQLEXREADFUNC _readf = nullptr;
    SQUserPointer _up = nullptr;
    int _currdata = 0;  // current character 0..255; 0 is the end of the source
    SQSharedState* _sharedstate = nullptr;
    CompilerErrorFunc _errfunc = nullptr;
    void* _errtarget = nullptr;
    bool _inembed = false;
};

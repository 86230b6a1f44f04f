// Single-pass compiler from script text to function prototypes (stock 2.2.4 code generation).
#include "sqcompiler.h"

#include <cstring>
#include <new>
#include <vector>

#include "sqpcheader.h"
#include "sqclocale.h"
#include "sqfuncstate.h"
#include "sqlexer.h"
#include "sqobject.h"
#include "sqopcodes.h"
#include "sqstate.h"
#include "sqstring.h"
#include "sqtable.h"
#include "squserdata.h"
#include "sqvm.h"

namespace {

// Turns script text into bytecode in one pass, with no syntax tree: the parsing methods emit
// instructions as they read tokens. Lex() keeps the next unread token in _token, and _fs is the
// function being built. Operands travel between methods as slot numbers on the target stack of
// _fs: a parsed expression leaves its result there and the caller pops it. Forward jumps are
// emitted first and patched once their end is known, with distances counted from the instruction
// after the jump. Errors throw SQCompileAbort, which SQCompiler::Compile() catches.
const SQInteger DEREF_NO_DEREF = -1;
const SQInteger DEREF_FIELD = -2;

// Bound on nested statements and expressions, so that deeply nested input ends in a compile
// error long before the C stack runs out.
const int kMaxNesting = 400;

// What the expression parsed last refers to, so that an assignment, call, increment or delete
// that follows knows what to emit.
struct ExpState {
    bool _class_or_delete = false;  // the final field is created or deleted, not read
    bool _funcarg = false;
    bool _freevar = false;  // an outer value or constant: not assignable
    // A local's slot, DEREF_FIELD when object and key are on the target stack, or DEREF_NO_DEREF
    // for a plain value.
    SQInteger _deref = DEREF_NO_DEREF;
};

}  // namespace

class SQCompiler {
public:
    SQCompiler(SQVM* v, SQLEXREADFUNC rg, SQUserPointer up, const SQChar* sourcename, bool raiseerror,
               bool lineinfo)
        : _vm(v), _lineinfo(lineinfo), _raiseerror(raiseerror) {
        _compilererror[0] = 0;
        if (sourcename) _sourcename = SQString::Create(_ss(v), sourcename);
        _rg = rg;
        _up = up;
    }

    // Error callback for the lexer and the function state, with the compiler as ud. The text is
    // passed as an argument and not as the format, so a percent sign in it is printed as it
    // stands.
    static void ThrowError(void* ud, const SQChar* s) { ((SQCompiler*)ud)->Error("%s", s); }

    [[noreturn]] void Error(const SQChar* fmt, ...) __attribute__((format(printf, 2, 3))) {
        va_list vl;
        va_start(vl, fmt);
        // A message longer than the 512-byte buffer is cut to fit.
        cl_vsprintf(_compilererror, sizeof(_compilererror), fmt, vl);
        va_end(vl);
        // The throw unwinds through the parsing methods, so code after a call to Error() can count
        // on the checked condition.
        throw SQCompileAbort();
    }

    void SetSourceName(const SQChar* name) { _sourcename = SQString::Create(_ss(_vm), name); }

    // Compiles the whole script as the body of a function named main. Its first parameter is this,
    // which puts this in slot 0, where name lookup and calls expect it. On failure o keeps its old
    // value, _lasterror receives the message and the result is false.
    bool Compile(SQObjectPtr& o) {
        SQFuncState funcstate(_ss(_vm), nullptr, ThrowError, this);
        _fs = &funcstate;
        bool ok = true;
        try {
            _lex.Init(_ss(_vm), _rg, _up, ThrowError, this);
            funcstate._name = SQString::Create(_ss(_vm), "main");
            _fs->AddParameter(_fs->CreateString("this"));
            _fs->_sourcename = _sourcename;
            SQInteger stacksize = _fs->GetStackSize();
            Lex();
            // Ends when the lexer reports token 0, the end of the text. A statement that ended
            // with a closing brace needs no separator after it.
            while (_token > 0) {
                Statement();
                if (_lex._prevtoken != '}') OptionalSemicolon();
            }
            CleanStack(stacksize);
            _fs->AddLineInfos(_lex._currentline, _lineinfo, true);
            _fs->AddInstruction(_OP_RETURN, 0xFF);
            _fs->SetStackSize(0);
            o = _fs->BuildProto();
        } catch (SQCompileAbort&) {
            ok = false;
        } catch (std::bad_alloc&) {
            cl_sprintf(_compilererror, sizeof(_compilererror), "%s", "out of memory");
            ok = false;
        }
        // funcstate is a local of this method, so the pointer must not outlive the call.
        _fs = nullptr;
        if (!ok) {
            // The handler runs only if the caller asked for it, while _lasterror is set after
            // either kind of failure.
            if (_raiseerror && _ss(_vm)->_compilererrorhandler) {
                _ss(_vm)->_compilererrorhandler(
                    _vm, _compilererror,
                    sq_type(_sourcename) == OT_STRING ? _stringval(_sourcename) : "unknown",
                    _lex._currentline, _lex._currentcolumn);
            }
            _vm->_lasterror = SQString::Create(_ss(_vm), _compilererror, -1);
        }
        return ok;
    }

private:
    class Nest {
    public:
        // Counts one level for as long as the guard lives. Expression, LogicalOrExp, LogicalAndExp
        // and PrefixedExpr each hold a guard, so one pair of parentheses costs four of the 400
        // levels. A plain statement can thus nest 98 pairs: 1 + 4 * 99 = 397, and one more pair
        // would need 401.
        explicit Nest(SQCompiler* c) : _c(c) {
            if (++_c->_nesting > kMaxNesting) _c->Error("%s", "script too deeply nested");
        }
        ~Nest() { _c->_nesting--; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;

    private:
        SQCompiler* _c;
    };

    // The reference is good only until the next PushExpState(), which may move the vector's
    // storage, so call this anew instead of keeping the result across a nested parse.
    ExpState& exst() { return _expstates.back(); }
    void Lex() { _token = _lex.Lex(); }
    void PushExpState() { _expstates.push_back(ExpState()); }
    ExpState PopExpState() {
        ExpState ret = _expstates.back();
        _expstates.pop_back();
        return ret;
    }

    // Checks the current token, returns its value and moves on. The value has to be fetched before
    // Lex(), which reuses the lexer's buffers. A token without a value, such as a closing
    // parenthesis, gives null.
    SQObjectPtr Expect(SQInteger tok) {
        if (_token != tok) {
            if (_token == TK_CONSTRUCTOR && tok == TK_IDENTIFIER) {
                // `constructor` is accepted wherever a name is expected
            } else {
                // Token codes up to 255 are plain characters and can be printed with %c; larger
                // ones need a name.
                if (tok > 255) {
                    const SQChar* etypename;
                    switch (tok) {
                        case TK_IDENTIFIER: etypename = "IDENTIFIER"; break;
                        case TK_STRING_LITERAL: etypename = "STRING_LITERAL"; break;
                        case TK_INTEGER: etypename = "INTEGER"; break;
                        case TK_FLOAT: etypename = "FLOAT"; break;
                        default: etypename = _lex.Tok2Str(tok);
                    }
                    Error("expected '%s'", etypename ? etypename : "(null)");
                }
                Error("expected '%c'", (int)tok);
            }
        }
        SQObjectPtr ret;
        switch (tok) {
            case TK_IDENTIFIER: ret = _fs->CreateString(_lex._svalue); break;
            case TK_STRING_LITERAL:
                // The explicit length keeps zero bytes inside the literal. _longstr also holds the
                // final zero, hence the minus one.
                ret = _fs->CreateString(_lex._svalue, (SQInteger)_lex._longstr.size() - 1);
                break;
            case TK_INTEGER: ret = SQObjectPtr(_lex._nvalue); break;
            case TK_FLOAT: ret = SQObjectPtr(_lex._fvalue); break;
        }
        Lex();
        return ret;
    }

    bool IsEndOfStatement() {
        // A line break is not a token of its own; the lexer just leaves it in _prevtoken. That is
        // why a newline can end a statement while _token already belongs to the next one.
        return _lex._prevtoken == '\n' || _token == 0 || _token == '}' || _token == ';';
    }

    void OptionalSemicolon() {
        if (_token == ';') {
            Lex();
            return;
        }
        if (!IsEndOfStatement()) Error("%s", "end of statement expected (; or lf)");
    }

    // A local used as an argument leaves its own slot on the target stack, but a call needs this
    // and the arguments in consecutive slots. The value is therefore copied to a new temporary:
    // with a local in slot 2 and temporaries up to slot 6, the copy goes to slot 7.
    void MoveIfCurrentTargetIsLocal() {
        SQInteger trg = _fs->TopTarget();
        if (_fs->IsLocal((SQUnsignedInteger)trg)) {
            trg = _fs->PopTarget();
            _fs->AddInstruction(_OP_MOVE, _fs->PushTarget(), trg);
        }
    }

    void CleanStack(SQInteger stacksize) {
        if (_fs->GetStackSize() != stacksize) _fs->SetStackSize(stacksize);
    }

    void Statements() {
        // Stops in front of a closing brace, case or default without consuming it, so one loop
        // serves both blocks and switch sections. At the end of the text, Statement() finds no
        // expression and raises an error, which ends the loop.
        while (_token != '}' && _token != TK_DEFAULT && _token != TK_CASE) {
            Statement();
            if (_lex._prevtoken != '}' && _lex._prevtoken != ';') OptionalSemicolon();
        }
    }

    // `break` / `continue`: pops the traps opened inside the loop, then jumps to a target
    // patched once the loop's end (or its continue point) is known.
    void LoopJump(std::vector<SQInteger>& targets, std::vector<SQInteger>& unresolved, const char* outside) {
        if (targets.empty()) Error("%s", outside);
        // back() counts the try blocks opened inside this loop and still active here. Their traps
        // must be popped before control leaves them, while traps opened outside the loop have to
        // stay.
        if (targets.back() > 0) _fs->AddInstruction(_OP_POPTRAP, targets.back(), 0);
        // The distance is a placeholder until ResolveBreaks() or ResolveContinues() overwrites it;
        // the position saved next tells them where.
        _fs->AddInstruction(_OP_JMP, 0, -1234);
        unresolved.push_back(_fs->GetCurrentPos());
        Lex();
    }

    void Statement() {
        Nest nest(this);
        _fs->AddLineInfos(_lex._currentline, _lineinfo);
        switch (_token) {
            case ';': Lex(); break;
            case TK_IF: IfStatement(); break;
            case TK_WHILE: WhileStatement(); break;
            case TK_DO: DoWhileStatement(); break;
            case TK_FOR: ForStatement(); break;
            case TK_FOREACH: ForEachStatement(); break;
            case TK_SWITCH: SwitchStatement(); break;
            case TK_LOCAL: LocalDeclStatement(); break;
            case TK_RETURN:
            case TK_YIELD: {
                SQOpcode op;
                if (_token == TK_RETURN) {
                    op = _OP_RETURN;
                } else {
                    op = _OP_YIELD;
                    // A single yield in the body turns the whole function into a generator.
                    _fs->_bgenerator = true;
                }
                Lex();
                if (!IsEndOfStatement()) {
                    // Index that the first instruction of the returned expression will get; -1 is
                    // stored below when there is no expression.
                    SQInteger retexp = _fs->GetCurrentPos() + 1;
                    CommaExpr();
                    // The traps are popped after the expression is evaluated, so an error raised
                    // in it still reaches the catch block. A yield leaves them in place because
                    // the function will go on later.
                    if (op == _OP_RETURN && _fs->_traps > 0) _fs->AddInstruction(_OP_POPTRAP, _fs->_traps, 0);
                    _fs->_returnexp = retexp;
                    _fs->AddInstruction(op, 1, _fs->PopTarget());
                } else {
                    if (op == _OP_RETURN && _fs->_traps > 0) _fs->AddInstruction(_OP_POPTRAP, _fs->_traps, 0);
                    _fs->_returnexp = -1;
                    // 0xFF in the first operand stands for no value, where the branch above passes
                    // 1 and a slot.
                    _fs->AddInstruction(op, 0xFF);
                }
                break;
            }
            case TK_BREAK:
                LoopJump(_fs->_breaktargets, _fs->_unresolvedbreaks, "'break' has to be in a loop block");
                break;
            case TK_CONTINUE:
                LoopJump(_fs->_continuetargets, _fs->_unresolvedcontinues,
                         "'continue' has to be in a loop block");
                break;
            case TK_FUNCTION: FunctionStatement(); break;
            case TK_CLASS: ClassStatement(); break;
            case TK_ENUM: EnumStatement(); break;
            case '{': {
                // Locals declared in the block end with it, and their slots become free for what
                // follows.
                SQInteger stacksize = _fs->GetStackSize();
                Lex();
                Statements();
                Expect('}');
                _fs->SetStackSize(stacksize);
                break;
            }
            case TK_TRY: TryCatchStatement(); break;
            case TK_THROW:
                Lex();
                CommaExpr();
                _fs->AddInstruction(_OP_THROW, _fs->PopTarget());
                break;
            // Handled wholly at compile time: the value goes into the shared state's _consts table
            // and no instruction is emitted for it. Only literals are accepted, see
            // ExpectScalar().
            case TK_CONST: {
                Lex();
                SQObjectPtr id = Expect(TK_IDENTIFIER);
                Expect('=');
                SQObjectPtr val = ExpectScalar();
                OptionalSemicolon();
                if (sq_type(_ss(_vm)->_consts) == OT_TABLE) _table(_ss(_vm)->_consts)->NewSlot(id, val);
                break;
            }
            default:
                CommaExpr();
                // The result of an expression statement is unused; without this pop its slot would
                // stay taken for the rest of the function.
                _fs->PopTarget();
                break;
        }
        // Keeps the next instruction from being merged with the last one of this statement,
        // because a jump may be patched to land between the two.
        _fs->SnoozeOpt();
    }

    // Object, key and value were pushed in this order, so they come off in reverse. The result
    // gets a target of its own, which lets an assignment serve as a value in a larger expression.
    void EmitDerefOp(SQOpcode op) {
        SQInteger val = _fs->PopTarget();
        SQInteger key = _fs->PopTarget();
        SQInteger src = _fs->PopTarget();
        _fs->AddInstruction(op, _fs->PushTarget(), src, key, val);
    }

    // Replaces object and key on the target stack with a single result. For the increment
    // instructions p3 carries the step, 1 or -1.
    void Emit2ArgsOP(SQOpcode op, SQInteger p3 = 0) {
        SQInteger p2 = _fs->PopTarget();  // key
        SQInteger p1 = _fs->PopTarget();  // object
        _fs->AddInstruction(op, _fs->PushTarget(), p1, p2, p3);
    }

    void EmitCompoundArith(SQInteger tok, bool deref) {
        SQInteger oper;
        switch (tok) {
            case TK_MINUSEQ: oper = '-'; break;
            case TK_PLUSEQ: oper = '+'; break;
            case TK_MULEQ: oper = '*'; break;
            case TK_DIVEQ: oper = '/'; break;
            case TK_MODEQ: oper = '%'; break;
            default: oper = 0; break;
        }
        // A field needs object, key, value, operator and target in one instruction, so two slots
        // are packed together: object slot 3 and value slot 5 give 0x00030005. Both numbers must
        // fit in 16 bits.
        if (deref) {
            SQInteger val = _fs->PopTarget();
            SQInteger key = _fs->PopTarget();
            SQInteger src = _fs->PopTarget();
            // object and value slots share the 32-bit operand
            _fs->AddInstruction(_OP_COMPARITH, _fs->PushTarget(),
                                (SQInteger)(((SQUnsignedInteger)src << 16) | (SQUnsignedInteger)val), key,
                                oper);
        } else {
            SQInteger src = _fs->PopTarget();
            // The local's slot is left on the target stack, since it is both the destination and
            // the value of the expression.
            SQInteger dst = _fs->TopTarget();
            _fs->AddInstruction(_OP_COMPARITHL, dst, dst, src, oper);
        }
    }

    // Iterative form of the right-recursive comma list; generates the same code.
    void CommaExpr() {
        Expression();
        while (_token == ',') {
            // Drops the value of the expression before the comma, so `a, b` evaluates both and
            // yields b.
            _fs->PopTarget();
            Lex();
            Expression();
        }
    }

    // Parses the left side first and learns from _deref whether it can be assigned. The right side
    // goes through Expression() again, so `a = b = 3` sets b first and then a. The returned state
    // tells the caller what the result refers to.
    ExpState Expression(bool funcarg = false) {
        Nest nest(this);
        PushExpState();
        exst()._class_or_delete = false;
        exst()._funcarg = funcarg;
        LogicalOrExp();
        switch (_token) {
            case '=':
            case TK_NEWSLOT:
            case TK_MINUSEQ:
            case TK_PLUSEQ:
            case TK_MULEQ:
            case TK_DIVEQ:
            case TK_MODEQ: {
                // Saved because parsing the right side moves _token on.
                SQInteger op = _token;
                SQInteger ds = exst()._deref;
                bool freevar = exst()._freevar;
                if (ds == DEREF_NO_DEREF) Error("%s", "can't assign expression");
                Lex();
                Expression();
                switch (op) {
                    case TK_NEWSLOT:
                        if (freevar) Error("%s", "free variables cannot be modified");
                        if (ds == DEREF_FIELD)
                            EmitDerefOp(_OP_NEWSLOT);
                        else
                            Error("%s", "can't 'create' a local slot");
                        break;
                    case '=':
                        if (freevar) Error("%s", "free variables cannot be modified");
                        if (ds == DEREF_FIELD) {
                            EmitDerefOp(_OP_SET);
                        } else {
                            // The value comes off, but the local's slot stays on the target stack
                            // as the result of the assignment.
                            SQInteger p2 = _fs->PopTarget();
                            SQInteger p1 = _fs->TopTarget();
                            _fs->AddInstruction(_OP_MOVE, p1, p2);
                        }
                        break;
                    default: EmitCompoundArith(op, ds == DEREF_FIELD); break;
                }
                break;
            }
            case '?': {
                Lex();
                _fs->AddInstruction(_OP_JZ, _fs->PopTarget());
                SQInteger jzpos = _fs->GetCurrentPos();
                // Both branches must leave their value in this one slot, since code after the
                // expression cannot know which branch ran. A branch that ends elsewhere, for
                // instance in a local's slot, gets a move.
                SQInteger trg = _fs->PushTarget();
                Expression();
                SQInteger first_exp = _fs->PopTarget();
                if (trg != first_exp) _fs->AddInstruction(_OP_MOVE, trg, first_exp);
                SQInteger endfirstexp = _fs->GetCurrentPos();
                _fs->AddInstruction(_OP_JMP, 0, 0);
                Expect(':');
                SQInteger jmppos = _fs->GetCurrentPos();
                Expression();
                SQInteger second_exp = _fs->PopTarget();
                if (trg != second_exp) _fs->AddInstruction(_OP_MOVE, trg, second_exp);
                // Example: JZ at 10, first branch at 11 and 12, JMP at 13, second branch at 14 and
                // 15. The JMP gets 15 - 13 = 2 and leads to 16, past the second branch; the JZ
                // gets 12 - 10 + 1 = 3 and leads to 14, its start.
                _fs->SetIntructionArg(jmppos, 1, _fs->GetCurrentPos() - jmppos);
                _fs->SetIntructionArg(jzpos, 1, endfirstexp - jzpos + 1);
                _fs->SnoozeOpt();
                break;
            }
        }
        return PopExpState();
    }

    typedef void (SQCompiler::*ExpFunc)();
    // Expects the operator as the current token and the left operand on the target stack. The
    // right operand lies on top and comes off first, so for `a - b` operand 1 is the slot of b and
    // operand 2 that of a. op3 is passed by value, so a caller can hand over _token before Lex()
    // replaces it.
    void BIN_EXP(SQOpcode op, ExpFunc f, SQInteger op3 = 0) {
        Lex();
        (this->*f)();
        SQInteger op1 = _fs->PopTarget();
        SQInteger op2 = _fs->PopTarget();
        _fs->AddInstruction(op, _fs->PushTarget(), op1, op2, op3);
    }

    // `a || b`, `a && b`: op jumps over the right operand when the left one decides.
    void ShortCircuitExp(SQOpcode op, ExpFunc rhs) {
        SQInteger first_exp = _fs->PopTarget();
        SQInteger trg = _fs->PushTarget();
        _fs->AddInstruction(op, trg, 0, first_exp, 0);
        SQInteger jpos = _fs->GetCurrentPos();
        if (trg != first_exp) _fs->AddInstruction(_OP_MOVE, trg, first_exp);
        Lex();
        (this->*rhs)();
        _fs->SnoozeOpt();
        SQInteger second_exp = _fs->PopTarget();
        if (trg != second_exp) _fs->AddInstruction(_OP_MOVE, trg, second_exp);
        _fs->SnoozeOpt();
        // The distance reaches to the last instruction emitted so far: a jump at 20 with the right
        // operand ending at 24 gets 4 and lands on 25.
        _fs->SetIntructionArg(jpos, 1, _fs->GetCurrentPos() - jpos);
    }

    void LogicalOrExp() {
        Nest nest(this);
        LogicalAndExp();
        // An if is enough here, because the right operand is parsed by LogicalOrExp() itself and
        // takes the rest of the chain: `a || b || c` groups as `a || (b || c)`.
        if (_token == TK_OR) ShortCircuitExp(_OP_OR, &SQCompiler::LogicalOrExp);
    }

    void LogicalAndExp() {
        Nest nest(this);
        BitwiseOrExp();
        // The operators in and instanceof share this level with &&. The right side of && takes up
        // an in that follows it, so `a && b in c` means `a && (b in c)`.
        for (;;) {
            switch (_token) {
                case TK_AND: ShortCircuitExp(_OP_AND, &SQCompiler::LogicalAndExp); break;
                case TK_IN: BIN_EXP(_OP_EXISTS, &SQCompiler::BitwiseOrExp); break;
                case TK_INSTANCEOF: BIN_EXP(_OP_INSTANCEOF, &SQCompiler::BitwiseOrExp); break;
                default: return;
            }
        }
    }

    // The levels from here down to MultExp() follow one pattern: parse an operand with the next
    // tighter level, then loop over their own operators. The loop makes them group from the left,
    // so `a - b - c` is `(a - b) - c`.
    void BitwiseOrExp() {
        BitwiseXorExp();
        while (_token == '|') BIN_EXP(_OP_BITW, &SQCompiler::BitwiseXorExp, BW_OR);
    }

    void BitwiseXorExp() {
        BitwiseAndExp();
        while (_token == '^') BIN_EXP(_OP_BITW, &SQCompiler::BitwiseAndExp, BW_XOR);
    }

    // Comparison binds tighter than &, as in C, so `a & b == c` means `a & (b == c)`.
    void BitwiseAndExp() {
        CompExp();
        while (_token == '&') BIN_EXP(_OP_BITW, &SQCompiler::CompExp, BW_AND);
    }

    // Equality and ordering share one level, unlike in C, so `a == b < c` is read as `(a == b) <
    // c`.
    void CompExp() {
        ShiftExp();
        for (;;) {
            switch (_token) {
                case TK_EQ: BIN_EXP(_OP_EQ, &SQCompiler::ShiftExp); break;
                case '>': BIN_EXP(_OP_CMP, &SQCompiler::ShiftExp, CMP_G); break;
                case '<': BIN_EXP(_OP_CMP, &SQCompiler::ShiftExp, CMP_L); break;
                case TK_GE: BIN_EXP(_OP_CMP, &SQCompiler::ShiftExp, CMP_GE); break;
                case TK_LE: BIN_EXP(_OP_CMP, &SQCompiler::ShiftExp, CMP_LE); break;
                case TK_NE: BIN_EXP(_OP_NE, &SQCompiler::ShiftExp); break;
                default: return;
            }
        }
    }

    void ShiftExp() {
        PlusExp();
        for (;;) {
            switch (_token) {
                case TK_USHIFTR: BIN_EXP(_OP_BITW, &SQCompiler::PlusExp, BW_USHIFTR); break;
                case TK_SHIFTL: BIN_EXP(_OP_BITW, &SQCompiler::PlusExp, BW_SHIFTL); break;
                case TK_SHIFTR: BIN_EXP(_OP_BITW, &SQCompiler::PlusExp, BW_SHIFTR); break;
                default: return;
            }
        }
    }

    void PlusExp() {
        MultExp();
        for (;;) {
            switch (_token) {
                case '+':
                case '-': BIN_EXP(_OP_ARITH, &SQCompiler::MultExp, _token); break;
                default: return;
            }
        }
    }

    void MultExp() {
        PrefixedExpr();
        for (;;) {
            switch (_token) {
                case '*':
                case '/':
                case '%': BIN_EXP(_OP_ARITH, &SQCompiler::PrefixedExpr, _token); break;
                default: return;
            }
        }
    }

    // True when the field just parsed is read (not assigned, called, created or incremented).
    bool NeedGet() {
        switch (_token) {
            case '=':
            case '(':
            case TK_NEWSLOT:
            case TK_PLUSPLUS:
            case TK_MINUSMINUS:
            case TK_PLUSEQ:
            case TK_MINUSEQ:
            case TK_MULEQ:
            case TK_DIVEQ:
            case TK_MODEQ: return false;
        }
        // While the target of class, delete or a prefix increment is parsed, a field is read only
        // if another access follows. In `delete a.b.c` the fields a and b are read, but c stays on
        // the target stack as object and key for _OP_DELETE.
        return !exst()._class_or_delete || (exst()._class_or_delete && (_token == '.' || _token == '['));
    }

    void PrefixedExpr() {
        Nest nest(this);
        // Tells a later call how the function was reached: a slot number for a local, outer value
        // or constant, and a negative number otherwise. The field cases below reset it to -1.
        SQInteger pos = Factor();
        for (;;) {
            switch (_token) {
                case '.': {
                    pos = -1;
                    Lex();
                    if (_token == TK_PARENT) {
                        Lex();
                        // The parent comes from an instruction of its own and leaves no key on the
                        // target stack, so an assignment, call or increment would have nothing to
                        // work on.
                        if (!NeedGet()) Error("%s", "parent cannot be set");
                        SQInteger src = _fs->PopTarget();
                        _fs->AddInstruction(_OP_GETPARENT, _fs->PushTarget(), src);
                    } else {
                        SQObjectPtr id = Expect(TK_IDENTIFIER);
                        _fs->AddInstruction(_OP_LOAD, _fs->PushTarget(), _fs->GetConstant(id));
                        // Without the read, object and key both stay on the target stack for the
                        // assignment, call or increment that follows.
                        if (NeedGet()) Emit2ArgsOP(_OP_GET);
                    }
                    exst()._deref = DEREF_FIELD;
                    exst()._freevar = false;
                    break;
                }
                case '[':
                    // At the start of a line a bracket could also open the next slot of a table,
                    // as in `a = 1` followed by `[k] = 2`. It is refused instead of being taken as
                    // an index into the value before it.
                    if (_lex._prevtoken == '\n')
                        Error("%s", "cannot brake deref/or comma needed after [exp]=exp slot declaration");
                    Lex();
                    Expression();
                    Expect(']');
                    pos = -1;
                    if (NeedGet()) Emit2ArgsOP(_OP_GET);
                    exst()._deref = DEREF_FIELD;
                    exst()._freevar = false;
                    break;
                case TK_MINUSMINUS:
                case TK_PLUSPLUS:
                    if (exst()._deref != DEREF_NO_DEREF && !IsEndOfStatement()) {
                        SQInteger token = _token;
                        Lex();
                        if (exst()._deref == DEREF_FIELD) {
                            Emit2ArgsOP(_OP_PINC, token == TK_MINUSMINUS ? -1 : 1);
                        } else {
                            SQInteger src = _fs->PopTarget();
                            _fs->AddInstruction(_OP_PINCL, _fs->PushTarget(), src, 0,
                                                token == TK_MINUSMINUS ? -1 : 1);
                        }
                    }
                    return;
                case '(': {
                    // FunctionCallArgs() needs the function's slot with the slot of this right
                    // above it. For `a.f()` the stack holds object and key, and _OP_PREPCALL turns
                    // them into that pair, with the object as this. A callee that is already a
                    // plain value gets a copy of slot 0, the caller's own this.
                    if (exst()._deref != DEREF_NO_DEREF) {
                        if (pos < 0) {
                            SQInteger key = _fs->PopTarget();
                            SQInteger table = _fs->PopTarget();
                            SQInteger closure = _fs->PushTarget();
                            SQInteger ttarget = _fs->PushTarget();
                            _fs->AddInstruction(_OP_PREPCALL, closure, key, table, ttarget);
                        } else {
                            _fs->AddInstruction(_OP_MOVE, _fs->PushTarget(), 0);
                        }
                    } else {
                        _fs->AddInstruction(_OP_MOVE, _fs->PushTarget(), 0);
                    }
                    // The result of a call is a plain value: it cannot be assigned, and in `f()()`
                    // the second call must take the path that copies this from slot 0.
                    exst()._deref = DEREF_NO_DEREF;
                    Lex();
                    FunctionCallArgs();
                    break;
                }
                default: return;
            }
        }
    }

    // Parses one operand and leaves it on the target stack. For an identifier the return value is
    // its _deref and for other operands -1, which PrefixedExpr() needs to set up a call.
    SQInteger Factor() {
        exst()._deref = DEREF_NO_DEREF;
        switch (_token) {
            case TK_STRING_LITERAL: {
                SQObject s = _fs->CreateString(_lex._svalue, (SQInteger)_lex._longstr.size() - 1);
                _fs->AddInstruction(_OP_LOAD, _fs->PushTarget(), _fs->GetConstant(s));
                Lex();
                break;
            }
            case TK_EMBED_DATA: {
                SQInteger size = _lex._nvalue;
                SQUserData* ud = SQUserData::Create(_ss(_vm), size);
                if (!ud) Error("%s", "out of memory");
                SQObjectPtr o(ud);
                // Copied before Lex() moves on, because _svalue points into the lexer's own
                // buffer.
                if (size > 0) std::memcpy(ud->_val, _lex._svalue, (size_t)size);
                _fs->KeepObject(o);
                _fs->AddInstruction(_OP_LOAD, _fs->PushTarget(), _fs->GetConstant(o));
                Lex();
                break;
            }
            case TK_VARGC:
                Lex();
                _fs->AddInstruction(_OP_VARGC, _fs->PushTarget());
                break;
            case TK_VARGV: {
                Lex();
                Expect('[');
                Expression();
                Expect(']');
                SQInteger src = _fs->PopTarget();
                _fs->AddInstruction(_OP_GETVARGV, _fs->PushTarget(), src);
                break;
            }
            case TK_IDENTIFIER:
            case TK_CONSTRUCTOR:
            case TK_THIS: {
                exst()._freevar = false;
                // A name is tried as a local, then as a declared outer value, then as a constant,
                // and what remains is a field of this. A local thus hides a constant of the same
                // name, and an unknown name is no compile error, because its lookup is left to run
                // time.
                SQObjectPtr id;
                switch (_token) {
                    case TK_IDENTIFIER: id = _fs->CreateString(_lex._svalue); break;
                    case TK_THIS: id = _fs->CreateString("this"); break;
                    case TK_CONSTRUCTOR: id = _fs->CreateString("constructor"); break;
                }
                SQInteger pos = -1;
                Lex();
                if ((pos = _fs->GetLocalVariable(id)) == -1) {
                    SQObject constant;
                    if ((pos = _fs->GetOuterVariable(id)) != -1) {
                        exst()._deref = _fs->PushTarget();
                        _fs->AddInstruction(_OP_LOADFREEVAR, exst()._deref, pos);
                        exst()._freevar = true;
                    } else if (_fs->IsConstant(id, constant)) {
                        SQObjectPtr constval;
                        // A constant that is a table comes from an enum. A member name must follow
                        // and is replaced by its value now, so the enum itself cannot be used as a
                        // value.
                        if (sq_type(constant) == OT_TABLE) {
                            Expect('.');
                            SQObjectPtr constid = Expect(TK_IDENTIFIER);
                            if (!_table(constant)->Get(constid, constval)) {
                                Error("invalid constant [%s.%s]", _stringval(id), _stringval(constid));
                            }
                        } else {
                            constval = constant;
                        }
                        exst()._deref = _fs->PushTarget();
                        SQObjectType ctype = sq_type(constval);
                        // The mask lets 0 to 0x7FFFFFFF travel inside the instruction. A value
                        // such as -1 has higher bits set and goes through GetConstant() instead.
                        if (ctype == OT_INTEGER && (_integer(constval) & ~0x7FFFFFFF) == 0) {
                            _fs->AddInstruction(_OP_LOADINT, exst()._deref, _integer(constval));
                        } else if (ctype == OT_FLOAT) {
                            SQFloat f = _float(constval);
                            int32_t bits;
                            // Copies the bit pattern and does not convert the number: 1.0 travels
                            // as 0x3F800000. This counts on a 32-bit SQFloat.
                            std::memcpy(&bits, &f, sizeof(bits));
                            _fs->AddInstruction(_OP_LOADFLOAT, exst()._deref, bits);
                        } else {
                            _fs->AddInstruction(_OP_LOAD, exst()._deref, _fs->GetConstant(constval));
                        }
                        // _deref is the slot of a temporary copy and looks like that of a local;
                        // this flag is how a plain assignment tells the two apart and refuses.
                        exst()._freevar = true;
                    } else {
                        // Slot 0, which holds this, is pushed as the object and the name as the
                        // key, just as for an explicit field access.
                        _fs->PushTarget(0);
                        _fs->AddInstruction(_OP_LOAD, _fs->PushTarget(), _fs->GetConstant(id));
                        if (NeedGet()) Emit2ArgsOP(_OP_GET);
                        exst()._deref = DEREF_FIELD;
                    }
                } else {
                    // The local's own slot is pushed and no instruction is emitted, so code that
                    // needs a separate copy must move the value itself.
                    _fs->PushTarget(pos);
                    exst()._deref = pos;
                }
                return exst()._deref;
            }
            case TK_PARENT:
                Lex();
                _fs->AddInstruction(_OP_GETPARENT, _fs->PushTarget(), 0);
                break;
            case TK_DOUBLE_COLON:
                _fs->AddInstruction(_OP_LOADROOTTABLE, _fs->PushTarget());
                // There is no Lex() in this branch: the '.' case of PrefixedExpr() does it and
                // thereby steps past the double colon.
                exst()._deref = DEREF_FIELD;
                _token = '.';  // continue as a field access on the root table
                return -1;
            case TK_NULL:
                _fs->AddInstruction(_OP_LOADNULLS, _fs->PushTarget(), 1);
                Lex();
                break;
            case TK_INTEGER:
                if ((_lex._nvalue & ~0x7FFFFFFF) == 0) {
                    _fs->AddInstruction(_OP_LOADINT, _fs->PushTarget(), _lex._nvalue);
                } else {
                    _fs->AddInstruction(_OP_LOAD, _fs->PushTarget(), _fs->GetNumericConstant(_lex._nvalue));
                }
                Lex();
                break;
            case TK_FLOAT: {
                int32_t bits;
                std::memcpy(&bits, &_lex._fvalue, sizeof(bits));
                _fs->AddInstruction(_OP_LOADFLOAT, _fs->PushTarget(), bits);
                Lex();
                break;
            }
            case TK_TRUE:
            case TK_FALSE:
                _fs->AddInstruction(_OP_LOADBOOL, _fs->PushTarget(), _token == TK_TRUE ? 1 : 0);
                Lex();
                break;
            case '[': {
                _fs->AddInstruction(_OP_NEWARRAY, _fs->PushTarget());
                // The array's instruction is remembered so that the element count can be filled in
                // after the closing bracket: `[1, 2, 3]` patches in 3. Meanwhile the array stays
                // on top of the target stack and each value is popped off above it.
                SQInteger apos = _fs->GetCurrentPos(), key = 0;
                Lex();
                while (_token != ']') {
                    Expression();
                    if (_token == ',') Lex();
                    SQInteger val = _fs->PopTarget();
                    SQInteger array = _fs->TopTarget();
                    _fs->AddInstruction(_OP_APPENDARRAY, array, val);
                    key++;
                }
                _fs->SetIntructionArg(apos, 1, key);
                Lex();
                break;
            }
            case '{':
                // This must be the last instruction before ParseTableOrClass(), which takes the
                // current position as the one to patch with the number of keys.
                _fs->AddInstruction(_OP_NEWTABLE, _fs->PushTarget());
                Lex();
                ParseTableOrClass(',');
                break;
            case TK_FUNCTION: FunctionExp(_token); break;
            case TK_CLASS:
                Lex();
                ClassExp();
                break;
            case '-': UnaryOP(_OP_NEG); break;
            case '!': UnaryOP(_OP_NOT); break;
            case '~': UnaryOP(_OP_BWNOT); break;
            case TK_TYPEOF: UnaryOP(_OP_TYPEOF); break;
            case TK_RESUME: UnaryOP(_OP_RESUME); break;
            case TK_CLONE: UnaryOP(_OP_CLONE); break;
            case TK_MINUSMINUS:
            case TK_PLUSPLUS: PrefixIncDec(_token); break;
            case TK_DELETE: DeleteExpr(); break;
            case TK_DELEGATE: DelegateExpr(); break;
            case '(':
                Lex();
                // The inner expression has a state of its own, so _deref here remains
                // DEREF_NO_DEREF. Hence `(a) = 1` is refused, and `(a.f)()` calls f with the
                // caller's this instead of a.
                CommaExpr();
                Expect(')');
                break;
            default: Error("%s", "expression expected");
        }
        return -1;
    }

    void UnaryOP(SQOpcode op) {
        Lex();
        // The operand includes its accesses and calls but no binary operator: `-a.b` negates the
        // field, and `-a * b` is `(-a) * b`.
        PrefixedExpr();
        SQInteger src = _fs->PopTarget();
        _fs->AddInstruction(op, _fs->PushTarget(), src);
    }

    void FunctionCallArgs() {
        SQInteger nargs = 1;  // this
        while (_token != ')') {
            Expression(true);
            MoveIfCurrentTargetIsLocal();
            nargs++;
            if (_token == ',') {
                Lex();
                if (_token == ')') Error("%s", "expression expected, found ')'");
            }
        }
        Lex();
        // Comes off in the reverse of the push order: explicit arguments, this, then the function.
        // For `f(1, 2)` nargs is 3, so two slots go here, and the call finds its three arguments
        // from stackbase upwards.
        for (SQInteger i = 0; i < nargs - 1; i++) _fs->PopTarget();
        SQInteger stackbase = _fs->PopTarget();
        SQInteger closure = _fs->PopTarget();
        _fs->AddInstruction(_OP_CALL, _fs->PushTarget(), closure, stackbase, nargs);
    }

    // Fills the table or class whose slot is on top of the target stack, up to the terminator. The
    // separator also tells the two apart: ';' means a class body, where attributes and static are
    // allowed. Attribute tables are parsed by the same method with ',' and their own closing
    // token.
    void ParseTableOrClass(SQInteger separator, SQInteger terminator = '}') {
        Nest nest(this);
        SQInteger tpos = _fs->GetCurrentPos(), nkeys = 0;
        while (_token != terminator) {
            bool hasattrs = false;
            bool isstatic = false;
            if (separator == ';') {
                if (_token == TK_ATTR_OPEN) {
                    // Pushed ahead of key and value, so it lies below them and is popped last.
                    _fs->AddInstruction(_OP_NEWTABLE, _fs->PushTarget());
                    Lex();
                    ParseTableOrClass(',', TK_ATTR_CLOSE);
                    hasattrs = true;
                }
                if (_token == TK_STATIC) {
                    isstatic = true;
                    Lex();
                }
            }
            switch (_token) {
                case TK_FUNCTION:
                case TK_CONSTRUCTOR: {
                    SQInteger tk = _token;
                    Lex();
                    SQObjectPtr id = tk == TK_FUNCTION ? Expect(TK_IDENTIFIER)
                                                       : SQObjectPtr(_fs->CreateString("constructor"));
                    Expect('(');
                    // The name is loaded before the function is compiled, so that the key lies
                    // below the value on the target stack.
                    _fs->AddInstruction(_OP_LOAD, _fs->PushTarget(), _fs->GetConstant(id));
                    CreateFunction(id);
                    // CreateFunction() has just appended the prototype, so its index is the list's
                    // size minus one.
                    _fs->AddInstruction(_OP_CLOSURE, _fs->PushTarget(), (SQInteger)_fs->_functions.size() - 1,
                                        0);
                    break;
                }
                case '[':
                    Lex();
                    CommaExpr();
                    Expect(']');
                    Expect('=');
                    Expression();
                    break;
                default: {
                    SQObjectPtr id = Expect(TK_IDENTIFIER);
                    _fs->AddInstruction(_OP_LOAD, _fs->PushTarget(), _fs->GetConstant(id));
                    Expect('=');
                    Expression();
                }
            }
            if (_token == separator) Lex();  // optional comma/semicolon
            nkeys++;
            SQInteger val = _fs->PopTarget();
            SQInteger key = _fs->PopTarget();
            if (hasattrs) _fs->PopTarget();
            // Flags, table, key and value fill the four operands, so the presence of an attribute
            // table can be told only by a flag.
            unsigned flags =
                (hasattrs ? SQ_NEW_SLOT_ATTRIBUTES_FLAG : 0) | (isstatic ? SQ_NEW_SLOT_STATIC_FLAG : 0);
            SQInteger table = _fs->TopTarget();
            _fs->AddInstruction(_OP_NEWSLOTA, (SQInteger)flags, table, key, val);
        }
        // Left out for a class, whose instruction keeps the base class's slot in this operand.
        if (separator == ',') _fs->SetIntructionArg(tpos, 1, nkeys);  // table size hint
        Lex();
    }

    void LocalDeclStatement() {
        do {
            Lex();
            SQObjectPtr varname = Expect(TK_IDENTIFIER);
            if (_token == '=') {
                Lex();
                Expression();
                SQInteger src = _fs->PopTarget();
                SQInteger dest = _fs->PushTarget();
                // A temporary result already sits in dest, because the pop has just freed that
                // slot. The move is needed when the value lies elsewhere, as in `local a = b` with
                // b a local.
                if (dest != src) _fs->AddInstruction(_OP_MOVE, dest, src);
            } else {
                _fs->AddInstruction(_OP_LOADNULLS, _fs->PushTarget(), 1);
            }
            // The pop frees the slot and PushLocalVariable() takes it over, so the value is
            // already in place. Declaring the name only now means that in `local x = x` the right
            // side refers to an earlier x.
            _fs->PopTarget();
            _fs->PushLocalVariable(varname);
        } while (_token == ',');
    }

    void IfStatement() {
        SQInteger jmppos;
        bool haselse = false;
        Lex();
        Expect('(');
        CommaExpr();
        Expect(')');
        _fs->AddInstruction(_OP_JZ, _fs->PopTarget());
        SQInteger jnepos = _fs->GetCurrentPos();
        SQInteger stacksize = _fs->GetStackSize();
        Statement();
        if (_token != '}' && _token != TK_ELSE) OptionalSemicolon();
        CleanStack(stacksize);
        SQInteger endifblock = _fs->GetCurrentPos();
        if (_token == TK_ELSE) {
            haselse = true;
            stacksize = _fs->GetStackSize();
            _fs->AddInstruction(_OP_JMP);
            jmppos = _fs->GetCurrentPos();
            Lex();
            Statement();
            OptionalSemicolon();
            CleanStack(stacksize);
            _fs->SetIntructionArg(jmppos, 1, _fs->GetCurrentPos() - jmppos);
        }
        // With the JZ at 5 and the body at 6 to 8 the distance is 3, which leads to 9. An else
        // branch puts its JMP at 9, and the extra 1 makes the JZ pass over it to 10.
        _fs->SetIntructionArg(jnepos, 1, endifblock - jnepos + (haselse ? 1 : 0));
    }

    // Loop bodies record break/continue jumps; they are patched when the loop ends.
    struct BreakableBlock {
        SQInteger nbreaks, ncontinues;
    };
    BreakableBlock BeginBreakableBlock() {
        // Nested loops share these lists, so their sizes at the start mark which pending jumps
        // belong to this loop.
        BreakableBlock b{(SQInteger)_fs->_unresolvedbreaks.size(),
                         (SQInteger)_fs->_unresolvedcontinues.size()};
        // Number of try blocks open inside the loop, none so far; TryCatchStatement() raises and
        // lowers it and LoopJump() reads it.
        _fs->_breaktargets.push_back(0);
        _fs->_continuetargets.push_back(0);
        return b;
    }
    // Call this after the loop's last instruction is emitted, because breaks are sent to the
    // position right after the current one. continue_target is the index just before the
    // instruction that continue should reach.
    void EndBreakableBlock(BreakableBlock b, SQInteger continue_target) {
        SQInteger nbreaks = (SQInteger)_fs->_unresolvedbreaks.size() - b.nbreaks;
        SQInteger ncontinues = (SQInteger)_fs->_unresolvedcontinues.size() - b.ncontinues;
        if (ncontinues > 0) ResolveContinues(_fs, ncontinues, continue_target);
        if (nbreaks > 0) ResolveBreaks(_fs, nbreaks);
        _fs->_breaktargets.pop_back();
        _fs->_continuetargets.pop_back();
    }

    void WhileStatement() {
        SQInteger jzpos, jmppos;
        SQInteger stacksize = _fs->GetStackSize();
        jmppos = _fs->GetCurrentPos();
        Lex();
        Expect('(');
        CommaExpr();
        Expect(')');
        BreakableBlock bb = BeginBreakableBlock();
        _fs->AddInstruction(_OP_JZ, _fs->PopTarget());
        jzpos = _fs->GetCurrentPos();
        stacksize = _fs->GetStackSize();
        Statement();
        CleanStack(stacksize);
        // Jumps back to the first instruction of the condition. With jmppos 9, the condition at 10
        // and 11, the JZ at 12 and the body up to 15, this jump sits at 16 with distance 9 - 15 -
        // 1 = -7, which leads to 10. The JZ then gets 16 - 12 = 4 and leads to 17.
        _fs->AddInstruction(_OP_JMP, 0, jmppos - _fs->GetCurrentPos() - 1);
        _fs->SetIntructionArg(jzpos, 1, _fs->GetCurrentPos() - jzpos);
        EndBreakableBlock(bb, jmppos);
    }

    void DoWhileStatement() {
        Lex();
        SQInteger jzpos = _fs->GetCurrentPos();
        SQInteger stacksize = _fs->GetStackSize();
        BreakableBlock bb = BeginBreakableBlock();
        Statement();
        CleanStack(stacksize);
        Expect(TK_WHILE);
        // Taken just before the condition is compiled, so continue still tests it instead of going
        // straight back to the top of the body.
        SQInteger continuetrg = _fs->GetCurrentPos();
        Expect('(');
        CommaExpr();
        Expect(')');
        _fs->AddInstruction(_OP_JNZ, _fs->PopTarget(), jzpos - _fs->GetCurrentPos() - 1);
        EndBreakableBlock(bb, continuetrg);
    }

    void ForStatement() {
        Lex();
        SQInteger stacksize = _fs->GetStackSize();
        Expect('(');
        if (_token == TK_LOCAL) {
            LocalDeclStatement();
        } else if (_token != ';') {
            CommaExpr();
            _fs->PopTarget();
        }
        Expect(';');
        _fs->SnoozeOpt();
        SQInteger jmppos = _fs->GetCurrentPos();
        // Stays -1 when the condition is left out; then there is no exit jump, and the loop ends
        // by other means such as break or return.
        SQInteger jzpos = -1;
        if (_token != ';') {
            CommaExpr();
            _fs->AddInstruction(_OP_JZ, _fs->PopTarget());
            jzpos = _fs->GetCurrentPos();
        }
        Expect(';');
        _fs->SnoozeOpt();
        // The step expression is read before the body but must run after it. Its instructions are
        // copied out, removed here and added again behind the body; they move as one block, so
        // relative jumps among them stay right.
        SQInteger expstart = _fs->GetCurrentPos() + 1;
        if (_token != ')') {
            CommaExpr();
            _fs->PopTarget();
        }
        Expect(')');
        _fs->SnoozeOpt();
        SQInteger expend = _fs->GetCurrentPos();
        // If the position was 20 before the step and it took two instructions, expstart is 21 and
        // expend 22, which gives 2. With no step expend stays 20 and the size is 0.
        SQInteger expsize = (expend - expstart) + 1;
        std::vector<SQInstruction> exp;
        if (expsize > 0) {
            for (SQInteger i = 0; i < expsize; i++) exp.push_back(_fs->GetInstruction(expstart + i));
            _fs->PopInstructions(expsize);
        }
        BreakableBlock bb = BeginBreakableBlock();
        Statement();
        // Lies just before the step, so continue runs the step and then the condition.
        SQInteger continuetrg = _fs->GetCurrentPos();
        for (SQInstruction& i : exp) _fs->AddInstruction(i);
        _fs->AddInstruction(_OP_JMP, 0, jmppos - _fs->GetCurrentPos() - 1, 0);
        if (jzpos > 0) _fs->SetIntructionArg(jzpos, 1, _fs->GetCurrentPos() - jzpos);
        CleanStack(stacksize);
        EndBreakableBlock(bb, continuetrg);
    }

    void ForEachStatement() {
        SQObjectPtr idxname, valname;
        Lex();
        Expect('(');
        valname = Expect(TK_IDENTIFIER);
        if (_token == ',') {
            idxname = valname;
            Lex();
            valname = Expect(TK_IDENTIFIER);
        } else {
            // A script identifier cannot contain '@', so the hidden variables cannot clash with a
            // name in the script.
            idxname = _fs->CreateString("@INDEX@");
        }
        Expect(TK_IN);
        SQInteger stacksize = _fs->GetStackSize();
        Expression();
        Expect(')');
        SQInteger container = _fs->TopTarget();
        // Index, value and iterator are declared one after the other and so get consecutive slots.
        // The loop instructions receive only the first of them, so the order of the three must not
        // change.
        SQInteger indexpos = _fs->PushLocalVariable(idxname);
        _fs->AddInstruction(_OP_LOADNULLS, indexpos, 1);
        SQInteger valuepos = _fs->PushLocalVariable(valname);
        _fs->AddInstruction(_OP_LOADNULLS, valuepos, 1);
        SQInteger itrpos = _fs->PushLocalVariable(_fs->CreateString("@ITERATOR@"));
        _fs->AddInstruction(_OP_LOADNULLS, itrpos, 1);
        SQInteger jmppos = _fs->GetCurrentPos();
        _fs->AddInstruction(_OP_FOREACH, container, 0, indexpos);
        SQInteger foreachpos = _fs->GetCurrentPos();
        _fs->AddInstruction(_OP_POSTFOREACH, container, 0, indexpos);
        BreakableBlock bb = BeginBreakableBlock();
        Statement();
        _fs->AddInstruction(_OP_JMP, 0, jmppos - _fs->GetCurrentPos() - 1);
        _fs->SetIntructionArg(foreachpos, 1, _fs->GetCurrentPos() - foreachpos);
        _fs->SetIntructionArg(foreachpos + 1, 1, _fs->GetCurrentPos() - foreachpos);
        CleanStack(stacksize);
        // Leads continue to _OP_FOREACH itself, which moves on to the next element.
        EndBreakableBlock(bb, foreachpos - 1);
    }

    void SwitchStatement() {
        Lex();
        Expect('(');
        CommaExpr();
        Expect(')');
        Expect('{');
        SQInteger expr = _fs->TopTarget();
        bool bfirst = true;
        SQInteger tonextcondjmp = -1;
        SQInteger skipcondjmp = -1;
        SQInteger nbreaks = (SQInteger)_fs->_unresolvedbreaks.size();
        // Only break gets a new level; a continue inside the switch belongs to the loop around it.
        _fs->_breaktargets.push_back(0);
        while (_token == TK_CASE) {
            if (!bfirst) {
                // Ends the previous section with a jump over the next test, which makes sections
                // fall through. With the first JZ at 6 and its body to 8, this JMP is at 9 and the
                // JZ gets 3, leading to the second test at 10. If that test ends with its JZ at
                // 12, the JMP gets 12 - 9 = 3 and leads to the second body at 13.
                _fs->AddInstruction(_OP_JMP, 0, 0);
                skipcondjmp = _fs->GetCurrentPos();
                _fs->SetIntructionArg(tonextcondjmp, 1, _fs->GetCurrentPos() - tonextcondjmp);
            }
            Lex();
            Expression();
            Expect(':');
            SQInteger trg = _fs->PopTarget();
            _fs->AddInstruction(_OP_EQ, trg, trg, expr);
            _fs->AddInstruction(_OP_JZ, trg, 0);
            if (skipcondjmp != -1) _fs->SetIntructionArg(skipcondjmp, 1, _fs->GetCurrentPos() - skipcondjmp);
            tonextcondjmp = _fs->GetCurrentPos();
            SQInteger stacksize = _fs->GetStackSize();
            Statements();
            _fs->SetStackSize(stacksize);
            bfirst = false;
        }
        // If no test matched, the last one leads here, to the default section or to the end of the
        // switch. A last case without break falls into the same place.
        if (tonextcondjmp != -1)
            _fs->SetIntructionArg(tonextcondjmp, 1, _fs->GetCurrentPos() - tonextcondjmp);
        // The default section has to come last: a case after it stops Statements(), and then the
        // closing brace is missing.
        if (_token == TK_DEFAULT) {
            Lex();
            Expect(':');
            SQInteger stacksize = _fs->GetStackSize();
            Statements();
            _fs->SetStackSize(stacksize);
        }
        Expect('}');
        // Removes the switch value, which stayed on the target stack so that the tests could
        // compare against it.
        _fs->PopTarget();
        nbreaks = (SQInteger)_fs->_unresolvedbreaks.size() - nbreaks;
        if (nbreaks > 0) ResolveBreaks(_fs, nbreaks);
        _fs->_breaktargets.pop_back();
    }

    void FunctionStatement() {
        Lex();
        SQObjectPtr id = Expect(TK_IDENTIFIER);
        // Starts with this as the object. `function a::b::c()` reads a from this and b from a,
        // then creates slot c in b; without a double colon the function becomes a slot of this
        // itself.
        _fs->PushTarget(0);
        _fs->AddInstruction(_OP_LOAD, _fs->PushTarget(), _fs->GetConstant(id));
        if (_token == TK_DOUBLE_COLON) Emit2ArgsOP(_OP_GET);
        while (_token == TK_DOUBLE_COLON) {
            Lex();
            id = Expect(TK_IDENTIFIER);
            _fs->AddInstruction(_OP_LOAD, _fs->PushTarget(), _fs->GetConstant(id));
            if (_token == TK_DOUBLE_COLON) Emit2ArgsOP(_OP_GET);
        }
        Expect('(');
        CreateFunction(id);
        _fs->AddInstruction(_OP_CLOSURE, _fs->PushTarget(), (SQInteger)_fs->_functions.size() - 1, 0);
        EmitDerefOp(_OP_NEWSLOT);
        _fs->PopTarget();
    }

    // The slot after `class`, `delete`, `++` or `--`: parsed without dereferencing its last part.
    ExpState SlotTargetExpr() {
        PushExpState();
        exst()._class_or_delete = true;
        exst()._funcarg = false;
        PrefixedExpr();
        return PopExpState();
    }

    void ClassStatement() {
        Lex();
        ExpState es = SlotTargetExpr();
        if (es._deref == DEREF_NO_DEREF) Error("%s", "invalid class name");
        if (es._deref == DEREF_FIELD) {
            // Object and key of the new slot are still on the target stack, and the class value
            // lands above them, which is the layout EmitDerefOp() takes apart.
            ClassExp();
            EmitDerefOp(_OP_NEWSLOT);
            _fs->PopTarget();
        } else {
            Error("%s", "cannot create a class in a local with the syntax(class <local>)");
        }
    }

    // Accepts a literal integer, float or string, with a minus sign allowed before numbers only.
    // Constants and enum members need their value at compile time, so expressions are not taken.
    SQObjectPtr ExpectScalar() {
        SQObjectPtr val;
        switch (_token) {
            case TK_INTEGER: val = SQObjectPtr(_lex._nvalue); break;
            case TK_FLOAT: val = SQObjectPtr(_lex._fvalue); break;
            case TK_STRING_LITERAL:
                val = _fs->CreateString(_lex._svalue, (SQInteger)_lex._longstr.size() - 1);
                break;
            case '-':
                Lex();
                switch (_token) {
                    case TK_INTEGER:
                        // Negated as an unsigned number, where wrapping is well defined; negating
                        // the smallest signed integer directly would overflow.
                        val = SQObjectPtr((SQInteger)(0u - (SQUnsignedInteger)_lex._nvalue));
                        break;
                    case TK_FLOAT: val = SQObjectPtr(-_lex._fvalue); break;
                    default: Error("%s", "scalar expected : integer,float");
                }
                break;
            default: Error("%s", "scalar expected : integer,float or string");
        }
        Lex();
        return val;
    }

    void EnumStatement() {
        Lex();
        SQObjectPtr id = Expect(TK_IDENTIFIER);
        Expect('{');
        SQObjectPtr table = _fs->CreateTable();
        SQInteger nval = 0;
        while (_token != '}') {
            SQObjectPtr key = Expect(TK_IDENTIFIER);
            SQObjectPtr val;
            if (_token == '=') {
                Lex();
                val = ExpectScalar();
            } else {
                // The counter moves on only for members without an explicit value: `enum E { A, B
                // = 10, C }` gives A = 0, B = 10 and C = 1.
                val = SQObjectPtr(nval++);
            }
            _table(table)->NewSlot(key, val);
            if (_token == ',') Lex();
        }
        if (sq_type(_ss(_vm)->_consts) == OT_TABLE) _table(_ss(_vm)->_consts)->NewSlot(id, table);
        Lex();
    }

    void TryCatchStatement() {
        Lex();
        _fs->AddInstruction(_OP_PUSHTRAP, 0, 0);
        // A return has to pop the traps of the whole function, while break and continue pop just
        // those opened inside their own loop, so the three counts are kept apart.
        _fs->_traps++;
        if (!_fs->_breaktargets.empty()) _fs->_breaktargets.back()++;
        if (!_fs->_continuetargets.empty()) _fs->_continuetargets.back()++;
        SQInteger trappos = _fs->GetCurrentPos();
        Statement();
        // Lowered before the catch block is compiled, because the trap is gone by then and a
        // return or break in that block must not pop it again.
        _fs->_traps--;
        _fs->AddInstruction(_OP_POPTRAP, 1, 0);
        if (!_fs->_breaktargets.empty()) _fs->_breaktargets.back()--;
        if (!_fs->_continuetargets.empty()) _fs->_continuetargets.back()--;
        _fs->AddInstruction(_OP_JMP, 0, 0);
        SQInteger jmppos = _fs->GetCurrentPos();
        // With _OP_PUSHTRAP at 4, the body up to 7, _OP_POPTRAP at 8 and the JMP at 9, the
        // distance is 5 and leads to 10, the start of the catch block. The JMP takes a run without
        // an error past that block.
        _fs->SetIntructionArg(trappos, 1, _fs->GetCurrentPos() - trappos);
        Expect(TK_CATCH);
        Expect('(');
        SQObjectPtr exid = Expect(TK_IDENTIFIER);
        Expect(')');
        SQInteger stacksize = _fs->GetStackSize();
        SQInteger ex_target = _fs->PushLocalVariable(exid);
        // The slot of the catch variable is known only now, after the try body, so it is patched
        // into the trap instruction.
        _fs->SetIntructionArg(trappos, 0, ex_target);
        Statement();
        _fs->SetIntructionParams(jmppos, 0, _fs->GetCurrentPos() - jmppos, 0);
        CleanStack(stacksize);
    }

    void FunctionExp(SQInteger ftype) {
        Lex();
        Expect('(');
        SQObjectPtr noname;
        CreateFunction(noname);
        _fs->AddInstruction(_OP_CLOSURE, _fs->PushTarget(), (SQInteger)_fs->_functions.size() - 1,
                            ftype == TK_FUNCTION ? 0 : 1);
    }

    void ClassExp() {
        // -1 in base or attrs tells _OP_CLASS that this part is absent.
        SQInteger base = -1;
        SQInteger attrs = -1;
        if (_token == TK_EXTENDS) {
            Lex();
            Expression();
            base = _fs->TopTarget();
        }
        if (_token == TK_ATTR_OPEN) {
            Lex();
            _fs->AddInstruction(_OP_NEWTABLE, _fs->PushTarget());
            ParseTableOrClass(',', TK_ATTR_CLOSE);
            attrs = _fs->TopTarget();
        }
        Expect('{');
        // Attributes were pushed last and so come off first. Popping frees just the slot numbers;
        // the values are still there when _OP_CLASS, the next instruction, reads them.
        if (attrs != -1) _fs->PopTarget();
        if (base != -1) _fs->PopTarget();
        _fs->AddInstruction(_OP_CLASS, _fs->PushTarget(), base, attrs);
        ParseTableOrClass(';');
    }

    void DelegateExpr() {
        Lex();
        CommaExpr();
        Expect(':');
        CommaExpr();
        // The expression before the colon is the delegate and was pushed first, so the table comes
        // off the target stack before it.
        SQInteger table = _fs->PopTarget(), delegate = _fs->PopTarget();
        _fs->AddInstruction(_OP_DELEGATE, _fs->PushTarget(), table, delegate);
    }

    void DeleteExpr() {
        Lex();
        ExpState es = SlotTargetExpr();
        if (es._deref == DEREF_NO_DEREF) Error("%s", "can't delete an expression");
        // The last field was left unread by SlotTargetExpr(), so object and key are both at hand
        // for the delete.
        if (es._deref == DEREF_FIELD)
            Emit2ArgsOP(_OP_DELETE);
        else
            Error("%s", "cannot delete a local");
    }

    void PrefixIncDec(SQInteger token) {
        Lex();
        ExpState es = SlotTargetExpr();
        if (es._deref == DEREF_FIELD) {
            Emit2ArgsOP(_OP_INC, token == TK_MINUSMINUS ? -1 : 1);
        } else {
            SQInteger src = _fs->PopTarget();
            _fs->AddInstruction(_OP_INCL, _fs->PushTarget(), src, 0, token == TK_MINUSMINUS ? -1 : 1);
        }
    }

    // Compiles one function and appends its prototype to _functions of the enclosing function. The
    // opening parenthesis must already be consumed, and the caller has to emit _OP_CLOSURE right
    // afterwards, while the slots with the default values still hold them.
    void CreateFunction(const SQObjectPtr& name) {
        Nest nest(this);
        SQFuncState* funcstate = _fs->PushChildState(_ss(_vm));
        funcstate->_name = name;
        funcstate->AddParameter(_fs->CreateString("this"));
        funcstate->_sourcename = _sourcename;
        SQInteger defparams = 0;
        while (_token != ')') {
            if (_token == TK_VARPARAMS) {
                // The opposite order is covered as well, since nothing but the closing parenthesis
                // may follow the variable arguments mark.
                if (defparams > 0)
                    Error("%s", "function with default parameters cannot have variable number of parameters");
                funcstate->_varparams = true;
                Lex();
                if (_token != ')') Error("%s", "expected ')'");
                break;
            }
            SQObjectPtr paramname = Expect(TK_IDENTIFIER);
            funcstate->AddParameter(paramname);
            if (_token == '=') {
                Lex();
                // _fs is still the enclosing function here, so the default is evaluated there when
                // the closure is created, not at each call. The new function records only the slot
                // that holds it.
                Expression();
                funcstate->AddDefaultParam(_fs->TopTarget());
                defparams++;
            } else if (defparams > 0) {
                // Once a parameter has a default, the ones after it need one too, so that missing
                // arguments can be filled in from the end.
                Error("%s", "expected '='");
            }
            if (_token == ',')
                Lex();
            else if (_token != ')')
                Error("%s", "expected ')' or ','");
        }
        Expect(')');
        // The defaults stayed on the enclosing function's target stack while the list was read, so
        // that each kept a slot of its own.
        for (SQInteger n = 0; n < defparams; n++) _fs->PopTarget();
        if (_token == ':') {
            Lex();
            Expect('(');
            while (_token != ')') {
                // Names in this second list become outer values of the new function, which
                // Factor() finds after its locals.
                SQObjectPtr paramname = Expect(TK_IDENTIFIER);
                funcstate->AddOuterValue(paramname);
                if (_token == ',')
                    Lex();
                else if (_token != ')')
                    Error("%s", "expected ')' or ','");
            }
            Lex();
        }
        SQFuncState* currchunk = _fs;
        // From here on the parsing methods emit into the new function; the old state must be put
        // back before its list is touched below.
        _fs = funcstate;
        Statement();
        // If the lexer has already gone past a line break, its current line belongs to the next
        // token, so the line of the last token is taken for the end of the body.
        funcstate->AddLineInfos(_lex._prevtoken == '\n' ? _lex._lasttokenline : _lex._currentline, _lineinfo,
                                true);
        // Covers a body that reaches its end without a return statement.
        funcstate->AddInstruction(_OP_RETURN, -1);
        funcstate->SetStackSize(0);
        SQObjectPtr func(funcstate->BuildProto());
        _fs = currchunk;
        // func keeps its own reference to the finished prototype, so the child state can be
        // dropped right after this.
        _fs->_functions.push_back(func);
        _fs->PopChildState();
    }

    // Patches the newest ntoresolve jumps, which belong to the loop or switch now ending, and
    // leaves older entries to the blocks around it. A break at 12 with the last instruction at 20
    // gets 8 and leads to 21.
    void ResolveBreaks(SQFuncState* funcstate, SQInteger ntoresolve) {
        while (ntoresolve > 0 && !funcstate->_unresolvedbreaks.empty()) {
            SQInteger pos = funcstate->_unresolvedbreaks.back();
            funcstate->_unresolvedbreaks.pop_back();
            funcstate->SetIntructionParams(pos, 0, funcstate->GetCurrentPos() - pos, 0);
            ntoresolve--;
        }
    }

    void ResolveContinues(SQFuncState* funcstate, SQInteger ntoresolve, SQInteger targetpos) {
        while (ntoresolve > 0 && !funcstate->_unresolvedcontinues.empty()) {
            SQInteger pos = funcstate->_unresolvedcontinues.back();
            funcstate->_unresolvedcontinues.pop_back();
            // The jump lands one past targetpos: from 15 with targetpos 9 the distance is -6,
            // which leads to 10.
            funcstate->SetIntructionParams(pos, 0, targetpos - pos, 0);
            ntoresolve--;
        }
    }

    SQVM* _vm;
    bool _lineinfo;
    bool _raiseerror;
    SQInteger _token = 0;
    // The function that receives instructions now; CreateFunction() swaps it while a nested body
    // is compiled.
    SQFuncState* _fs = nullptr;
    SQObjectPtr _sourcename;
    SQLexer _lex;
    int _nesting = 0;
    // A stack with one entry for each expression being parsed, so a nested expression cannot
    // disturb what the outer one knows about its target.
    std::vector<ExpState> _expstates;
    SQChar _compilererror[512];
    SQLEXREADFUNC _rg = nullptr;
    SQUserPointer _up = nullptr;
};

// Function states copy the name when they are set up, so a new name applies to functions begun
// after this call and to error reports, not to functions already started.
void SetSourceName(SQCompiler* compiler, const SQChar* name) {
    if (compiler && name) compiler->SetSourceName(name);
}

bool Compile(SQVM* vm, SQLEXREADFUNC rg, SQUserPointer up, const SQChar* sourcename, SQObjectPtr& out,
             bool raiseerror, bool lineinfo) {
    // One compiler object serves one script, so no parsing state carries over from one call to the
    // next.
    SQCompiler p(vm, rg, up, sourcename, raiseerror, lineinfo);
    return p.Compile(out);
}

// The interpreter: the instruction loop (switch dispatch over a register stack) and the object
// operations it performs: arithmetic, comparison, lookups with delegation and metamethods,
// slots, cloning and errors. Frames and calls live in sqvmcall.cpp, the stack in sqvmstack.cpp.
#include <cmath>

#include "sqpcheader.h"
#include "sqarray.h"
#include "sqclass.h"
#include "sqclocale.h"
#include "sqclosure.h"
#include "sqfuncproto.h"
#include "sqopcodes.h"
#include "sqstring.h"
#include "sqtable.h"
#include "squserdata.h"
#include "sqvm.h"

// Runs bytecode and performs the object operations behind it. Execute enters a frame for a call, a
// generator or a suspended thread, then loops over instructions whose operands are registers
// counted from _stackbase, handing harder cases to helpers such as Get, Set, ARITH_OP and
// FOREACH_OP. A helper that fails leaves its error in _lasterror and returns false; the loop then
// jumps to exception_trap, which either resumes at a handler or unwinds this run's frames and
// returns false. Helpers push a metamethod's arguments just before CallMetaMethod and do not pop
// them afterwards, whereas after Call they pop them themselves.
#define SQ_TOP() (_stack[_top - 1])

// Delegate chains deeper than this are not followed by lookups.
#define SQ_MAX_LOOKUP_DEPTH 400

// ---- errors ------------------------------------------------------------------

void SQVM::Raise_Error(const SQChar* s, ...) {
    // The common case formats into this buffer. The return value n is the full length the message
    // needs, so a 600-character message gives 600, fails the size test below and is formatted
    // again into a scratch pad of 601 bytes.
    char local[512];
    va_list vl;
    va_start(vl, s);
    int n = cl_vsprintf(local, sizeof(local), s, vl);
    va_end(vl);
    if (n < 0) {
        _lasterror = SQString::Create(_ss(this), s, -1);
        return;
    }
    if ((size_t)n < sizeof(local)) {
        _lasterror = SQString::Create(_ss(this), local, n);
        return;
    }
    SQChar* buf = _sp(n + 1);
    // The first pass used up the argument list, so it has to be started again.
    va_start(vl, s);
    cl_vsprintf(buf, (size_t)n + 1, s, vl);
    va_end(vl);
    _lasterror = SQString::Create(_ss(this), buf, n);
}

// The value is stored as it is, so a script can throw a table or an instance and the handler
// receives that same object.
void SQVM::Raise_Error(const SQObjectPtr& desc) { _lasterror = desc; }

// Makes the short text used in error messages without running metamethods, so no script code runs
// while an error is being built. Floats show 14 digits here: 0.1 held in 32 bits reads
// 0.10000000149012, where ToString gives 0.1.
SQString* SQVM::PrintObjVal(const SQObject& o) {
    char buf[SQ_NUMBER_MAX_CHAR + 1];
    switch (sq_type(o)) {
        case OT_STRING: return _string(o);
        case OT_INTEGER:
            cl_sprintf(buf, sizeof(buf), "%d", _integer(o));
            return SQString::Create(_ss(this), buf);
        case OT_FLOAT:
            cl_sprintf(buf, sizeof(buf), "%.14g", (double)_float(o));
            return SQString::Create(_ss(this), buf);
        default: return SQString::Create(_ss(this), IdType2Name(sq_type(o)));
    }
}

void SQVM::Raise_IdxError(const SQObject& o) {
    SQObjectPtr oval = PrintObjVal(o);
    Raise_Error(_SC("the index '%.50s' does not exist"), _stringval(oval));
}

void SQVM::Raise_CompareError(const SQObject& o1, const SQObject& o2) {
    SQObjectPtr oval1 = PrintObjVal(o1), oval2 = PrintObjVal(o2);
    Raise_Error(_SC("comparsion between '%.50s' and '%.50s'"), _stringval(oval1), _stringval(oval2));
}

void SQVM::Raise_ParamTypeError(SQInteger nparam, SQInteger typemask, SQInteger t) {
    char exptypes[512];
    size_t len = 0;
    exptypes[0] = 0;
    SQInteger found = 0;
    for (SQInteger i = 0; i < 16; i++) {
        SQInteger mask = 0x00000001 << i;
        if (typemask & (mask)) {
            const char* name = IdType2Name((SQObjectType)mask);
            if (!name) continue;
            size_t nl = strlen(name);
            // The 2 leaves room for the bar and the terminator. When the next name does not fit,
            // the list is cut there instead of running past the buffer.
            if (len + nl + 2 >= sizeof(exptypes)) break;
            if (found > 0) exptypes[len++] = '|';
            found++;
            memcpy(exptypes + len, name, nl);
            len += nl;
            exptypes[len] = 0;
        }
    }
    const char* tn = IdType2Name((SQObjectType)t);
    Raise_Error(_SC("parameter %d has an invalid type '%s' ; expected: '%s'"), nparam, tn ? tn : "unknown",
                exptypes);
}

// ---- conversions -------------------------------------------------------------

void SQVM::ToString(const SQObjectPtr& o, SQObjectPtr& res) {
    char buf[SQ_NUMBER_MAX_CHAR + 32];
    switch (sq_type(o)) {
        case OT_STRING: res = o; return;
        case OT_FLOAT: cl_sprintf(buf, sizeof(buf), "%g", (double)_float(o)); break;
        case OT_INTEGER: cl_sprintf(buf, sizeof(buf), "%d", _integer(o)); break;
        case OT_BOOL: strcpy(buf, _integer(o) ? "true" : "false"); break;
        case OT_TABLE:
        case OT_USERDATA:
        case OT_INSTANCE:
            if (_delegable(o)->_delegate) {
                SQObjectPtr r;
                Push(o);
                // A metamethod that is absent, fails or returns something other than a string does
                // not stop the conversion; control drops to the default text below.
                if (CallMetaMethod(_delegable(o), MT_TOSTRING, 1, r)) {
                    if (sq_type(r) == OT_STRING) {
                        res = r;
                        return;
                    }
                }
            }
            // fall through
        default: cl_sprintf(buf, sizeof(buf), "(%s : 0x%p)", GetTypeName(o), (void*)(uintptr_t)_rawval(o));
    }
    res = SQString::Create(_ss(this), buf);
}

bool SQVM::StringCat(const SQObjectPtr& str, const SQObjectPtr& obj, SQObjectPtr& dest) {
    SQObjectPtr a, b;
    // Both texts are made before the scratch pad is taken, because ToString may run script code
    // and that code may use the same pad.
    ToString(str, a);
    ToString(obj, b);
    SQInteger l = _string(a)->_len, ol = _string(b)->_len;
    // The sum is taken in 64 bits, since two lengths can add up to more than a 32-bit integer
    // holds.
    if ((long long)l + (long long)ol > SQ_MAX_STRING_LENGTH) {
        Raise_Error(_SC("string too long"));
        return false;
    }
    // Under an execution budget, copying costs one unit per 4 KiB.
    if (_sharedstate->_opsleft >= 0 && !ChargeBudget(((long long)l + ol) >> 12)) return false;
    // _sp sizes the shared pad and _spval below returns it again. dest is written last, so it may
    // be the same variable as str or obj.
    SQChar* s = _sp(sq_rsl(l + ol + 1));
    memcpy(s, _stringval(a), sq_rsl(l));
    memcpy(s + l, _stringval(b), sq_rsl(ol));
    dest = SQString::Create(_ss(this), _spval, l + ol);
    return true;
}

void SQVM::TypeOf(const SQObjectPtr& obj1, SQObjectPtr& dest) {
    if (sq_isdelegable(obj1) && _delegable(obj1)->_delegate) {
        Push(obj1);
        if (CallMetaMethod(_delegable(obj1), MT_TYPEOF, 1, dest)) return;
    }
    dest = SQString::Create(_ss(this), GetTypeName(obj1));
}

// ---- arithmetic ----------------------------------------------------------------

bool SQVM::ArithMetaMethod(SQInteger op, const SQObjectPtr& o1, const SQObjectPtr& o2, SQObjectPtr& dest) {
    SQMetaMethod mm;
    switch (op) {
        case _SC('+'): mm = MT_ADD; break;
        case _SC('-'): mm = MT_SUB; break;
        case _SC('/'): mm = MT_DIV; break;
        case _SC('*'): mm = MT_MUL; break;
        case _SC('%'): mm = MT_MODULO; break;
        default: return false;
    }
    if (sq_isdelegable(o1) && _delegable(o1)->_delegate) {
        Push(o1);
        Push(o2);
        return CallMetaMethod(_delegable(o1), mm, 2, dest);
    }
    return false;
}

// Integer arithmetic wraps (two's complement); INT_MIN / -1 gives INT_MIN, INT_MIN % -1 gives 0.
// Float arithmetic of the numeric fast paths ('%' never comes here).
static inline SQFloat FloatArith(SQInteger op, SQFloat f1, SQFloat f2) {
    switch (op) {
        case '+': return f1 + f2;
        case '-': return f1 - f2;
        case '*': return f1 * f2;
        default: return f1 / f2;
    }
}

static inline bool IntArith(SQVM* v, SQUnsignedInteger op, SQInteger i1, SQInteger i2, SQInteger& res) {
    switch (op) {
        // Signed overflow is undefined in C++, so the sum is formed unsigned and converted back:
        // 2147483647 + 1 gives -2147483648.
        case '+': res = (SQInteger)((SQUnsignedInteger)i1 + (SQUnsignedInteger)i2); return true;
        case '-': res = (SQInteger)((SQUnsignedInteger)i1 - (SQUnsignedInteger)i2); return true;
        case '*': res = (SQInteger)((SQUnsignedInteger)i1 * (SQUnsignedInteger)i2); return true;
        case '/':
            if (i2 == 0) {
                v->Raise_Error(_SC("division by zero"));
                return false;
            }
            // Dividing INT_MIN by -1 overflows and can trap on x86, so this divisor is handled as
            // a negation: 0 - 0x80000000 wraps to 0x80000000 again. Other quotients drop the
            // fraction, so -7 / 2 is -3.
            if (i2 == -1)
                res = (SQInteger)(0u - (SQUnsignedInteger)i1);
            else
                res = i1 / i2;
            return true;
        case '%':
            if (i2 == 0) {
                v->Raise_Error(_SC("modulo by zero"));
                return false;
            }
            res = (i2 == -1) ? 0 : i1 % i2;
            return true;
        default: res = 0; return true;
    }
}

// Numbers are tried first, then text joining, then the left operand's metamethod. Two integers
// stay integers; one float on either side makes the whole operation a float one, so 7 / 2 is 3 but
// 7 / 2.0 is 3.5.
bool SQVM::ARITH_OP(SQUnsignedInteger op, SQObjectPtr& trg, const SQObjectPtr& o1, const SQObjectPtr& o2) {
    if (sq_isnumeric(o1) && sq_isnumeric(o2)) {
        if ((sq_type(o1) == OT_INTEGER) && (sq_type(o2) == OT_INTEGER)) {
            SQInteger res;
            // The result goes through a local, so trg may be the same register as o1 or o2.
            if (!IntArith(this, op, _integer(o1), _integer(o2), res)) return false;
            trg = res;
        } else {
            SQFloat res, f1 = sq_numtofloat(o1), f2 = sq_numtofloat(o2);
            switch (op) {
                case '+': res = f1 + f2; break;
                case '-': res = f1 - f2; break;
                case '/': res = f1 / f2; break;
                case '*': res = f1 * f2; break;
                // fmod keeps the sign of the left operand, as the integer case does, and a divisor
                // of 0.0 gives NaN instead of an error.
                case '%': res = SQFloat(fmod((double)f1, (double)f2)); break;
                default: res = 0x0f;
            }
            trg = res;
        }
    } else {
        // A string on either side wins over metamethods: adding a string to an instance that has
        // `_add` joins the texts and does not call it.
        if (op == '+' && (sq_type(o1) == OT_STRING || sq_type(o2) == OT_STRING)) {
            if (!StringCat(o1, o2, trg)) return false;
        } else if (!ArithMetaMethod(op, o1, o2, trg)) {
            Raise_Error(_SC("arith op %c on between '%s' and '%s'"), (int)op, GetTypeName(o1),
                        GetTypeName(o2));
            return false;
        }
    }
    return true;
}

// Shift counts use their low five bits, as the x86 hardware does. False for an unknown op.
static inline bool IntBitw(SQUnsignedInteger op, SQInteger i1, SQInteger i2, SQInteger& res) {
    // Masking keeps the shift below 32, as C++ leaves larger ones undefined; a count of 33 shifts
    // by 1.
    const SQUnsignedInteger sh = (SQUnsignedInteger)i2 & 31u;
    switch (op) {
        case BW_AND: res = i1 & i2; return true;
        case BW_OR: res = i1 | i2; return true;
        case BW_XOR: res = i1 ^ i2; return true;
        case BW_SHIFTL: res = (SQInteger)((SQUnsignedInteger)i1 << sh); return true;
        // Keeps the sign, so -8 >> 1 is -4; the unsigned shift below brings in zeros and gives
        // 2147483644.
        case BW_SHIFTR: res = i1 >> sh; return true;
        case BW_USHIFTR: res = (SQInteger)((SQUnsignedInteger)i1 >> sh); return true;
        default: return false;
    }
}

bool SQVM::BW_OP(SQUnsignedInteger op, SQObjectPtr& trg, const SQObjectPtr& o1, const SQObjectPtr& o2) {
    SQInteger res;
    if ((sq_type(o1) | sq_type(o2)) == OT_INTEGER) {
        if (!IntBitw(op, _integer(o1), _integer(o2), res)) {
            Raise_Error(_SC("internal vm error bitwise op failed"));
            return false;
        }
    } else {
        Raise_Error(_SC("bitwise op between '%s' and '%s'"), GetTypeName(o1), GetTypeName(o2));
        return false;
    }
    trg = res;
    return true;
}

bool SQVM::NEG_OP(SQObjectPtr& trg, const SQObjectPtr& o) {
    switch (sq_type(o)) {
        case OT_INTEGER: trg = (SQInteger)(0u - (SQUnsignedInteger)_integer(o)); return true;
        case OT_FLOAT: trg = -_float(o); return true;
        case OT_TABLE:
        case OT_USERDATA:
        case OT_INSTANCE:
            if (_delegable(o)->_delegate) {
                SQObjectPtr r;
                Push(o);
                if (CallMetaMethod(_delegable(o), MT_UNM, 1, r)) {
                    trg = r;
                    return true;
                }
            }
        default: break;
    }
    Raise_Error(_SC("attempt to negate a %s"), GetTypeName(o));
    return false;
}

#define SQ_RET_SUCCEED(exp) \
    {                       \
        result = (exp);     \
        return true;        \
    }
// Orders two values by the sign of result: negative, zero or positive. It returns false only when
// the pair cannot be ordered, and result is then untouched.
bool SQVM::ObjCmp(const SQObjectPtr& o1, const SQObjectPtr& o2, SQInteger& result) {
    if (sq_type(o1) == sq_type(o2)) {
        // Equal payloads of one type answer 0 at once: the same object, the same interned string
        // or the same number. `_cmp` is therefore not asked when an object is compared with
        // itself.
        if (_rawval(o1) == _rawval(o2)) SQ_RET_SUCCEED(0);
        SQObjectPtr res;
        switch (sq_type(o1)) {
            case OT_STRING: SQ_RET_SUCCEED(scstrcmp(_stringval(o1), _stringval(o2)));
            case OT_INTEGER:
                // CMP_OP looks only at the sign. The wrapping difference makes 5 against 3 give 2,
                // and 2000000000 against -2000000000 give -294967296, which reads as less.
                SQ_RET_SUCCEED(
                    (SQInteger)((SQUnsignedInteger)_integer(o1) - (SQUnsignedInteger)_integer(o2)));
            case OT_FLOAT: SQ_RET_SUCCEED((_float(o1) < _float(o2)) ? -1 : 1);
            case OT_TABLE:
            case OT_USERDATA:
            case OT_INSTANCE:
                if (_delegable(o1)->_delegate) {
                    Push(o1);
                    Push(o2);
                    // A successful `_cmp` leaves the switch so that its result is checked for
                    // being an integer; otherwise the objects are ordered by address, which says
                    // nothing about their content.
                    if (CallMetaMethod(_delegable(o1), MT_CMP, 2, res)) break;
                }
                // fall through
            default: SQ_RET_SUCCEED(_rawval(o1) < _rawval(o2) ? -1 : 1);
        }
        if (sq_type(res) != OT_INTEGER) {
            Raise_CompareError(o1, o2);
            return false;
        }
        SQ_RET_SUCCEED(_integer(res));
    } else {
        if (sq_isnumeric(o1) && sq_isnumeric(o2)) {
            // Mixed comparisons are exact (as the x87 build of stock compares them).
            double d1 = (sq_type(o1) == OT_INTEGER) ? (double)_integer(o1) : (double)_float(o1);
            // Widening both to double keeps 16777217 and 16777216.0 apart; as 32-bit floats they
            // would be equal.
            double d2 = (sq_type(o2) == OT_INTEGER) ? (double)_integer(o2) : (double)_float(o2);
            if (d1 == d2) {
                SQ_RET_SUCCEED(0);
            } else if (d1 < d2) {
                SQ_RET_SUCCEED(-1);
            }
            SQ_RET_SUCCEED(1);
        } else if (sq_type(o1) == OT_NULL) {
            // Null sorts below every value of another type and needs no metamethod.
            SQ_RET_SUCCEED(-1);
        } else if (sq_type(o2) == OT_NULL) {
            SQ_RET_SUCCEED(1);
        } else {
            Raise_CompareError(o1, o2);
            return false;
        }
    }
}

bool SQVM::CMP_OP(CmpOP op, const SQObjectPtr& o1, const SQObjectPtr& o2, SQObjectPtr& res) {
    SQInteger r;
    if (ObjCmp(o1, o2, r)) {
        switch (op) {
            case CMP_G: res = (r > 0); return true;
            case CMP_GE: res = (r >= 0); return true;
            case CMP_L: res = (r < 0); return true;
            case CMP_LE: res = (r <= 0); return true;
        }
        res = false;
        return true;
    }
    return false;
}

// Strings are interned, so equal content means the same pointer and one payload test covers every
// type. 1 == 1.0 goes through ObjCmp and is true, while other mixed types, such as 1 and "1", are
// unequal without an error. `_cmp` is not consulted.
bool SQVM::IsEqual(const SQObjectPtr& o1, const SQObjectPtr& o2, bool& res) {
    if (sq_type(o1) == sq_type(o2)) {
        res = (_rawval(o1) == _rawval(o2));
    } else {
        if (sq_isnumeric(o1) && sq_isnumeric(o2)) {
            SQInteger cmpres;
            if (!ObjCmp(o1, o2, cmpres)) return false;
            res = (cmpres == 0);
        } else {
            res = false;
        }
    }
    return true;
}

// ---- increments ------------------------------------------------------------------

bool SQVM::LOCAL_INC(SQInteger op, SQObjectPtr& target, SQObjectPtr& a, const SQObjectPtr& incr) {
    SQObjectPtr trg;
    if (!ARITH_OP(op, trg, a, incr)) return false;
    a = trg;
    target = trg;
    return true;
}

bool SQVM::PLOCAL_INC(SQInteger op, SQObjectPtr& target, SQObjectPtr& a, const SQObjectPtr& incr) {
    SQObjectPtr trg;
    if (!ARITH_OP(op, trg, a, incr)) return false;
    // Writing target last matters when it is the same register as a: the old value must be what
    // remains. With a holding 5 and a step of 1, a becomes 6 and target gets 5.
    SQObjectPtr old = a;
    a = trg;
    target = old;
    return true;
}

bool SQVM::DerefInc(SQInteger op, SQObjectPtr& target, const SQObjectPtr& self, const SQObjectPtr& key,
                    const SQObjectPtr& incr, bool postfix) {
    // Copies keep the container and the key alive while metamethods of the read, the sum or the
    // store run, even if those change the variables that self and key refer to.
    SQObjectPtr tmp, tself = self, tkey = key, res;
    if (!Get(tself, tkey, tmp, false, true)) {
        Raise_IdxError(tkey);
        return false;
    }
    if (!ARITH_OP(op, res, tmp, incr)) return false;
    // A failed store is ignored, as stock does.
    SQObjectPtr keeperr = _lasterror;
    // Set may have raised an error that nobody will report, so the earlier one is put back.
    if (!Set(tself, tkey, res, true)) _lasterror = keeperr;
    // For a slot holding 5 and a step of 1, both forms store 6; the postfix form yields 5 and the
    // other yields 6.
    if (postfix)
        target = tmp;
    else
        target = res;
    return true;
}

// ---- lookups -------------------------------------------------------------------

struct LookupDepth {
    LookupDepth(SQInteger& d) : _d(d) { _d++; }
    ~LookupDepth() { _d--; }
    SQInteger& _d;
};

// Looks in the object itself first, then in its fallbacks, then in the root table. raw leaves out
// metamethods and default delegates; fetchroot permits the last step. False means not found, and
// raising the index error is left to the caller, because for some callers a miss is a normal
// answer.
bool SQVM::Get(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest, bool raw, bool fetchroot) {
    switch (sq_type(self)) {
        case OT_TABLE:
            if (_table(self)->Get(key, dest)) return true;
            break;
        case OT_ARRAY:
            if (sq_isnumeric(key)) {
                // A numeric index is settled here: a miss is final, with no look at the default
                // delegate or the root table.
                return _array(self)->Get(sq_numtointeger(key), dest);
            }
            break;
        case OT_INSTANCE:
            if (_instance(self)->Get(key, dest)) return true;
            break;
        default: break;
    }
    // At the depth limit the fallbacks are skipped and the lookup counts as a miss, which bounds
    // the recursion along a long chain of delegates.
    if (_lookupdepth < SQ_MAX_LOOKUP_DEPTH) {
        LookupDepth ld(_lookupdepth);
        if (FallBackGet(self, key, dest, raw)) return true;
    }

    if (fetchroot) {
        // Register 0 of the frame holds its `this`. Only a lookup on that object reaches the root
        // table, which is how a plain global name is found; a miss on any other object stays a
        // miss.
        if (_rawval(_stack[_stackbase]) == _rawval(self) && sq_type(_stack[_stackbase]) == sq_type(self)) {
            return _table(_roottable)->Get(key, dest);
        }
    }
    return false;
}

bool SQVM::FallBackGet(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest, bool raw) {
    switch (sq_type(self)) {
        case OT_CLASS: return _class(self)->Get(key, dest);
        case OT_TABLE:
        case OT_USERDATA:
            if (_delegable(self)->_delegate) {
                // The delegate is searched as a lookup of its own, so its delegates and their
                // `_get` come before the one of this object. fetchroot is false to keep globals
                // from appearing as members of a delegate.
                if (Get(SQObjectPtr(_delegable(self)->_delegate), key, dest, raw, false)) return true;
                if (raw) return false;
                Push(self);
                Push(key);
                // The metamethod gets the object being looked at on this level, not the delegate
                // that defines it.
                if (CallMetaMethod(_delegable(self), MT_GET, 2, dest)) return true;
            }
            // Built-in methods come last, so a script's slot with the same name hides them.
            // Userdata has no such default.
            if (sq_type(self) == OT_TABLE) {
                if (raw) return false;
                return _table_ddel->Get(key, dest);
            }
            return false;
        case OT_ARRAY:
            if (raw) return false;
            return _array_ddel->Get(key, dest);
        case OT_STRING:
            if (sq_isnumeric(key)) {
                SQInteger n = sq_numtointeger(key);
                SQInteger len = _string(self)->_len;
                // Negative indices count from the end, inside the string only.
                if (n < 0) n += len;
                if (n >= 0 && n < len) {
                    // Yields the character's code: in "abc" index -1 becomes 2 and gives 99.
                    dest = SQInteger(_stringval(self)[n]);
                    return true;
                }
                return false;
            } else {
                if (raw) return false;
                return _string_ddel->Get(key, dest);
            }
        case OT_INSTANCE:
            if (raw) return false;
            Push(self);
            Push(key);
            if (!CallMetaMethod(_delegable(self), MT_GET, 2, dest)) {
                return _instance_ddel->Get(key, dest);
            }
            return true;
        case OT_INTEGER:
        case OT_FLOAT:
        case OT_BOOL:
            if (raw) return false;
            return _number_ddel->Get(key, dest);
        case OT_GENERATOR:
            if (raw) return false;
            return _generator_ddel->Get(key, dest);
        case OT_CLOSURE:
        case OT_NATIVECLOSURE:
            if (raw) return false;
            return _closure_ddel->Get(key, dest);
        case OT_THREAD:
            if (raw) return false;
            return _thread_ddel->Get(key, dest);
        case OT_WEAKREF:
            if (raw) return false;
            return _weakref_ddel->Get(key, dest);
        default: return false;
    }
}

// Changes existing slots and does not create any; new ones go through NewSlot. The order follows
// Get: the object, its delegates, the `_set` metamethod, then the root table when fetchroot allows
// it.
bool SQVM::Set(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val, bool fetchroot) {
    switch (sq_type(self)) {
        case OT_TABLE:
            if (_table(self)->Set(key, val)) return true;
            if (_table(self)->_delegate && _lookupdepth < SQ_MAX_LOOKUP_DEPTH) {
                LookupDepth ld(_lookupdepth);
                // A key found in a delegate is changed there, so every table that shares the
                // delegate sees the new value. After a miss control falls through to this table's
                // own `_set`.
                if (Set(SQObjectPtr(_table(self)->_delegate), key, val, false)) {
                    return true;
                }
            }
            // fall through
        case OT_USERDATA:
            if (_delegable(self)->_delegate) {
                SQObjectPtr t;
                Push(self);
                Push(key);
                Push(val);
                if (CallMetaMethod(_delegable(self), MT_SET, 3, t)) return true;
            }
            break;
        case OT_INSTANCE: {
            if (_instance(self)->Set(key, val)) return true;
            SQObjectPtr t;
            Push(self);
            Push(key);
            Push(val);
            if (CallMetaMethod(_delegable(self), MT_SET, 3, t)) return true;
        } break;
        case OT_ARRAY:
            if (!sq_isnumeric(key)) {
                Raise_Error(_SC("indexing %s with %s"), GetTypeName(self), GetTypeName(key));
                return false;
            }
            return _array(self)->Set(sq_numtointeger(key), val);
        default: Raise_Error(_SC("trying to set '%s'"), GetTypeName(self)); return false;
    }
    if (fetchroot) {
        if (_rawval(_stack[_stackbase]) == _rawval(self) && sq_type(_stack[_stackbase]) == sq_type(self)) {
            return _table(_roottable)->Set(key, val);
        }
    }
    return false;
}

bool SQVM::Clone(const SQObjectPtr& self, SQObjectPtr& target) {
    SQObjectPtr tr;
    SQObjectPtr newobj;
    switch (sq_type(self)) {
        // The jump enters the instance case after its null check, so tables and instances share
        // the `_cloned` step.
        case OT_TABLE: newobj = _table(self)->Clone(); goto cloned_mt;
        case OT_INSTANCE:
            newobj = _instance(self)->Clone(_ss(this));
            if (sq_type(newobj) == OT_NULL) return false;
        cloned_mt:
            if (_delegable(newobj)->_delegate) {
                Push(newobj);
                Push(self);
                // Called with the new object first and the original second, once the copy is
                // complete. Its result and a failure are both ignored: the clone stands either
                // way.
                CallMetaMethod(_delegable(newobj), MT_CLONED, 2, tr);
            }
            target = newobj;
            return true;
        case OT_ARRAY: target = _array(self)->Clone(); return true;
        default: return false;
    }
}

bool SQVM::NewSlot(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val, bool bstatic) {
    if (sq_type(key) == OT_NULL) {
        Raise_Error(_SC("null cannot be used as index"));
        return false;
    }
    switch (sq_type(self)) {
        case OT_TABLE: {
            bool rawcall = true;
            if (_table(self)->_delegate) {
                SQObjectPtr res;
                // `_newslot` is asked only for a key the table itself lacks; an existing slot is
                // overwritten directly. If the metamethod is missing or fails, rawcall is still
                // true and the slot is created the plain way.
                if (!_table(self)->Get(key, res)) {
                    Push(self);
                    Push(key);
                    Push(val);
                    rawcall = !CallMetaMethod(_table(self), MT_NEWSLOT, 3, res);
                }
            }
            if (rawcall && !_table(self)->NewSlot(key, val)) {
                Raise_Error(_SC("not enough memory"));
                return false;
            }
            break;
        }
        case OT_INSTANCE: {
            SQObjectPtr res;
            Push(self);
            Push(key);
            Push(val);
            // A new slot on an instance is accepted only through the metamethod; there is no plain
            // way to fall back on, as there is for tables.
            if (!CallMetaMethod(_instance(self), MT_NEWSLOT, 3, res)) {
                Raise_Error(_SC("class instances do not support the new slot operator"));
                return false;
            }
            break;
        }
        case OT_CLASS:
            if (!_class(self)->NewSlot(_ss(this), key, val, bstatic)) {
                if (_class(self)->_locked) {
                    Raise_Error(_SC("trying to modify a class that has already been instantiated"));
                    return false;
                } else if (_class(self)->_members) {
                    Raise_Error(_SC("not enough memory"));
                    return false;
                } else {
                    SQObjectPtr oval = PrintObjVal(key);
                    Raise_Error(_SC("the property '%s' already exists"), _stringval(oval));
                    return false;
                }
            }
            break;
        default: Raise_Error(_SC("indexing %s with %s"), GetTypeName(self), GetTypeName(key)); return false;
    }
    return true;
}

bool SQVM::DeleteSlot(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& res) {
    switch (sq_type(self)) {
        case OT_TABLE:
        case OT_INSTANCE:
        case OT_USERDATA: {
            SQObjectPtr t;
            bool handled = false;
            if (_delegable(self)->_delegate) {
                Push(self);
                Push(key);
                // `_delslot` takes over the whole operation when it succeeds, result included; the
                // table is then not touched here.
                handled = CallMetaMethod(_delegable(self), MT_DELSLOT, 2, t);
            }
            if (!handled) {
                if (sq_type(self) == OT_TABLE) {
                    // Reads the value before removal because the expression yields it. Get sees
                    // the table's own slots, so a key that exists just in a delegate is an index
                    // error.
                    if (_table(self)->Get(key, t)) {
                        _table(self)->Remove(key);
                    } else {
                        Raise_IdxError(key);
                        return false;
                    }
                } else {
                    Raise_Error(_SC("cannot delete a slot from %s"), GetTypeName(self));
                    return false;
                }
            }
            res = t;
        } break;
        default: Raise_Error(_SC("attempt to delete a slot from a %s"), GetTypeName(self)); return false;
    }
    return true;
}

// ---- instruction helpers ---------------------------------------------------------

bool SQVM::CLOSURE_OP(SQObjectPtr& target, SQFunctionProto* func) {
    SQInteger nouters;
    // A loaded prototype may announce more outer values than a closure can hold.
    if ((SQUnsignedInteger)func->_noutervalues > SQObjectPtrVec::max_size() ||
        (SQUnsignedInteger)func->_ndefaultparams > SQObjectPtrVec::max_size()) {
        Raise_Error(_SC("not enough memory"));
        return false;
    }
    // A new closure has no owner yet; hold keeps it alive while symbol lookups may run script
    // code, and releases it if a capture fails.
    SQObjectPtr hold(SQClosure::Create(_ss(this), func));
    SQClosure* closure = _closure(hold);
    if ((nouters = func->_noutervalues)) {
        closure->_outervalues.reserve(nouters);
        for (SQInteger i = 0; i < nouters; i++) {
            SQOuterVar& v = func->_outervalues[i];
            switch (v._type) {
                case otSYMBOL: {
                    SQObjectPtr val;
                    // A symbol is resolved by name now, through `this` and the root table, and its
                    // value is copied; later assignments to the slot do not reach the closure.
                    if (!Get(_stack[_stackbase], v._src, val, false, true)) {
                        Raise_IdxError(v._src);
                        return false;
                    }
                    closure->_outervalues.push_back(val);
                } break;
                // A local is copied from the creating frame's register, so the closure keeps this
                // value when the local is assigned again.
                case otLOCAL: closure->_outervalues.push_back(_stack[_stackbase + _integer(v._src)]); break;
                case otOUTER: {
                    SQClosure* cur = _closure(ci->_closure);
                    SQInteger idx = _integer(v._src);
                    // Passes on a value the creating closure has itself captured. Null stands in
                    // for an index outside its list, so the new list keeps its length and later
                    // captures keep their positions.
                    closure->_outervalues.push_back((idx >= 0 && idx < (SQInteger)cur->_outervalues.size())
                                                        ? cur->_outervalues[idx]
                                                        : _null_);
                } break;
            }
        }
    }
    SQInteger ndefparams;
    if ((ndefparams = func->_ndefaultparams)) {
        closure->_defaultparams.reserve(ndefparams);
        for (SQInteger i = 0; i < ndefparams; i++) {
            SQInteger spos = func->_defaultparams[i];
            // Default values were computed into registers beforehand and are captured once, when
            // the closure is made.
            closure->_defaultparams.push_back(_stack[_stackbase + spos]);
        }
    }
    target = hold;
    return true;
}

bool SQVM::GETVARGV_OP(SQObjectPtr& target, const SQObjectPtr& index, CallInfo* c) {
    if (c->_vargs_size == 0) {
        Raise_Error(_SC("the function doesn't have var args"));
        return false;
    }
    if (!sq_isnumeric(index)) {
        Raise_Error(_SC("indexing 'vargv' with %s"), GetTypeName(index));
        return false;
    }
    SQInteger idx = sq_numtointeger(index);
    if (idx < 0 || idx >= c->_vargs_size) {
        Raise_Error(_SC("vargv index out of range"));
        return false;
    }
    // Extra arguments live on a stack of their own. With a base of 3 and two of them, index 1
    // reads entry 4, and index 2 was refused above.
    target = _vargsstack[c->_vargs_base + idx];
    return true;
}

bool SQVM::CLASS_OP(SQObjectPtr& target, SQInteger baseclass, SQInteger attributes) {
    SQClass* base = NULL;
    SQObjectPtr attrs;
    SQObjectPtr basehold;
    // -1 means no base class, and SQ_MAX_FUNC_STACKSIZE further down means no attributes; other
    // values are registers. basehold keeps the base alive even if its register is overwritten.
    if (baseclass != -1) {
        if (sq_type(_stack[_stackbase + baseclass]) != OT_CLASS) {
            Raise_Error(_SC("trying to inherit from a %s"), GetTypeName(_stack[_stackbase + baseclass]));
            return false;
        }
        basehold = _stack[_stackbase + baseclass];
        base = _class(basehold);
    }
    if (attributes != SQ_MAX_FUNC_STACKSIZE) {
        attrs = _stack[_stackbase + attributes];
    }
    SQObjectPtr cls(SQClass::Create(_ss(this), base));
    target = cls;
    if (sq_type(_class(cls)->_metamethods[MT_INHERITED]) != OT_NULL) {
        int nparams = 2;
        SQObjectPtr ret;
        SQObjectPtr mm = _class(cls)->_metamethods[MT_INHERITED];
        Push(cls);
        Push(attrs);
        // The hook receives the new class and the attributes. Its result and a failure are
        // ignored, and the arguments are popped here because Call leaves them.
        Call(mm, nparams, _top - nparams, ret, false);
        Pop(nparams);
    }
    // Set after the hook, which therefore gets the attributes as its argument but does not find
    // them on the class yet.
    _class(cls)->_attributes = attrs;
    return true;
}

bool SQVM::GETPARENT_OP(SQObjectPtr& o, SQObjectPtr& target) {
    switch (sq_type(o)) {
        case OT_TABLE: target = _table(o)->_delegate ? SQObjectPtr(_table(o)->_delegate) : _null_; break;
        case OT_CLASS: target = _class(o)->_base ? SQObjectPtr(_class(o)->_base) : _null_; break;
        default: Raise_Error(_SC("the %s type doesn't have a parent slot"), GetTypeName(o)); return false;
    }
    return true;
}

bool SQVM::DELEGATE_OP(SQObjectPtr& trg, SQObjectPtr& o1, SQObjectPtr& o2) {
    if (sq_type(o1) != OT_TABLE) {
        Raise_Error(_SC("delegating a '%s'"), GetTypeName(o1));
        return false;
    }
    switch (sq_type(o2)) {
        case OT_TABLE:
            // SetDelegate refuses a chain that leads back to the table: with b already delegating
            // to a, setting b as the delegate of a fails.
            if (!_table(o1)->SetDelegate(_table(o2))) {
                Raise_Error(_SC("delegate cycle detected"));
                return false;
            }
            break;
        case OT_NULL: _table(o1)->SetDelegate(NULL); break;
        default: Raise_Error(_SC("using '%s' as delegate"), GetTypeName(o2)); return false;
    }
    trg = o1;
    return true;
}

// jump is relative to the instruction after FOREACH: 1 skips that instruction and enters the body,
// 0 runs it, and exitpos leaves the loop.
#define SQ_FINISH(howmuchtojump) \
    {                            \
        jump = howmuchtojump;    \
        return true;             \
    }

// Advances a loop by one step. o1 is the container, o2 and o3 receive key and value, and o4
// carries the position between steps; a null o4 starts from the beginning. Tables, arrays, strings
// and classes store the number returned by Next, with -1 as the end.
bool SQVM::FOREACH_OP(SQObjectPtr& o1, SQObjectPtr& o2, SQObjectPtr& o3, SQObjectPtr& o4, SQInteger arg_2,
                      int exitpos, int& jump) {
    SQInteger nrefidx;
    switch (sq_type(o1)) {
        case OT_TABLE:
            if ((nrefidx = _table(o1)->Next(false, o4, o2, o3)) == -1) SQ_FINISH(exitpos);
            o4 = (SQInteger)nrefidx;
            SQ_FINISH(1);
        case OT_ARRAY:
            if ((nrefidx = _array(o1)->Next(o4, o2, o3)) == -1) SQ_FINISH(exitpos);
            o4 = (SQInteger)nrefidx;
            SQ_FINISH(1);
        case OT_STRING:
            if ((nrefidx = _string(o1)->Next(o4, o2, o3)) == -1) SQ_FINISH(exitpos);
            o4 = (SQInteger)nrefidx;
            SQ_FINISH(1);
        case OT_CLASS:
            if ((nrefidx = _class(o1)->Next(o4, o2, o3)) == -1) SQ_FINISH(exitpos);
            o4 = (SQInteger)nrefidx;
            SQ_FINISH(1);
        case OT_USERDATA:
        case OT_INSTANCE:
            if (_delegable(o1)->_delegate) {
                SQObjectPtr itr;
                SQObjectPtr self = o1;
                Push(self);
                Push(o4);
                // `_nexti` gets the previous index and returns the next, with null ending the
                // loop; the value is then read through a normal lookup, which may call `_get`.
                if (CallMetaMethod(_delegable(self), MT_NEXTI, 2, itr)) {
                    o4 = itr;
                    o2 = itr;
                    if (sq_type(itr) == OT_NULL) SQ_FINISH(exitpos);
                    SQObjectPtr val;
                    if (!Get(self, itr, val, false, false)) {
                        Raise_Error(_SC("_nexti returned an invalid idx"));
                        return false;
                    }
                    o3 = val;
                    SQ_FINISH(1);
                }
                Raise_Error(_SC("_nexti failed"));
                return false;
            }
            break;
        case OT_GENERATOR:
            if (_generator(o1)->_state == SQGenerator::eDead) SQ_FINISH(exitpos);
            if (_generator(o1)->_state == SQGenerator::eSuspended) {
                SQInteger idx = 0;
                if (sq_type(o4) == OT_INTEGER) {
                    // The key of a generator loop is a count. While o4 is not yet an integer the
                    // key is 0, and after that it goes 1, 2, 3.
                    idx = (SQInteger)((SQUnsignedInteger)_integer(o4) + 1u);
                }
                o2 = idx;
                o4 = idx;
                // Resume is given the register of o3 as its target, so the yielded value becomes
                // the loop's value, and it makes the generator's frame the current one.
                if (!_generator(o1)->Resume(this, arg_2 + 1)) return false;
                SQ_FINISH(0);
            }
        default: break;
    }
    // Also reached by a generator that is neither dead nor suspended, and by userdata without a
    // delegate.
    Raise_Error(_SC("cannot iterate %s"), GetTypeName(o1));
    return false;
}

// ---- the interpreter loop --------------------------------------------------------

// Traps still set when a frame ends or is reused by a tail call would send a later exception
// into code that is gone. Compiled code pops them first; a loaded stream might not.
static void DropFrameTraps(SQVM* v, SQInteger& traps) {
    // Three counts change together: the trap stack of the VM, the frame's own count and the count
    // of this run. exception_trap depends on them agreeing.
    for (; v->ci->_etraps > 0 && !v->_etraps.empty(); v->ci->_etraps--, traps--) v->_etraps.pop_back();
}

// Under an execution budget every backward branch costs a unit, so no loop runs unbounded.
#define SQ_CHARGE_BACKWARD(jump)                                                 \
    {                                                                            \
        if ((jump) < 0 && _sharedstate->_opsleft >= 0) SQ_GUARD(ChargeBudget()); \
    }

// An operation that returns false has already put its error in _lasterror, so the jump carries
// nothing.
#define SQ_GUARD(exp)   \
    {                   \
        if (!(exp)) {   \
            SQ_THROW(); \
        }               \
    }
#define SQ_THROW() \
    { goto exception_trap; }

#define SQ_ARG0 (_i_._arg0)
#define SQ_ARG1 (_i_._arg1)
#define SQ_SARG1 (_i_._arg1)
#define SQ_ARG2 (_i_._arg2)
#define SQ_ARG3 (_i_._arg3)
// Reads the byte as signed, so 255 is -1 and a decrement can share the instruction of an
// increment.
#define SQ_SARG3 ((SQInteger) * ((const signed char*)&_i_._arg3))

#define SQ_STK(a) _stk[(a)]
#define SQ_TARGET _stk[SQ_ARG0]
// The frame base is cached; refreshed whenever the current frame changes. Only _stackbase can
// change, never the stack's address (see SQStack), so no other pointer needs refreshing.
#define SQ_SYNC_FRAME() (_stk = _sv + _stackbase)
#define SQ_COND_LITERAL (SQ_ARG3 != 0 ? ci->_literals[SQ_ARG1] : SQ_STK(SQ_ARG1))

bool SQVM::Execute(SQObjectPtr& closure, SQInteger target, SQInteger nargs, SQInteger stackbase,
                   SQObjectPtr& outres, SQBool raiseerror, ExecutionType et) {
    // Each Execute uses a level of the C stack, entered again from native functions and
    // metamethods. One limit counts this VM, the other all VMs of the shared state, since threads
    // that run one another share that stack. Script calls made inside the loop add frames, not
    // levels.
    if ((_nnativecalls + 1) > SQ_MAX_NATIVE_CALLS ||
        _ss(this)->_totalnativecalls + 1 > SQ_MAX_TOTAL_NATIVE_CALLS) {
        Raise_Error(_SC("Native stack overflow"));
        return false;
    }
    _nnativecalls++;
    _ss(this)->_totalnativecalls++;
    AutoDec ad(&_nnativecalls);
    AutoDec adt(&_ss(this)->_totalnativecalls);
    SQObjectPtr* const _sv = _stack._vals;
    SQObjectPtr* _stk = _sv;
    SQInteger traps = 0;
    SQInteger ct_target;
    SQInteger ct_stackbase;
    SQInteger ct_nargs;
    bool ct_tailcall;
    SQObjectPtr tmp;

    switch (et) {
        case ET_CALL: {
            SQInteger last_top = _top;
            SQObjectPtr clo = closure;
            if (!StartCall(_closure(clo), target, nargs, stackbase, false)) {
                // With no frame left there is no outer run to report the error, so the handler is
                // called here.
                if (ci == NULL) CallErrorHandler(_lasterror);
                return false;
            }
            if (_funcproto(_closure(clo)->_function)->_bgenerator) {
                // Calling a generator function runs none of its body. The frame just built is
                // handed to a generator object, which becomes the result, and Return removes the
                // frame from the call stack.
                SQObjectPtr gen(SQGenerator::Create(_ss(this), _closure(clo)));
                if (!_generator(gen)->Yield(this)) return false;
                SQObjectPtr dummy;
                ci->_root = SQTrue;
                Return(1, ci->_target, dummy);
                outres = gen;
                ClearStack(last_top);
                return true;
            }
            ci->_root = SQTrue;
        } break;
        case ET_RESUME_GENERATOR:
            if (!_generator(closure)->Resume(this, target)) return false;
            ci->_root = SQTrue;
            traps += ci->_etraps;
            break;
        case ET_RESUME_VM:
        case ET_RESUME_THROW_VM:
            // Takes back what the suspending call saved in the native call case below. The
            // throwing form then goes straight to the trap search with the error already in
            // _lasterror.
            traps = _suspended_traps;
            ci->_root = _suspended_root;
            ci->_vargs_size = (SQInt32)_suspended_vargs_size;
            ci->_vargs_base = (SQInt32)_suspended_vargs_base;
            _suspended = SQFalse;
            if (et == ET_RESUME_THROW_VM) {
                SQ_THROW();
            }
            break;
    }

exception_restore:
    SQ_SYNC_FRAME();
    for (;;) {
        // _ip moves on before the instruction runs, so jumps count from the next one, and a frame
        // that makes a call is already set to continue after it.
        const SQInstruction& _i_ = *ci->_ip++;
        switch (_i_.op) {
            case _OP_LINE:
                if (sq_type(_debughook) != OT_NULL && _rawval(_debughook) != _rawval(ci->_closure) &&
                    !_inhook)
                    CallDebugHook(_SC('l'), SQ_ARG1);
                continue;
            case _OP_LOAD: SQ_TARGET = ci->_literals[SQ_ARG1]; continue;
            case _OP_LOADINT: SQ_TARGET = (SQInteger)SQ_ARG1; continue;
            case _OP_LOADFLOAT: {
                SQFloat f;
                SQInt32 bits = SQ_ARG1;
                // The operand holds the bits of the float, not its value: 1065353216 is 0x3F800000
                // and loads 1.0. memcpy reinterprets them without breaking the aliasing rules.
                memcpy(&f, &bits, sizeof(f));
                SQ_TARGET = f;
            }
                continue;
            case _OP_DLOAD:
                SQ_TARGET = ci->_literals[SQ_ARG1];
                SQ_STK(SQ_ARG2) = ci->_literals[SQ_ARG3];
                continue;
            case _OP_TAILCALL: {
                SQObjectPtr& t = SQ_STK(SQ_ARG1);
                // Reuses the current frame for a plain closure. Other callables and generator
                // functions fall through to an ordinary call.
                if (sq_type(t) == OT_CLOSURE && !_funcproto(_closure(t)->_function)->_bgenerator) {
                    // t refers to a register that the argument move below may overwrite.
                    tmp = t;
                    DropFrameTraps(this, traps);
                    ct_tailcall = true;
                    ct_nargs = SQ_ARG3;
                    PopFrameVarArgs(ci);
                    SQInteger a2 = SQ_ARG2;
                    // Arguments slide down to register 0: with a2 at 5 and two of them, 5 goes to
                    // 0 and 6 to 1. Going upwards is right because no source lies below its
                    // destination.
                    for (SQInteger i = 0; i < ct_nargs; i++) SQ_STK(i) = SQ_STK(a2 + i);
                    // Result register and base are those of this frame, so the callee returns
                    // straight to its caller.
                    ct_target = ci->_target;
                    ct_stackbase = _stackbase;
                    goto common_call;
                }
            }
                // fall through
            case _OP_CALL: {
                ct_tailcall = false;
                ct_target = SQ_ARG0;
                tmp = SQ_STK(SQ_ARG1);
                // The arguments already lie in consecutive registers, so the callee's frame starts
                // on top of them: with base 10 and operand 4 its register 0 is stack slot 14.
                ct_stackbase = _stackbase + SQ_ARG2;
                ct_nargs = SQ_ARG3;

            common_call:
                // clo owns the callee for the whole call; tmp is reused when a class goes round
                // again for its constructor.
                SQObjectPtr clo = tmp;
                SQInteger last_top = _top;
                switch (sq_type(clo)) {
                    case OT_CLOSURE: {
                        // Pushes the frame and lets this loop go on with the callee's first
                        // instruction, without another Execute.
                        SQ_GUARD(StartCall(_closure(clo), ct_target, ct_nargs, ct_stackbase, ct_tailcall));
                        if (_funcproto(_closure(clo)->_function)->_bgenerator) {
                            SQObjectPtr gen(SQGenerator::Create(_ss(this), _closure(clo)));
                            SQ_GUARD(_generator(gen)->Yield(this));
                            SQObjectPtr dummy;
                            Return(1, ct_target, dummy);
                            // Return has made the caller current again, so the cached base must be
                            // refreshed before the caller's register is written.
                            SQ_SYNC_FRAME();
                            SQ_STK(ct_target) = gen;
                            ClearStack(last_top);
                            continue;
                        }
                        SQ_SYNC_FRAME();
                    }
                        continue;
                    case OT_NATIVECLOSURE: {
                        bool suspend;
                        SQObjectPtr ret;
                        SQ_GUARD(CallNative(_nativeclosure(clo), ct_nargs, ct_stackbase, ret, suspend));
                        // The native function asked to suspend the thread. This Execute ends with
                        // the calling frame still in place, so the target, the trap count and the
                        // frame's fields are saved for ET_RESUME_VM to restore.
                        if (suspend) {
                            _suspended = SQTrue;
                            _suspended_target = ct_target;
                            _suspended_root = ci->_root;
                            _suspended_traps = traps;
                            _suspended_vargs_size = ci->_vargs_size;
                            _suspended_vargs_base = ci->_vargs_base;
                            outres = ret;
                            return true;
                        }
                        // -1 means that nobody wants the result, as for a constructor.
                        if (ct_target != -1) {
                            SQ_STK(ct_target) = ret;
                        }
                    }
                        continue;
                    case OT_CLASS: {
                        SQObjectPtr inst;
                        SQObjectPtr ctor;
                        SQ_GUARD(CreateClassInstance(_class(clo), inst, ctor));
                        // Making an instance may take two rounds. The instance is stored as the
                        // result first, then the constructor, if there is one, goes through
                        // common_call with the instance as `this`; the target of -1 drops its
                        // return value, which would otherwise replace the instance.
                        if (ct_target != -1) SQ_STK(ct_target) = inst;
                        ct_target = -1;
                        if (sq_type(ctor) != OT_NULL) {
                            _stack[ct_stackbase] = inst;
                            tmp = ctor;
                            goto common_call;
                        }
                    } break;
                    case OT_TABLE:
                    case OT_USERDATA:
                    case OT_INSTANCE: {
                        // `_call` receives the object itself and then the call's arguments, the
                        // original `this` among them, hence ct_nargs + 1.
                        Push(clo);
                        SQInteger fa = ct_stackbase;
                        for (SQInteger i = 0; i < ct_nargs; i++) Push(_stack[fa + i]);
                        SQObjectPtr ret;
                        if (_delegable(clo) && CallMetaMethod(_delegable(clo), MT_CALL, ct_nargs + 1, ret)) {
                            if (ct_target != -1) SQ_STK(ct_target) = ret;
                            break;
                        }
                        Raise_Error(_SC("attempt to call '%s'"), GetTypeName(clo));
                        SQ_THROW();
                    }
                    default: Raise_Error(_SC("attempt to call '%s'"), GetTypeName(clo)); SQ_THROW();
                }
            }
                continue;
            case _OP_PREPCALLK:
            case _OP_PREPCALL: {
                if (_i_.op == _OP_PREPCALLK) {
                    // Fast path: a method found directly in an instance's class or a table slot.
                    // Get() would find the same value: members and own slots come before the
                    // delegates and the `_get` metamethod, which are consulted only on a miss.
                    // Weak references are left to Get(), which unwraps them.
                    SQObjectPtr& self = SQ_STK(SQ_ARG2);
                    const SQObjectPtr& k = ci->_literals[SQ_ARG1];
                    SQObjectPtr* slot = NULL;
                    if (sq_type(self) == OT_INSTANCE) {
                        SQClass* cl = _instance(self)->_class;
                        if (cl && cl->_members) {
                            SQObjectPtr* idx = cl->_members->GetSlot(k);
                            // Members map a name to an index that also tells fields from methods.
                            // A field holding a function is left to Get.
                            if (idx && _ismethod(*idx)) slot = &cl->_methods[_member_idx(*idx)].val;
                        }
                    } else if (sq_type(self) == OT_TABLE) {
                        slot = _table(self)->GetSlot(k);
                        if (slot && sq_type(*slot) == OT_WEAKREF) slot = NULL;
                    }
                    if (slot) {
                        SQObjectPtr fn = *slot;
                        SQ_STK(SQ_ARG3) = self;
                        SQ_TARGET = fn;
                        continue;
                    }
                }
                SQObjectPtr key = _i_.op == _OP_PREPCALLK ? (ci->_literals)[SQ_ARG1] : SQ_STK(SQ_ARG1);
                SQObjectPtr o = SQ_STK(SQ_ARG2);
                SQObjectPtr val;
                if (!Get(o, key, val, false, true)) {
                    // FallBackGet does not look at the default methods of classes, so they are
                    // tried here, with the class itself as `this`.
                    if (sq_type(o) == OT_CLASS) {
                        if (_class_ddel->Get(key, val)) {
                            SQ_STK(SQ_ARG3) = o;
                            SQ_TARGET = val;
                            continue;
                        }
                    }
                    Raise_IdxError(key);
                    SQ_THROW();
                }
                // A function taken from a class runs with the current `this`, not with the class;
                // this is what lets a method call the one of its base class on the same object.
                SQ_STK(SQ_ARG3) = sq_type(o) == OT_CLASS ? SQ_STK(0) : o;
                SQ_TARGET = val;
            }
                continue;
            case _OP_GETK: {
                // Fast path as for PREPCALLK: an own slot or a class member is what Get() returns.
                SQObjectPtr& self = SQ_STK(SQ_ARG2);
                const SQObjectPtr& key = ci->_literals[SQ_ARG1];
                if (sq_type(self) == OT_TABLE) {
                    SQObjectPtr* slot = _table(self)->GetSlot(key);
                    if (slot && sq_type(*slot) != OT_WEAKREF) {
                        SQ_TARGET = *slot;
                        continue;
                    }
                } else if (sq_type(self) == OT_INSTANCE) {
                    SQInstance* in = _instance(self);
                    if (in->_class && in->_class->_members) {
                        SQObjectPtr* idx = in->_class->_members->GetSlot(key);
                        if (idx) {
                            // One index serves two lists: fields are read from the instance's own
                            // values, methods from the class.
                            const SQObjectPtr& o = _isfield(*idx)
                                                       ? in->_values[_member_idx(*idx)]
                                                       : in->_class->_methods[_member_idx(*idx)].val;
                            if (sq_type(o) != OT_WEAKREF) {
                                SQ_TARGET = o;
                                continue;
                            }
                        }
                    }
                }
                SQObjectPtr val;
                if (!Get(self, key, val, false, true)) {
                    Raise_IdxError(key);
                    SQ_THROW();
                }
                SQ_TARGET = val;
            }
                continue;
            case _OP_MOVE: SQ_TARGET = SQ_STK(SQ_ARG1); continue;
            case _OP_NEWSLOT:
                SQ_GUARD(NewSlot(SQ_STK(SQ_ARG1), SQ_STK(SQ_ARG2), SQ_STK(SQ_ARG3), false));
                if (SQ_ARG0 != SQ_ARG3) SQ_TARGET = SQ_STK(SQ_ARG3);
                continue;
            case _OP_DELETE: {
                SQObjectPtr res;
                SQ_GUARD(DeleteSlot(SQ_STK(SQ_ARG1), SQ_STK(SQ_ARG2), res));
                SQ_TARGET = res;
            }
                continue;
            case _OP_SET:
                if (!Set(SQ_STK(SQ_ARG1), SQ_STK(SQ_ARG2), SQ_STK(SQ_ARG3), true)) {
                    Raise_IdxError(SQ_STK(SQ_ARG2));
                    SQ_THROW();
                }
                if (SQ_ARG0 != SQ_ARG3) SQ_TARGET = SQ_STK(SQ_ARG3);
                continue;
            case _OP_GET: {
                SQObjectPtr val;
                if (!Get(SQ_STK(SQ_ARG1), SQ_STK(SQ_ARG2), val, false, true)) {
                    Raise_IdxError(SQ_STK(SQ_ARG2));
                    SQ_THROW();
                }
                SQ_TARGET = val;
            }
                continue;
            case _OP_EQ:
            case _OP_NE: {
                bool res;
                const SQObjectPtr& a = SQ_STK(SQ_ARG2);
                const SQObjectPtr& b = SQ_COND_LITERAL;
                // Values of one type are equal when their payloads are: references by identity,
                // floats by their bits (a NaN equals itself, 0.0 and -0.0 differ), as stock; IsEqual()
                // handles mixed types.
                if (sq_type(a) == sq_type(b))
                    res = _rawval(a) == _rawval(b);
                else if (!IsEqual(a, b, res)) {
                    SQ_THROW();
                }
                SQ_TARGET = (_i_.op == _OP_EQ) ? res : !res;
            }
                continue;
            case _OP_ARITH: {
                // The left operand is in argument 2 and the right one in argument 1; subtraction
                // and division depend on it.
                const SQObjectPtr& a = SQ_STK(SQ_ARG2);
                const SQObjectPtr& b = SQ_STK(SQ_ARG1);
                // Every type has a raw-type bit of its own, so the union of two type words equals
                // OT_INTEGER only when both are integers. Two numbers of mixed kind go the float
                // way, as ARITH_OP would; '%' stays with ARITH_OP for its float modulo rules.
                if ((sq_type(a) | sq_type(b)) == OT_INTEGER) {
                    SQInteger res;
                    SQ_GUARD(IntArith(this, SQ_ARG3, _integer(a), _integer(b), res));
                    SQ_TARGET = res;
                    continue;
                }
                if ((sq_type(a) & sq_type(b) & SQOBJECT_NUMERIC) && SQ_ARG3 != '%') {
                    const SQFloat r = FloatArith(SQ_ARG3, sq_numtofloat(a), sq_numtofloat(b));
                    SQ_TARGET = r;
                    continue;
                }
                // res takes the result first, so an operation that fails leaves the target
                // register unchanged.
                SQObjectPtr res;
                SQ_GUARD(ARITH_OP(SQ_ARG3, res, a, b));
                SQ_TARGET = res;
            }
                continue;
            case _OP_BITW: {
                SQInteger r;
                if ((sq_type(SQ_STK(SQ_ARG2)) | sq_type(SQ_STK(SQ_ARG1))) == OT_INTEGER &&
                    IntBitw(SQ_ARG3, _integer(SQ_STK(SQ_ARG2)), _integer(SQ_STK(SQ_ARG1)), r)) {
                    SQ_TARGET = r;
                    continue;
                }
                SQObjectPtr res;
                SQ_GUARD(BW_OP(SQ_ARG3, res, SQ_STK(SQ_ARG2), SQ_STK(SQ_ARG1)));
                SQ_TARGET = res;
            }
                continue;
            case _OP_RETURN:
                DropFrameTraps(this, traps);
                if (ci->_generator) {
                    ci->_generator->Kill();
                }
                // True when the frame was the root of this run, so Execute ends; otherwise the
                // caller's frame is current and the loop goes on there.
                if (Return(SQ_ARG0, SQ_ARG1, tmp)) {
                    outres = tmp;
                    return true;
                }
                SQ_SYNC_FRAME();
                continue;
            case _OP_LOADNULLS:
                for (SQInt32 n = 0; n < SQ_ARG1; n++) SQ_STK(SQ_ARG0 + n).Null();
                continue;
            case _OP_LOADROOTTABLE: SQ_TARGET = _roottable; continue;
            case _OP_LOADBOOL: SQ_TARGET = SQ_ARG1 ? true : false; continue;
            case _OP_DMOVE:
                SQ_STK(SQ_ARG0) = SQ_STK(SQ_ARG1);
                SQ_STK(SQ_ARG2) = SQ_STK(SQ_ARG3);
                continue;
            case _OP_JMP:
                SQ_CHARGE_BACKWARD(SQ_SARG1);
                ci->_ip += (SQ_SARG1);
                continue;
            case _OP_JNZ:
                if (!SQIsFalse(SQ_STK(SQ_ARG0))) {
                    SQ_CHARGE_BACKWARD(SQ_SARG1);
                    ci->_ip += (SQ_SARG1);
                }
                continue;
            case _OP_JZ:
                if (SQIsFalse(SQ_STK(SQ_ARG0))) {
                    SQ_CHARGE_BACKWARD(SQ_SARG1);
                    ci->_ip += (SQ_SARG1);
                }
                continue;
            case _OP_LOADFREEVAR: {
                SQClosure* c = _closure(ci->_closure);
                if (SQ_ARG1 >= 0 && SQ_ARG1 < (SQInt32)c->_outervalues.size())
                    SQ_TARGET = c->_outervalues[SQ_ARG1];
                else
                    SQ_TARGET.Null();
            }
                continue;
            case _OP_VARGC: SQ_TARGET = SQInteger(ci->_vargs_size); continue;
            case _OP_GETVARGV: {
                SQObjectPtr res;
                SQ_GUARD(GETVARGV_OP(res, SQ_STK(SQ_ARG1), ci));
                SQ_TARGET = res;
            }
                continue;
            case _OP_NEWTABLE: SQ_TARGET = SQTable::Create(_ss(this), SQ_ARG1); continue;
            case _OP_NEWARRAY: {
                SQArray* a = SQArray::Create(_ss(this), 0);
                // The operand is a size hint. The array starts empty, and a hint of 1048576 or
                // more is not used, so the array then grows as elements arrive.
                if (SQ_ARG1 > 0 && SQ_ARG1 < (1 << 20)) a->Reserve(SQ_ARG1);
                SQ_TARGET = a;
            }
                continue;
            case _OP_APPENDARRAY:
                if (sq_type(SQ_STK(SQ_ARG0)) == OT_ARRAY &&
                    !_array(SQ_STK(SQ_ARG0))->Append(SQ_COND_LITERAL)) {
                    Raise_Error(_SC("not enough memory"));
                    SQ_THROW();
                }
                continue;
            case _OP_GETPARENT: {
                SQObjectPtr res;
                SQ_GUARD(GETPARENT_OP(SQ_STK(SQ_ARG1), res));
                SQ_TARGET = res;
            }
                continue;
            case _OP_COMPARITH: {
                SQObjectPtr res;
                // Argument 1 packs two registers: 0x00030005 means the container in register 3 and
                // the right operand in register 5. The cast keeps the shift unsigned.
                SQ_GUARD(DerefInc(SQ_ARG3, res, SQ_STK((((SQUnsignedInteger)SQ_ARG1 & 0xFFFF0000) >> 16)),
                                  SQ_STK(SQ_ARG2), SQ_STK(SQ_ARG1 & 0x0000FFFF), false));
                SQ_TARGET = res;
            }
                continue;
            case _OP_COMPARITHL: {
                // The local is updated in place; the fast paths assume what ARITH's do.
                SQObjectPtr& a = SQ_STK(SQ_ARG1);
                const SQObjectPtr& b = SQ_STK(SQ_ARG2);
                if ((sq_type(a) | sq_type(b)) == OT_INTEGER) {
                    SQInteger r;
                    SQ_GUARD(IntArith(this, SQ_ARG3, _integer(a), _integer(b), r));
                    // Writing the payload alone is enough, since the type is an integer before and
                    // after.
                    _integer(a) = r;
                    SQ_TARGET = r;
                    continue;
                }
                if ((sq_type(a) & sq_type(b) & SQOBJECT_NUMERIC) && SQ_ARG3 != '%') {
                    const SQFloat r = FloatArith(SQ_ARG3, sq_numtofloat(a), sq_numtofloat(b));
                    // A full assignment, as the type may change: an integer 1 plus 0.5 turns the
                    // local into the float 1.5.
                    a = r;
                    SQ_TARGET = r;
                    continue;
                }
                SQObjectPtr res;
                SQ_GUARD(LOCAL_INC(SQ_ARG3, res, SQ_STK(SQ_ARG1), SQ_STK(SQ_ARG2)));
                SQ_TARGET = res;
            }
                continue;
            case _OP_INC:
            case _OP_PINC: {
                SQObjectPtr o(SQ_SARG3), res;
                SQ_GUARD(DerefInc('+', res, SQ_STK(SQ_ARG1), SQ_STK(SQ_ARG2), o, _i_.op == _OP_PINC));
                SQ_TARGET = res;
            }
                continue;
            case _OP_INCL: {
                // An integer local is bumped in place, wrapping like IntArith; anything else
                // (a float, an instance with `_add`) takes the general path.
                SQObjectPtr& a = SQ_STK(SQ_ARG1);
                if (sq_type(a) == OT_INTEGER) {
                    SQInteger r = (SQInteger)((SQUnsignedInteger)_integer(a) + (SQUnsignedInteger)SQ_SARG3);
                    _integer(a) = r;
                    SQ_TARGET = r;
                    continue;
                }
                SQObjectPtr o(SQ_SARG3), res;
                SQ_GUARD(LOCAL_INC('+', res, a, o));
                SQ_TARGET = res;
            }
                continue;
            case _OP_PINCL: {
                SQObjectPtr& a = SQ_STK(SQ_ARG1);
                if (sq_type(a) == OT_INTEGER) {
                    SQInteger old = _integer(a);
                    _integer(a) = (SQInteger)((SQUnsignedInteger)old + (SQUnsignedInteger)SQ_SARG3);
                    SQ_TARGET = old;
                    continue;
                }
                SQObjectPtr o(SQ_SARG3), res;
                SQ_GUARD(PLOCAL_INC('+', res, a, o));
                SQ_TARGET = res;
            }
                continue;
            case _OP_CMP: {
                const SQObjectPtr& a = SQ_STK(SQ_ARG2);
                const SQObjectPtr& b = SQ_STK(SQ_ARG1);
                // Integers compare through the wrapping difference, exactly as ObjCmp does (stock
                // behaviour: operands further apart than 2^31 compare the wrong way round).
                if ((sq_type(a) | sq_type(b)) == OT_INTEGER) {
                    SQInteger r =
                        (SQInteger)((SQUnsignedInteger)_integer(a) - (SQUnsignedInteger)_integer(b));
                    bool res;
                    switch (SQ_ARG3) {
                        case CMP_G: res = r > 0; break;
                        case CMP_GE: res = r >= 0; break;
                        case CMP_L: res = r < 0; break;
                        default: res = r <= 0; break;
                    }
                    SQ_TARGET = res;
                    continue;
                }
                SQObjectPtr res;
                SQ_GUARD(CMP_OP((CmpOP)SQ_ARG3, a, b, res));
                SQ_TARGET = res;
            }
                continue;
            case _OP_EXISTS: {
                SQObjectPtr val;
                // raw and no root table: the object's own slots and, for tables, those of its
                // delegates count as existing, while built-in methods, globals and what `_get`
                // would answer do not.
                bool r = Get(SQ_STK(SQ_ARG1), SQ_STK(SQ_ARG2), val, true, false);
                SQ_TARGET = r;
            }
                continue;
            case _OP_INSTANCEOF:
                if (sq_type(SQ_STK(SQ_ARG1)) != OT_CLASS || sq_type(SQ_STK(SQ_ARG2)) != OT_INSTANCE) {
                    Raise_Error(_SC("cannot apply instanceof between a %s and a %s"),
                                GetTypeName(SQ_STK(SQ_ARG1)), GetTypeName(SQ_STK(SQ_ARG2)));
                    SQ_THROW();
                }
                SQ_TARGET = _instance(SQ_STK(SQ_ARG2))->InstanceOf(_class(SQ_STK(SQ_ARG1)));
                continue;
            case _OP_AND:
                // The result is the operand itself, not a bool, and the jump skips the right-hand
                // side. A true operand falls through to the code that evaluates the right side.
                if (SQIsFalse(SQ_STK(SQ_ARG2))) {
                    SQ_CHARGE_BACKWARD(SQ_SARG1);
                    SQ_TARGET = SQ_STK(SQ_ARG2);
                    ci->_ip += (SQ_SARG1);
                }
                continue;
            case _OP_OR:
                if (!SQIsFalse(SQ_STK(SQ_ARG2))) {
                    SQ_CHARGE_BACKWARD(SQ_SARG1);
                    SQ_TARGET = SQ_STK(SQ_ARG2);
                    ci->_ip += (SQ_SARG1);
                }
                continue;
            case _OP_NEG: {
                SQObjectPtr res;
                SQ_GUARD(NEG_OP(res, SQ_STK(SQ_ARG1)));
                SQ_TARGET = res;
            }
                continue;
            case _OP_NOT: SQ_TARGET = SQIsFalse(SQ_STK(SQ_ARG1)); continue;
            case _OP_BWNOT:
                if (sq_type(SQ_STK(SQ_ARG1)) == OT_INTEGER) {
                    SQInteger t = _integer(SQ_STK(SQ_ARG1));
                    SQ_TARGET = SQInteger(~t);
                    continue;
                }
                Raise_Error(_SC("attempt to perform a bitwise op on a %s"), GetTypeName(SQ_STK(SQ_ARG1)));
                SQ_THROW();
            case _OP_CLOSURE: {
                SQClosure* c = _closure(ci->_closure);
                SQFunctionProto* fp = _funcproto(c->_function);
                SQObjectPtr res;
                if (SQ_ARG1 < 0 || SQ_ARG1 >= fp->_nfunctions ||
                    !CLOSURE_OP(res, _funcproto(fp->_functions[SQ_ARG1]))) {
                    SQ_THROW();
                }
                SQ_TARGET = res;
                continue;
            }
            case _OP_YIELD: {
                if (ci->_generator) {
                    SQObjectPtr yv;
                    // An operand of SQ_MAX_FUNC_STACKSIZE marks a yield without a value. Otherwise
                    // the value is held across Yield and written back to its register, because
                    // Return reads it from there.
                    if (SQ_ARG2 != SQ_MAX_FUNC_STACKSIZE) yv = SQ_STK(SQ_ARG1);
                    SQ_GUARD(ci->_generator->Yield(this));
                    // The traps of this frame leave with the generator; RESUME adds them back.
                    traps -= ci->_etraps;
                    if (SQ_ARG2 != SQ_MAX_FUNC_STACKSIZE) SQ_STK(SQ_ARG1) = yv;
                } else {
                    Raise_Error(_SC("trying to yield a '%s',only genenerator can be yielded"),
                                GetTypeName(ci->_closure));
                    SQ_THROW();
                }
                if (Return(SQ_ARG0, SQ_ARG1, tmp)) {
                    outres = tmp;
                    return true;
                }
                SQ_SYNC_FRAME();
            }
                continue;
            case _OP_RESUME:
                if (sq_type(SQ_STK(SQ_ARG1)) != OT_GENERATOR) {
                    Raise_Error(_SC("trying to resume a '%s',only genenerator can be resumed"),
                                GetTypeName(SQ_STK(SQ_ARG1)));
                    SQ_THROW();
                }
                {
                    SQObjectPtr g = SQ_STK(SQ_ARG1);
                    SQ_GUARD(_generator(g)->Resume(this, SQ_ARG0));
                }
                traps += ci->_etraps;
                SQ_SYNC_FRAME();
                continue;
            case _OP_FOREACH: {
                int tojump;
                SQ_GUARD(FOREACH_OP(SQ_STK(SQ_ARG0), SQ_STK(SQ_ARG2), SQ_STK(SQ_ARG2 + 1),
                                    SQ_STK(SQ_ARG2 + 2), SQ_ARG2, SQ_SARG1, tojump));
                SQ_CHARGE_BACKWARD(tojump);
                // After a generator was resumed, ci is the generator's frame; the jump is then 0
                // and leaves its position alone.
                ci->_ip += tojump;
                SQ_SYNC_FRAME();
            }
                continue;
            case _OP_POSTFOREACH:
                // Reached each time a generator loop gets control back. A dead generator returned
                // instead of yielding, so the loop ends without running the body for that value.
                // The offset was measured from FOREACH, one instruction earlier: 7 there is 6
                // here.
                if (sq_type(SQ_STK(SQ_ARG0)) != OT_GENERATOR ||
                    _generator(SQ_STK(SQ_ARG0))->_state == SQGenerator::eDead) {
                    SQ_CHARGE_BACKWARD(SQ_SARG1 - 1);
                    ci->_ip += (SQ_SARG1 - 1);
                }
                continue;
            case _OP_DELEGATE: {
                SQObjectPtr res;
                SQ_GUARD(DELEGATE_OP(res, SQ_STK(SQ_ARG1), SQ_STK(SQ_ARG2)));
                SQ_TARGET = res;
            }
                continue;
            case _OP_CLONE: {
                SQObjectPtr res;
                if (!Clone(SQ_STK(SQ_ARG1), res)) {
                    Raise_Error(_SC("cloning a %s"), GetTypeName(SQ_STK(SQ_ARG1)));
                    SQ_THROW();
                }
                SQ_TARGET = res;
            }
                continue;
            case _OP_TYPEOF: {
                SQObjectPtr res;
                TypeOf(SQ_STK(SQ_ARG1), res);
                SQ_TARGET = res;
            }
                continue;
            case _OP_PUSHTRAP: {
                // Checked first because push_back throws a C++ exception at the limit; this way
                // the script gets an ordinary error.
                if (!_etraps.can_grow(1)) {
                    Raise_Error(_SC("not enough memory"));
                    SQ_THROW();
                }
                const SQInstruction* _iv = _funcproto(_closure(ci->_closure)->_function)->_instructions;
                // A trap records where the stack stood, the address of the handler and the
                // register for the exception. _ip already points past this instruction, so the
                // handler lies at the next one plus argument 1.
                _etraps.push_back(
                    SQExceptionTrap(_top, _stackbase, &_iv[(ci->_ip - _iv) + SQ_ARG1], SQ_ARG0));
                traps++;
                ci->_etraps++;
            }
                continue;
            case _OP_POPTRAP:
                // Stops when the frame has no traps left, so it does not take one that belongs to
                // a caller.
                for (SQInteger i = 0; i < SQ_ARG0 && ci->_etraps > 0 && !_etraps.empty(); i++) {
                    _etraps.pop_back();
                    traps--;
                    ci->_etraps--;
                }
                continue;
            case _OP_THROW: Raise_Error(SQ_TARGET); SQ_THROW();
            case _OP_CLASS: {
                SQObjectPtr res;
                SQ_GUARD(CLASS_OP(res, SQ_ARG1, SQ_ARG2));
                SQ_TARGET = res;
            }
                continue;
            case _OP_NEWSLOTA: {
                bool bstatic = (SQ_ARG0 & SQ_NEW_SLOT_STATIC_FLAG) ? true : false;
                SQObjectPtr self = SQ_STK(SQ_ARG1);
                if (sq_type(self) == OT_CLASS && _class(self)->_metamethods.size() == MT_LAST) {
                    if (sq_type(_class(self)->_metamethods[MT_NEWMEMBER]) != OT_NULL) {
                        SQObjectPtr mm = _class(self)->_metamethods[MT_NEWMEMBER];
                        Push(self);
                        Push(SQ_STK(SQ_ARG2));
                        Push(SQ_STK(SQ_ARG3));
                        // Attributes, when present, sit in the register just before the key; the
                        // hook gets null without them.
                        Push((SQ_ARG0 & SQ_NEW_SLOT_ATTRIBUTES_FLAG) ? SQ_STK(SQ_ARG2 - 1) : _null_);
                        int nparams = 4;
                        SQObjectPtr r;
                        bool ok = Call(mm, nparams, _top - nparams, r, SQFalse);
                        Pop(nparams);
                        // A hook that succeeds replaces the normal store; one that fails lets it
                        // go ahead.
                        if (ok) continue;
                    }
                }
                SQ_GUARD(NewSlot(self, SQ_STK(SQ_ARG2), SQ_STK(SQ_ARG3), bstatic));
                if ((SQ_ARG0 & SQ_NEW_SLOT_ATTRIBUTES_FLAG) && sq_type(self) == OT_CLASS) {
                    _class(self)->SetAttributes(SQ_STK(SQ_ARG2), SQ_STK(SQ_ARG2 - 1));
                }
            }
                continue;
            default: Raise_Error(_SC("internal vm error: invalid opcode")); SQ_THROW();
        }
    }

exception_trap : {
    // Kept aside because handlers and release code run below may replace _lasterror; it is put
    // back at the end.
    SQObjectPtr currerror = _lasterror;
    // The top of the stack at the throw, needed by ClearStack after _top has been lowered.
    SQInteger last_top = _top;
    if (ci) {
        if (_ss(this)->_notifyallexceptions) CallErrorHandler(currerror);

        if (traps) {
            // Look for a trap in the frames of this execution (down to its root frame).
            SQInteger found = -1;
            for (SQInteger f = _callsstacksize - 1; f >= 0; f--) {
                // The trap test comes before the root test, so the root frame's own traps count.
                // The search stops at the root or at a native frame, whose C++ code has to return
                // first.
                CallInfo& c = _callsstack[f];
                if (c._etraps > 0) {
                    found = f;
                    break;
                }
                if (c._root || (sq_type(c._closure) != OT_CLOSURE)) break;
            }
            // Under a budget each catch costs a unit too (a handler may throw again and again);
            // once it is spent nothing catches.
            long long& left = _ss(this)->_opsleft;
            // With -1 units a catch is free. With 1 left it still succeeds and leaves 0; at 0 the
            // test fails and the frames are unwound below.
            if (found >= 0 && !_etraps.empty() && (left < 0 || (left > 0 && left--))) {
                // Drops the frames above the one with the trap, each with its own traps, so that
                // the trap being looked for ends up on top.
                while (_callsstacksize - 1 > found) {
                    if (ci->_generator) ci->_generator->Kill();
                    for (SQInt32 i = 0; i < ci->_etraps && !_etraps.empty(); i++) _etraps.pop_back();
                    PopFrameVarArgs(ci);
                    PopCallInfo();
                }
                // et refers into the trap stack, so everything is read from it before pop_back.
                SQExceptionTrap& et = _etraps.top();
                ci->_ip = et._ip;
                _top = et._stacksize;
                _stackbase = et._stackbase;
                _stack[_stackbase + et._extarget] = currerror;
                _etraps.pop_back();
                traps--;
                ci->_etraps--;
                ClearStack(last_top);
                goto exception_restore;
            }
        } else {
            if (raiseerror && !_ss(this)->_notifyallexceptions) CallErrorHandler(currerror);
        }
        // Unwind every frame of this execution.
        while (ci) {
            SQBool exitafterthisone = ci->_root;
            if (ci->_generator) ci->_generator->Kill();
            for (SQInt32 i = 0; i < ci->_etraps && !_etraps.empty(); i++) _etraps.pop_back();
            // The frame stores the distance to its caller's base: base 14 with a distance of 4
            // returns to 10. _top is computed from the restored base, so the order matters.
            _stackbase -= ci->_prevstkbase;
            _top = _stackbase + ci->_prevtop;
            PopFrameVarArgs(ci);
            PopCallInfo();
            // Ends at this run's root, or when the next frame belongs to a native function, which
            // learns of the failure from the false returned below.
            if ((ci && sq_type(ci->_closure) != OT_CLOSURE) || exitafterthisone) break;
        }
        ClearStack(last_top);
    }
    _lasterror = currerror;
    return false;
}
}

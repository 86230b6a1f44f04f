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

#define TOP() (_stack[_top - 1])

// Delegate chains deeper than this are not followed by lookups.
#define MAX_LOOKUP_DEPTH 400

// ---- errors ------------------------------------------------------------------

void SQVM::Raise_Error(const SQChar* s, ...) {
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
    va_start(vl, s);
    cl_vsprintf(buf, (size_t)n + 1, s, vl);
    va_end(vl);
    _lasterror = SQString::Create(_ss(this), buf, n);
}

void SQVM::Raise_Error(const SQObjectPtr& desc) { _lasterror = desc; }

SQString* SQVM::PrintObjVal(const SQObject& o) {
    char buf[NUMBER_MAX_CHAR + 1];
    switch (type(o)) {
        case OT_STRING: return _string(o);
        case OT_INTEGER:
            cl_sprintf(buf, sizeof(buf), "%d", _integer(o));
            return SQString::Create(_ss(this), buf);
        case OT_FLOAT:
            cl_sprintf(buf, sizeof(buf), "%.14g", (double)_float(o));
            return SQString::Create(_ss(this), buf);
        default: return SQString::Create(_ss(this), IdType2Name(type(o)));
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
    char buf[NUMBER_MAX_CHAR + 32];
    switch (type(o)) {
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
                if (CallMetaMethod(_delegable(o), MT_TOSTRING, 1, r)) {
                    if (type(r) == OT_STRING) {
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
    ToString(str, a);
    ToString(obj, b);
    SQInteger l = _string(a)->_len, ol = _string(b)->_len;
    if ((long long)l + (long long)ol > SQ_MAX_STRING_LENGTH) {
        Raise_Error(_SC("string too long"));
        return false;
    }
    // Under an execution budget, copying costs one unit per 4 KiB.
    if (_sharedstate->_opsleft >= 0 && !ChargeBudget(((long long)l + ol) >> 12)) return false;
    SQChar* s = _sp(rsl(l + ol + 1));
    memcpy(s, _stringval(a), rsl(l));
    memcpy(s + l, _stringval(b), rsl(ol));
    dest = SQString::Create(_ss(this), _spval, l + ol);
    return true;
}

void SQVM::TypeOf(const SQObjectPtr& obj1, SQObjectPtr& dest) {
    if (is_delegable(obj1) && _delegable(obj1)->_delegate) {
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
    if (is_delegable(o1) && _delegable(o1)->_delegate) {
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
        case '+': res = (SQInteger)((SQUnsignedInteger)i1 + (SQUnsignedInteger)i2); return true;
        case '-': res = (SQInteger)((SQUnsignedInteger)i1 - (SQUnsignedInteger)i2); return true;
        case '*': res = (SQInteger)((SQUnsignedInteger)i1 * (SQUnsignedInteger)i2); return true;
        case '/':
            if (i2 == 0) {
                v->Raise_Error(_SC("division by zero"));
                return false;
            }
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

bool SQVM::ARITH_OP(SQUnsignedInteger op, SQObjectPtr& trg, const SQObjectPtr& o1, const SQObjectPtr& o2) {
    if (sq_isnumeric(o1) && sq_isnumeric(o2)) {
        if ((type(o1) == OT_INTEGER) && (type(o2) == OT_INTEGER)) {
            SQInteger res;
            if (!IntArith(this, op, _integer(o1), _integer(o2), res)) return false;
            trg = res;
        } else {
            SQFloat res, f1 = tofloat(o1), f2 = tofloat(o2);
            switch (op) {
                case '+': res = f1 + f2; break;
                case '-': res = f1 - f2; break;
                case '/': res = f1 / f2; break;
                case '*': res = f1 * f2; break;
                case '%': res = SQFloat(fmod((double)f1, (double)f2)); break;
                default: res = 0x0f;
            }
            trg = res;
        }
    } else {
        if (op == '+' && (type(o1) == OT_STRING || type(o2) == OT_STRING)) {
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
    const SQUnsignedInteger sh = (SQUnsignedInteger)i2 & 31u;
    switch (op) {
        case BW_AND: res = i1 & i2; return true;
        case BW_OR: res = i1 | i2; return true;
        case BW_XOR: res = i1 ^ i2; return true;
        case BW_SHIFTL: res = (SQInteger)((SQUnsignedInteger)i1 << sh); return true;
        case BW_SHIFTR: res = i1 >> sh; return true;
        case BW_USHIFTR: res = (SQInteger)((SQUnsignedInteger)i1 >> sh); return true;
        default: return false;
    }
}

bool SQVM::BW_OP(SQUnsignedInteger op, SQObjectPtr& trg, const SQObjectPtr& o1, const SQObjectPtr& o2) {
    SQInteger res;
    if ((type(o1) | type(o2)) == OT_INTEGER) {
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
    switch (type(o)) {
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

#define _RET_SUCCEED(exp) \
    {                     \
        result = (exp);   \
        return true;      \
    }
bool SQVM::ObjCmp(const SQObjectPtr& o1, const SQObjectPtr& o2, SQInteger& result) {
    if (type(o1) == type(o2)) {
        if (_rawval(o1) == _rawval(o2)) _RET_SUCCEED(0);
        SQObjectPtr res;
        switch (type(o1)) {
            case OT_STRING: _RET_SUCCEED(scstrcmp(_stringval(o1), _stringval(o2)));
            case OT_INTEGER:
                _RET_SUCCEED((SQInteger)((SQUnsignedInteger)_integer(o1) - (SQUnsignedInteger)_integer(o2)));
            case OT_FLOAT: _RET_SUCCEED((_float(o1) < _float(o2)) ? -1 : 1);
            case OT_TABLE:
            case OT_USERDATA:
            case OT_INSTANCE:
                if (_delegable(o1)->_delegate) {
                    Push(o1);
                    Push(o2);
                    if (CallMetaMethod(_delegable(o1), MT_CMP, 2, res)) break;
                }
                // fall through
            default: _RET_SUCCEED(_rawval(o1) < _rawval(o2) ? -1 : 1);
        }
        if (type(res) != OT_INTEGER) {
            Raise_CompareError(o1, o2);
            return false;
        }
        _RET_SUCCEED(_integer(res));
    } else {
        if (sq_isnumeric(o1) && sq_isnumeric(o2)) {
            // Mixed comparisons are exact (as the x87 build of stock compares them).
            double d1 = (type(o1) == OT_INTEGER) ? (double)_integer(o1) : (double)_float(o1);
            double d2 = (type(o2) == OT_INTEGER) ? (double)_integer(o2) : (double)_float(o2);
            if (d1 == d2) {
                _RET_SUCCEED(0);
            } else if (d1 < d2) {
                _RET_SUCCEED(-1);
            }
            _RET_SUCCEED(1);
        } else if (type(o1) == OT_NULL) {
            _RET_SUCCEED(-1);
        } else if (type(o2) == OT_NULL) {
            _RET_SUCCEED(1);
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

bool SQVM::IsEqual(const SQObjectPtr& o1, const SQObjectPtr& o2, bool& res) {
    if (type(o1) == type(o2)) {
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
    SQObjectPtr old = a;
    a = trg;
    target = old;
    return true;
}

bool SQVM::DerefInc(SQInteger op, SQObjectPtr& target, const SQObjectPtr& self, const SQObjectPtr& key,
                    const SQObjectPtr& incr, bool postfix) {
    SQObjectPtr tmp, tself = self, tkey = key, res;
    if (!Get(tself, tkey, tmp, false, true)) {
        Raise_IdxError(tkey);
        return false;
    }
    if (!ARITH_OP(op, res, tmp, incr)) return false;
    // A failed store is ignored, as stock does.
    SQObjectPtr keeperr = _lasterror;
    if (!Set(tself, tkey, res, true)) _lasterror = keeperr;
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

bool SQVM::Get(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest, bool raw, bool fetchroot) {
    switch (type(self)) {
        case OT_TABLE:
            if (_table(self)->Get(key, dest)) return true;
            break;
        case OT_ARRAY:
            if (sq_isnumeric(key)) {
                return _array(self)->Get(tointeger(key), dest);
            }
            break;
        case OT_INSTANCE:
            if (_instance(self)->Get(key, dest)) return true;
            break;
        default: break;
    }
    if (_lookupdepth < MAX_LOOKUP_DEPTH) {
        LookupDepth ld(_lookupdepth);
        if (FallBackGet(self, key, dest, raw)) return true;
    }

    if (fetchroot) {
        if (_rawval(_stack[_stackbase]) == _rawval(self) && type(_stack[_stackbase]) == type(self)) {
            return _table(_roottable)->Get(key, dest);
        }
    }
    return false;
}

bool SQVM::FallBackGet(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest, bool raw) {
    switch (type(self)) {
        case OT_CLASS: return _class(self)->Get(key, dest);
        case OT_TABLE:
        case OT_USERDATA:
            if (_delegable(self)->_delegate) {
                if (Get(SQObjectPtr(_delegable(self)->_delegate), key, dest, raw, false)) return true;
                if (raw) return false;
                Push(self);
                Push(key);
                if (CallMetaMethod(_delegable(self), MT_GET, 2, dest)) return true;
            }
            if (type(self) == OT_TABLE) {
                if (raw) return false;
                return _table_ddel->Get(key, dest);
            }
            return false;
        case OT_ARRAY:
            if (raw) return false;
            return _array_ddel->Get(key, dest);
        case OT_STRING:
            if (sq_isnumeric(key)) {
                SQInteger n = tointeger(key);
                SQInteger len = _string(self)->_len;
                // Negative indices count from the end, inside the string only.
                if (n < 0) n += len;
                if (n >= 0 && n < len) {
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

bool SQVM::Set(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val, bool fetchroot) {
    switch (type(self)) {
        case OT_TABLE:
            if (_table(self)->Set(key, val)) return true;
            if (_table(self)->_delegate && _lookupdepth < MAX_LOOKUP_DEPTH) {
                LookupDepth ld(_lookupdepth);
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
            return _array(self)->Set(tointeger(key), val);
        default: Raise_Error(_SC("trying to set '%s'"), GetTypeName(self)); return false;
    }
    if (fetchroot) {
        if (_rawval(_stack[_stackbase]) == _rawval(self) && type(_stack[_stackbase]) == type(self)) {
            return _table(_roottable)->Set(key, val);
        }
    }
    return false;
}

bool SQVM::Clone(const SQObjectPtr& self, SQObjectPtr& target) {
    SQObjectPtr tr;
    SQObjectPtr newobj;
    switch (type(self)) {
        case OT_TABLE: newobj = _table(self)->Clone(); goto cloned_mt;
        case OT_INSTANCE:
            newobj = _instance(self)->Clone(_ss(this));
            if (type(newobj) == OT_NULL) return false;
        cloned_mt:
            if (_delegable(newobj)->_delegate) {
                Push(newobj);
                Push(self);
                CallMetaMethod(_delegable(newobj), MT_CLONED, 2, tr);
            }
            target = newobj;
            return true;
        case OT_ARRAY: target = _array(self)->Clone(); return true;
        default: return false;
    }
}

bool SQVM::NewSlot(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val, bool bstatic) {
    if (type(key) == OT_NULL) {
        Raise_Error(_SC("null cannot be used as index"));
        return false;
    }
    switch (type(self)) {
        case OT_TABLE: {
            bool rawcall = true;
            if (_table(self)->_delegate) {
                SQObjectPtr res;
                if (!_table(self)->Get(key, res)) {
                    Push(self);
                    Push(key);
                    Push(val);
                    rawcall = !CallMetaMethod(_table(self), MT_NEWSLOT, 3, res);
                }
            }
            if (rawcall) _table(self)->NewSlot(key, val);
            break;
        }
        case OT_INSTANCE: {
            SQObjectPtr res;
            Push(self);
            Push(key);
            Push(val);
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
    switch (type(self)) {
        case OT_TABLE:
        case OT_INSTANCE:
        case OT_USERDATA: {
            SQObjectPtr t;
            bool handled = false;
            if (_delegable(self)->_delegate) {
                Push(self);
                Push(key);
                handled = CallMetaMethod(_delegable(self), MT_DELSLOT, 2, t);
            }
            if (!handled) {
                if (type(self) == OT_TABLE) {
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
    SQObjectPtr hold(SQClosure::Create(_ss(this), func));
    SQClosure* closure = _closure(hold);
    if ((nouters = func->_noutervalues)) {
        closure->_outervalues.reserve(nouters);
        for (SQInteger i = 0; i < nouters; i++) {
            SQOuterVar& v = func->_outervalues[i];
            switch (v._type) {
                case otSYMBOL: {
                    SQObjectPtr val;
                    if (!Get(_stack[_stackbase], v._src, val, false, true)) {
                        Raise_IdxError(v._src);
                        return false;
                    }
                    closure->_outervalues.push_back(val);
                } break;
                case otLOCAL: closure->_outervalues.push_back(_stack[_stackbase + _integer(v._src)]); break;
                case otOUTER: {
                    SQClosure* cur = _closure(ci->_closure);
                    SQInteger idx = _integer(v._src);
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
    SQInteger idx = tointeger(index);
    if (idx < 0 || idx >= c->_vargs_size) {
        Raise_Error(_SC("vargv index out of range"));
        return false;
    }
    target = _vargsstack[c->_vargs_base + idx];
    return true;
}

bool SQVM::CLASS_OP(SQObjectPtr& target, SQInteger baseclass, SQInteger attributes) {
    SQClass* base = NULL;
    SQObjectPtr attrs;
    SQObjectPtr basehold;
    if (baseclass != -1) {
        if (type(_stack[_stackbase + baseclass]) != OT_CLASS) {
            Raise_Error(_SC("trying to inherit from a %s"), GetTypeName(_stack[_stackbase + baseclass]));
            return false;
        }
        basehold = _stack[_stackbase + baseclass];
        base = _class(basehold);
    }
    if (attributes != MAX_FUNC_STACKSIZE) {
        attrs = _stack[_stackbase + attributes];
    }
    SQObjectPtr cls(SQClass::Create(_ss(this), base));
    target = cls;
    if (type(_class(cls)->_metamethods[MT_INHERITED]) != OT_NULL) {
        int nparams = 2;
        SQObjectPtr ret;
        SQObjectPtr mm = _class(cls)->_metamethods[MT_INHERITED];
        Push(cls);
        Push(attrs);
        Call(mm, nparams, _top - nparams, ret, false);
        Pop(nparams);
    }
    _class(cls)->_attributes = attrs;
    return true;
}

bool SQVM::GETPARENT_OP(SQObjectPtr& o, SQObjectPtr& target) {
    switch (type(o)) {
        case OT_TABLE: target = _table(o)->_delegate ? SQObjectPtr(_table(o)->_delegate) : _null_; break;
        case OT_CLASS: target = _class(o)->_base ? SQObjectPtr(_class(o)->_base) : _null_; break;
        default: Raise_Error(_SC("the %s type doesn't have a parent slot"), GetTypeName(o)); return false;
    }
    return true;
}

bool SQVM::DELEGATE_OP(SQObjectPtr& trg, SQObjectPtr& o1, SQObjectPtr& o2) {
    if (type(o1) != OT_TABLE) {
        Raise_Error(_SC("delegating a '%s'"), GetTypeName(o1));
        return false;
    }
    switch (type(o2)) {
        case OT_TABLE:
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

#define _FINISH(howmuchtojump) \
    {                          \
        jump = howmuchtojump;  \
        return true;           \
    }

bool SQVM::FOREACH_OP(SQObjectPtr& o1, SQObjectPtr& o2, SQObjectPtr& o3, SQObjectPtr& o4, SQInteger arg_2,
                      int exitpos, int& jump) {
    SQInteger nrefidx;
    switch (type(o1)) {
        case OT_TABLE:
            if ((nrefidx = _table(o1)->Next(false, o4, o2, o3)) == -1) _FINISH(exitpos);
            o4 = (SQInteger)nrefidx;
            _FINISH(1);
        case OT_ARRAY:
            if ((nrefidx = _array(o1)->Next(o4, o2, o3)) == -1) _FINISH(exitpos);
            o4 = (SQInteger)nrefidx;
            _FINISH(1);
        case OT_STRING:
            if ((nrefidx = _string(o1)->Next(o4, o2, o3)) == -1) _FINISH(exitpos);
            o4 = (SQInteger)nrefidx;
            _FINISH(1);
        case OT_CLASS:
            if ((nrefidx = _class(o1)->Next(o4, o2, o3)) == -1) _FINISH(exitpos);
            o4 = (SQInteger)nrefidx;
            _FINISH(1);
        case OT_USERDATA:
        case OT_INSTANCE:
            if (_delegable(o1)->_delegate) {
                SQObjectPtr itr;
                SQObjectPtr self = o1;
                Push(self);
                Push(o4);
                if (CallMetaMethod(_delegable(self), MT_NEXTI, 2, itr)) {
                    o4 = itr;
                    o2 = itr;
                    if (type(itr) == OT_NULL) _FINISH(exitpos);
                    SQObjectPtr val;
                    if (!Get(self, itr, val, false, false)) {
                        Raise_Error(_SC("_nexti returned an invalid idx"));
                        return false;
                    }
                    o3 = val;
                    _FINISH(1);
                }
                Raise_Error(_SC("_nexti failed"));
                return false;
            }
            break;
        case OT_GENERATOR:
            if (_generator(o1)->_state == SQGenerator::eDead) _FINISH(exitpos);
            if (_generator(o1)->_state == SQGenerator::eSuspended) {
                SQInteger idx = 0;
                if (type(o4) == OT_INTEGER) {
                    idx = (SQInteger)((SQUnsignedInteger)_integer(o4) + 1u);
                }
                o2 = idx;
                o4 = idx;
                if (!_generator(o1)->Resume(this, arg_2 + 1)) return false;
                _FINISH(0);
            }
        default: break;
    }
    Raise_Error(_SC("cannot iterate %s"), GetTypeName(o1));
    return false;
}

// ---- the interpreter loop --------------------------------------------------------

#define _GUARD(exp)     \
    {                   \
        if (!(exp)) {   \
            SQ_THROW(); \
        }               \
    }
#define SQ_THROW() \
    { goto exception_trap; }

#define arg0 (_i_._arg0)
#define arg1 (_i_._arg1)
#define sarg1 (_i_._arg1)
#define arg2 (_i_._arg2)
#define arg3 (_i_._arg3)
#define sarg3 ((SQInteger) * ((const signed char*)&_i_._arg3))

#define STK(a) _stk[(a)]
#define TARGET _stk[arg0]
// The frame base is cached; refreshed whenever the current frame changes. Only _stackbase can
// change, never the stack's address (see SQStack), so no other pointer needs refreshing.
#define SYNC_FRAME() (_stk = _sv + _stackbase)
#define COND_LITERAL (arg3 != 0 ? ci->_literals[arg1] : STK(arg1))

bool SQVM::Execute(SQObjectPtr& closure, SQInteger target, SQInteger nargs, SQInteger stackbase,
                   SQObjectPtr& outres, SQBool raiseerror, ExecutionType et) {
    if ((_nnativecalls + 1) > MAX_NATIVE_CALLS || _ss(this)->_totalnativecalls + 1 > MAX_TOTAL_NATIVE_CALLS) {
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
                if (ci == NULL) CallErrorHandler(_lasterror);
                return false;
            }
            if (_funcproto(_closure(clo)->_function)->_bgenerator) {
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
    SYNC_FRAME();
    for (;;) {
        const SQInstruction& _i_ = *ci->_ip++;
        switch (_i_.op) {
            case _OP_LINE:
                if (type(_debughook) != OT_NULL && _rawval(_debughook) != _rawval(ci->_closure) && !_inhook)
                    CallDebugHook(_SC('l'), arg1);
                continue;
            case _OP_LOAD: TARGET = ci->_literals[arg1]; continue;
            case _OP_LOADINT: TARGET = (SQInteger)arg1; continue;
            case _OP_LOADFLOAT: {
                SQFloat f;
                SQInt32 bits = arg1;
                memcpy(&f, &bits, sizeof(f));
                TARGET = f;
            }
                continue;
            case _OP_DLOAD:
                TARGET = ci->_literals[arg1];
                STK(arg2) = ci->_literals[arg3];
                continue;
            case _OP_TAILCALL: {
                SQObjectPtr& t = STK(arg1);
                if (type(t) == OT_CLOSURE && !_funcproto(_closure(t)->_function)->_bgenerator) {
                    tmp = t;
                    ct_tailcall = true;
                    ct_nargs = arg3;
                    PopFrameVarArgs(ci);
                    SQInteger a2 = arg2;
                    for (SQInteger i = 0; i < ct_nargs; i++) STK(i) = STK(a2 + i);
                    ct_target = ci->_target;
                    ct_stackbase = _stackbase;
                    goto common_call;
                }
            }
                // fall through
            case _OP_CALL: {
                ct_tailcall = false;
                ct_target = arg0;
                tmp = STK(arg1);
                ct_stackbase = _stackbase + arg2;
                ct_nargs = arg3;

            common_call:
                SQObjectPtr clo = tmp;
                SQInteger last_top = _top;
                switch (type(clo)) {
                    case OT_CLOSURE: {
                        _GUARD(StartCall(_closure(clo), ct_target, ct_nargs, ct_stackbase, ct_tailcall));
                        if (_funcproto(_closure(clo)->_function)->_bgenerator) {
                            SQObjectPtr gen(SQGenerator::Create(_ss(this), _closure(clo)));
                            _GUARD(_generator(gen)->Yield(this));
                            SQObjectPtr dummy;
                            Return(1, ct_target, dummy);
                            SYNC_FRAME();
                            STK(ct_target) = gen;
                            ClearStack(last_top);
                            continue;
                        }
                        SYNC_FRAME();
                    }
                        continue;
                    case OT_NATIVECLOSURE: {
                        bool suspend;
                        SQObjectPtr ret;
                        _GUARD(CallNative(_nativeclosure(clo), ct_nargs, ct_stackbase, ret, suspend));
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
                        if (ct_target != -1) {
                            STK(ct_target) = ret;
                        }
                    }
                        continue;
                    case OT_CLASS: {
                        SQObjectPtr inst;
                        SQObjectPtr ctor;
                        _GUARD(CreateClassInstance(_class(clo), inst, ctor));
                        if (ct_target != -1) STK(ct_target) = inst;
                        ct_target = -1;
                        if (type(ctor) != OT_NULL) {
                            _stack[ct_stackbase] = inst;
                            tmp = ctor;
                            goto common_call;
                        }
                    } break;
                    case OT_TABLE:
                    case OT_USERDATA:
                    case OT_INSTANCE: {
                        Push(clo);
                        SQInteger fa = ct_stackbase;
                        for (SQInteger i = 0; i < ct_nargs; i++) Push(_stack[fa + i]);
                        SQObjectPtr ret;
                        if (_delegable(clo) && CallMetaMethod(_delegable(clo), MT_CALL, ct_nargs + 1, ret)) {
                            if (ct_target != -1) STK(ct_target) = ret;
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
                    SQObjectPtr& self = STK(arg2);
                    const SQObjectPtr& k = ci->_literals[arg1];
                    SQObjectPtr* slot = NULL;
                    if (type(self) == OT_INSTANCE) {
                        SQClass* cl = _instance(self)->_class;
                        if (cl && cl->_members) {
                            SQObjectPtr* idx = cl->_members->GetSlot(k);
                            if (idx && _ismethod(*idx)) slot = &cl->_methods[_member_idx(*idx)].val;
                        }
                    } else if (type(self) == OT_TABLE) {
                        slot = _table(self)->GetSlot(k);
                        if (slot && type(*slot) == OT_WEAKREF) slot = NULL;
                    }
                    if (slot) {
                        SQObjectPtr fn = *slot;
                        STK(arg3) = self;
                        TARGET = fn;
                        continue;
                    }
                }
                SQObjectPtr key = _i_.op == _OP_PREPCALLK ? (ci->_literals)[arg1] : STK(arg1);
                SQObjectPtr o = STK(arg2);
                SQObjectPtr val;
                if (!Get(o, key, val, false, true)) {
                    if (type(o) == OT_CLASS) {
                        if (_class_ddel->Get(key, val)) {
                            STK(arg3) = o;
                            TARGET = val;
                            continue;
                        }
                    }
                    Raise_IdxError(key);
                    SQ_THROW();
                }
                STK(arg3) = type(o) == OT_CLASS ? STK(0) : o;
                TARGET = val;
            }
                continue;
            case _OP_GETK: {
                // Fast path as for PREPCALLK: an own slot or a class member is what Get() returns.
                SQObjectPtr& self = STK(arg2);
                const SQObjectPtr& key = ci->_literals[arg1];
                if (type(self) == OT_TABLE) {
                    SQObjectPtr* slot = _table(self)->GetSlot(key);
                    if (slot && type(*slot) != OT_WEAKREF) {
                        TARGET = *slot;
                        continue;
                    }
                } else if (type(self) == OT_INSTANCE) {
                    SQInstance* in = _instance(self);
                    if (in->_class && in->_class->_members) {
                        SQObjectPtr* idx = in->_class->_members->GetSlot(key);
                        if (idx) {
                            const SQObjectPtr& o = _isfield(*idx)
                                                       ? in->_values[_member_idx(*idx)]
                                                       : in->_class->_methods[_member_idx(*idx)].val;
                            if (type(o) != OT_WEAKREF) {
                                TARGET = o;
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
                TARGET = val;
            }
                continue;
            case _OP_MOVE: TARGET = STK(arg1); continue;
            case _OP_NEWSLOT:
                _GUARD(NewSlot(STK(arg1), STK(arg2), STK(arg3), false));
                if (arg0 != arg3) TARGET = STK(arg3);
                continue;
            case _OP_DELETE: {
                SQObjectPtr res;
                _GUARD(DeleteSlot(STK(arg1), STK(arg2), res));
                TARGET = res;
            }
                continue;
            case _OP_SET:
                if (!Set(STK(arg1), STK(arg2), STK(arg3), true)) {
                    Raise_IdxError(STK(arg2));
                    SQ_THROW();
                }
                if (arg0 != arg3) TARGET = STK(arg3);
                continue;
            case _OP_GET: {
                SQObjectPtr val;
                if (!Get(STK(arg1), STK(arg2), val, false, true)) {
                    Raise_IdxError(STK(arg2));
                    SQ_THROW();
                }
                TARGET = val;
            }
                continue;
            case _OP_EQ:
            case _OP_NE: {
                bool res;
                const SQObjectPtr& a = STK(arg2);
                const SQObjectPtr& b = COND_LITERAL;
                // Values of one type are equal when their payloads are: references by identity,
                // floats by their bits (a NaN equals itself, 0.0 and -0.0 differ), as stock; IsEqual()
                // handles mixed types.
                if (type(a) == type(b))
                    res = _rawval(a) == _rawval(b);
                else if (!IsEqual(a, b, res)) {
                    SQ_THROW();
                }
                TARGET = (_i_.op == _OP_EQ) ? res : !res;
            }
                continue;
            case _OP_ARITH: {
                const SQObjectPtr& a = STK(arg2);
                const SQObjectPtr& b = STK(arg1);
                // Every type has a raw-type bit of its own, so the union of two type words equals
                // OT_INTEGER only when both are integers. Two numbers of mixed kind go the float
                // way, as ARITH_OP would; '%' stays with ARITH_OP for its float modulo rules.
                if ((type(a) | type(b)) == OT_INTEGER) {
                    SQInteger res;
                    _GUARD(IntArith(this, arg3, _integer(a), _integer(b), res));
                    TARGET = res;
                    continue;
                }
                if ((type(a) & type(b) & SQOBJECT_NUMERIC) && arg3 != '%') {
                    const SQFloat r = FloatArith(arg3, tofloat(a), tofloat(b));
                    TARGET = r;
                    continue;
                }
                SQObjectPtr res;
                _GUARD(ARITH_OP(arg3, res, a, b));
                TARGET = res;
            }
                continue;
            case _OP_BITW: {
                SQInteger r;
                if ((type(STK(arg2)) | type(STK(arg1))) == OT_INTEGER &&
                    IntBitw(arg3, _integer(STK(arg2)), _integer(STK(arg1)), r)) {
                    TARGET = r;
                    continue;
                }
                SQObjectPtr res;
                _GUARD(BW_OP(arg3, res, STK(arg2), STK(arg1)));
                TARGET = res;
            }
                continue;
            case _OP_RETURN:
                if (ci->_generator) {
                    ci->_generator->Kill();
                }
                if (Return(arg0, arg1, tmp)) {
                    outres = tmp;
                    return true;
                }
                SYNC_FRAME();
                continue;
            case _OP_LOADNULLS:
                for (SQInt32 n = 0; n < arg1; n++) STK(arg0 + n).Null();
                continue;
            case _OP_LOADROOTTABLE: TARGET = _roottable; continue;
            case _OP_LOADBOOL: TARGET = arg1 ? true : false; continue;
            case _OP_DMOVE:
                STK(arg0) = STK(arg1);
                STK(arg2) = STK(arg3);
                continue;
            case _OP_JMP:
                if (sarg1 < 0 && _sharedstate->_opsleft >= 0) _GUARD(ChargeBudget());
                ci->_ip += (sarg1);
                continue;
            case _OP_JNZ:
                if (!SQIsFalse(STK(arg0))) {
                    if (sarg1 < 0 && _sharedstate->_opsleft >= 0) _GUARD(ChargeBudget());
                    ci->_ip += (sarg1);
                }
                continue;
            case _OP_JZ:
                if (SQIsFalse(STK(arg0))) {
                    if (sarg1 < 0 && _sharedstate->_opsleft >= 0) _GUARD(ChargeBudget());
                    ci->_ip += (sarg1);
                }
                continue;
            case _OP_LOADFREEVAR: {
                SQClosure* c = _closure(ci->_closure);
                if (arg1 >= 0 && arg1 < (SQInt32)c->_outervalues.size())
                    TARGET = c->_outervalues[arg1];
                else
                    TARGET.Null();
            }
                continue;
            case _OP_VARGC: TARGET = SQInteger(ci->_vargs_size); continue;
            case _OP_GETVARGV: {
                SQObjectPtr res;
                _GUARD(GETVARGV_OP(res, STK(arg1), ci));
                TARGET = res;
            }
                continue;
            case _OP_NEWTABLE: TARGET = SQTable::Create(_ss(this), arg1); continue;
            case _OP_NEWARRAY: {
                SQArray* a = SQArray::Create(_ss(this), 0);
                if (arg1 > 0 && arg1 < (1 << 20)) a->Reserve(arg1);
                TARGET = a;
            }
                continue;
            case _OP_APPENDARRAY:
                if (type(STK(arg0)) == OT_ARRAY) _array(STK(arg0))->Append(COND_LITERAL);
                continue;
            case _OP_GETPARENT: {
                SQObjectPtr res;
                _GUARD(GETPARENT_OP(STK(arg1), res));
                TARGET = res;
            }
                continue;
            case _OP_COMPARITH: {
                SQObjectPtr res;
                _GUARD(DerefInc(arg3, res, STK((((SQUnsignedInteger)arg1 & 0xFFFF0000) >> 16)), STK(arg2),
                                STK(arg1 & 0x0000FFFF), false));
                TARGET = res;
            }
                continue;
            case _OP_COMPARITHL: {
                // The local is updated in place; the fast paths assume what ARITH's do.
                SQObjectPtr& a = STK(arg1);
                const SQObjectPtr& b = STK(arg2);
                if ((type(a) | type(b)) == OT_INTEGER) {
                    SQInteger r;
                    _GUARD(IntArith(this, arg3, _integer(a), _integer(b), r));
                    _integer(a) = r;
                    TARGET = r;
                    continue;
                }
                if ((type(a) & type(b) & SQOBJECT_NUMERIC) && arg3 != '%') {
                    const SQFloat r = FloatArith(arg3, tofloat(a), tofloat(b));
                    a = r;
                    TARGET = r;
                    continue;
                }
                SQObjectPtr res;
                _GUARD(LOCAL_INC(arg3, res, STK(arg1), STK(arg2)));
                TARGET = res;
            }
                continue;
            case _OP_INC:
            case _OP_PINC: {
                SQObjectPtr o(sarg3), res;
                _GUARD(DerefInc('+', res, STK(arg1), STK(arg2), o, _i_.op == _OP_PINC));
                TARGET = res;
            }
                continue;
            case _OP_INCL: {
                // An integer local is bumped in place, wrapping like IntArith; anything else
                // (a float, an instance with `_add`) takes the general path.
                SQObjectPtr& a = STK(arg1);
                if (type(a) == OT_INTEGER) {
                    SQInteger r = (SQInteger)((SQUnsignedInteger)_integer(a) + (SQUnsignedInteger)sarg3);
                    _integer(a) = r;
                    TARGET = r;
                    continue;
                }
                SQObjectPtr o(sarg3), res;
                _GUARD(LOCAL_INC('+', res, a, o));
                TARGET = res;
            }
                continue;
            case _OP_PINCL: {
                SQObjectPtr& a = STK(arg1);
                if (type(a) == OT_INTEGER) {
                    SQInteger old = _integer(a);
                    _integer(a) = (SQInteger)((SQUnsignedInteger)old + (SQUnsignedInteger)sarg3);
                    TARGET = old;
                    continue;
                }
                SQObjectPtr o(sarg3), res;
                _GUARD(PLOCAL_INC('+', res, a, o));
                TARGET = res;
            }
                continue;
            case _OP_CMP: {
                const SQObjectPtr& a = STK(arg2);
                const SQObjectPtr& b = STK(arg1);
                // Integers compare through the wrapping difference, exactly as ObjCmp does (stock
                // behaviour: operands further apart than 2^31 compare the wrong way round).
                if ((type(a) | type(b)) == OT_INTEGER) {
                    SQInteger r =
                        (SQInteger)((SQUnsignedInteger)_integer(a) - (SQUnsignedInteger)_integer(b));
                    bool res;
                    switch (arg3) {
                        case CMP_G: res = r > 0; break;
                        case CMP_GE: res = r >= 0; break;
                        case CMP_L: res = r < 0; break;
                        default: res = r <= 0; break;
                    }
                    TARGET = res;
                    continue;
                }
                SQObjectPtr res;
                _GUARD(CMP_OP((CmpOP)arg3, a, b, res));
                TARGET = res;
            }
                continue;
            case _OP_EXISTS: {
                SQObjectPtr val;
                bool r = Get(STK(arg1), STK(arg2), val, true, false);
                TARGET = r;
            }
                continue;
            case _OP_INSTANCEOF:
                if (type(STK(arg1)) != OT_CLASS || type(STK(arg2)) != OT_INSTANCE) {
                    Raise_Error(_SC("cannot apply instanceof between a %s and a %s"), GetTypeName(STK(arg1)),
                                GetTypeName(STK(arg2)));
                    SQ_THROW();
                }
                TARGET = _instance(STK(arg2))->InstanceOf(_class(STK(arg1)));
                continue;
            case _OP_AND:
                if (SQIsFalse(STK(arg2))) {
                    TARGET = STK(arg2);
                    ci->_ip += (sarg1);
                }
                continue;
            case _OP_OR:
                if (!SQIsFalse(STK(arg2))) {
                    TARGET = STK(arg2);
                    ci->_ip += (sarg1);
                }
                continue;
            case _OP_NEG: {
                SQObjectPtr res;
                _GUARD(NEG_OP(res, STK(arg1)));
                TARGET = res;
            }
                continue;
            case _OP_NOT: TARGET = SQIsFalse(STK(arg1)); continue;
            case _OP_BWNOT:
                if (type(STK(arg1)) == OT_INTEGER) {
                    SQInteger t = _integer(STK(arg1));
                    TARGET = SQInteger(~t);
                    continue;
                }
                Raise_Error(_SC("attempt to perform a bitwise op on a %s"), GetTypeName(STK(arg1)));
                SQ_THROW();
            case _OP_CLOSURE: {
                SQClosure* c = _closure(ci->_closure);
                SQFunctionProto* fp = _funcproto(c->_function);
                SQObjectPtr res;
                if (arg1 < 0 || arg1 >= fp->_nfunctions ||
                    !CLOSURE_OP(res, _funcproto(fp->_functions[arg1]))) {
                    SQ_THROW();
                }
                TARGET = res;
                continue;
            }
            case _OP_YIELD: {
                if (ci->_generator) {
                    SQObjectPtr yv;
                    if (arg2 != MAX_FUNC_STACKSIZE) yv = STK(arg1);
                    _GUARD(ci->_generator->Yield(this));
                    traps -= ci->_etraps;
                    if (arg2 != MAX_FUNC_STACKSIZE) STK(arg1) = yv;
                } else {
                    Raise_Error(_SC("trying to yield a '%s',only genenerator can be yielded"),
                                GetTypeName(ci->_closure));
                    SQ_THROW();
                }
                if (Return(arg0, arg1, tmp)) {
                    outres = tmp;
                    return true;
                }
                SYNC_FRAME();
            }
                continue;
            case _OP_RESUME:
                if (type(STK(arg1)) != OT_GENERATOR) {
                    Raise_Error(_SC("trying to resume a '%s',only genenerator can be resumed"),
                                GetTypeName(STK(arg1)));
                    SQ_THROW();
                }
                {
                    SQObjectPtr g = STK(arg1);
                    _GUARD(_generator(g)->Resume(this, arg0));
                }
                traps += ci->_etraps;
                SYNC_FRAME();
                continue;
            case _OP_FOREACH: {
                int tojump;
                _GUARD(FOREACH_OP(STK(arg0), STK(arg2), STK(arg2 + 1), STK(arg2 + 2), arg2, sarg1, tojump));
                ci->_ip += tojump;
                SYNC_FRAME();
            }
                continue;
            case _OP_POSTFOREACH:
                if (type(STK(arg0)) != OT_GENERATOR || _generator(STK(arg0))->_state == SQGenerator::eDead)
                    ci->_ip += (sarg1 - 1);
                continue;
            case _OP_DELEGATE: {
                SQObjectPtr res;
                _GUARD(DELEGATE_OP(res, STK(arg1), STK(arg2)));
                TARGET = res;
            }
                continue;
            case _OP_CLONE: {
                SQObjectPtr res;
                if (!Clone(STK(arg1), res)) {
                    Raise_Error(_SC("cloning a %s"), GetTypeName(STK(arg1)));
                    SQ_THROW();
                }
                TARGET = res;
            }
                continue;
            case _OP_TYPEOF: {
                SQObjectPtr res;
                TypeOf(STK(arg1), res);
                TARGET = res;
            }
                continue;
            case _OP_PUSHTRAP: {
                const SQInstruction* _iv = _funcproto(_closure(ci->_closure)->_function)->_instructions;
                _etraps.push_back(SQExceptionTrap(_top, _stackbase, &_iv[(ci->_ip - _iv) + arg1], arg0));
                traps++;
                ci->_etraps++;
            }
                continue;
            case _OP_POPTRAP:
                for (SQInteger i = 0; i < arg0 && ci->_etraps > 0 && !_etraps.empty(); i++) {
                    _etraps.pop_back();
                    traps--;
                    ci->_etraps--;
                }
                continue;
            case _OP_THROW: Raise_Error(TARGET); SQ_THROW();
            case _OP_CLASS: {
                SQObjectPtr res;
                _GUARD(CLASS_OP(res, arg1, arg2));
                TARGET = res;
            }
                continue;
            case _OP_NEWSLOTA: {
                bool bstatic = (arg0 & NEW_SLOT_STATIC_FLAG) ? true : false;
                SQObjectPtr self = STK(arg1);
                if (type(self) == OT_CLASS && _class(self)->_metamethods.size() == MT_LAST) {
                    if (type(_class(self)->_metamethods[MT_NEWMEMBER]) != OT_NULL) {
                        SQObjectPtr mm = _class(self)->_metamethods[MT_NEWMEMBER];
                        Push(self);
                        Push(STK(arg2));
                        Push(STK(arg3));
                        Push((arg0 & NEW_SLOT_ATTRIBUTES_FLAG) ? STK(arg2 - 1) : _null_);
                        int nparams = 4;
                        SQObjectPtr r;
                        bool ok = Call(mm, nparams, _top - nparams, r, SQFalse);
                        Pop(nparams);
                        if (ok) continue;
                    }
                }
                _GUARD(NewSlot(self, STK(arg2), STK(arg3), bstatic));
                if ((arg0 & NEW_SLOT_ATTRIBUTES_FLAG) && type(self) == OT_CLASS) {
                    _class(self)->SetAttributes(STK(arg2), STK(arg2 - 1));
                }
            }
                continue;
            default: Raise_Error(_SC("internal vm error: invalid opcode")); SQ_THROW();
        }
    }

exception_trap : {
    SQObjectPtr currerror = _lasterror;
    SQInteger last_top = _top;
    if (ci) {
        if (_ss(this)->_notifyallexceptions) CallErrorHandler(currerror);

        if (traps) {
            // Look for a trap in the frames of this execution (down to its root frame).
            SQInteger found = -1;
            for (SQInteger f = _callsstacksize - 1; f >= 0; f--) {
                CallInfo& c = _callsstack[f];
                if (c._etraps > 0) {
                    found = f;
                    break;
                }
                if (c._root || (type(c._closure) != OT_CLOSURE)) break;
            }
            if (found >= 0 && !_etraps.empty()) {
                while (_callsstacksize - 1 > found) {
                    if (ci->_generator) ci->_generator->Kill();
                    for (SQInt32 i = 0; i < ci->_etraps && !_etraps.empty(); i++) _etraps.pop_back();
                    PopFrameVarArgs(ci);
                    PopCallInfo();
                }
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
            _stackbase -= ci->_prevstkbase;
            _top = _stackbase + ci->_prevtop;
            PopFrameVarArgs(ci);
            PopCallInfo();
            if ((ci && type(ci->_closure) != OT_CLOSURE) || exitafterthisone) break;
        }
        ClearStack(last_top);
    }
    _lasterror = currerror;
    return false;
}
}

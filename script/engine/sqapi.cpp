// The public sq_ API over the VM: stack access, object creation and manipulation, calls.
#include "sqpcheader.h"
#include "sqarray.h"
#include "sqclass.h"
#include "sqclocale.h"
#include "sqclosure.h"
#include "sqcompiler.h"
#include "sqfuncproto.h"
#include "sqstring.h"
#include "sqtable.h"
#include "squserdata.h"
#include "sqvm.h"

// Gives host C++ code its way into the script VM, with nearly all data passing over the VM's
// stack: values are pushed, addressed by index (-1 is the top) and consumed by calls that build
// objects, access slots, compile source or run closures. Failures mostly store a message in the
// VM's _lasterror and return SQ_ERROR, and sq_getlasterror hands that value back. Typed access
// goes through the checked fetch that starts here, which yields a pointer into the stack itself.
// Settings such as the print function and debug flag live in the shared state, so a thread from
// sq_newthread shares them with its friend VM. What remains on the stack after a failure differs
// from call to call.
static bool sq_aux_gettypedarg(HSQUIRRELVM v, SQInteger idx, SQObjectType type, SQObjectPtr** o) {
    *o = &stack_get(v, idx);
    if (sq_type(**o) != type) {
        SQObjectPtr oval = v->PrintObjVal(**o);
        v->Raise_Error(_SC("wrong argument type, expected '%s' got '%.50s'"), IdType2Name(type),
                       _stringval(oval));
        return false;
    }
    return true;
}

// Returns SQ_ERROR from the enclosing function on a type mismatch, so it fits only functions whose
// return type can carry that code. On success o points at the live stack slot, not at a copy; take
// an SQObjectPtr copy before pushing or popping if the object is still needed afterwards.
#define SQ_GETSAFE_OBJ(v, idx, type, o)                             \
    {                                                               \
        if (!sq_aux_gettypedarg(v, idx, type, &o)) return SQ_ERROR; \
    }

// Compares the number of values in the current frame with count, whatever their types, and returns
// SQ_ERROR from the enclosing function when there are too few. It has to come before any GetUp
// that relies on those slots.
#define sq_aux_paramscheck(v, count)                               \
    {                                                              \
        if (sq_gettop(v) < count) {                                \
            v->Raise_Error(_SC("not enough params in the stack")); \
            return SQ_ERROR;                                       \
        }                                                          \
    }

// Takes any object as the error value, not just a string, and returns SQ_ERROR so that a caller
// can raise and return in one statement.
SQInteger sq_aux_throwobject(HSQUIRRELVM v, SQObjectPtr& e) {
    v->_lasterror = e;
    return SQ_ERROR;
}

// The message is built in a local buffer, which works because sq_throwerror turns it into a script
// string before this function returns.
SQInteger sq_aux_invalidtype(HSQUIRRELVM v, SQObjectType type) {
    char buf[100];
    cl_sprintf(buf, sizeof(buf), "unexpected type %s", IdType2Name(type));
    return sq_throwerror(v, buf);
}

// ---- VM -------------------------------------------------------------------------

HSQUIRRELVM sq_open(SQInteger initialstacksize) {
    SQSharedState* ss;
    SQVM* v;
    sq_new(ss, SQSharedState);
    ss->Init();
    v = (SQVM*)SQ_MALLOC(sizeof(SQVM));
    new (v) SQVM(ss);
    // The root VM is recorded in the shared state because sq_close finalizes that one, whichever
    // thread it is called with.
    ss->_root_vm = v;
    if (v->Init(NULL, initialstacksize)) {
        return v;
    }
    sq_delete(ss, SQSharedState);
    return NULL;
}

HSQUIRRELVM sq_newthread(HSQUIRRELVM friendvm, SQInteger initialstacksize) {
    SQSharedState* ss;
    SQVM* v;
    SQ_ASSERT_UITHREAD();
    ss = _ss(friendvm);
    v = (SQVM*)SQ_MALLOC(sizeof(SQVM));
    new (v) SQVM(ss);
    // This counted reference owns the new thread while Init runs. On success the friend's stack
    // takes a reference of its own; on failure hold is the last owner and frees the thread as the
    // function returns.
    SQObjectPtr hold(v);
    // Unlike the root VM, a thread is given an explicit stack limit, SQ_MAX_THREAD_STACK_SLOTS.
    if (v->Init(friendvm, initialstacksize, SQ_MAX_THREAD_STACK_SLOTS)) {
        // The friend's stack slot keeps the thread alive. Once it is popped, the returned handle
        // is valid only if something else, such as sq_addref, holds the thread.
        friendvm->Push(hold);
        return v;
    }
    return NULL;
}

SQInteger sq_getvmstate(HSQUIRRELVM v) {
    // Suspension is tested first, so a suspended VM reports that state even when its call stack is
    // not empty.
    if (v->_suspended) return SQ_VMSTATE_SUSPENDED;
    if (v->_callsstacksize != 0) return SQ_VMSTATE_RUNNING;
    return SQ_VMSTATE_IDLE;
}

// Takes the handler from the top of the stack, with null clearing it. For any other type nothing
// is stored and the value stays on the stack, with no error reported, so the stack depth tells the
// two outcomes apart.
void sq_seterrorhandler(HSQUIRRELVM v) {
    SQObject o = stack_get(v, -1);
    if (sq_isclosure(o) || sq_isnativeclosure(o) || sq_isnull(o)) {
        // The handler is stored before the pop, because o is a plain SQObject that holds no
        // reference of its own.
        v->_errorhandler = o;
        v->Pop();
    }
}

// Follows the same contract as sq_seterrorhandler: a closure, native closure or null is stored and
// popped, and anything else is left where it was.
void sq_setdebughook(HSQUIRRELVM v) {
    SQObject o = stack_get(v, -1);
    if (sq_isclosure(o) || sq_isnativeclosure(o) || sq_isnull(o)) {
        v->_debughook = o;
        v->Pop();
    }
}

void sq_close(HSQUIRRELVM v) {
    SQ_ASSERT_UITHREAD();
    // The shared state is fetched before finalizing, so the code does not have to go back through
    // v once teardown has begun. Every thread that uses this shared state becomes invalid here,
    // not just v.
    SQSharedState* ss = _ss(v);
    _thread(ss->_root_vm)->Finalize();
    sq_delete(ss, SQSharedState);
}

// Pulls source characters through the read callback and leaves one callable closure on the stack.
// Nothing is pushed on failure.
SQRESULT sq_compile(HSQUIRRELVM v, SQLEXREADFUNC read, SQUserPointer p, const SQChar* sourcename,
                    SQBool raiseerror) {
    SQ_ASSERT_UITHREAD();
    SQObjectPtr o;
    if (Compile(v, read, p, sourcename ? sourcename : _SC("unnamed"), o, raiseerror ? true : false,
                _ss(v)->_debuginfo)) {
        // A function prototype is only code, so it is wrapped in a new closure before it can be
        // called. A result that is already a closure is pushed unchanged.
        if (sq_type(o) == OT_FUNCPROTO) {
            v->Push(SQClosure::Create(_ss(v), _funcproto(o)));
            return SQ_OK;
        }
        if (sq_type(o) == OT_CLOSURE) {
            v->Push(o);
            return SQ_OK;
        }
    }
    return SQ_ERROR;
}

// Read cursor over a memory buffer, handed to the lexer as its opaque user pointer. It does not
// own buf, and ptr is the index of the next character to deliver.
struct BufState {
    const SQChar* buf;
    SQInteger ptr;
    SQInteger size;
};

static SQInteger buf_lexfeed(SQUserPointer file) {
    BufState* buf = (BufState*)file;
    // Returning 0 signals the end of input. With size 3, ptr values 0, 1 and 2 deliver characters
    // and ptr 3 gives 0; a zero character inside the buffer looks just the same to the reader.
    if (buf->size < (buf->ptr + 1)) return 0;
    // Going through unsigned char keeps bytes above 127 positive: 0xE9 is delivered as 233, not as
    // a negative number on platforms where char is signed.
    return (SQInteger)(unsigned char)buf->buf[buf->ptr++];
}

SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar* s, SQInteger size, const SQChar* sourcename,
                          SQBool raiseerror) {
    // The cursor lives on the C++ stack, which is enough because sq_compile does all its reading
    // before it returns.
    BufState buf;
    buf.buf = s;
    // A negative size is treated as an empty buffer; it does not mean that the length should be
    // measured.
    buf.size = size < 0 ? 0 : size;
    buf.ptr = 0;
    return sq_compile(v, buf_lexfeed, &buf, sourcename, raiseerror);
}

void sq_enabledebuginfo(HSQUIRRELVM v, SQBool enable) { _ss(v)->_debuginfo = enable ? true : false; }

void sq_notifyallexceptions(HSQUIRRELVM v, SQBool enable) {
    _ss(v)->_notifyallexceptions = enable ? true : false;
}

// Registers a host-side reference in the shared reference table, so an object held in an HSQOBJECT
// outlives its stack slot. Balance it with sq_release. Values that are not reference counted, such
// as integers, need no entry and are skipped.
void sq_addref(HSQUIRRELVM v, HSQOBJECT* po) {
    if (!SQ_ISREFCOUNTED(sq_type(*po))) return;
    _ss(v)->_refs_table.AddRef(*po);
}

SQBool sq_release(HSQUIRRELVM v, HSQOBJECT* po) {
    // A value without a reference count has nothing to release, so this reports success, matching
    // the early return in sq_addref.
    if (!SQ_ISREFCOUNTED(sq_type(*po))) return SQTrue;
    return _ss(v)->_refs_table.Release(*po);
}

// The returned characters belong to the string object, so the pointer is good only while something
// still references that string. Other types give NULL; no conversion takes place.
const SQChar* sq_objtostring(HSQOBJECT* o) {
    if (sq_type(*o) == OT_STRING) {
        return _stringval(*o);
    }
    return NULL;
}

// Converts either numeric type. The fallback 0 cannot be told apart from a real zero, so check the
// type first where that matters.
SQInteger sq_objtointeger(HSQOBJECT* o) {
    if (sq_isnumeric(*o)) {
        return sq_numtointeger(*o);
    }
    return 0;
}

SQFloat sq_objtofloat(HSQOBJECT* o) {
    if (sq_isnumeric(*o)) {
        return sq_numtofloat(*o);
    }
    return 0;
}

// Accepts only real booleans: an integer 1 gives SQFalse here, whereas sq_tobool applies the
// language's truth rules.
SQBool sq_objtobool(HSQOBJECT* o) {
    if (sq_isbool(*o)) {
        return _integer(*o);
    }
    return SQFalse;
}

void sq_pushnull(HSQUIRRELVM v) { v->Push(_null_); }

// A null pointer pushes a script null, so exactly one value is pushed in either case.
void sq_pushstring(HSQUIRRELVM v, const SQChar* s, SQInteger len) {
    if (s)
        v->Push(SQObjectPtr(SQString::Create(_ss(v), s, len)));
    else
        v->Push(_null_);
}

void sq_pushinteger(HSQUIRRELVM v, SQInteger n) { v->Push(SQObjectPtr(n)); }

void sq_pushbool(HSQUIRRELVM v, SQBool b) { v->Push(SQObjectPtr(b ? true : false)); }

void sq_pushfloat(HSQUIRRELVM v, SQFloat n) { v->Push(SQObjectPtr(n)); }

void sq_pushuserpointer(HSQUIRRELVM v, SQUserPointer p) { v->Push(SQObjectPtr(p)); }

SQUserPointer sq_newuserdata(HSQUIRRELVM v, SQUnsignedInteger size) {
    // A size that cannot be allocated gives null (and a null on the stack), never a smaller block.
    if (size > sq_getalloclimit()) {
        v->Push(_null_);
        return NULL;
    }
    SQUserData* ud = SQUserData::Create(_ss(v), (SQInteger)size);
    v->Push(SQObjectPtr(ud));
    // The block belongs to the userdata object just pushed, so it lives only as long as that
    // object is referenced.
    return ud->_val;
}

void sq_newtable(HSQUIRRELVM v) { v->Push(SQObjectPtr(SQTable::Create(_ss(v), 0))); }

void sq_newarray(HSQUIRRELVM v, SQInteger size) {
    if (size < 0) size = 0;
    v->Push(SQObjectPtr(SQArray::Create(_ss(v), size)));
}

// Replaces the base class on top of the stack with the new class when hasbase is set, and
// otherwise just pushes the new class. A base of the wrong type is left on the stack.
SQRESULT sq_newclass(HSQUIRRELVM v, SQBool hasbase) {
    SQClass* baseclass = NULL;
    SQObjectPtr basehold;
    if (hasbase) {
        SQObjectPtr& base = stack_get(v, -1);
        if (sq_type(base) != OT_CLASS) return sq_throwerror(v, _SC("invalid base type"));
        // The base is held by a counted reference because its stack slot is popped before this
        // function is done.
        basehold = base;
        baseclass = _class(base);
    }
    SQObjectPtr newclass(SQClass::Create(_ss(v), baseclass));
    if (baseclass) v->Pop();
    v->Push(newclass);
    return SQ_OK;
}

SQBool sq_instanceof(HSQUIRRELVM v) {
    SQObjectPtr& inst = stack_get(v, -1);
    SQObjectPtr& cl = stack_get(v, -2);
    if (sq_type(inst) != OT_INSTANCE || sq_type(cl) != OT_CLASS)
        return sq_throwerror(v, _SC("invalid param type"));
    return _instance(inst)->InstanceOf(_class(cl)) ? SQTrue : SQFalse;
}

// Appends the top value and then pops it. The array index is resolved while the value is still on
// the stack, so with the array directly below the value idx is -2.
SQRESULT sq_arrayappend(HSQUIRRELVM v, SQInteger idx) {
    sq_aux_paramscheck(v, 2);
    SQObjectPtr* arr;
    SQ_GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
    // Nothing is popped when the append fails, so the value is still on the stack for the caller
    // to remove.
    if (!_array(*arr)->Append(v->GetUp(-1))) return sq_throwerror(v, _SC("not enough memory"));
    v->Pop(1);
    return SQ_OK;
}

SQRESULT sq_arraypop(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
    sq_aux_paramscheck(v, 1);
    SQObjectPtr* arr;
    SQ_GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
    if (_array(*arr)->Size() > 0) {
        // arr points into the VM stack, so the array is held by its own reference before the push
        // below touches that stack.
        SQObjectPtr keep = *arr;
        if (pushval != 0) {
            // The last element is pushed before it is removed, so the stack already references it
            // when the array lets go.
            v->Push(_array(keep)->Top());
        }
        _array(keep)->Pop();
        return SQ_OK;
    }
    return sq_throwerror(v, _SC("empty array"));
}

SQRESULT sq_arrayresize(HSQUIRRELVM v, SQInteger idx, SQInteger newsize) {
    sq_aux_paramscheck(v, 1);
    SQObjectPtr* arr;
    SQ_GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
    // A size of 0 is valid and empties the array; only negative sizes are refused.
    if (newsize >= 0) {
        if (!_array(*arr)->Resize(newsize)) return sq_throwerror(v, _SC("not enough memory"));
        return SQ_OK;
    }
    return sq_throwerror(v, _SC("negative size"));
}

SQRESULT sq_arrayreverse(HSQUIRRELVM v, SQInteger idx) {
    sq_aux_paramscheck(v, 1);
    SQObjectPtr* o;
    SQ_GETSAFE_OBJ(v, idx, OT_ARRAY, o);
    SQArray* arr = _array(*o);
    if (arr->Size() > 0) {
        SQObjectPtr t;
        SQInteger size = arr->Size();
        // Half the length is enough, as each step swaps a pair. For 5 elements n is 2 and size
        // becomes 4, so 0 swaps with 4 and 1 with 3 while the middle stays put. A single element
        // gives n = 0 and no swap.
        SQInteger n = size >> 1;
        size -= 1;
        for (SQInteger i = 0; i < n; i++) {
            t = arr->_values[i];
            arr->_values[i] = arr->_values[size - i];
            arr->_values[size - i] = t;
        }
        return SQ_OK;
    }
    return SQ_OK;
}

SQRESULT sq_arrayremove(HSQUIRRELVM v, SQInteger idx, SQInteger itemidx) {
    sq_aux_paramscheck(v, 1);
    SQObjectPtr* arr;
    SQ_GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
    // Remove does the range check itself, and its false result is what becomes the error here.
    return _array(*arr)->Remove(itemidx) ? SQ_OK : sq_throwerror(v, _SC("index out of range"));
}

SQRESULT sq_arrayinsert(HSQUIRRELVM v, SQInteger idx, SQInteger destpos) {
    sq_aux_paramscheck(v, 1);
    SQObjectPtr* arr;
    SQ_GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
    // Fullness is tested before Insert so that the two failures get different messages: an array
    // at MaxSize reports memory, and after that a false from Insert is reported as a bad index.
    SQRESULT ret = _array(*arr)->Size() >= SQArray::MaxSize() ? sq_throwerror(v, _SC("not enough memory"))
                   : _array(*arr)->Insert(destpos, v->GetUp(-1))
                       ? SQ_OK
                       : sq_throwerror(v, _SC("index out of range"));
    // Once the array has passed its type check, the value is popped whether or not the insert
    // worked. An early return from the checks above leaves it in place.
    v->Pop();
    return ret;
}

void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfreevars) {
    SQNativeClosure* nc = SQNativeClosure::Create(_ss(v), func);
    nc->_nparamscheck = 0;
    // Free variables are taken from the top downwards, so the value pushed last becomes free
    // variable 0. Pushing a, then b, with nfreevars 2 stores b at 0 and a at 1. The caller must
    // have pushed at least nfreevars values, since the count is not checked here.
    for (SQUnsignedInteger i = 0; i < nfreevars; i++) {
        nc->_outervalues.push_back(v->Top());
        v->Pop();
    }
    v->Push(SQObjectPtr(nc));
}

// Works for script closures only; a native closure has no function prototype and gives the error.
// Both output pointers are written without a null test, so both are required.
SQRESULT sq_getclosureinfo(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger* nparams,
                           SQUnsignedInteger* nfreevars) {
    SQObject o = stack_get(v, idx);
    if (sq_isclosure(o)) {
        SQClosure* c = _closure(o);
        SQFunctionProto* proto = _funcproto(c->_function);
        *nparams = (SQUnsignedInteger)proto->_nparameters;
        *nfreevars = (SQUnsignedInteger)c->_outervalues.size();
        return SQ_OK;
    }
    return sq_throwerror(v, _SC("the object is not a closure"));
}

SQRESULT sq_setnativeclosurename(HSQUIRRELVM v, SQInteger idx, const SQChar* name) {
    SQObject o = stack_get(v, idx);
    if (sq_isnativeclosure(o)) {
        SQNativeClosure* nc = _nativeclosure(o);
        nc->_name = SQString::Create(_ss(v), name);
        return SQ_OK;
    }
    return sq_throwerror(v, _SC("the object is not a nativeclosure"));
}

// Applies to the native closure on top of the stack and leaves it there, so it can be called right
// after sq_newclosure.
SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar* typemask) {
    SQObject o = stack_get(v, -1);
    if (!sq_isnativeclosure(o)) return sq_throwerror(v, _SC("native closure expected"));
    SQNativeClosure* nc = _nativeclosure(o);
    nc->_nparamscheck = nparamscheck;
    if (typemask) {
        SQIntVec res;
        // The mask is compiled into a temporary, so an invalid one never replaces the closure's
        // existing type list.
        if (!CompileTypemask(res, typemask)) return sq_throwerror(v, _SC("invalid typemask"));
        nc->_typecheck.copy(res);
    } else {
        // A null mask removes any type list set earlier, so no per-argument types remain.
        nc->_typecheck.resize(0);
    }
    // The count is taken from the compiled mask, so this has to follow the copy. A mask with two
    // entries, such as "tn", sets the count to 2.
    if (nparamscheck == SQ_MATCHTYPEMASKSTRING) {
        nc->_nparamscheck = (SQInteger)nc->_typecheck.size();
    }
    return SQ_OK;
}

SQRESULT sq_getnativeparamscheck(HSQUIRRELVM v, SQInteger idx, SQInteger* nparamscheck, SQInteger* ntypes) {
    SQObject o = stack_get(v, idx);
    if (!sq_isnativeclosure(o)) return sq_throwerror(v, _SC("native closure expected"));
    // Both outputs are optional, and a null pointer skips that value.
    if (nparamscheck) *nparamscheck = _nativeclosure(o)->_nparamscheck;
    if (ntypes) *ntypes = (SQInteger)_nativeclosure(o)->_typecheck.size();
    return SQ_OK;
}

// Replaces the environment on top of the stack with a clone of the closure at idx bound to it. The
// original closure is not changed, so other holders of it keep their own environment.
SQRESULT sq_bindenv(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr& o = stack_get(v, idx);
    if (!sq_isnativeclosure(o) && !sq_isclosure(o))
        return sq_throwerror(v, _SC("the target is not a closure"));
    SQObjectPtr& env = stack_get(v, -1);
    if (!sq_istable(env) && !sq_isclass(env) && !sq_isinstance(env))
        return sq_throwerror(v, _SC("invalid environment"));
    // The binding is a weak reference: the bound closure does not keep its environment alive, and
    // a table that stores its own bound method does not form a strong cycle through it.
    SQObjectPtr w(_refcounted(env)->GetWeakRef(sq_type(env)));
    SQObjectPtr ret;
    if (sq_isclosure(o)) {
        SQClosure* c = _closure(o)->Clone();
        c->_env = w;
        ret = c;
    } else {
        SQNativeClosure* c = _nativeclosure(o)->Clone();
        c->_env = w;
        ret = c;
    }
    // The environment is popped only now, because o and env are references into the stack and are
    // not used after this point.
    v->Pop();
    v->Push(ret);
    return SQ_OK;
}

void sq_pushroottable(HSQUIRRELVM v) { v->Push(v->_roottable); }

void sq_pushregistrytable(HSQUIRRELVM v) { v->Push(_ss(v)->_registry); }

void sq_pushconsttable(HSQUIRRELVM v) { v->Push(_ss(v)->_consts); }

// Pops the new root table for this VM alone; the field belongs to v, not to the shared state. Null
// is accepted here, while sq_setconsttable insists on a table.
SQRESULT sq_setroottable(HSQUIRRELVM v) {
    SQObject o = stack_get(v, -1);
    if (sq_istable(o) || sq_isnull(o)) {
        v->_roottable = o;
        v->Pop();
        return SQ_OK;
    }
    return sq_throwerror(v, _SC("ivalid type"));
}

SQRESULT sq_setconsttable(HSQUIRRELVM v) {
    SQObject o = stack_get(v, -1);
    if (sq_istable(o)) {
        // Constants are kept in the shared state, so the change applies to every thread that
        // shares it.
        _ss(v)->_consts = o;
        v->Pop();
        return SQ_OK;
    }
    return sq_throwerror(v, _SC("ivalid type, expected table"));
}

void sq_setforeignptr(HSQUIRRELVM v, SQUserPointer p) { v->_foreignptr = p; }

SQUserPointer sq_getforeignptr(HSQUIRRELVM v) { return v->_foreignptr; }

void sq_push(HSQUIRRELVM v, SQInteger idx) {
    // Copied into a local first, because stack_get returns a reference into the very stack that is
    // about to be pushed to.
    SQObjectPtr o = stack_get(v, idx);
    v->Push(o);
}

SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx) { return sq_type(stack_get(v, idx)); }

void sq_tostring(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr o = stack_get(v, idx);
    SQObjectPtr res;
    v->ToString(o, res);
    v->Push(res);
}

// Never fails, as any type has a truth value under SQIsFalse.
void sq_tobool(HSQUIRRELVM v, SQInteger idx, SQBool* b) {
    SQObjectPtr& o = stack_get(v, idx);
    *b = SQIsFalse(o) ? SQFalse : SQTrue;
}

// Accepts integers and floats. On another type it returns SQ_ERROR without setting an error
// message and leaves the output untouched, so callers can use it as a quiet probe.
SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger* i) {
    SQObjectPtr& o = stack_get(v, idx);
    if (sq_isnumeric(o)) {
        *i = sq_numtointeger(o);
        return SQ_OK;
    }
    return SQ_ERROR;
}

SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat* f) {
    SQObjectPtr& o = stack_get(v, idx);
    if (sq_isnumeric(o)) {
        *f = sq_numtofloat(o);
        return SQ_OK;
    }
    return SQ_ERROR;
}

// Only true booleans pass; numbers are rejected rather than converted. As in sq_getinteger, no
// message is set.
SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool* b) {
    SQObjectPtr& o = stack_get(v, idx);
    if (sq_isbool(o)) {
        *b = _integer(o);
        return SQ_OK;
    }
    return SQ_ERROR;
}

// Unlike the numeric getters, a mismatch here raises a message naming both types. The pointer
// handed out refers to the string object's own characters, so keep the string on the stack or
// referenced while using it.
SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar** c) {
    SQObjectPtr* o = NULL;
    SQ_GETSAFE_OBJ(v, idx, OT_STRING, o);
    *c = _stringval(*o);
    return SQ_OK;
}

SQRESULT sq_getthread(HSQUIRRELVM v, SQInteger idx, HSQUIRRELVM* thread) {
    SQObjectPtr* o = NULL;
    SQ_GETSAFE_OBJ(v, idx, OT_THREAD, o);
    *thread = _thread(*o);
    return SQ_OK;
}

SQRESULT sq_clone(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr o = stack_get(v, idx);
    SQObjectPtr res;
    // Nothing is pushed when the object cannot be cloned; the error names its type.
    if (!v->Clone(o, res)) return sq_aux_invalidtype(v, sq_type(o));
    v->Push(res);
    return SQ_OK;
}

// The meaning depends on the type: length for a string, used entries for a table, elements for an
// array and the stored block size for userdata. Other types return the error code, which is
// negative, so test for that before using the result as a size.
SQInteger sq_getsize(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr& o = stack_get(v, idx);
    SQObjectType type = sq_type(o);
    switch (type) {
        case OT_STRING: return _string(o)->_len;
        case OT_TABLE: return _table(o)->CountUsed();
        case OT_ARRAY: return _array(o)->Size();
        case OT_USERDATA: return _userdata(o)->_size;
        default: return sq_aux_invalidtype(v, type);
    }
}

// The type tag is handed back and not compared, so it is up to the caller to check it before
// casting the block.
SQRESULT sq_getuserdata(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p, SQUserPointer* typetag) {
    SQObjectPtr* o = NULL;
    SQ_GETSAFE_OBJ(v, idx, OT_USERDATA, o);
    (*p) = _userdataval(*o);
    if (typetag) *typetag = _userdata(*o)->_typetag;
    return SQ_OK;
}

SQRESULT sq_settypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer typetag) {
    SQObjectPtr& o = stack_get(v, idx);
    switch (sq_type(o)) {
        case OT_USERDATA: _userdata(o)->_typetag = typetag; break;
        case OT_CLASS: _class(o)->_typetag = typetag; break;
        default: return sq_throwerror(v, _SC("invalid object type"));
    }
    return SQ_OK;
}

SQRESULT sq_getobjtypetag(HSQOBJECT* o, SQUserPointer* typetag) {
    switch (sq_type(*o)) {
        // An instance has no tag of its own and reports that of its class, or NULL when it no
        // longer has a class. A tag set on a base class is not looked up here; sq_getinstanceup is
        // what walks the bases.
        case OT_INSTANCE: *typetag = _instance(*o)->_class ? _instance(*o)->_class->_typetag : NULL; break;
        case OT_USERDATA: *typetag = _userdata(*o)->_typetag; break;
        case OT_CLASS: *typetag = _class(*o)->_typetag; break;
        default: return SQ_ERROR;
    }
    return SQ_OK;
}

SQRESULT sq_gettypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer* typetag) {
    SQObjectPtr& o = stack_get(v, idx);
    if (SQ_FAILED(sq_getobjtypetag(&o, typetag))) return sq_throwerror(v, _SC("invalid object type"));
    return SQ_OK;
}

SQRESULT sq_getuserpointer(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p) {
    SQObjectPtr* o = NULL;
    SQ_GETSAFE_OBJ(v, idx, OT_USERPOINTER, o);
    (*p) = _userpointer(*o);
    return SQ_OK;
}

SQRESULT sq_setinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer p) {
    SQObjectPtr& o = stack_get(v, idx);
    if (sq_type(o) != OT_INSTANCE) return sq_throwerror(v, _SC("the object is not a class instance"));
    _instance(o)->_userpointer = p;
    return SQ_OK;
}

SQRESULT sq_setclassudsize(HSQUIRRELVM v, SQInteger idx, SQInteger udsize) {
    SQObjectPtr& o = stack_get(v, idx);
    if (sq_type(o) != OT_CLASS) return sq_throwerror(v, _SC("the object is not a class"));
    // The user data size is fixed once the class is locked, so it must be set before then.
    if (_class(o)->_locked) return sq_throwerror(v, _SC("the class is locked"));
    if (udsize < 0) udsize = 0;
    _class(o)->_udsize = udsize;
    return SQ_OK;
}

// Fetches the host pointer of an instance and, if a tag is given, checks that the instance's class
// or one of its bases carries it. The pointer is written before that check, so go by the return
// value and not by p.
SQRESULT sq_getinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p, SQUserPointer typetag) {
    SQObjectPtr& o = stack_get(v, idx);
    if (sq_type(o) != OT_INSTANCE) return sq_throwerror(v, _SC("the object is not a class instance"));
    (*p) = _instance(o)->_userpointer;
    if (typetag != 0) {
        // Walking up the bases lets an instance of a derived script class pass as its native base:
        // if B extends A and only A has the tag, the first step misses and the second matches.
        for (SQClass* cl = _instance(o)->_class; cl != NULL; cl = cl->_base) {
            if (cl->_typetag == typetag) return SQ_OK;
        }
        return sq_throwerror(v, _SC("invalid type tag"));
    }
    return SQ_OK;
}

// Counts values from the base of the current frame, so values of calling frames are not included.
SQInteger sq_gettop(HSQUIRRELVM v) { return (v->_top) - v->_stackbase; }

void sq_settop(HSQUIRRELVM v, SQInteger newtop) {
    SQInteger top = sq_gettop(v);
    if (newtop < 0) newtop = 0;
    if (top > newtop)
        sq_pop(v, top - newtop);
    else
        while (top++ < newtop) sq_pushnull(v);
}

void sq_pop(HSQUIRRELVM v, SQInteger nelemstopop) {
    // Never below the current frame.
    SQInteger avail = v->_top - v->_stackbase;
    // Asking for more than the frame holds empties it and stops there: with 3 values, popping 10
    // removes 3. A negative count does nothing.
    if (nelemstopop > avail) nelemstopop = avail;
    if (nelemstopop > 0) v->Pop(nelemstopop);
}

void sq_poptop(HSQUIRRELVM v) {
    if (v->_top > v->_stackbase) v->Pop();
}

void sq_remove(HSQUIRRELVM v, SQInteger idx) { v->Remove(idx); }

SQInteger sq_cmp(HSQUIRRELVM v) {
    SQInteger res;
    // The top value is the left operand and the one below it the right. Both stay on the stack.
    v->ObjCmp(stack_get(v, -1), stack_get(v, -2), res);
    return res;
}

// Expects the key at -2 and the value at -1, with the container below them. The bstatic flag is
// passed on to the VM's slot creation.
SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool bstatic) {
    sq_aux_paramscheck(v, 3);
    SQObjectPtr self = stack_get(v, idx);
    if (sq_type(self) == OT_TABLE || sq_type(self) == OT_CLASS) {
        SQObjectPtr& key = v->GetUp(-2);
        // This check returns before the pop, so after a null key both the key and the value are
        // still on the stack.
        if (sq_type(key) == OT_NULL) return sq_throwerror(v, _SC("null is not a valid key"));
        // The key and value are popped either way, so callers' stacks balance.
        bool ok = v->NewSlot(self, key, v->GetUp(-1), bstatic ? true : false);
        v->Pop(2);
        if (!ok) return SQ_ERROR;
    }
    return SQ_OK;
}

SQRESULT sq_deleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
    sq_aux_paramscheck(v, 2);
    SQObjectPtr* self;
    SQ_GETSAFE_OBJ(v, idx, OT_TABLE, self);
    // The table is held by a counted copy, so it stays alive and reachable whatever DeleteSlot
    // does to the stack.
    SQObjectPtr tself = *self;
    SQObjectPtr& key = v->GetUp(-1);
    if (sq_type(key) == OT_NULL) return sq_throwerror(v, _SC("null is not a valid key"));
    SQObjectPtr res;
    if (!v->DeleteSlot(tself, key, res)) {
        return SQ_ERROR;
    }
    // With pushval the removed value overwrites the key, so the depth is unchanged; otherwise the
    // key is popped and the depth drops by one. A failed delete leaves the key in place.
    if (pushval)
        v->GetUp(-1) = res;
    else
        v->Pop(1);
    return SQ_OK;
}

SQRESULT sq_set(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr self = stack_get(v, idx);
    if (v->Set(self, v->GetUp(-2), v->GetUp(-1), false)) {
        v->Pop(2);
        return SQ_OK;
    }
    // The key and value are still on the stack here, which is what lets the error name the key.
    // The caller has to remove them after a failure.
    v->Raise_IdxError(v->GetUp(-2));
    return SQ_ERROR;
}

// Stores straight into the container's own storage; arrays alone go through the VM's Set, which
// handles the index. Expects the key at -2 and the value at -1.
SQRESULT sq_rawset(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr self = stack_get(v, idx);
    if (sq_type(v->GetUp(-2)) == OT_NULL) return sq_throwerror(v, _SC("null key"));
    switch (sq_type(self)) {
        case OT_TABLE:
        case OT_CLASS: {
            // A locked class ignores the store, as stock does; only a full container fails.
            bool ok = sq_type(self) == OT_TABLE
                          ? _table(self)->NewSlot(v->GetUp(-2), v->GetUp(-1))
                          : _class(self)->NewSlot(_ss(v), v->GetUp(-2), v->GetUp(-1), false) ||
                                _class(self)->_locked || !_class(self)->_members;
            v->Pop(2);
            return ok ? SQ_OK : sq_throwerror(v, _SC("not enough memory"));
        }
        case OT_INSTANCE:
            if (_instance(self)->Set(v->GetUp(-2), v->GetUp(-1))) {
                v->Pop(2);
                return SQ_OK;
            }
            break;
        case OT_ARRAY:
            if (v->Set(self, v->GetUp(-2), v->GetUp(-1), false)) {
                v->Pop(2);
                return SQ_OK;
            }
            break;
        default:
            v->Pop(2);
            return sq_throwerror(v, _SC("rawset works only on array/table/class and instance"));
    }
    // Reached by instances and arrays whose store failed. Their key and value are still on the
    // stack, unlike in the table, class and unsupported-type cases, which pop both.
    v->Raise_IdxError(v->GetUp(-2));
    return SQ_ERROR;
}

// The delegate on top of the stack is popped only on success. A table clears the old delegate and
// null removes it.
SQRESULT sq_setdelegate(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr self = stack_get(v, idx);
    SQObjectPtr& mt = v->GetUp(-1);
    SQObjectType type = sq_type(self);
    switch (type) {
        case OT_TABLE:
            if (sq_type(mt) == OT_TABLE) {
                // A table refuses a delegate that would close a loop, since a lookup following the
                // chain would then have no end.
                if (!_table(self)->SetDelegate(_table(mt))) return sq_throwerror(v, _SC("delagate cycle"));
                v->Pop();
            } else if (sq_type(mt) == OT_NULL) {
                _table(self)->SetDelegate(NULL);
                v->Pop();
            } else
                return sq_aux_invalidtype(v, type);
            break;
        case OT_USERDATA:
            if (sq_type(mt) == OT_TABLE) {
                _userdata(self)->SetDelegate(_table(mt));
                v->Pop();
            } else if (sq_type(mt) == OT_NULL) {
                _userdata(self)->SetDelegate(NULL);
                v->Pop();
            } else
                return sq_aux_invalidtype(v, type);
            break;
        default: return sq_aux_invalidtype(v, type);
    }
    return SQ_OK;
}

SQRESULT sq_rawdeleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval) {
    sq_aux_paramscheck(v, 2);
    SQObjectPtr* self;
    SQ_GETSAFE_OBJ(v, idx, OT_TABLE, self);
    SQObjectPtr tself = *self;
    SQObjectPtr& key = v->GetUp(-1);
    SQObjectPtr t;
    if (_table(tself)->Get(key, t)) {
        _table(tself)->Remove(key);
    }
    if (pushval != 0) v->GetUp(-1) = t;
    return SQ_OK;
}

SQRESULT sq_getdelegate(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr& self = stack_get(v, idx);
    switch (sq_type(self)) {
        case OT_TABLE:
        case OT_USERDATA:
            // An object without a delegate still pushes one value, null, so the caller can always
            // pop one after success.
            if (!_delegable(self)->_delegate) {
                v->Push(_null_);
                break;
            }
            v->Push(SQObjectPtr(_delegable(self)->_delegate));
            break;
        default: return sq_throwerror(v, _SC("wrong type"));
    }
    return SQ_OK;
}

// The key on top is used up either way: the value replaces it on success, and it is popped on
// failure. This differs from sq_set, which leaves its operands behind when it fails.
SQRESULT sq_get(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr self = stack_get(v, idx);
    SQObjectPtr key = v->GetUp(-1);
    SQObjectPtr val;
    if (v->Get(self, key, val, false, false)) {
        v->GetUp(-1) = val;
        return SQ_OK;
    }
    v->Pop(1);
    return sq_throwerror(v, _SC("the index doesn't exist"));
}

// Reads the container's own storage without going through the VM's general lookup, except for
// arrays, which use it for the index. The key is consumed as in sq_get, including for unsupported
// types.
SQRESULT sq_rawget(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr self = stack_get(v, idx);
    SQObjectPtr key = v->GetUp(-1);
    SQObjectPtr val;
    switch (sq_type(self)) {
        case OT_TABLE:
            if (_table(self)->Get(key, val)) {
                v->GetUp(-1) = val;
                return SQ_OK;
            }
            break;
        case OT_CLASS:
            if (_class(self)->Get(key, val)) {
                v->GetUp(-1) = val;
                return SQ_OK;
            }
            break;
        case OT_INSTANCE:
            if (_instance(self)->Get(key, val)) {
                v->GetUp(-1) = val;
                return SQ_OK;
            }
            break;
        case OT_ARRAY:
            if (v->Get(self, key, val, false, false)) {
                v->GetUp(-1) = val;
                return SQ_OK;
            }
            break;
        default:
            v->Pop(1);
            return sq_throwerror(v, _SC("rawget works only on array/table/instance and class"));
    }
    v->Pop(1);
    return sq_throwerror(v, _SC("the index doesn't exist"));
}

// Hands out a plain object without taking a reference. Call sq_addref on it if it has to survive
// the removal of the stack value.
SQRESULT sq_getstackobj(HSQUIRRELVM v, SQInteger idx, HSQOBJECT* po) {
    *po = stack_get(v, idx);
    return SQ_OK;
}

// Level 0 is the running frame, and higher levels go back through its callers. Indexes cover
// captured outer values first and then the locals: with 2 outer values, idx 1 is the second of
// them and idx 3 is local number 1. The value is pushed only when a name is returned, so loop
// until NULL and pop after each hit.
const SQChar* sq_getlocal(HSQUIRRELVM v, SQUnsignedInteger level, SQUnsignedInteger idx) {
    SQUnsignedInteger cstksize = (SQUnsignedInteger)v->_callsstacksize;
    SQUnsignedInteger lvl = (cstksize - level) - 1;
    // The subtraction above may wrap for a level that is too large, but lvl is unsigned and is not
    // used until this test has passed.
    if (level >= cstksize) return NULL;
    SQInteger stackbase = v->_stackbase;
    for (SQUnsignedInteger i = 0; i < level; i++) {
        SQVM::CallInfo& ci = v->_callsstack[(cstksize - i) - 1];
        // Each frame stores the distance to its caller's base, so the wanted base is found by
        // stepping back one frame at a time. With a current base of 20 and a _prevstkbase of 8,
        // level 1 starts at slot 12.
        stackbase -= ci._prevstkbase;
    }
    SQVM::CallInfo& ci = v->_callsstack[lvl];
    if (sq_type(ci._closure) != OT_CLOSURE) return NULL;
    SQClosure* c = _closure(ci._closure);
    SQFunctionProto* func = _funcproto(c->_function);
    if (func->_noutervalues > (SQInteger)idx) {
        v->Push(idx < c->_outervalues.size() ? c->_outervalues[idx] : _null_);
        return _stringval(func->_outervalues[idx]._name);
    }
    idx -= (SQUnsignedInteger)func->_noutervalues;
    SQInteger slot = 0;
    // The saved instruction pointer is already past the instruction being executed, hence the
    // minus one. The position matters because which locals are live, and in which slots, depends
    // on it.
    const SQChar* name = func->GetLocal(idx, (SQUnsignedInteger)(ci._ip - func->_instructions) - 1, slot);
    if (name) v->Push(v->_stack[stackbase + slot]);
    return name;
}

void sq_pushobject(HSQUIRRELVM v, HSQOBJECT obj) { v->Push(SQObjectPtr(obj)); }

void sq_resetobject(HSQOBJECT* po) {
    // The whole value is cleared as well as the type, so that no stale bits from an earlier value
    // remain in the union.
    po->_unVal.raw = 0;
    po->_unVal.pUserPointer = NULL;
    po->_type = OT_NULL;
}

// Records a copy of the message and returns the failure code; it does not unwind anything. A
// native function raises the error by returning this result, and a null message is accepted.
SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar* err) {
    v->_lasterror = SQString::Create(_ss(v), err ? err : "");
    return -1;
}

void sq_reseterror(HSQUIRRELVM v) { v->_lasterror.Null(); }

void sq_getlasterror(HSQUIRRELVM v) { v->Push(v->_lasterror); }

void sq_reservestack(HSQUIRRELVM v, SQInteger nsize) {
    // nsize is the number of extra slots above the current top, not a total: with _top at 30 and
    // nsize 10, room up to slot 40 is requested.
    if (nsize > 0) v->EnsureStack(v->_top + nsize);
}

// Runs the generator on top of the stack until it next yields or returns. The generator itself
// stays on the stack, with the result above it if retval is set.
SQRESULT sq_resume(HSQUIRRELVM v, SQBool retval, SQBool raiseerror) {
    SQ_ASSERT_UITHREAD();
    if (sq_type(v->GetUp(-1)) == OT_GENERATOR) {
        SQObjectPtr gen = v->GetUp(-1);
        // Reserves a slot for the resumed code to deliver into. Execute gets its position relative
        // to the frame base: with a base of 10 and _top at 15 after this push, that is 4. Both
        // outcomes pop the slot again.
        v->Push(_null_);
        SQObjectPtr res;
        if (!v->Execute(gen, v->_top - 1 - v->_stackbase, 0, 0, res, raiseerror, SQVM::ET_RESUME_GENERATOR)) {
            v->Pop();
            return SQ_ERROR;
        }
        v->Pop();
        if (retval) v->Push(res);
        return SQ_OK;
    }
    return sq_throwerror(v, _SC("only generators can be resumed"));
}

// Expects the callee below its params arguments, where params counts the "this" object too. The
// arguments are popped but the callee is not, so repeated calls can reuse it.
SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror) {
    SQ_ASSERT_UITHREAD();
    SQObjectPtr res;
    // The callee needs a slot besides the arguments, hence the minus one: with 3 values in the
    // frame at most 2 can be arguments.
    if (params < 0 || params > sq_gettop(v) - 1)
        return sq_throwerror(v, _SC("not enough params in the stack"));
    // With params 2 the stack holds callee, this, argument, so the callee is at -3. The counted
    // copy keeps it alive during the call.
    SQObjectPtr callee = v->GetUp(-(params + 1));
    if (v->Call(callee, params, v->_top - params, res, raiseerror ? true : false)) {
        // If the call suspended the VM, those stack slots are still in use by the suspended code,
        // so the arguments must not be popped.
        if (!v->_suspended) {
            v->Pop(params);
        }
        if (retval) {
            v->Push(res);
            return SQ_OK;
        }
        return SQ_OK;
    } else {
        v->Pop(params);
        return SQ_ERROR;
    }
}

SQRESULT sq_suspendvm(HSQUIRRELVM v) { return v->Suspend(); }

// Continues a suspended VM. With wakeupret, the value on top of the stack becomes the result of
// the call that suspended it; with throwerror, execution resumes by raising an error instead.
SQRESULT sq_wakeupvm(HSQUIRRELVM v, SQBool wakeupret, SQBool retval, SQBool raiseerror, SQBool throwerror) {
    SQ_ASSERT_UITHREAD();
    SQObjectPtr ret;
    if (!v->_suspended) return sq_throwerror(v, _SC("cannot resume a vm that is not running any code"));
    SQInteger target = v->_suspended_target;
    if (wakeupret) {
        // A target of -1 means the suspended code wants no result. The value is still popped
        // below, so the stack ends up the same either way.
        if (target != -1) v->GetAt(v->_stackbase + target) = v->GetUp(-1);
        v->Pop();
    } else if (target != -1)
        v->GetAt(v->_stackbase + target).Null();
    SQObjectPtr dummy;
    if (!v->Execute(dummy, v->_top, -1, -1, ret, raiseerror,
                    throwerror ? SQVM::ET_RESUME_THROW_VM : SQVM::ET_RESUME_VM)) {
        return SQ_ERROR;
    }
    // Only a VM that has run to completion is cleaned up. If it suspended again its stack must
    // survive for the next wake-up. With _top at 7, slots 6 down to 1 are nulled and slot 0 stays.
    if (sq_getvmstate(v) == SQ_VMSTATE_IDLE) {
        while (v->_top > 1) v->_stack[--v->_top].Null();
    }
    if (retval) v->Push(ret);
    return SQ_OK;
}

// Sets the hook on userdata, instances and classes. For other types, or with an empty frame, it
// does nothing and reports nothing.
void sq_setreleasehook(HSQUIRRELVM v, SQInteger idx, SQRELEASEHOOK hook) {
    if (sq_gettop(v) >= 1) {
        SQObjectPtr& ud = stack_get(v, idx);
        switch (sq_type(ud)) {
            case OT_USERDATA: _userdata(ud)->_hook = hook; break;
            case OT_INSTANCE: _instance(ud)->_hook = hook; break;
            case OT_CLASS: _class(ud)->_hook = hook; break;
            default: break;
        }
    }
}

void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR f) { _ss(v)->_compilererrorhandler = f; }

void sq_setembedloader(HSQUIRRELVM v, SQEMBEDLOADER loader, SQUserPointer up) {
    // The loader and its user pointer are stored as a pair in the shared state, so setting them
    // replaces both for all of its threads.
    _ss(v)->_embedloader = loader;
    _ss(v)->_embedloaderup = up;
}

SQRESULT sq_getattributes(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr* o = NULL;
    SQ_GETSAFE_OBJ(v, idx, OT_CLASS, o);
    SQObjectPtr& key = stack_get(v, -1);
    SQObjectPtr attrs;
    // A null key selects the attributes of the class itself, and any other key those of a member.
    // The key is replaced by the result, but stays on the stack if the member is unknown.
    if (sq_type(key) == OT_NULL) {
        attrs = _class(*o)->_attributes;
        v->Pop();
        v->Push(attrs);
        return SQ_OK;
    } else if (_class(*o)->GetAttributes(key, attrs)) {
        v->Pop();
        v->Push(attrs);
        return SQ_OK;
    }
    return sq_throwerror(v, _SC("wrong index"));
}

// Expects the key at -2 and the new attributes at -1. On success both are replaced by the previous
// attributes, so the caller can restore them later.
SQRESULT sq_setattributes(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr* o = NULL;
    SQ_GETSAFE_OBJ(v, idx, OT_CLASS, o);
    // Class, key and value are copied out first, because the two pops below remove the stack's
    // references while the old attributes are still to be pushed.
    SQObjectPtr cls = *o;
    SQObjectPtr key = stack_get(v, -2);
    SQObjectPtr val = stack_get(v, -1);
    SQObjectPtr attrs;
    if (sq_type(key) == OT_NULL) {
        attrs = _class(cls)->_attributes;
        _class(cls)->_attributes = val;
        v->Pop(2);
        v->Push(attrs);
        return SQ_OK;
    } else if (_class(cls)->GetAttributes(key, attrs)) {
        _class(cls)->SetAttributes(key, val);
        v->Pop(2);
        v->Push(attrs);
        return SQ_OK;
    }
    return sq_throwerror(v, _SC("wrong index"));
}

SQRESULT sq_getclass(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr* o = NULL;
    SQ_GETSAFE_OBJ(v, idx, OT_INSTANCE, o);
    if (_instance(*o)->_class)
        v->Push(SQObjectPtr(_instance(*o)->_class));
    else
        v->Push(_null_);
    return SQ_OK;
}

SQRESULT sq_createinstance(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr* o = NULL;
    SQ_GETSAFE_OBJ(v, idx, OT_CLASS, o);
    // Only the instance is made here. No closure is called, so running a constructor is left to
    // the caller.
    v->Push(SQObjectPtr(_class(*o)->CreateInstance()));
    return SQ_OK;
}

SQRESULT sq_getbase(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr* o = NULL;
    SQ_GETSAFE_OBJ(v, idx, OT_CLASS, o);
    // A class without a base pushes null, which still counts as success.
    if (_class(*o)->_base)
        v->Push(SQObjectPtr(_class(*o)->_base));
    else
        v->Push(_null_);
    return SQ_OK;
}

void sq_weakref(HSQUIRRELVM v, SQInteger idx) {
    SQObject o = stack_get(v, idx);
    // Values without a reference count cannot be weakly referenced and are pushed as they are: the
    // integer 5 gives 5. Exactly one value is pushed in both cases.
    if (SQ_ISREFCOUNTED(sq_type(o))) {
        v->Push(SQObjectPtr(_refcounted(o)->GetWeakRef(sq_type(o))));
        return;
    }
    v->Push(SQObjectPtr(o));
}

SQRESULT sq_getweakrefval(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr& o = stack_get(v, idx);
    if (sq_type(o) != OT_WEAKREF) {
        return sq_throwerror(v, _SC("the object must be a weakref"));
    }
    v->Push(SQObjectPtr(_weakref(o)->_obj));
    return SQ_OK;
}

SQRESULT sq_getdefaultdelegate(HSQUIRRELVM v, SQObjectType t) {
    SQSharedState* ss = _ss(v);
    switch (t) {
        case OT_TABLE: v->Push(ss->_table_default_delegate); break;
        case OT_ARRAY: v->Push(ss->_array_default_delegate); break;
        case OT_STRING: v->Push(ss->_string_default_delegate); break;
        // Integers and floats share one delegate, as do script and native closures below, so a
        // method added to it shows up on both types.
        case OT_INTEGER:
        case OT_FLOAT: v->Push(ss->_number_default_delegate); break;
        case OT_GENERATOR: v->Push(ss->_generator_default_delegate); break;
        case OT_CLOSURE:
        case OT_NATIVECLOSURE: v->Push(ss->_closure_default_delegate); break;
        case OT_THREAD: v->Push(ss->_thread_default_delegate); break;
        case OT_CLASS: v->Push(ss->_class_default_delegate); break;
        case OT_INSTANCE: v->Push(ss->_instance_default_delegate); break;
        case OT_WEAKREF: v->Push(ss->_weakref_default_delegate); break;
        default: return sq_throwerror(v, _SC("the type doesn't have a default delegate"));
    }
    return SQ_OK;
}

// Steps an iteration whose state sits on top of the stack, starting as null. Each success pushes
// the key and then the value; the caller must pop both before the next call, so that the state is
// on top again. Both the end of the iteration and an error give SQ_ERROR.
SQRESULT sq_next(HSQUIRRELVM v, SQInteger idx) {
    SQObjectPtr o = stack_get(v, idx), &refpos = stack_get(v, -1), realkey, val;
    if (sq_type(o) == OT_GENERATOR) {
        return sq_throwerror(v, _SC("cannot iterate a generator"));
    }
    int faketojump;
    // refpos refers to the stack slot, so the iterator is advanced in place. 666 is passed as the
    // jump for "finished" and merely has to differ from the jump for "continue"; getting it back
    // means there are no more elements.
    if (!v->FOREACH_OP(o, realkey, val, refpos, 0, 666, faketojump)) return SQ_ERROR;
    if (faketojump != 666) {
        v->Push(realkey);
        v->Push(val);
        return SQ_OK;
    }
    return SQ_ERROR;
}

struct BufState2 {
    const SQChar* buf;
    SQInteger ptr;
    SQInteger size;
};

SQRESULT sq_setfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval) {
    SQObjectPtr self = stack_get(v, idx);
    switch (sq_type(self)) {
        case OT_CLOSURE:
            // nval must name a variable that was already captured; the list is never extended
            // here. The new value is popped on success and left on the stack on failure.
            if (_closure(self)->_outervalues.size() > nval) {
                _closure(self)->_outervalues[nval] = stack_get(v, -1);
            } else
                return sq_throwerror(v, _SC("invalid free var index"));
            break;
        case OT_NATIVECLOSURE:
            if (_nativeclosure(self)->_outervalues.size() > nval) {
                _nativeclosure(self)->_outervalues[nval] = stack_get(v, -1);
            } else
                return sq_throwerror(v, _SC("invalid free var index"));
            break;
        default: return sq_aux_invalidtype(v, sq_type(self));
    }
    v->Pop(1);
    return SQ_OK;
}

// Pushes the value of a script closure's free variable and returns its name from the function
// prototype. Native closures and indexes past the end give NULL with nothing pushed, so pop only
// after a non-null result.
const SQChar* sq_getfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval) {
    SQObjectPtr& self = stack_get(v, idx);
    const SQChar* name = NULL;
    if (sq_type(self) == OT_CLOSURE) {
        if (_closure(self)->_outervalues.size() > nval) {
            v->Push(_closure(self)->_outervalues[nval]);
            SQFunctionProto* fp = _funcproto(_closure(self)->_function);
            SQOuterVar& ov = fp->_outervalues[nval];
            name = _stringval(ov._name);
        }
    }
    return name;
}

SQRESULT sq_clear(HSQUIRRELVM v, SQInteger idx) {
    SQObject& o = stack_get(v, idx);
    switch (sq_type(o)) {
        case OT_TABLE: _table(o)->Clear(); break;
        case OT_ARRAY: _array(o)->Resize(0); break;
        default: return sq_throwerror(v, _SC("clear only works on table and array"));
    }
    return SQ_OK;
}

// Copies the value to the other VM's stack; the source keeps its own. The local reference holds
// the object while it is being pushed.
void sq_move(HSQUIRRELVM dest, HSQUIRRELVM src, SQInteger idx) {
    SQObjectPtr o = stack_get(src, idx);
    dest->Push(o);
}

void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc) { _ss(v)->_printfunc = printfunc; }

SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v) { return _ss(v)->_printfunc; }

// The buffer belongs to the shared state, so it must not be freed by the caller, and its content
// can be overwritten by the next user of the scratch pad.
SQChar* sq_getscratchpad(HSQUIRRELVM v, SQInteger minsize) { return _ss(v)->GetScratchPad(minsize); }

SQInteger sq_collectgarbage(HSQUIRRELVM v) {
    SQ_ASSERT_UITHREAD();
    return _ss(v)->CollectGarbage(v);
}

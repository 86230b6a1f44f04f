// Object model: counted references (SQObjectPtr), the refcounted and collectable bases,
// weak references and the accessors used everywhere in the engine.
//
// The compiler may use: SQObjectPtr (constructors from SQInteger, SQFloat, bool, SQString*,
// SQTable*, SQUserData*, SQFunctionProto*, SQObject), Null(), the accessor macros
// sq_type() _integer() _float() _string() _table() _stringval() _funcproto() _userdataval(),
// SQRefCounted (_uiRef, virtual Release()).
#pragma once

#include <climits>
#include <cmath>
#include <utility>

#include "squirrel.h"
#include "squtils.h"

struct SQSharedState;

enum SQMetaMethod {
    MT_ADD = 0,
    MT_SUB = 1,
    MT_MUL = 2,
    MT_DIV = 3,
    MT_UNM = 4,
    MT_MODULO = 5,
    MT_SET = 6,
    MT_GET = 7,
    MT_TYPEOF = 8,
    MT_NEXTI = 9,
    MT_CMP = 10,
    MT_CALL = 11,
    MT_CLONED = 12,
    MT_NEWSLOT = 13,
    MT_DELSLOT = 14,
    MT_TOSTRING = 15,
    MT_NEWMEMBER = 16,
    MT_INHERITED = 17,
    MT_LAST = 18
};

#define SQ_MM_ADD _SC("_add")
#define SQ_MM_SUB _SC("_sub")
#define SQ_MM_MUL _SC("_mul")
#define SQ_MM_DIV _SC("_div")
#define SQ_MM_UNM _SC("_unm")
#define SQ_MM_MODULO _SC("_modulo")
#define SQ_MM_SET _SC("_set")
#define SQ_MM_GET _SC("_get")
#define SQ_MM_TYPEOF _SC("_typeof")
#define SQ_MM_NEXTI _SC("_nexti")
#define SQ_MM_CMP _SC("_cmp")
#define SQ_MM_CALL _SC("_call")
#define SQ_MM_CLONED _SC("_cloned")
#define SQ_MM_NEWSLOT _SC("_newslot")
#define SQ_MM_DELSLOT _SC("_delslot")
#define SQ_MM_TOSTRING _SC("_tostring")
#define SQ_MM_NEWMEMBER _SC("_newmember")
#define SQ_MM_INHERITED _SC("_inherited")

#define SQ_CLOSURESTREAM_HEAD (('S' << 24) | ('Q' << 16) | ('I' << 8) | ('R'))
#define SQ_CLOSURESTREAM_PART (('P' << 24) | ('A' << 16) | ('R' << 8) | ('T'))
#define SQ_CLOSURESTREAM_TAIL (('T' << 24) | ('A' << 16) | ('I' << 8) | ('L'))

struct SQWeakRef;

struct SQRefCounted {
    SQRefCounted() : _uiRef(0), _weakref(nullptr) {}
    virtual ~SQRefCounted();
    SQWeakRef* GetWeakRef(SQObjectType type);
    // Detaches the weak reference so that it reads null from now on.
    void ClearWeakRef();
    SQUnsignedInteger _uiRef;
    SQWeakRef* _weakref;
    virtual void Release() = 0;
};

// Destroys an object whose count reached zero. Deep chains are released iteratively so
// that dropping a long linked structure cannot overflow the C stack.
void sq_releaseobject(SQRefCounted* p);

#define SQ_ADDREF(type, unval)       \
    if (SQ_ISREFCOUNTED(type)) {     \
        unval.pRefCounted->_uiRef++; \
    }

#define SQ_RELEASE(type, unval)                                          \
    if (SQ_ISREFCOUNTED(type) && ((--unval.pRefCounted->_uiRef) == 0)) { \
        sq_releaseobject(unval.pRefCounted);                             \
    }

#define SQ_OBJRELEASE(obj)                                 \
    {                                                      \
        if ((obj)) {                                       \
            (obj)->_uiRef--;                               \
            if ((obj)->_uiRef == 0) sq_releaseobject(obj); \
            (obj) = NULL;                                  \
        }                                                  \
    }

#define SQ_OBJADDREF(obj) \
    { (obj)->_uiRef++; }

// Macros of the engine carry an SQ_ or sq_ prefix so that they cannot capture names in code
// that includes these headers; only the value accessors below keep Squirrel's underscore names.
#define sq_isdelegable(t) (sq_type(t) & SQOBJECT_DELEGABLE)
#define sq_rawtype(obj) _RAW_TYPE((obj)._type)

#define _integer(obj) ((obj)._unVal.nInteger)
#define _float(obj) ((obj)._unVal.fFloat)
#define _string(obj) ((obj)._unVal.pString)
#define _table(obj) ((obj)._unVal.pTable)
#define _array(obj) ((obj)._unVal.pArray)
#define _closure(obj) ((obj)._unVal.pClosure)
#define _generator(obj) ((obj)._unVal.pGenerator)
#define _nativeclosure(obj) ((obj)._unVal.pNativeClosure)
#define _userdata(obj) ((obj)._unVal.pUserData)
#define _userpointer(obj) ((obj)._unVal.pUserPointer)
#define _thread(obj) ((obj)._unVal.pThread)
#define _funcproto(obj) ((obj)._unVal.pFunctionProto)
#define _class(obj) ((obj)._unVal.pClass)
#define _instance(obj) ((obj)._unVal.pInstance)
#define _delegable(obj) ((SQDelegable*)(obj)._unVal.pDelegable)
#define _weakref(obj) ((obj)._unVal.pWeakRef)
#define _refcounted(obj) ((obj)._unVal.pRefCounted)
#define _rawval(obj) ((obj)._unVal.raw)

#define _stringval(obj) (obj)._unVal.pString->_val
#define _userdataval(obj) (obj)._unVal.pUserData->_val

// Float to integer with a defined result for every input: truncation toward zero,
// saturated at the integer range, NaN gives 0.
inline SQInteger sq_ftoi(SQFloat f) {
    if (f != f) return 0;
    if (f >= 2147483648.0f) return INT_MAX;
    if (f <= -2147483648.0f) return INT_MIN;
    return (SQInteger)f;
}
inline SQInteger sq_dtoi(double f) {
    if (f != f) return 0;
    if (f >= 2147483647.0) return INT_MAX;
    if (f <= -2147483648.0) return INT_MIN;
    return (SQInteger)f;
}

#define sq_numtofloat(num) ((sq_type(num) == OT_INTEGER) ? (SQFloat)_integer(num) : _float(num))
#define sq_numtointeger(num) ((sq_type(num) == OT_FLOAT) ? sq_ftoi(_float(num)) : _integer(num))

struct SQObjectPtr;

#define SQ_REF_TYPE_DECL(type, _class, sym)    \
    SQObjectPtr(_class* x) {                   \
        _unVal.raw = 0;                        \
        if (x) {                               \
            _type = type;                      \
            _unVal.sym = x;                    \
            _unVal.pRefCounted->_uiRef++;      \
        } else {                               \
            _type = OT_NULL;                   \
        }                                      \
    }                                          \
    inline SQObjectPtr& operator=(_class* x) { \
        SQObjectPtr t(x);                      \
        swap(t);                               \
        return *this;                          \
    }

struct SQObjectPtr : public SQObject {
    SQObjectPtr() {
        _type = OT_NULL;
        _unVal.raw = 0;
    }
    SQObjectPtr(const SQObjectPtr& o) {
        _type = o._type;
        _unVal = o._unVal;
        SQ_ADDREF(_type, _unVal);
    }
    SQObjectPtr(SQObjectPtr&& o) noexcept {
        _type = o._type;
        _unVal = o._unVal;
        o._type = OT_NULL;
        o._unVal.raw = 0;
    }
    SQObjectPtr(const SQObject& o) {
        _type = o._type;
        _unVal = o._unVal;
        SQ_ADDREF(_type, _unVal);
    }
    SQ_REF_TYPE_DECL(OT_TABLE, SQTable, pTable)
    SQ_REF_TYPE_DECL(OT_CLASS, SQClass, pClass)
    SQ_REF_TYPE_DECL(OT_INSTANCE, SQInstance, pInstance)
    SQ_REF_TYPE_DECL(OT_ARRAY, SQArray, pArray)
    SQ_REF_TYPE_DECL(OT_CLOSURE, SQClosure, pClosure)
    SQ_REF_TYPE_DECL(OT_NATIVECLOSURE, SQNativeClosure, pNativeClosure)
    SQ_REF_TYPE_DECL(OT_GENERATOR, SQGenerator, pGenerator)
    SQ_REF_TYPE_DECL(OT_STRING, SQString, pString)
    SQ_REF_TYPE_DECL(OT_USERDATA, SQUserData, pUserData)
    SQ_REF_TYPE_DECL(OT_WEAKREF, SQWeakRef, pWeakRef)
    SQ_REF_TYPE_DECL(OT_THREAD, SQVM, pThread)
    SQ_REF_TYPE_DECL(OT_FUNCPROTO, SQFunctionProto, pFunctionProto)

    SQObjectPtr(SQInteger nInteger) {
        _type = OT_INTEGER;
        _unVal.raw = 0;
        _unVal.nInteger = nInteger;
    }
    SQObjectPtr(SQFloat fFloat) {
        _type = OT_FLOAT;
        _unVal.raw = 0;
        _unVal.fFloat = fFloat;
    }
    SQObjectPtr(bool bBool) {
        _type = OT_BOOL;
        _unVal.raw = 0;
        _unVal.nInteger = bBool ? 1 : 0;
    }
    SQObjectPtr(SQUserPointer pUserPointer) {
        _type = OT_USERPOINTER;
        _unVal.raw = 0;
        _unVal.pUserPointer = pUserPointer;
    }
    ~SQObjectPtr() { SQ_RELEASE(_type, _unVal); }
    void swap(SQObjectPtr& o) {
        SQObjectType t = _type;
        SQObjectValue v = _unVal;
        _type = o._type;
        _unVal = o._unVal;
        o._type = t;
        o._unVal = v;
    }
    // Stores a value that holds no reference. The old value is released only once the new
    // one is in place, so whatever that release frees never sees this slot half-written.
    inline SQObjectPtr& AssignScalar(SQObjectType t, SQObjectValue v) {
        SQObjectType tOldType = _type;
        SQObjectValue unOldVal = _unVal;
        _type = t;
        _unVal = v;
        SQ_RELEASE(tOldType, unOldVal);
        return *this;
    }
    inline void Null() {
        SQObjectValue v;
        v.raw = 0;
        AssignScalar(OT_NULL, v);
    }
    inline SQObjectPtr& operator=(SQInteger i) {
        SQObjectValue v;
        v.raw = 0;
        v.nInteger = i;
        return AssignScalar(OT_INTEGER, v);
    }
    inline SQObjectPtr& operator=(SQFloat f) {
        SQObjectValue v;
        v.raw = 0;
        v.fFloat = f;
        return AssignScalar(OT_FLOAT, v);
    }
    inline SQObjectPtr& operator=(bool b) {
        SQObjectValue v;
        v.raw = 0;
        v.nInteger = b ? 1 : 0;
        return AssignScalar(OT_BOOL, v);
    }
    inline SQObjectPtr& operator=(SQUserPointer p) {
        SQObjectPtr t(p);
        swap(t);
        return *this;
    }
    inline SQObjectPtr& operator=(const SQObjectPtr& obj) {
        return *this = static_cast<const SQObject&>(obj);
    }
    inline SQObjectPtr& operator=(SQObjectPtr&& obj) noexcept {
        if (this != &obj) {
            SQObjectType tOldType = _type;
            SQObjectValue unOldVal = _unVal;
            _unVal = obj._unVal;
            _type = obj._type;
            obj._type = OT_NULL;
            obj._unVal.raw = 0;
            SQ_RELEASE(tOldType, unOldVal);
        }
        return *this;
    }
    inline SQObjectPtr& operator=(const SQObject& obj) {
        SQObjectType tOldType = _type;
        SQObjectValue unOldVal = _unVal;
        _unVal = obj._unVal;
        _type = obj._type;
        SQ_ADDREF(_type, _unVal);
        SQ_RELEASE(tOldType, unOldVal);
        return *this;
    }

private:
    SQObjectPtr(const SQChar*) = delete;  // strings are made through SQString::Create
};

// The single weak reference of an object; its _obj turns null when the target dies.
struct SQWeakRef : SQRefCounted {
    void Release() override;
    SQObject _obj;
};

#define _realval(o) (sq_type((o)) != OT_WEAKREF ? (SQObject)o : _weakref(o)->_obj)

// Objects that can take part in reference cycles: kept on the shared state's chain and
// visited by the cycle collector.
struct SQCollectable : public SQRefCounted {
    SQCollectable* _next = nullptr;
    SQCollectable* _prev = nullptr;
    SQSharedState* _sharedstate = nullptr;
    bool _gcmark = false;
    // Pushes every object this one references onto the collector's work list.
    virtual void Mark(SQSharedState* ss) = 0;
    // Drops every reference this object holds (used to break cycles).
    virtual void Finalize() = 0;
    static void AddToChain(SQCollectable** chain, SQCollectable* c);
    static void RemoveFromChain(SQCollectable** chain, SQCollectable* c);
};

#define SQ_ADD_TO_CHAIN(chain, obj) AddToChain(chain, obj)
#define SQ_REMOVE_FROM_CHAIN(chain, obj) \
    { RemoveFromChain(chain, obj); }
#define SQ_CHAINABLE_OBJ SQCollectable
#define SQ_INIT_CHAIN()    \
    {                      \
        _next = NULL;      \
        _prev = NULL;      \
        _sharedstate = ss; \
    }

struct SQDelegable : public SQ_CHAINABLE_OBJ {
    bool SetDelegate(SQTable* m);
    virtual bool GetMetaMethod(SQVM* v, SQMetaMethod mm, SQObjectPtr& res);
    SQTable* _delegate = nullptr;
};

SQUnsignedInteger TranslateIndex(const SQObjectPtr& idx);
typedef sqvector<SQObjectPtr> SQObjectPtrVec;
typedef sqvector<SQInteger> SQIntVec;
const SQChar* GetTypeName(const SQObjectPtr& obj1);
const SQChar* GetTypeName(SQObjectType type);
const SQChar* IdType2Name(SQObjectType type);

// Truthiness: false for null, false, 0, 0.0/-0.0 and a null user pointer.
inline bool SQIsFalse(const SQObject& o) {
    if (sq_type(o) & SQOBJECT_CANBEFALSE) {
        if (sq_type(o) == OT_FLOAT) return _float(o) == 0.0f;
        return _rawval(o) == 0;
    }
    if (sq_type(o) == OT_USERPOINTER) return _rawval(o) == 0;
    return false;
}

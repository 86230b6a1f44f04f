// Object model basics: allocation, reference release, weak references, the collector chain,
// delegation, type names, strings, arrays, userdata and closures.
#include <atomic>
#include <vector>

#include "sqpcheader.h"
#include "sqarray.h"
#include "sqclass.h"
#include "sqclosure.h"
#include "sqfuncproto.h"
#include "sqstate.h"
#include "sqstring.h"
#include "sqtable.h"
#include "squserdata.h"
#include "sqvm.h"

// A request for 0 bytes becomes 1, because malloc(0) may return NULL and would then look like a
// failure. Running out of memory ends the process, so callers get a non-null pointer and need no
// check.
void* sq_malloc(SQUnsignedInteger size) {
    void* p = malloc(size ? size : 1);
    if (!p) abort();
    return p;
}
// The old size is ignored. A new size of 0 becomes 1, since realloc with 0 may free the block and
// return NULL, which would abort here.
void* sq_realloc(void* p, SQUnsignedInteger, SQUnsignedInteger size) {
    void* r = realloc(p, size ? size : 1);
    if (!r) abort();
    return r;
}
void sq_free(void* p, SQUnsignedInteger) { free(p); }

namespace {
// Process-wide: vectors do not know their VM. Tests lower it before they build anything.
std::atomic<SQUnsignedInteger> g_alloclimit{SQ_MAX_ALLOC_BYTES};
const SQUnsignedInteger kMinAllocLimit = 4096;
}  // namespace

SQUnsignedInteger sq_getalloclimit() { return g_alloclimit.load(std::memory_order_relaxed); }
// Zero and values above SQ_MAX_ALLOC_BYTES select that maximum; small values are raised to
// kMinAllocLimit, so 100 is stored as 4096.
void sq_setalloclimit(SQUnsignedInteger bytes) {
    if (bytes == 0 || bytes > SQ_MAX_ALLOC_BYTES) bytes = SQ_MAX_ALLOC_BYTES;
    if (bytes < kMinAllocLimit) bytes = kMinAllocLimit;
    g_alloclimit.store(bytes, std::memory_order_relaxed);
}

// ---- release ---------------------------------------------------------------

namespace {
// Nesting depth of sq_releaseobject on this thread. Depth and queue are per thread, so one
// thread's release does not drain another's objects.
thread_local int g_releasedepth = 0;
thread_local std::vector<SQRefCounted*>* g_pending = nullptr;
const int kMaxReleaseDepth = 48;
}  // namespace

// Also true inside hooks and destructors that a release runs, and while the queue is being
// drained.
bool sq_releasing() { return g_releasedepth > 0; }

// Up to 48 releases nest; the next object is queued for the outermost call. In a linked chain of
// 100 objects, 1 to 48 are released recursively and 49 is queued; the drain then frees 49 to 96
// and, in a second round, 97 to 100.
void sq_releaseobject(SQRefCounted* p) {
    if (g_releasedepth >= kMaxReleaseDepth) {
        // Too deep: finish this one later from the outermost release. Nobody can reach it
        // meanwhile (its count is zero and its weak reference is cut now).
        p->ClearWeakRef();
        if (!g_pending) g_pending = new std::vector<SQRefCounted*>();
        g_pending->push_back(p);
        return;
    }
    g_releasedepth++;
    p->Release();
    if (g_releasedepth == 1 && g_pending) {
        // The depth stays at 1 during the drain, so nested releases start at 2 and cannot begin a
        // second drain. They may push more objects, which is why the entry is popped before
        // Release and emptiness is tested again each round.
        while (!g_pending->empty()) {
            SQRefCounted* q = g_pending->back();
            g_pending->pop_back();
            q->Release();
        }
        delete g_pending;
        g_pending = nullptr;
    }
    g_releasedepth--;
}

SQRefCounted::~SQRefCounted() { ClearWeakRef(); }

// Cuts the link in both directions but does not free the weak reference, which lives as long as
// its own holders count it. A second call finds NULL and does nothing.
void SQRefCounted::ClearWeakRef() {
    if (_weakref) {
        _weakref->_obj._type = OT_NULL;
        _weakref->_obj._unVal.raw = 0;
        _weakref = NULL;
    }
}

// Creates the weak reference on first use and hands out the same one afterwards. The caller passes
// the type because the object does not store it. _obj is a plain SQObject, so pointing it at this
// object does not raise this object's count.
SQWeakRef* SQRefCounted::GetWeakRef(SQObjectType t) {
    if (!_weakref) {
        sq_new(_weakref, SQWeakRef);
        _weakref->_obj._type = t;
        _weakref->_obj._unVal.raw = 0;
        _weakref->_obj._unVal.pRefCounted = this;
    }
    return _weakref;
}

// If the target is still alive, its back pointer must be cleared, or GetWeakRef would return freed
// memory. If the target died first, ClearWeakRef has already set _obj to null and the target is
// not touched.
void SQWeakRef::Release() {
    if (SQ_ISREFCOUNTED(_obj._type)) {
        _obj._unVal.pRefCounted->_weakref = NULL;
    }
    SQWeakRef* self = this;
    sq_delete(self, SQWeakRef);
}

// Inserts at the head, so adding takes constant time and the newest object comes first.
void SQCollectable::AddToChain(SQCollectable** chain, SQCollectable* c) {
    c->_next = *chain;
    c->_prev = NULL;
    if (*chain) (*chain)->_prev = c;
    *chain = c;
}

// The head moves only if c really is the head. Since both links are cleared at the end, removing
// an object that is no longer linked changes nothing.
void SQCollectable::RemoveFromChain(SQCollectable** chain, SQCollectable* c) {
    if (c->_prev)
        c->_prev->_next = c->_next;
    else if (*chain == c)
        *chain = c->_next;
    if (c->_next) c->_next->_prev = c->_prev;
    c->_next = NULL;
    c->_prev = NULL;
}

// ---- delegation ------------------------------------------------------------

bool SQDelegable::GetMetaMethod(SQVM* v, SQMetaMethod mm, SQObjectPtr& res) {
    // Looks up the metamethod's name in the delegate. mm indexes _metamethods, so that list must
    // keep the order of SQMetaMethod. The object's own slots are not consulted.
    if (_delegate) {
        return _delegate->Get((*_ss(v)->_metamethods)[mm], res);
    }
    return false;
}

// Walks the delegate chain of mt and refuses it if it leads back here; lookups along a cycle would
// not end. If a delegates to b, b.SetDelegate(a) finds a->_delegate == b and returns false,
// leaving b unchanged. NULL removes the delegate.
bool SQDelegable::SetDelegate(SQTable* mt) {
    SQTable* temp = mt;
    if (temp == this) return false;
    while (temp) {
        if (temp->_delegate == this) return false;  // cycle detected
        temp = temp->_delegate;
    }
    // The new reference is taken before the old one is dropped. If mt is already the delegate and
    // this object holds its last reference, the reverse order would destroy it.
    if (mt) SQ_OBJADDREF(mt);
    SQ_OBJRELEASE(_delegate);
    _delegate = mt;
    return true;
}

// ---- names -----------------------------------------------------------------

const SQChar* IdType2Name(SQObjectType type) {
    // Matches the raw type without its flag bits. Several types share a name: closures and
    // prototypes are both "function", user pointers read as "userdata". An unknown type gives
    // NULL, so callers that print must handle it.
    switch (_RAW_TYPE(type)) {
        case _RT_NULL: return _SC("null");
        case _RT_INTEGER: return _SC("integer");
        case _RT_FLOAT: return _SC("float");
        case _RT_BOOL: return _SC("bool");
        case _RT_STRING: return _SC("string");
        case _RT_TABLE: return _SC("table");
        case _RT_ARRAY: return _SC("array");
        case _RT_GENERATOR: return _SC("generator");
        case _RT_CLOSURE:
        case _RT_NATIVECLOSURE: return _SC("function");
        case _RT_USERDATA:
        case _RT_USERPOINTER: return _SC("userdata");
        case _RT_THREAD: return _SC("thread");
        case _RT_FUNCPROTO: return _SC("function");
        case _RT_CLASS: return _SC("class");
        case _RT_INSTANCE: return _SC("instance");
        case _RT_WEAKREF: return _SC("weakref");
        default: return NULL;
    }
}

const SQChar* GetTypeName(const SQObjectPtr& obj1) { return IdType2Name(sq_type(obj1)); }
const SQChar* GetTypeName(SQObjectType t) { return IdType2Name(t); }

// Turns an iterator position into an index. Null means the start, and so does a value of another
// type. A negative integer becomes a huge unsigned one, which ends an array iteration.
SQUnsignedInteger TranslateIndex(const SQObjectPtr& idx) {
    switch (sq_type(idx)) {
        case OT_NULL: return 0;
        case OT_INTEGER: return (SQUnsignedInteger)_integer(idx);
        default: return 0;
    }
}

// ---- strings ---------------------------------------------------------------

SQString* SQString::Create(SQSharedState* ss, const SQChar* s, SQInteger len) {
    return SQ_ADD_STRING(ss, s, len);
}

// Strings are created and released through the shared state's macros, not with sq_delete like the
// other types here.
void SQString::Release() { SQ_REMOVE_STRING(_sharedstate, this); }

// One iteration step: stores index and character code, and returns the next position, or -1 at the
// end. For "ab", null yields 0 and 97 and returns 1; 1 yields 1 and 98 and returns 2; 2 returns
// -1.
SQInteger SQString::Next(const SQObjectPtr& refpos, SQObjectPtr& outkey, SQObjectPtr& outval) {
    SQInteger idx = (SQInteger)TranslateIndex(refpos);
    if (idx < 0) return -1;
    while (idx < _len) {
        outkey = (SQInteger)idx;
        outval = SQInteger(_val[idx]);
        return ++idx;
    }
    return -1;
}

// ---- arrays ----------------------------------------------------------------

SQArray::SQArray(SQSharedState* ss, SQInteger nsize) {
    _values.resize(nsize);
    // Must precede the chain call: it sets _sharedstate, which _ss(this) reads. The macro uses the
    // name ss, so the constructor parameter has to keep that name.
    SQ_INIT_CHAIN();
    SQ_ADD_TO_CHAIN(&_ss(this)->_gc_chain, this);
}
SQArray::~SQArray() { SQ_REMOVE_FROM_CHAIN(&_ss(this)->_gc_chain, this); }

// The new array has a count of zero, so the caller must store it in a counted reference to own it.
SQArray* SQArray::Create(SQSharedState* ss, SQInteger nInitialSize) {
    SQArray* newarray = (SQArray*)SQ_MALLOC(sizeof(SQArray));
    new (newarray) SQArray(ss, nInitialSize);
    return newarray;
}

void SQArray::Release() {
    SQArray* self = this;
    sq_delete(self, SQArray);
}

void SQArray::Mark(SQSharedState* ss) {
    SQInteger len = (SQInteger)_values.size();
    for (SQInteger i = 0; i < len; i++) ss->MarkObject(_values[i]);
}

// A shallow copy: the slots are separate, but nested arrays and tables are shared with the
// original.
SQArray* SQArray::Clone() {
    SQArray* anew = Create(_ss(this), 0);
    anew->_values.copy(_values);
    return anew;
}

bool SQArray::Extend(const SQArray* a) {
    SQInteger xlen = a->Size();
    // Comparing against the room left avoids computing a sum that could overflow. On false the
    // array is unchanged.
    if (xlen > MaxSize() - Size()) return false;
    if (xlen) {
        // Copy first: `a` may be this array.
        SQObjectPtrVec tmp;
        tmp.copy(a->_values);
        _values.reserve(_values.size() + (SQUnsignedInteger)xlen);
        for (SQInteger i = 0; i < xlen; i++) _values.push_back(tmp[i]);
    }
    return true;
}

SQInteger SQArray::Next(const SQObjectPtr& refpos, SQObjectPtr& outkey, SQObjectPtr& outval) {
    SQUnsignedInteger idx = TranslateIndex(refpos);
    while (idx < _values.size()) {
        outkey = (SQInteger)idx;
        SQObjectPtr& o = _values[idx];
        // A weak reference is handed out as its target, or as null once the target has died.
        outval = _realval(o);
        return (SQInteger)++idx;
    }
    return -1;
}

// ---- userdata --------------------------------------------------------------

static const size_t kUserDataHeader = (sizeof(SQUserData) + 15) & ~(size_t)15;

SQUserData::SQUserData(SQSharedState* ss) {
    _delegate = 0;
    _hook = NULL;
    SQ_INIT_CHAIN();
    SQ_ADD_TO_CHAIN(&_ss(this)->_gc_chain, this);
}

// _delegate is a raw counted pointer, so the reference has to be dropped by hand;
// SetDelegate(NULL) does that.
SQUserData::~SQUserData() {
    SQ_REMOVE_FROM_CHAIN(&_ss(this)->_gc_chain, this);
    SetDelegate(NULL);
}

// Header and payload share one allocation, with the payload starting at the header size rounded up
// to 16; a 72-byte header would put it at offset 80. The payload is zeroed, and a negative size
// counts as 0.
SQUserData* SQUserData::Create(SQSharedState* ss, SQInteger size) {
    if (size < 0) size = 0;
    size_t total = kUserDataHeader + (size_t)size;
    void* mem = SQ_MALLOC((SQUnsignedInteger)total);
    SQUserData* ud = new (mem) SQUserData(ss);
    ud->_size = size;
    ud->_val = (char*)mem + kUserDataHeader;
    memset(ud->_val, 0, (size_t)size);
    return ud;
}

void SQUserData::Mark(SQSharedState* ss) {
    if (_delegate) ss->MarkCollectable(_delegate);
}

// The hook runs first, while payload and object are still intact. The size is saved because
// members cannot be read after the destructor, and the single block is then freed by hand.
void SQUserData::Release() {
    if (_hook) _hook(_val, _size);
    SQInteger tsize = _size;
    this->~SQUserData();
    SQ_FREE(this, (SQUnsignedInteger)(kUserDataHeader + tsize));
}

// ---- closures --------------------------------------------------------------

static void MarkProto(SQSharedState* ss, SQFunctionProto* f) {
    // Nested prototypes are walked by direct recursion, so the literals of inner functions are
    // reached from the outer closure.
    for (SQInteger i = 0; i < f->_nliterals; i++) ss->MarkObject(f->_literals[i]);
    for (SQInteger i = 0; i < f->_nfunctions; i++)
        if (sq_type(f->_functions[i]) == OT_FUNCPROTO) MarkProto(ss, _funcproto(f->_functions[i]));
}

void sq_markproto(SQSharedState* ss, SQFunctionProto* f) { MarkProto(ss, f); }

SQClosure::SQClosure(SQSharedState* ss, SQFunctionProto* func) {
    _function = func;
    SQ_INIT_CHAIN();
    SQ_ADD_TO_CHAIN(&_ss(this)->_gc_chain, this);
}
SQClosure::~SQClosure() { SQ_REMOVE_FROM_CHAIN(&_ss(this)->_gc_chain, this); }

SQClosure* SQClosure::Create(SQSharedState* ss, SQFunctionProto* func) {
    SQClosure* nc = (SQClosure*)SQ_MALLOC(sizeof(SQClosure));
    new (nc) SQClosure(ss, func);
    return nc;
}

void SQClosure::Release() {
    SQClosure* self = this;
    sq_delete(self, SQClosure);
}

// The prototype is shared, while captured values and defaults get their own slots; replacing one
// in the copy leaves the original alone.
SQClosure* SQClosure::Clone() {
    SQClosure* ret = SQClosure::Create(_ss(this), _funcproto(_function));
    ret->_env = _env;
    ret->_outervalues.copy(_outervalues);
    ret->_defaultparams.copy(_defaultparams);
    return ret;
}

void SQClosure::Mark(SQSharedState* ss) {
    if (sq_type(_function) == OT_FUNCPROTO) MarkProto(ss, _funcproto(_function));
    for (SQUnsignedInteger i = 0; i < _outervalues.size(); i++) ss->MarkObject(_outervalues[i]);
    for (SQUnsignedInteger i = 0; i < _defaultparams.size(); i++) ss->MarkObject(_defaultparams[i]);
}

SQNativeClosure::SQNativeClosure(SQSharedState* ss, SQFUNCTION func) {
    _function = func;
    SQ_INIT_CHAIN();
    SQ_ADD_TO_CHAIN(&_ss(this)->_gc_chain, this);
}
SQNativeClosure::~SQNativeClosure() { SQ_REMOVE_FROM_CHAIN(&_ss(this)->_gc_chain, this); }

SQNativeClosure* SQNativeClosure::Create(SQSharedState* ss, SQFUNCTION func) {
    SQNativeClosure* nc = (SQNativeClosure*)SQ_MALLOC(sizeof(SQNativeClosure));
    new (nc) SQNativeClosure(ss, func);
    return nc;
}

// _typecheck and _nparamscheck are copied together so that the clone checks its arguments as the
// original does.
SQNativeClosure* SQNativeClosure::Clone() {
    SQNativeClosure* ret = SQNativeClosure::Create(_ss(this), _function);
    ret->_env = _env;
    ret->_name = _name;
    ret->_outervalues.copy(_outervalues);
    ret->_typecheck.copy(_typecheck);
    ret->_nparamscheck = _nparamscheck;
    return ret;
}

void SQNativeClosure::Release() {
    SQNativeClosure* self = this;
    sq_delete(self, SQNativeClosure);
}

void SQNativeClosure::Mark(SQSharedState* ss) {
    for (SQUnsignedInteger i = 0; i < _outervalues.size(); i++) ss->MarkObject(_outervalues[i]);
}

SQGenerator::SQGenerator(SQSharedState* ss, SQClosure* closure) {
    // This is the member; the accessor macro of the same name applies only when a parenthesis
    // follows.
    _closure = closure;
    _state = eRunning;
    _ci._generator = NULL;
    _ci._literals = NULL;
    _ci._ip = NULL;
    SQ_INIT_CHAIN();
    SQ_ADD_TO_CHAIN(&_ss(this)->_gc_chain, this);
}
SQGenerator::~SQGenerator() { SQ_REMOVE_FROM_CHAIN(&_ss(this)->_gc_chain, this); }

SQGenerator* SQGenerator::Create(SQSharedState* ss, SQClosure* closure) {
    SQGenerator* nc = (SQGenerator*)SQ_MALLOC(sizeof(SQGenerator));
    new (nc) SQGenerator(ss, closure);
    return nc;
}

void SQGenerator::Release() {
    SQGenerator* self = this;
    sq_delete(self, SQGenerator);
}

// A generator keeps its own stack and extra arguments, so values held there must be marked here
// along with its closure.
void SQGenerator::Mark(SQSharedState* ss) {
    for (SQUnsignedInteger i = 0; i < _stack.size(); i++) ss->MarkObject(_stack[i]);
    for (SQUnsignedInteger i = 0; i < _vargsstack.size(); i++) ss->MarkObject(_vargsstack[i]);
    ss->MarkObject(_closure);
}

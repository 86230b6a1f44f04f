// Shared state: string interning, host references, default delegates, the cycle collector.
#include <cassert>
#include <mutex>
#include <thread>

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

// Holds the data that script VMs share and runs its life from set-up to teardown. The constructor
// just gives the fields empty values; Init then builds the string table, the name lists and the
// default delegates, and has to run before the state is used or destroyed. SQStringTable keeps one
// copy of each string content, while RefTable counts what the host holds. Those host references,
// the root VM, the registry and the delegates are the roots from which CollectGarbage marks. Both
// the collector and the destructor pin objects, finalise them and then unpin them, so that
// clearing one object cannot free another still waiting its turn.
bool sq_releasing();
void sq_markproto(SQSharedState* ss, SQFunctionProto* f);

SQObjectPtr _null_;
SQObjectPtr _true_(true);
SQObjectPtr _false_(false);
SQObjectPtr _one_((SQInteger)1);
SQObjectPtr _minusone_((SQInteger)-1);

#ifndef NDEBUG
namespace {
// Guarded by its own mutex so that the check itself can see a second thread.
std::mutex g_uithreadmutex;
// Meaningful only while g_openstates is above zero; the next state opened after the count returns
// to zero claims the thread afresh.
std::thread::id g_uithread;
int g_openstates = 0;
}  // namespace

// The first open state records the calling thread as the UI thread, and later ones must be opened
// on that same thread. Once all states are closed, a different thread may open the next one.
void sq_uithreadopened() {
    std::lock_guard<std::mutex> lock(g_uithreadmutex);
    if (g_openstates++ == 0) g_uithread = std::this_thread::get_id();
    assert(g_uithread == std::this_thread::get_id() && "script VMs run on one UI thread");
}

// Pairs with sq_uithreadopened: the constructor calls one and the destructor the other, so a state
// must also be destroyed on the thread that owns the open states.
void sq_uithreadclosed() {
    std::lock_guard<std::mutex> lock(g_uithreadmutex);
    assert(g_openstates > 0 && g_uithread == std::this_thread::get_id() && "script VMs run on one UI thread");
    --g_openstates;
}

void sq_assertuithread() {
    std::lock_guard<std::mutex> lock(g_uithreadmutex);
    assert(g_openstates > 0 && g_uithread == std::this_thread::get_id() && "script VMs run on one UI thread");
}
#endif

SQSharedState::SQSharedState() {
#ifndef NDEBUG
    sq_uithreadopened();
#endif
    _compilererrorhandler = NULL;
    _printfunc = NULL;
    _embedloader = NULL;
    _embedloaderup = NULL;
    _debuginfo = false;
    _notifyallexceptions = false;
    _totalnativecalls = 0;
    _closing = false;
    _opsleft = -1;
    _scratchpad = NULL;
    _scratchpadsize = 0;
    _gc_chain = NULL;
    _metamethods = NULL;
    _systemstrings = NULL;
    _types = NULL;
    _stringtable = NULL;
}

// Needs _systemstrings to exist already; the pushed SQObjectPtr keeps the string referenced until
// the destructor empties the vector.
#define SQ_NEWSYSSTRING(s) \
    { _systemstrings->push_back(SQString::Create(this, s)); }

// Stores the name in _metamethods and maps it to its position there. The size is read after the
// push, so the first name gets 1 - 1 = 0 and the second gets 1.
#define SQ_NEWMETAMETHOD(s)                                                                            \
    {                                                                                                  \
        _metamethods->push_back(SQString::Create(this, s));                                            \
        _table(_metamethodsmap)->NewSlot(_metamethods->back(), (SQInteger)(_metamethods->size() - 1)); \
    }

// Turns a type string into one bit mask per parameter, appended to res. Letters joined by '|'
// share an entry: "ts|i" yields a table mask, then a mask of string or integer. On false, res may
// already hold the entries compiled before the bad character.
bool SQSharedState::CompileTypemask(SQIntVec& res, const SQChar* typemask) {
    SQInteger i = 0;
    SQInteger mask = 0;
    while (typemask[i] != 0) {
        switch (typemask[i]) {
            case 'o': mask |= _RT_NULL; break;
            case 'i': mask |= _RT_INTEGER; break;
            case 'f': mask |= _RT_FLOAT; break;
            case 'n': mask |= (_RT_FLOAT | _RT_INTEGER); break;
            case 's': mask |= _RT_STRING; break;
            case 't': mask |= _RT_TABLE; break;
            case 'a': mask |= _RT_ARRAY; break;
            case 'u': mask |= _RT_USERDATA; break;
            case 'c': mask |= (_RT_CLOSURE | _RT_NATIVECLOSURE); break;
            case 'b': mask |= _RT_BOOL; break;
            case 'g': mask |= _RT_GENERATOR; break;
            case 'p': mask |= _RT_USERPOINTER; break;
            case 'v': mask |= _RT_THREAD; break;
            case 'x': mask |= _RT_INSTANCE; break;
            case 'y': mask |= _RT_CLASS; break;
            case 'r': mask |= _RT_WEAKREF; break;
            // All bits set accepts any type. The entry is pushed at once and the '|' check below
            // is bypassed, so '.' cannot start an alternative: ".|i" meets '|' as an unknown
            // letter and fails.
            case '.':
                mask = -1;
                res.push_back(mask);
                i++;
                mask = 0;
                continue;
            // The mask built so far survives a space, so "i| s" still compiles to a single entry.
            case ' ': i++; continue;
            default: return false;
        }
        i++;
        if (typemask[i] == '|') {
            i++;
            // A '|' must be followed by another alternative, so a string such as "i|" is rejected.
            if (typemask[i] == 0) return false;
            continue;
        }
        res.push_back(mask);
        mask = 0;
    }
    return true;
}

bool CompileTypemask(SQIntVec& res, const SQChar* typemask) {
    return SQSharedState::CompileTypemask(res, typemask);
}

// Builds a table of native closures from an array that ends with an entry whose name is 0. The
// caller must store the returned raw pointer in an SQObjectPtr, as Init does, to keep the table
// referenced.
static SQTable* CreateDefaultDelegate(SQSharedState* ss, SQRegFunction* funcz) {
    SQInteger i = 0;
    SQTable* t = SQTable::Create(ss, 0);
    while (funcz[i].name != 0) {
        SQNativeClosure* nc = SQNativeClosure::Create(ss, funcz[i].f);
        nc->_nparamscheck = funcz[i].nparamscheck;
        nc->_name = SQString::Create(ss, funcz[i].name);
        // A null typemask leaves _typecheck empty. A mask that does not compile is a mistake in
        // the built-in function list, so start-up stops here rather than register a function with
        // half its checks.
        if (funcz[i].typemask && !CompileTypemask(nc->_typecheck, funcz[i].typemask)) abort();
        t->NewSlot(SQString::Create(ss, funcz[i].name), nc);
        i++;
    }
    return t;
}

void SQSharedState::Init() {
    // These containers come first because the macros below push into the vectors and every
    // interned string needs the table.
    sq_new(_stringtable, SQStringTable);
    sq_new(_metamethods, SQObjectPtrVec);
    sq_new(_systemstrings, SQObjectPtrVec);
    sq_new(_types, SQObjectPtrVec);
    _metamethodsmap = SQTable::Create(this, MT_LAST - 1);
    SQ_NEWSYSSTRING(_SC("null"));
    SQ_NEWSYSSTRING(_SC("table"));
    SQ_NEWSYSSTRING(_SC("array"));
    SQ_NEWSYSSTRING(_SC("closure"));
    SQ_NEWSYSSTRING(_SC("string"));
    SQ_NEWSYSSTRING(_SC("userdata"));
    SQ_NEWSYSSTRING(_SC("integer"));
    SQ_NEWSYSSTRING(_SC("float"));
    SQ_NEWSYSSTRING(_SC("userpointer"));
    SQ_NEWSYSSTRING(_SC("function"));
    SQ_NEWSYSSTRING(_SC("generator"));
    SQ_NEWSYSSTRING(_SC("thread"));
    SQ_NEWSYSSTRING(_SC("class"));
    SQ_NEWSYSSTRING(_SC("instance"));
    SQ_NEWSYSSTRING(_SC("bool"));
    // The order of these lines fixes the numbers that GetMetaMethodIdxByName returns: SQ_MM_ADD is
    // 0, SQ_MM_SUB is 1 and so on. Moving or inserting a line renumbers the ones after it, so the
    // order must stay in step with whatever indexes by metamethod number.
    SQ_NEWMETAMETHOD(SQ_MM_ADD);
    SQ_NEWMETAMETHOD(SQ_MM_SUB);
    SQ_NEWMETAMETHOD(SQ_MM_MUL);
    SQ_NEWMETAMETHOD(SQ_MM_DIV);
    SQ_NEWMETAMETHOD(SQ_MM_UNM);
    SQ_NEWMETAMETHOD(SQ_MM_MODULO);
    SQ_NEWMETAMETHOD(SQ_MM_SET);
    SQ_NEWMETAMETHOD(SQ_MM_GET);
    SQ_NEWMETAMETHOD(SQ_MM_TYPEOF);
    SQ_NEWMETAMETHOD(SQ_MM_NEXTI);
    SQ_NEWMETAMETHOD(SQ_MM_CMP);
    SQ_NEWMETAMETHOD(SQ_MM_CALL);
    SQ_NEWMETAMETHOD(SQ_MM_CLONED);
    SQ_NEWMETAMETHOD(SQ_MM_NEWSLOT);
    SQ_NEWMETAMETHOD(SQ_MM_DELSLOT);
    SQ_NEWMETAMETHOD(SQ_MM_TOSTRING);
    SQ_NEWMETAMETHOD(SQ_MM_NEWMEMBER);
    SQ_NEWMETAMETHOD(SQ_MM_INHERITED);

    _constructoridx = SQString::Create(this, _SC("constructor"));
    _registry = SQTable::Create(this, 0);
    _consts = SQTable::Create(this, 0);
    _table_default_delegate = CreateDefaultDelegate(this, _table_default_delegate_funcz);
    _array_default_delegate = CreateDefaultDelegate(this, _array_default_delegate_funcz);
    _string_default_delegate = CreateDefaultDelegate(this, _string_default_delegate_funcz);
    _number_default_delegate = CreateDefaultDelegate(this, _number_default_delegate_funcz);
    _closure_default_delegate = CreateDefaultDelegate(this, _closure_default_delegate_funcz);
    _generator_default_delegate = CreateDefaultDelegate(this, _generator_default_delegate_funcz);
    _thread_default_delegate = CreateDefaultDelegate(this, _thread_default_delegate_funcz);
    _class_default_delegate = CreateDefaultDelegate(this, _class_default_delegate_funcz);
    _instance_default_delegate = CreateDefaultDelegate(this, _instance_default_delegate_funcz);
    _weakref_default_delegate = CreateDefaultDelegate(this, _weakref_default_delegate_funcz);
}

// Closing runs in an order that keeps every release hook safe:
//  1. the registry, constants and metamethod names are emptied, so that nothing the host
//     parked there keeps objects alive;
//  2. the root VM is finalised (its stack, frames and root table dropped) but stays allocated,
//     pinned by an extra reference, because hooks may still ask it for its foreign pointer;
//  3. the default delegates and the host's references go;
//  4. whatever remains on the collector chain is pinned, then every object is finalised, which
//     clears its references and so breaks every cycle, and only then unpinned: objects die and
//     their release hooks run with no half-destroyed cycle around them;
//  5. the root VM is freed last, and anything still referenced from outside is forced down,
//     since nothing may outlive the state it points into.
SQSharedState::~SQSharedState() {
#ifndef NDEBUG
    sq_uithreadclosed();
#endif
    // From here on CollectGarbage returns 0 at once, so a release hook that asks for a collection
    // cannot start a second sweep during teardown.
    _closing = true;
    _constructoridx.Null();
    if (sq_type(_registry) == OT_TABLE) _table(_registry)->Finalize();
    if (sq_type(_consts) == OT_TABLE) _table(_consts)->Finalize();
    if (sq_type(_metamethodsmap) == OT_TABLE) _table(_metamethodsmap)->Finalize();
    _registry.Null();
    _consts.Null();
    _metamethodsmap.Null();
    while (!_systemstrings->empty()) {
        _systemstrings->back().Null();
        _systemstrings->pop_back();
    }
    // The root VM stays allocated until every release hook has run: hooks may still ask it
    // for its foreign pointer.
    SQVM* root = sq_type(_root_vm) == OT_THREAD ? _thread(_root_vm) : NULL;
    if (root) {
        // This extra reference outlasts _root_vm.Null() and the sweep below, and is given back
        // only after the other objects have been unpinned.
        root->_uiRef++;
        root->Finalize();
    }
    _root_vm.Null();
    _table_default_delegate.Null();
    _array_default_delegate.Null();
    _string_default_delegate.Null();
    _number_default_delegate.Null();
    _closure_default_delegate.Null();
    _generator_default_delegate.Null();
    _thread_default_delegate.Null();
    _class_default_delegate.Null();
    _instance_default_delegate.Null();
    _weakref_default_delegate.Null();
    _refs_table.Finalize();

    // Break every remaining cycle; release hooks of whatever is left run here.
    sqvector<SQCollectable*> all;
    // The chain is copied before anything is finalised, because finalising can release objects and
    // change the links this loop follows. The added reference keeps the copied pointers valid
    // through both loops below.
    for (SQCollectable* t = _gc_chain; t; t = t->_next) {
        t->_uiRef++;
        all.push_back(t);
    }
    for (SQUnsignedInteger i = 0; i < all.size(); i++) all[i]->Finalize();
    for (SQUnsignedInteger i = 0; i < all.size(); i++) {
        SQCollectable* t = all[i];
        if (--t->_uiRef == 0) sq_releaseobject(t);
    }
    if (root && --root->_uiRef == 0) sq_releaseobject(root);
    // Objects still referenced from outside the engine cannot outlive it.
    while (_gc_chain) {
        // Release must take the object off the head of the chain, or this loop would not end. The
        // added reference gives Release one of its own to drop.
        _gc_chain->_uiRef++;
        _gc_chain->Release();
    }

    // The vectors go before the string table because they still hold references to interned
    // strings, and a string being freed has to find its table alive.
    sq_delete(_types, SQObjectPtrVec);
    sq_delete(_systemstrings, SQObjectPtrVec);
    sq_delete(_metamethods, SQObjectPtrVec);
    sq_delete(_stringtable, SQStringTable);
    if (_scratchpad) SQ_FREE(_scratchpad, _scratchpadsize);
}

// Returns the position given by SQ_NEWMETAMETHOD, for example 0 for SQ_MM_ADD, or -1 when the name
// is not a string or not a known metamethod.
SQInteger SQSharedState::GetMetaMethodIdxByName(const SQObjectPtr& name) {
    if (sq_type(name) != OT_STRING) return -1;
    SQObjectPtr ret;
    if (_table(_metamethodsmap)->Get(name, ret)) {
        return _integer(ret);
    }
    return -1;
}

// Setting the mark before queueing puts an object on the work list at most once per collection,
// which is what makes marking end on cyclic graphs. Using a list instead of recursion also keeps
// deep object graphs from exhausting the native stack.
void SQSharedState::MarkCollectable(SQCollectable* c) {
    if (!c->_gcmark) {
        c->_gcmark = true;
        _gc_work.push_back(c);
    }
}

// Queues collectable objects and hands function prototypes to sq_markproto directly. Other types
// fall through to the default, so a weak reference met here does not keep its target alive. A new
// collectable type needs a case here, or its live objects would be swept.
void SQSharedState::MarkObject(const SQObject& o) {
    switch (sq_type(o)) {
        case OT_TABLE:
        case OT_ARRAY:
        case OT_USERDATA:
        case OT_CLOSURE:
        case OT_NATIVECLOSURE:
        case OT_GENERATOR:
        case OT_THREAD:
        case OT_CLASS:
        case OT_INSTANCE: MarkCollectable((SQCollectable*)_refcounted(o)); break;
        case OT_FUNCPROTO: sq_markproto(this, _funcproto(o)); break;
        default: break;
    }
}

// Marks from the roots, then finalises what was not reached and returns how many such objects
// there were. A reference count alone does not protect an object: one held just by a C++
// SQObjectPtr is no root, and would be finalised although its memory stays until that reference
// goes.
SQInteger SQSharedState::CollectGarbage(SQVM*) {
    // A collection from inside a release (a hook calling back) could free objects twice.
    if (sq_releasing() || _closing) return 0;
    SQInteger n = 0;
    MarkObject(_root_vm);
    _refs_table.Mark(this);
    MarkObject(_registry);
    MarkObject(_consts);
    MarkObject(_metamethodsmap);
    MarkObject(_table_default_delegate);
    MarkObject(_array_default_delegate);
    MarkObject(_string_default_delegate);
    MarkObject(_number_default_delegate);
    MarkObject(_generator_default_delegate);
    MarkObject(_thread_default_delegate);
    MarkObject(_closure_default_delegate);
    MarkObject(_class_default_delegate);
    MarkObject(_instance_default_delegate);
    MarkObject(_weakref_default_delegate);
    // Mark on a popped object may queue more through MarkObject, so the loop runs until nothing
    // reachable is left unvisited.
    while (!_gc_work.empty()) {
        SQCollectable* c = _gc_work.back();
        _gc_work.pop_back();
        c->Mark(this);
    }
    sqvector<SQCollectable*> dead;
    // Pins the unreached objects and clears the marks of the others in the same pass, so that the
    // next collection starts with no marks set. Nothing is released yet, which keeps the _next
    // links stable.
    for (SQCollectable* t = _gc_chain; t; t = t->_next) {
        if (!t->_gcmark) {
            t->_uiRef++;
            dead.push_back(t);
            n++;
        } else {
            t->_gcmark = false;
        }
    }
    // Finalising all dead objects before unpinning any lets two that refer to each other drop
    // their references while both are still allocated. The next loop then frees those whose pin
    // was the last reference.
    for (SQUnsignedInteger i = 0; i < dead.size(); i++) dead[i]->Finalize();
    for (SQUnsignedInteger i = 0; i < dead.size(); i++) {
        SQCollectable* t = dead[i];
        if (--t->_uiRef == 0) sq_releaseobject(t);
    }
    return n;
}

// Returns a shared buffer of at least size bytes; a size of zero or less returns the current one
// unchanged, which may be NULL. A later call may move the buffer or reuse it, so earlier pointers
// and contents must not be relied on.
SQChar* SQSharedState::GetScratchPad(SQInteger size) {
    SQInteger newsize;
    if (size > 0) {
        if (_scratchpadsize < size) {
            // Growth adds half as spare room: a request for 100 gives 150. Above 0x50000000 the
            // extra is left out to stay within a signed 32-bit size, since 0x50000000 plus half is
            // 0x78000000.
            newsize = size > 0x50000000 ? size : size + (size >> 1);
            _scratchpad = (SQChar*)SQ_REALLOC(_scratchpad, _scratchpadsize, newsize);
            // A pad at least 32 times the request is halved once per call: 3200 for a request of
            // 100 becomes 1600, still ample. The shift is done in long long so that a large size
            // cannot overflow a 32-bit integer.
            _scratchpadsize = newsize;
        } else if ((long long)_scratchpadsize >= ((long long)size << 5)) {
            newsize = _scratchpadsize >> 1;
            _scratchpad = (SQChar*)SQ_REALLOC(_scratchpad, _scratchpadsize, newsize);
            _scratchpadsize = newsize;
        }
    }
    return _scratchpad;
}

// ---- host references ---------------------------------------------------------

RefTable::RefTable() {}
RefTable::~RefTable() {}

// Linear search by type and raw value, so reference types match by identity, not by content. The
// index is good only until the next change, because Release moves nodes.
SQInteger RefTable::Find(const SQObject& obj) const {
    for (SQUnsignedInteger i = 0; i < _nodes.size(); i++) {
        const SQObjectPtr& o = _nodes[i].obj;
        if (sq_type(o) == sq_type(obj) && _rawval(o) == _rawval(obj)) return (SQInteger)i;
    }
    return -1;
}

// Drops the nodes whatever their counts are, so host references not yet released stop holding
// their objects.
void RefTable::Finalize() { _nodes.resize(0); }

void RefTable::Mark(SQSharedState* ss) {
    for (SQUnsignedInteger i = 0; i < _nodes.size(); i++) ss->MarkObject(_nodes[i].obj);
}

// Keeps one node per object. The node holds a single engine reference, and repeated calls just
// raise refs, so the host must call Release as many times as AddRef.
void RefTable::AddRef(SQObject& obj) {
    SQInteger i = Find(obj);
    if (i >= 0) {
        _nodes[i].refs++;
        return;
    }
    RefNode n;
    n.obj = obj;
    n.refs = 1;
    _nodes.push_back(n);
}

// Returns SQTrue when the host holds no more references, which includes an object that was never
// added, and SQFalse while some remain.
SQBool RefTable::Release(SQObject& obj) {
    SQInteger i = Find(obj);
    if (i >= 0) {
        if (--_nodes[i].refs == 0) {
            // Holds the object until the function returns, so that its release hook cannot run
            // while the node array is half edited.
            SQObjectPtr keep = _nodes[i].obj;
            SQUnsignedInteger last = _nodes.size() - 1;
            // Fills the gap with the last node instead of shifting: releasing A from A, B, C
            // leaves C, B. Node order therefore carries no meaning.
            if ((SQUnsignedInteger)i != last) _nodes[i] = _nodes[last];
            _nodes.pop_back();
            return SQTrue;
        }
        return SQFalse;
    }
    return SQTrue;
}

// ---- string table ----------------------------------------------------------

SQStringTable::SQStringTable() {
    // The slot count must be a power of two, since buckets are chosen with _numofslots - 1 as a
    // mask; starting at 4 and doubling keeps it so.
    AllocNodes(4);
    _slotused = 0;
}

// Frees the bucket array but not the strings in it, so the strings must have been released
// beforehand.
SQStringTable::~SQStringTable() {
    SQ_FREE(_strings, sizeof(SQString*) * _numofslots);
    _strings = NULL;
}

// Overwrites _strings without freeing it, so a caller that replaces an array must save the old
// pointer first, as Resize does.
void SQStringTable::AllocNodes(SQInteger size) {
    _numofslots = (SQUnsignedInteger)size;
    _strings = (SQString**)SQ_MALLOC((SQUnsignedInteger)(sizeof(SQString*) * _numofslots));
    memset(_strings, 0, sizeof(SQString*) * _numofslots);
}

// Returns the existing string with the same content or creates one. The chains hold raw pointers
// and take no reference, so an entry stays until Remove is called. A null pointer counts as an
// empty string, and a negative len means the text is zero-terminated and is measured here.
SQString* SQStringTable::Add(SQSharedState* ss, const SQChar* news, SQInteger len) {
    if (!news) news = "";
    if (len < 0) len = (SQInteger)scstrlen(news);
    SQHash h = ::_hashstr(news, (size_t)len) & (_numofslots - 1);
    SQString* s;
    for (s = _strings[h]; s; s = s->_next) {
        if (s->_len == len && (!memcmp(news, s->_val, sq_rsl(len)))) return s;
    }
    SQString* t = (SQString*)SQ_MALLOC(sq_rsl(len) + sizeof(SQString));
    new (t) SQString;
    t->_sharedstate = ss;
    memcpy(t->_val, news, sq_rsl(len));
    t->_val[len] = _SC('\0');
    t->_len = len;
    // Stores the full hash, not the bucket number, so Resize can pick a new bucket without reading
    // the text again.
    t->_hash = ::_hashstr(news, (size_t)len);
    t->_next = _strings[h];
    _strings[h] = t;
    _slotused++;
    // Chains only get longer once the bucket array is as large as it may be.
    if (_slotused > _numofslots && (uint64_t)_numofslots * 2 * sizeof(SQString*) <= sq_getalloclimit())
        Resize(_numofslots * 2);
    return t;
}

// Relinks the strings without moving them, so pointers held elsewhere stay valid. With hash 13, a
// string goes from bucket 13 & 3 = 1 to bucket 13 & 7 = 5 when 4 slots become 8.
void SQStringTable::Resize(SQInteger size) {
    SQUnsignedInteger oldsize = _numofslots;
    SQString** oldtable = _strings;
    AllocNodes(size);
    for (SQUnsignedInteger i = 0; i < oldsize; i++) {
        SQString* p = oldtable[i];
        while (p) {
            // Saved first because p->_next is about to be rewritten for the new chain.
            SQString* next = p->_next;
            SQHash h = p->_hash & (_numofslots - 1);
            p->_next = _strings[h];
            _strings[h] = p;
            p = next;
        }
    }
    SQ_FREE(oldtable, oldsize * sizeof(SQString*));
}

// Unlinks and frees one string, found by pointer rather than content; a string not in its chain is
// left untouched. No reference to it may remain, as the memory is gone afterwards.
void SQStringTable::Remove(SQString* bs) {
    SQString* s;
    SQString* prev = NULL;
    SQHash h = bs->_hash & (_numofslots - 1);
    for (s = _strings[h]; s;) {
        if (s == bs) {
            if (prev)
                prev->_next = s->_next;
            else
                _strings[h] = s->_next;
            _slotused--;
            // Read before the destructor runs, because SQ_FREE needs the same byte count that Add
            // passed to SQ_MALLOC.
            SQInteger slen = s->_len;
            s->~SQString();
            SQ_FREE(s, sizeof(SQString) + sq_rsl(slen));
            return;
        }
        prev = s;
        s = s->_next;
    }
}

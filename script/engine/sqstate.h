// The shared state of a VM and its threads: string table, collector chain, registry,
// constant table, default delegates, metamethod names and host callbacks.
#pragma once

#include "sqobject.h"
#include "squtils.h"

struct SQString;
struct SQTable;

// Threads. The engine takes no locks: every script VM of the process, with its shared state,
// runs on one UI thread (the editor's main thread), and the binding's block registry and the
// font store rely on the same. While any shared state is open, every VM call must come from the
// thread that opened the first one; with none open the next may be opened elsewhere. Debug
// builds assert this where code is opened, closed, compiled, loaded, saved or run.
#ifndef NDEBUG
void sq_uithreadopened();
void sq_uithreadclosed();
void sq_assertuithread();
#define SQ_ASSERT_UITHREAD() sq_assertuithread()
#else
#define SQ_ASSERT_UITHREAD() ((void)0)
#endif

// Interned strings, bucketed by the stock string hash.
struct SQStringTable {
    SQStringTable();
    ~SQStringTable();
    SQString* Add(SQSharedState* ss, const SQChar*, SQInteger len);
    void Remove(SQString*);
    SQUnsignedInteger Buckets() const { return _numofslots; }

private:
    void Resize(SQInteger size);
    void AllocNodes(SQInteger size);
    SQString** _strings;
    SQUnsignedInteger _numofslots;
    SQUnsignedInteger _slotused;
};

// Counted references held by the host (sq_addref/sq_release); a collector root.
struct RefTable {
    RefTable();
    ~RefTable();
    void AddRef(SQObject& obj);
    SQBool Release(SQObject& obj);
    void Mark(SQSharedState* ss);
    void Finalize();

private:
    struct RefNode {
        SQObjectPtr obj;
        SQUnsignedInteger refs;
    };
    sqvector<RefNode> _nodes;
    SQInteger Find(const SQObject& obj) const;
};

#define SQ_ADD_STRING(ss, str, len) ss->_stringtable->Add(ss, str, len)
#define SQ_REMOVE_STRING(ss, bstr) ss->_stringtable->Remove(bstr)

struct SQObjectPtr;

struct SQSharedState {
    SQSharedState();
    ~SQSharedState();
    void Init();

public:
    SQChar* GetScratchPad(SQInteger size);
    SQInteger GetMetaMethodIdxByName(const SQObjectPtr& name);
    SQInteger CollectGarbage(SQVM* vm);
    // Collector work list: objects reached but not yet scanned.
    void MarkObject(const SQObject& o);
    void MarkCollectable(SQCollectable* c);
    static bool CompileTypemask(SQIntVec& res, const SQChar* typemask);

    SQObjectPtrVec* _metamethods;
    SQObjectPtr _metamethodsmap;
    SQObjectPtrVec* _systemstrings;
    SQObjectPtrVec* _types;
    SQStringTable* _stringtable;
    RefTable _refs_table;
    SQObjectPtr _registry;
    SQObjectPtr _consts;
    SQObjectPtr _constructoridx;
    SQCollectable* _gc_chain;
    sqvector<SQCollectable*> _gc_work;
    SQObjectPtr _root_vm;
    SQObjectPtr _table_default_delegate;
    static SQRegFunction _table_default_delegate_funcz[];
    SQObjectPtr _array_default_delegate;
    static SQRegFunction _array_default_delegate_funcz[];
    SQObjectPtr _string_default_delegate;
    static SQRegFunction _string_default_delegate_funcz[];
    SQObjectPtr _number_default_delegate;
    static SQRegFunction _number_default_delegate_funcz[];
    SQObjectPtr _generator_default_delegate;
    static SQRegFunction _generator_default_delegate_funcz[];
    SQObjectPtr _closure_default_delegate;
    static SQRegFunction _closure_default_delegate_funcz[];
    SQObjectPtr _thread_default_delegate;
    static SQRegFunction _thread_default_delegate_funcz[];
    SQObjectPtr _class_default_delegate;
    static SQRegFunction _class_default_delegate_funcz[];
    SQObjectPtr _instance_default_delegate;
    static SQRegFunction _instance_default_delegate_funcz[];
    SQObjectPtr _weakref_default_delegate;
    static SQRegFunction _weakref_default_delegate_funcz[];

    SQCOMPILERERROR _compilererrorhandler;
    SQPRINTFUNCTION _printfunc;
    SQEMBEDLOADER _embedloader;
    SQUserPointer _embedloaderup;
    bool _debuginfo;
    bool _notifyallexceptions;
    // VM re-entries in progress across every VM of this state (bounds C stack use).
    SQInteger _totalnativecalls;
    bool _closing;
    // Loop iterations and calls left before "execution budget exhausted"; -1 = unlimited.
    // Internal (used by the fuzz harness), not part of the public API.
    long long _opsleft;

private:
    SQChar* _scratchpad;
    SQInteger _scratchpadsize;
};

#define _sp(s) (_sharedstate->GetScratchPad(s))
#define _spval (_sharedstate->GetScratchPad(-1))

#define _table_ddel _table(_sharedstate->_table_default_delegate)
#define _array_ddel _table(_sharedstate->_array_default_delegate)
#define _string_ddel _table(_sharedstate->_string_default_delegate)
#define _number_ddel _table(_sharedstate->_number_default_delegate)
#define _generator_ddel _table(_sharedstate->_generator_default_delegate)
#define _closure_ddel _table(_sharedstate->_closure_default_delegate)
#define _thread_ddel _table(_sharedstate->_thread_default_delegate)
#define _class_ddel _table(_sharedstate->_class_default_delegate)
#define _instance_ddel _table(_sharedstate->_instance_default_delegate)
#define _weakref_ddel _table(_sharedstate->_weakref_default_delegate)

#define _ss(_vm_) (_vm_)->_sharedstate

#define sq_rsl(l) (l)

extern SQObjectPtr _null_;
extern SQObjectPtr _true_;
extern SQObjectPtr _false_;
extern SQObjectPtr _one_;
extern SQObjectPtr _minusone_;

bool CompileTypemask(SQIntVec& res, const SQChar* typemask);

void* sq_vm_malloc(SQUnsignedInteger size);
void* sq_vm_realloc(void* p, SQUnsignedInteger oldsize, SQUnsignedInteger size);
void sq_vm_free(void* p, SQUnsignedInteger size);

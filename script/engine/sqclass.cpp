// Classes and instances: member tables, inheritance by copy, attributes, instance fields.
#include "sqpcheader.h"
#include "sqclass.h"
#include "sqclosure.h"
#include "sqstate.h"
#include "sqtable.h"
#include "sqvm.h"

// Implements script classes and their instances as one name table per class plus vectors of
// values. _members maps a key to an integer made of a kind bit and an index, and that integer
// picks an entry in _defaultvalues or _methods. A derived class copies these tables from its base
// when it is built, so a member lookup need not walk up the base chain. The first CreateInstance()
// locks the class, because an instance copies the defaults into its own array and finds its fields
// by the same indexes. Instances read methods and metamethods from the class.
SQClass::SQClass(SQSharedState* ss, SQClass* base) {
    _base = base;
    _typetag = 0;
    _hook = NULL;
    _udsize = 0;
    _metamethods.resize(MT_LAST);
    if (_base) {
        _defaultvalues.copy(base->_defaultvalues);
        _methods.copy(base->_methods);
        _metamethods.copy(base->_metamethods);
        _metamethods.resize(MT_LAST);  // a base broken up by the collector has none
        SQ_OBJADDREF(_base);
    }
    // The cloned table stays valid because the vectors above were copied in the same order, so an
    // index means the same in both classes. A base without _members gives the new class an empty
    // table.
    _members = (base && base->_members) ? base->_members->Clone() : SQTable::Create(ss, 0);
    SQ_OBJADDREF(_members);
    _locked = false;
    SQ_INIT_CHAIN();
    SQ_ADD_TO_CHAIN(&_sharedstate->_gc_chain, this);
}

SQClass* SQClass::Create(SQSharedState* ss, SQClass* base) {
    SQClass* newclass = (SQClass*)SQ_MALLOC(sizeof(SQClass));
    new (newclass) SQClass(ss, base);
    return newclass;
}

// Drops the references the class holds, which breaks cycles such as a method whose closure refers
// back to the class. The destructor calls it too, so it can run on a class that is already empty.
void SQClass::Finalize() {
    _attributes.Null();
    _defaultvalues.resize(0);
    _methods.resize(0);
    _metamethods.resize(0);
    SQ_OBJRELEASE(_members);
    if (_base) {
        SQ_OBJRELEASE(_base);
    }
}

SQClass::~SQClass() {
    SQ_REMOVE_FROM_CHAIN(&_sharedstate->_gc_chain, this);
    Finalize();
}

void SQClass::Release() {
    if (_hook) {
        _hook(_typetag, 0);
    }
    SQClass* self = this;
    sq_delete(self, SQClass);
}

// A member index lives in the low 24 bits of its entry in _members; one more would collide with
// the kind bits, and the vector must be able to grow.
static bool CanAdd(const SQClassMemberVec& v) { return v.size() < SQ_MEMBER_MAX_COUNT && v.can_grow(1); }

// Adds or overrides a member; returns false if the class is locked, has no table or cannot grow.
// Functions and statics go to _methods, shared by the instances, while other values become fields
// with a default copied into each instance. A function whose key names a metamethod goes to
// _metamethods and gets no entry in _members.
bool SQClass::NewSlot(SQSharedState* ss, const SQObjectPtr& key, const SQObjectPtr& val, bool bstatic) {
    SQObjectPtr temp;
    if (_locked || !_members) return false;
    // An existing field keeps its index and just gets a new default, even when val is a function
    // or bstatic is set.
    if (_members->Get(key, temp) && _isfield(temp)) {
        _defaultvalues[_member_idx(temp)].val = val;
        return true;
    }
    if (sq_type(val) == OT_CLOSURE || sq_type(val) == OT_NATIVECLOSURE || bstatic) {
        SQInteger mmidx;
        if ((sq_type(val) == OT_CLOSURE || sq_type(val) == OT_NATIVECLOSURE) &&
            (mmidx = ss->GetMetaMethodIdxByName(key)) != -1) {
            _metamethods[mmidx] = val;
        } else {
            // A null temp means the key is new. Otherwise it holds a method index, since fields
            // have returned above, and the entry is reused; in a derived class this replaces the
            // inherited copy and leaves the base as it was.
            if (sq_type(temp) == OT_NULL) {
                if (!CanAdd(_methods) ||
                    !_members->NewSlot(key, SQObjectPtr(_make_method_idx(_methods.size()))))
                    return false;
                SQClassMember m;
                m.val = val;
                _methods.push_back(m);
            } else {
                _methods[_member_idx(temp)].val = val;
            }
        }
        return true;
    }
    // The index is the vector's size before the push, and the same number later selects the field
    // in an instance's _values.
    if (!CanAdd(_defaultvalues) ||
        !_members->NewSlot(key, SQObjectPtr(_make_field_idx(_defaultvalues.size()))))
        return false;
    SQClassMember m;
    m.val = val;
    _defaultvalues.push_back(m);
    return true;
}

// val serves twice: the lookup puts the packed index in it, then the member's value replaces that.
// For a field this is the class default, with a weak reference resolved by _realval.
bool SQClass::Get(const SQObjectPtr& key, SQObjectPtr& val) {
    if (_members && _members->Get(key, val)) {
        if (_isfield(val)) {
            SQObjectPtr& o = _defaultvalues[_member_idx(val)].val;
            val = _realval(o);
        } else {
            val = _methods[_member_idx(val)].val;
        }
        return true;
    }
    return false;
}

bool SQClass::GetConstructor(SQObjectPtr& ctor) { return Get(_sharedstate->_constructoridx, ctor); }

bool SQClass::SetAttributes(const SQObjectPtr& key, const SQObjectPtr& val) {
    SQObjectPtr idx;
    if (_members && _members->Get(key, idx)) {
        if (_isfield(idx))
            _defaultvalues[_member_idx(idx)].attrs = val;
        else
            _methods[_member_idx(idx)].attrs = val;
        return true;
    }
    return false;
}

bool SQClass::GetAttributes(const SQObjectPtr& key, SQObjectPtr& outval) {
    SQObjectPtr idx;
    if (_members && _members->Get(key, idx)) {
        outval = (_isfield(idx) ? _defaultvalues[_member_idx(idx)].attrs : _methods[_member_idx(idx)].attrs);
        return true;
    }
    return false;
}

SQInteger SQClass::Next(const SQObjectPtr& refpos, SQObjectPtr& outkey, SQObjectPtr& outval) {
    if (!_members) return -1;
    SQObjectPtr oval;
    SQInteger idx = _members->Next(false, refpos, outkey, oval);
    if (idx != -1) {
        if (_ismethod(oval)) {
            outval = _methods[_member_idx(oval)].val;
        } else {
            SQObjectPtr& o = _defaultvalues[_member_idx(oval)].val;
            outval = _realval(o);
        }
    }
    return idx;
}

SQInstance* SQClass::CreateInstance() {
    // An instance's field count is fixed from here on, so NewSlot() has to refuse later additions.
    if (!_locked) Lock();
    return SQInstance::Create(_sharedstate, this);
}

void SQClass::Mark(SQSharedState* ss) {
    if (_members) ss->MarkCollectable(_members);
    if (_base) ss->MarkCollectable(_base);
    ss->MarkObject(_attributes);
    for (SQUnsignedInteger i = 0; i < _defaultvalues.size(); i++) {
        ss->MarkObject(_defaultvalues[i].val);
        ss->MarkObject(_defaultvalues[i].attrs);
    }
    for (SQUnsignedInteger j = 0; j < _methods.size(); j++) {
        ss->MarkObject(_methods[j].val);
        ss->MarkObject(_methods[j].attrs);
    }
    for (SQUnsignedInteger k = 0; k < _metamethods.size(); k++) ss->MarkObject(_metamethods[k]);
}

// ---- instances -------------------------------------------------------------

void SQInstance::Init(SQSharedState* ss) {
    _userpointer = NULL;
    _hook = NULL;
    SQ_OBJADDREF(_class);
    // _delegate holds no reference of its own; the one on _class keeps the table alive. _class
    // must therefore be set before Init() runs.
    _delegate = _class->_members;
    SQ_INIT_CHAIN();
    SQ_ADD_TO_CHAIN(&_sharedstate->_gc_chain, this);
}

SQInstance::SQInstance(SQSharedState* ss, SQClass* c, SQInteger memsize) {
    _memsize = memsize;
    _class = c;
    _values = (SQObjectPtr*)(this + 1);
    _nvalues = (SQInteger)_class->_defaultvalues.size();
    // The slots behind the object are raw memory, so they are built with placement new; assigning
    // would first release a garbage value.
    for (SQInteger n = 0; n < _nvalues; n++) {
        new (&_values[n]) SQObjectPtr(_class->_defaultvalues[n].val);
    }
    Init(ss);
}

SQInstance::SQInstance(SQSharedState* ss, SQInstance* i, SQInteger memsize) {
    _memsize = memsize;
    _class = i->_class;
    _values = (SQObjectPtr*)(this + 1);
    _nvalues = i->_nvalues;
    for (SQInteger n = 0; n < _nvalues; n++) {
        new (&_values[n]) SQObjectPtr(i->_values[n]);
    }
    Init(ss);
}

SQInstance* SQInstance::Create(SQSharedState* ss, SQClass* theclass) {
    size_t base = sq_calcinstancebase(theclass);
    SQInteger size = (SQInteger)(base + (size_t)theclass->_udsize);
    SQInstance* newinst = (SQInstance*)SQ_MALLOC(size);
    new (newinst) SQInstance(ss, theclass, size);
    if (theclass->_udsize) {
        // base is rounded up to 16: a raw size of 100 gives (100 + 15) & ~15 = 112, and 112 stays
        // 112.
        newinst->_userpointer = ((unsigned char*)newinst) + base;
        memset(newinst->_userpointer, 0, theclass->_udsize);
    }
    return newinst;
}

// Copies the field values but not the native part: the user bytes start as zeros and Init() leaves
// the hook empty. An instance without a class gives NULL.
SQInstance* SQInstance::Clone(SQSharedState* ss) {
    if (!_class) return NULL;
    size_t base = sq_calcinstancebase(_class);
    SQInteger size = (SQInteger)(base + (size_t)_class->_udsize);
    SQInstance* newinst = (SQInstance*)SQ_MALLOC(size);
    new (newinst) SQInstance(ss, this, size);
    if (_class->_udsize) {
        newinst->_userpointer = ((unsigned char*)newinst) + base;
        memset(newinst->_userpointer, 0, _class->_udsize);
    }
    return newinst;
}

void SQInstance::Finalize() {
    _delegate = NULL;
    SQ_OBJRELEASE(_class);
    for (SQInteger i = 0; i < _nvalues; i++) {
        _values[i].Null();
    }
}

SQInstance::~SQInstance() {
    SQ_REMOVE_FROM_CHAIN(&_sharedstate->_gc_chain, this);
    if (_class) {
        Finalize();
    }
    // Finalize() just nulls the values. Since they were built by placement new, their destructors
    // must be called by hand.
    for (SQInteger i = 0; i < _nvalues; i++) _values[i].~SQObjectPtr();
}

void SQInstance::Release() {
    // The extra reference keeps the count above zero while the hook runs, so a reference it takes
    // and drops again does not release the instance a second time. If the hook stores one for
    // good, the count stays positive and the instance lives on.
    _uiRef++;
    if (_hook) {
        _hook(_userpointer, 0);
    }
    _uiRef--;
    if (_uiRef > 0) return;
    // Read before the destructor ends the object's lifetime, because SQ_FREE needs the size.
    SQInteger size = _memsize;
    this->~SQInstance();
    SQ_FREE(this, size);
}

bool SQInstance::Get(const SQObjectPtr& key, SQObjectPtr& val) {
    if (_class && _class->_members && _class->_members->Get(key, val)) {
        if (_isfield(val)) {
            SQObjectPtr& o = _values[_member_idx(val)];
            val = _realval(o);
        } else {
            val = _class->_methods[_member_idx(val)].val;
        }
        return true;
    }
    return false;
}

bool SQInstance::Set(const SQObjectPtr& key, const SQObjectPtr& val) {
    SQObjectPtr idx;
    // A key that names a method or static fails here, so an instance cannot change what the class
    // shares.
    if (_class && _class->_members && _class->_members->Get(key, idx) && _isfield(idx)) {
        _values[_member_idx(idx)] = val;
        return true;
    }
    return false;
}

bool SQInstance::GetMetaMethod(SQVM*, SQMetaMethod mm, SQObjectPtr& res) {
    if (_class && (SQUnsignedInteger)mm < _class->_metamethods.size() &&
        sq_type(_class->_metamethods[mm]) != OT_NULL) {
        res = _class->_metamethods[mm];
        return true;
    }
    return false;
}

bool SQInstance::InstanceOf(SQClass* trg) {
    // The class itself counts as a match: with C derived from B and B from A, the loop tests C, B
    // and then A.
    SQClass* parent = _class;
    while (parent != NULL) {
        if (parent == trg) return true;
        parent = parent->_base;
    }
    return false;
}

void SQInstance::Mark(SQSharedState* ss) {
    if (_class) ss->MarkCollectable(_class);
    for (SQInteger i = 0; i < _nvalues; i++) ss->MarkObject(_values[i]);
}

// Classes and instances (2.2 semantics: fields, methods, statics, metamethods, attributes).
#pragma once

#include "sqobject.h"

// Lays out classes, instances and the packed member index that links them. A class's _members
// table yields an integer whose high bits tell a method from a field and whose low 24 bits are an
// index. For a field, that index works both in the class's _defaultvalues and in an instance's
// _values, so the two must keep the same order. An instance is one memory block sized from its
// class, so it is made through Create() or Clone() and not with a plain new.
struct SQInstance;

struct SQClassMember {
    SQClassMember() {}
    SQClassMember(const SQClassMember& o) {
        val = o.val;
        attrs = o.attrs;
    }
    SQObjectPtr val;
    SQObjectPtr attrs;
};

typedef sqvector<SQClassMember> SQClassMemberVec;

#define SQ_MEMBER_TYPE_METHOD 0x01000000
#define SQ_MEMBER_TYPE_FIELD 0x02000000

#define _ismethod(o) (_integer(o) & SQ_MEMBER_TYPE_METHOD)
#define _isfield(o) (_integer(o) & SQ_MEMBER_TYPE_FIELD)
#define _make_method_idx(i) ((SQInteger)(SQ_MEMBER_TYPE_METHOD | i))
// Field 5 is stored as 0x02000005: _isfield finds the kind bit and _member_idx masks the rest back
// to 5.
#define _make_field_idx(i) ((SQInteger)(SQ_MEMBER_TYPE_FIELD | i))
#define _member_type(o) (_integer(o) & 0xFF000000)
#define _member_idx(o) (_integer(o) & 0x00FFFFFF)
// The highest index is thus 0x00FFFFFF; the next one would set the method bit.
#define SQ_MEMBER_MAX_COUNT 0x01000000u

struct SQClass : public SQ_CHAINABLE_OBJ {
    SQClass(SQSharedState* ss, SQClass* base);

public:
    static SQClass* Create(SQSharedState* ss, SQClass* base);
    ~SQClass();
    bool NewSlot(SQSharedState* ss, const SQObjectPtr& key, const SQObjectPtr& val, bool bstatic);
    bool Get(const SQObjectPtr& key, SQObjectPtr& val);
    bool GetConstructor(SQObjectPtr& ctor);
    bool SetAttributes(const SQObjectPtr& key, const SQObjectPtr& val);
    bool GetAttributes(const SQObjectPtr& key, SQObjectPtr& outval);
    void Lock() {
        // Stops at the first locked class, because that class's bases were locked along with it.
        for (SQClass* c = this; c && !c->_locked; c = c->_base) c->_locked = true;
    }
    void Release() override;
    void Finalize() override;
    void Mark(SQSharedState* ss) override;
    SQInteger Next(const SQObjectPtr& refpos, SQObjectPtr& outkey, SQObjectPtr& outval);
    SQInstance* CreateInstance();
    SQTable* _members;
    SQClass* _base;
    SQClassMemberVec _defaultvalues;
    SQClassMemberVec _methods;
    SQObjectPtrVec _metamethods;
    SQObjectPtr _attributes;
    SQUserPointer _typetag;
    SQRELEASEHOOK _hook;
    bool _locked;
    SQInteger _udsize;
};

// Instance block: the object, its field values, then (16-byte aligned) the class's udsize bytes.
#define sq_calcinstancebase(_theclass_) \
    ((sizeof(SQInstance) + (sizeof(SQObjectPtr) * _theclass_->_defaultvalues.size()) + 15) & ~(size_t)15)

struct SQInstance : public SQDelegable {
    void Init(SQSharedState* ss);
    SQInstance(SQSharedState* ss, SQClass* c, SQInteger memsize);
    SQInstance(SQSharedState* ss, SQInstance* c, SQInteger memsize);

public:
    static SQInstance* Create(SQSharedState* ss, SQClass* theclass);
    SQInstance* Clone(SQSharedState* ss);
    ~SQInstance();
    bool Get(const SQObjectPtr& key, SQObjectPtr& val);
    bool Set(const SQObjectPtr& key, const SQObjectPtr& val);
    void Release() override;
    void Finalize() override;
    void Mark(SQSharedState* ss) override;
    bool InstanceOf(SQClass* trg);
    bool GetMetaMethod(SQVM* v, SQMetaMethod mm, SQObjectPtr& res) override;

    SQClass* _class;
    SQUserPointer _userpointer;
    SQRELEASEHOOK _hook;
    // Size of the whole block, kept so that Release() can hand it to SQ_FREE.
    SQInteger _memsize;
    SQInteger _nvalues;
    SQObjectPtr* _values;  // the field values, stored right after the object
};

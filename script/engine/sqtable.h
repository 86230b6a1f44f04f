// Hash table with stock 2.2.4 node layout, so insertion and iteration order match stock.
#pragma once

#include "sqobject.h"
#include "sqstring.h"

inline SQHash HashObj(const SQObject& key) {
    switch (sq_type(key)) {
        case OT_STRING: return _string(key)->_hash;
        case OT_FLOAT: return (SQHash)sq_ftoi(_float(key));
        case OT_BOOL:
        case OT_INTEGER: return (SQHash)_integer(key);
        default: {
            // The whole pointer takes part, so distinct objects never alias on 64-bit hosts.
            unsigned long long p = (unsigned long long)_rawval(key);
            return (SQHash)((p >> 3) ^ (p >> 35));
        }
    }
}

struct SQTable : public SQDelegable {
private:
    struct _HashNode {
        _HashNode() { next = NULL; }
        SQObjectPtr val;
        SQObjectPtr key;
        _HashNode* next;
    };
    _HashNode* _firstfree;
    _HashNode* _nodes;
    SQInteger _numofnodes;
    SQInteger _usednodes;

    void AllocNodes(SQInteger nSize);
    void Rehash(bool force);
    SQTable(SQSharedState* ss, SQInteger nInitialSize);
    void _ClearNodes();

public:
    static SQTable* Create(SQSharedState* ss, SQInteger nInitialSize);
    void Finalize() override;
    void Mark(SQSharedState* ss) override;
    SQTable* Clone();
    ~SQTable();
    inline _HashNode* _Get(const SQObjectPtr& key, SQHash hash) const {
        _HashNode* n = &_nodes[hash];
        do {
            if (_rawval(n->key) == _rawval(key) && sq_type(n->key) == sq_type(key)) {
                return n;
            }
        } while ((n = n->next));
        return NULL;
    }
    bool Get(const SQObjectPtr& key, SQObjectPtr& val) const;
    // Pointer to the value slot of an existing key, or NULL.
    SQObjectPtr* GetSlot(const SQObjectPtr& key) const {
        _HashNode* n = _Get(key, HashObj(key) & (_numofnodes - 1));
        return n ? &n->val : NULL;
    }
    void Remove(const SQObjectPtr& key);
    bool Set(const SQObjectPtr& key, const SQObjectPtr& val);
    // Inserts or overwrites; false (and nothing changed) when a new key would need more
    // nodes than a table may have, which callers report as "not enough memory".
    bool NewSlot(const SQObjectPtr& key, const SQObjectPtr& val);
    // Most nodes a table may have under the allocation limit (a power of two).
    static SQInteger MaxNodes();
    // Iteration: refpos null starts; returns the next position (-1 at the end).
    SQInteger Next(bool getweakrefs, const SQObjectPtr& refpos, SQObjectPtr& outkey, SQObjectPtr& outval);
    SQInteger CountUsed() const { return _usednodes; }
    SQInteger AllocatedNodes() const { return _numofnodes; }
    void Clear();
    void Release() override;
};

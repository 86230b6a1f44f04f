// Hash tables: chained scatter table with a moving free cursor (stock node order).
#include "sqpcheader.h"
#include "sqstate.h"
#include "sqtable.h"
#include "sqvm.h"

// Stores key/value pairs in one array of nodes whose size is a power of two, so a hash is reduced
// to an index with a mask. Colliding keys are chained through next, and NewSlot takes spare nodes
// from _firstfree, a cursor that moves down the array until Rehash builds a new one. Get, Set and
// Remove all search from the key's main position with _Get. Remove leaves holes that keep their
// links, and Rehash tidies up by growing, shrinking or rebuilding the array according to the count
// in _usednodes.
#define SQ_MINPOWER2 4

SQTable::SQTable(SQSharedState* ss, SQInteger nInitialSize) {
    SQInteger pow2size = SQ_MINPOWER2;
    while (nInitialSize > pow2size) pow2size = pow2size << 1;
    AllocNodes(pow2size);
    _usednodes = 0;
    _delegate = NULL;
    SQ_INIT_CHAIN();
    SQ_ADD_TO_CHAIN(&_sharedstate->_gc_chain, this);
}

SQInteger SQTable::MaxNodes() {
    SQUnsignedInteger room = sq_getalloclimit() / (SQUnsignedInteger)sizeof(_HashNode);
    // Starts at the minimum, so even a tiny limit allows 4 nodes; room for 100 nodes gives 64, as
    // 128 no longer fits.
    SQInteger n = SQ_MINPOWER2;
    while ((SQUnsignedInteger)n * 2 <= room && n < (1 << 30)) n <<= 1;
    return n;
}

SQTable* SQTable::Create(SQSharedState* ss, SQInteger nInitialSize) {
    if (nInitialSize < 0) nInitialSize = 0;
    if (nInitialSize > (1 << 24)) nInitialSize = 1 << 24;
    // Clamped before construction because AllocNodes throws on a larger size; MaxNodes is a power
    // of two, so the constructor's rounding cannot pass it.
    if (nInitialSize > MaxNodes()) nInitialSize = MaxNodes();
    SQTable* newtable = (SQTable*)SQ_MALLOC(sizeof(SQTable));
    new (newtable) SQTable(ss, nInitialSize);
    newtable->_delegate = NULL;
    return newtable;
}

SQTable::~SQTable() {
    SetDelegate(NULL);
    SQ_REMOVE_FROM_CHAIN(&_sharedstate->_gc_chain, this);
    for (SQInteger i = 0; i < _numofnodes; i++) _nodes[i].~_HashNode();
    SQ_FREE(_nodes, _numofnodes * sizeof(_HashNode));
}

void SQTable::Release() {
    SQTable* self = this;
    sq_delete(self, SQTable);
}

void SQTable::AllocNodes(SQInteger nSize) {
    // NewSlot refuses growth past MaxNodes, so this is never reached with a size that wraps.
    if (nSize < 0 || nSize > MaxNodes()) throw std::bad_alloc();
    _HashNode* nodes = (_HashNode*)SQ_MALLOC((SQUnsignedInteger)(sizeof(_HashNode) * (size_t)nSize));
    for (SQInteger i = 0; i < nSize; i++) {
        new (&nodes[i]) _HashNode;
        nodes[i].next = NULL;
    }
    _numofnodes = nSize;
    _nodes = nodes;
    _firstfree = &_nodes[_numofnodes - 1];
}

void SQTable::Rehash(bool force) {
    SQInteger oldsize = _numofnodes;
    _HashNode* nold = _nodes;
    SQInteger nelems = CountUsed();
    SQInteger n = oldsize < 4 ? 4 : oldsize;
    // With 16 nodes, 12 or more used doubles to 32 and 4 or fewer halves to 8; anything between is
    // rebuilt at 16 only when forced.
    if (nelems >= n - n / 4)
        AllocNodes(n * 2);
    else if (nelems <= n / 4 && n > SQ_MINPOWER2)
        AllocNodes(n / 2);
    else if (force)
        AllocNodes(n);
    else
        return;
    _usednodes = 0;
    for (SQInteger i = 0; i < oldsize; i++) {
        _HashNode* old = nold + i;
        if (sq_type(old->key) != OT_NULL) NewSlot(old->key, old->val);
    }
    for (SQInteger k = 0; k < oldsize; k++) nold[k].~_HashNode();
    SQ_FREE(nold, oldsize * sizeof(_HashNode));
}

SQTable* SQTable::Clone() {
    SQTable* nt = Create(_sharedstate, _numofnodes);
    SQInteger ridx = 0;
    SQObjectPtr key, val;
    // Weak references are copied as they are, not as the objects they point to.
    while ((ridx = Next(true, ridx, key, val)) != -1) {
        nt->NewSlot(key, val);
    }
    nt->SetDelegate(_delegate);
    return nt;
}

bool SQTable::Get(const SQObjectPtr& key, SQObjectPtr& val) const {
    if (sq_type(key) == OT_NULL) return false;
    _HashNode* n = _Get(key, HashObj(key) & (_numofnodes - 1));
    if (n) {
        val = _realval(n->val);
        return true;
    }
    return false;
}

bool SQTable::NewSlot(const SQObjectPtr& key, const SQObjectPtr& val) {
    if (sq_type(key) == OT_NULL) return false;
    SQHash h = HashObj(key) & (_numofnodes - 1);
    _HashNode* n = _Get(key, h);
    if (n) {
        n->val = val;
        return true;
    }
    // A new key that could make the table double past its largest size is refused before
    // anything changes (Rehash doubles once three quarters of the nodes are used).
    if (_usednodes >= _numofnodes - _numofnodes / 4 && _numofnodes * 2 > MaxNodes()) return false;
    _HashNode* mp = &_nodes[h];
    n = mp;
    if (sq_type(mp->key) != OT_NULL) {
        n = _firstfree;
        SQHash mph = HashObj(mp->key) & (_numofnodes - 1);
        _HashNode* othern;
        // Displaced keys sit only in nodes the cursor has passed, so an occupant at or below it is
        // in its own main position and needs no check.
        if (mp > n && (othern = &_nodes[mph]) != mp) {
            // The occupant is not in its main position: move it to the free node.
            while (othern->next != mp) othern = othern->next;
            othern->next = n;
            n->key = mp->key;
            n->val = mp->val;
            n->next = mp->next;
            mp->key.Null();
            mp->val.Null();
            mp->next = NULL;
        } else {
            n->next = mp->next;
            mp->next = n;
            mp = n;
        }
    }
    mp->key = key;

    for (;;) {
        if (sq_type(_firstfree->key) == OT_NULL && _firstfree->next == NULL) {
            mp->val = val;
            _usednodes++;
            return true;
        } else if (_firstfree == _nodes)
            break;
        else
            (_firstfree)--;
    }
    // No free node is left, though the key already sits in its node with a null value. Filling 4
    // nodes with keys 0 to 3 ends here on the fourth: 3 are counted, Rehash doubles to 8, and the
    // second call overwrites the null.
    Rehash(true);
    NewSlot(key, val);
    return true;
}

SQInteger SQTable::Next(bool getweakrefs, const SQObjectPtr& refpos, SQObjectPtr& outkey,
                        SQObjectPtr& outval) {
    SQInteger idx = (SQInteger)TranslateIndex(refpos);
    if (idx < 0) return -1;
    while (idx < _numofnodes) {
        if (sq_type(_nodes[idx].key) != OT_NULL) {
            _HashNode& n = _nodes[idx];
            outkey = n.key;
            outval = getweakrefs ? (SQObject)n.val : _realval(n.val);
            // The position is the index of the next node to look at, so it is meaningless after a
            // Rehash.
            return ++idx;
        }
        ++idx;
    }
    return -1;
}

bool SQTable::Set(const SQObjectPtr& key, const SQObjectPtr& val) {
    if (sq_type(key) == OT_NULL) return false;
    _HashNode* n = _Get(key, HashObj(key) & (_numofnodes - 1));
    if (n) {
        n->val = val;
        return true;
    }
    return false;
}

void SQTable::Remove(const SQObjectPtr& key) {
    if (sq_type(key) == OT_NULL) return;
    _HashNode* n = _Get(key, HashObj(key) & (_numofnodes - 1));
    if (n) {
        // Keep the values alive until the table is consistent again.
        SQObjectPtr oldk = n->key, oldv = n->val;
        // next stays set, so keys further along the chain can still be found.
        n->val.Null();
        n->key.Null();
        _usednodes--;
        Rehash(false);
    }
}

void SQTable::_ClearNodes() {
    for (SQInteger i = 0; i < _numofnodes; i++) {
        _nodes[i].key.Null();
        _nodes[i].val.Null();
    }
}

void SQTable::Finalize() {
    _ClearNodes();
    SetDelegate(NULL);
}

void SQTable::Clear() {
    _ClearNodes();
    _usednodes = 0;
    // Emptied nodes keep their links and the cursor stays where it was; the forced rebuild resets
    // both, and halves a table above 4 nodes.
    Rehash(true);
}

void SQTable::Mark(SQSharedState* ss) {
    if (_delegate) ss->MarkCollectable(_delegate);
    SQInteger len = _numofnodes;
    for (SQInteger i = 0; i < len; i++) {
        ss->MarkObject(_nodes[i].key);
        ss->MarkObject(_nodes[i].val);
    }
}

// Arrays: a growable vector of values.
#pragma once

#include "sqobject.h"

// Holds script values in a bounded, zero-based vector whose storage is trimmed after it empties.
// Callers get instances through Create, since constructor and destructor are private. Get, Set,
// Insert and Remove check the index and report failure by returning false, and growth through
// Resize, Append and Insert is tested against MaxSize first. Top and Pop make no such test, so
// their caller must know that an element exists.
struct SQArray : public SQ_CHAINABLE_OBJ {
private:
    SQArray(SQSharedState* ss, SQInteger nsize);
    ~SQArray();

public:
    static SQArray* Create(SQSharedState* ss, SQInteger nInitialSize);
    void Finalize() override { _values.resize(0); }
    void Mark(SQSharedState* ss) override;
    // _realval resolves a stored weak reference, so val receives the object it points to. On a bad
    // index val is left untouched.
    bool Get(const SQInteger nidx, SQObjectPtr& val) {
        if (nidx >= 0 && nidx < (SQInteger)_values.size()) {
            SQObjectPtr& o = _values[nidx];
            val = _realval(o);
            return true;
        }
        return false;
    }
    bool Set(const SQInteger nidx, const SQObjectPtr& val) {
        if (nidx >= 0 && nidx < (SQInteger)_values.size()) {
            _values[nidx] = val;
            return true;
        }
        return false;
    }
    SQInteger Next(const SQObjectPtr& refpos, SQObjectPtr& outkey, SQObjectPtr& outval);
    SQInteger Size() const { return (SQInteger)_values.size(); }
    // Most elements one array may hold; growth past it is refused (the caller raises
    // "not enough memory").
    static SQInteger MaxSize() {
        const SQUnsignedInteger room = SQObjectPtrVec::max_size();
        return room < (SQUnsignedInteger)SQ_MAX_ARRAY_SIZE ? (SQInteger)room : SQ_MAX_ARRAY_SIZE;
    }
    bool Resize(SQInteger size, SQObjectPtr& fill) {
        if (size < 0 || size > MaxSize()) return false;
        _values.resize(size, fill);
        ShrinkIfNeeded();
        return true;
    }
    // The local is null, so new slots are filled with null.
    bool Resize(SQInteger size) {
        SQObjectPtr n;
        return Resize(size, n);
    }
    // Only a hint: never more than the array may hold.
    void Reserve(SQInteger size) { _values.reserve(size < MaxSize() ? size : MaxSize()); }
    bool Append(const SQObject& o) {
        if (Size() >= MaxSize()) return false;
        _values.push_back(o);
        return true;
    }
    bool Extend(const SQArray* a);
    SQObjectPtr& Top() { return _values.top(); }
    void Pop() {
        _values.pop_back();
        ShrinkIfNeeded();
    }
    // False for an index outside 0..Size() or a full array.
    bool Insert(SQInteger idx, const SQObject& val) {
        if (idx < 0 || idx > (SQInteger)_values.size() || Size() >= MaxSize()) return false;
        _values.insert(idx, val);
        return true;
    }
    // Waiting until three quarters of the storage is unused avoids reallocating on small changes:
    // with capacity 64, the trim happens at 16 elements or fewer.
    void ShrinkIfNeeded() {
        if (_values.size() <= _values.capacity() >> 2) _values.shrinktofit();
    }
    bool Remove(SQInteger idx) {
        if (idx < 0 || idx >= (SQInteger)_values.size()) return false;
        _values.remove(idx);
        ShrinkIfNeeded();
        return true;
    }
    void Release() override;
    SQArray* Clone();
    SQObjectPtrVec _values;
};

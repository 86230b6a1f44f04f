// Allocation helpers and the growable vector used by the engine's objects.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "squirrel.h"

#define sq_new(__ptr, __type)                       \
    {                                               \
        __ptr = (__type*)sq_malloc(sizeof(__type)); \
        new (__ptr) __type;                         \
    }
#define sq_delete(__ptr, __type)        \
    {                                   \
        __ptr->~__type();               \
        sq_free(__ptr, sizeof(__type)); \
    }
#define SQ_MALLOC(__size) sq_malloc((__size))
#define SQ_FREE(__ptr, __size) sq_free((__ptr), (__size))
#define SQ_REALLOC(__ptr, __oldsize, __size) sq_realloc((__ptr), (__oldsize), (__size))

// Largest block the engine's growable storage (vectors, table nodes) asks for at once. The
// allocator takes 32-bit sizes, so growth is checked against this limit before a byte size is
// computed. Tests and fuzzers lower it to reach the limits without gigabytes; 0 restores the
// default. Growth that scripts can reach is refused with "not enough memory" before it gets here.
SQUnsignedInteger sq_getalloclimit();
void sq_setalloclimit(SQUnsignedInteger bytes);

// A vector with stock's interface (push_back, pop_back, top, resize, _vals, size()).
template <typename T>
class sqvector {
public:
    sqvector() : _vals(nullptr), _size(0), _allocated(0) {}
    sqvector(const sqvector<T>& v) : _vals(nullptr), _size(0), _allocated(0) { copy(v); }
    sqvector& operator=(const sqvector<T>& v) {
        if (this != &v) copy(v);
        return *this;
    }
    ~sqvector() {
        for (SQUnsignedInteger i = 0; i < _size; i++) _vals[i].~T();
        if (_vals) SQ_FREE(_vals, _allocated * sizeof(T));
    }
    // Most elements the vector may hold under the allocation limit.
    static SQUnsignedInteger max_size() { return sq_getalloclimit() / (SQUnsignedInteger)sizeof(T); }
    // Whether n more elements fit.
    bool can_grow(SQUnsignedInteger n) const { return n <= max_size() && _size <= max_size() - n; }
    void copy(const sqvector<T>& v) {
        resize(0);
        if (v._size > _allocated) _realloc(v._size);
        for (SQUnsignedInteger i = 0; i < v._size; i++) new ((void*)&_vals[i]) T(v._vals[i]);
        _size = v._size;
    }
    void reserve(SQUnsignedInteger newsize) {
        if (newsize > _allocated) _realloc(newsize);
    }
    void resize(SQUnsignedInteger newsize, const T& fill = T()) {
        if (newsize > _allocated) _realloc(newsize);
        if (newsize > _size) {
            while (_size < newsize) {
                new ((void*)&_vals[_size]) T(fill);
                _size++;
            }
        } else {
            for (SQUnsignedInteger i = newsize; i < _size; i++) _vals[i].~T();
            _size = newsize;
        }
    }
    void shrinktofit() {
        if (_size > 4) _realloc(_size);
    }
    T& top() const { return _vals[_size - 1]; }
    SQUnsignedInteger size() const { return _size; }
    bool empty() const { return _size == 0; }
    T& push_back(const T& val = T()) {
        if (_allocated <= _size) _grow();
        return *(new ((void*)&_vals[_size++]) T(val));
    }
    void pop_back() {
        _size--;
        _vals[_size].~T();
    }
    void insert(SQUnsignedInteger idx, const T& val) {
        if (_allocated <= _size) _grow();
        resize(_size + 1);
        for (SQUnsignedInteger i = _size - 1; i > idx; i--) _vals[i] = _vals[i - 1];
        _vals[idx] = val;
    }
    void remove(SQUnsignedInteger idx) {
        for (SQUnsignedInteger i = idx; i < _size - 1; i++) _vals[i] = _vals[i + 1];
        _vals[_size - 1].~T();
        _size--;
    }
    SQUnsignedInteger capacity() const { return _allocated; }
    T& back() const { return _vals[_size - 1]; }
    T& operator[](SQUnsignedInteger pos) const { return _vals[pos]; }
    T* _vals;

private:
    // Doubles the room for one more element; the last step stops at the limit.
    void _grow() {
        const uint64_t limit = max_size();
        uint64_t want = (uint64_t)_size * 2 > 4 ? (uint64_t)_size * 2 : 4;
        if (want > limit) want = limit;
        _realloc(want > _size ? (SQUnsignedInteger)want : _size + 1);
    }
    void _realloc(SQUnsignedInteger newsize) {
        if (newsize == 0) newsize = 4;
        // A size past the limit would wrap in the allocator's 32-bit size: fail as allocation does.
        if (newsize > max_size()) throw std::bad_alloc();
        // Elements are relocated by move construction, never by raw copy.
        T* nv = (T*)SQ_MALLOC((SQUnsignedInteger)((size_t)newsize * sizeof(T)));
        for (SQUnsignedInteger i = 0; i < _size; i++) {
            new ((void*)&nv[i]) T(std::move(_vals[i]));
            _vals[i].~T();
        }
        if (_vals) SQ_FREE(_vals, _allocated * sizeof(T));
        _vals = nv;
        _allocated = newsize;
    }
    SQUnsignedInteger _size;
    SQUnsignedInteger _allocated;
};

// Interned, immutable byte strings; one copy per distinct content in a shared state.
#pragma once

#include "sqobject.h"

// Stock hash: the length mixed with up to about len/step leading characters, each
// read as a signed char widened to 16 bits.
inline SQHash _hashstr(const SQChar* s, size_t l) {
    SQHash h = (SQHash)l;
    size_t step = (l >> 5) | 1;
    for (; l >= step; l -= step) {
        SQHash c = (SQHash)(unsigned short)(signed char)(*(s++));
        h = h ^ ((h << 5) + (h >> 2) + c);
    }
    return h;
}

struct SQString : public SQRefCounted {
    SQString() {}
    ~SQString() {}

public:
    // Finds or creates the interned string; len < 0 means NUL-terminated.
    static SQString* Create(SQSharedState* ss, const SQChar*, SQInteger len = -1);
    SQInteger Next(const SQObjectPtr& refpos, SQObjectPtr& outkey, SQObjectPtr& outval);
    void Release() override;
    SQSharedState* _sharedstate;
    SQString* _next;  // next in the string table's bucket
    SQInteger _len;
    SQHash _hash;
    SQChar _val[1];  // NUL-terminated; may also contain NULs
};

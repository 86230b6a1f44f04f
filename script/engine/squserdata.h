// Userdata: a block of bytes owned by the engine, with a type tag, delegate and release hook.
#pragma once

#include "sqobject.h"

struct SQUserData : SQDelegable {
    SQUserData(SQSharedState* ss);
    ~SQUserData();
    // A zero-filled payload of `size` bytes, type tag 0, no delegate, no hook.
    static SQUserData* Create(SQSharedState* ss, SQInteger size);
    void Mark(SQSharedState* ss) override;
    void Finalize() override { SetDelegate(NULL); }
    void Release() override;
    SQInteger _size = 0;
    SQRELEASEHOOK _hook;
    SQUserPointer _typetag = 0;
    SQUserPointer _val = nullptr;  // the payload, 16-byte aligned, right after the object
};

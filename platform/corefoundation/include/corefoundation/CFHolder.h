// Owns one Core Foundation reference for a scope, so code that may throw leaks nothing.
#pragma once

#include "corefoundation/CFBase.h"

namespace vexo::cf {

template <class Ref = CFTypeRef>
class Holder {
public:
    explicit Holder(Ref ref = nullptr) : ref_(ref) {}
    ~Holder() { reset(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    Holder(Holder&& other) noexcept : ref_(other.release()) {}
    Holder& operator=(Holder&& other) noexcept {
        reset(other.release());
        return *this;
    }

    Ref get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }
    // Hands the reference on; the holder no longer releases it.
    Ref release() {
        Ref r = ref_;
        ref_ = nullptr;
        return r;
    }
    void reset(Ref ref = nullptr) {
        if (ref_ != nullptr) CFRelease(ref_);
        ref_ = ref;
    }
    // The reference as another reference type, such as the mutable kind of a collection.
    template <class Other>
    Other as() const {
        return reinterpret_cast<Other>(const_cast<void*>(static_cast<const void*>(ref_)));
    }

private:
    Ref ref_;
};

}  // namespace vexo::cf

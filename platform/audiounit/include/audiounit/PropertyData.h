// Reading and writing property values through the untyped, possibly unaligned pointers hosts pass.
#pragma once

#include <cstring>
#include <type_traits>

namespace vexo::au {

template <class T>
T readValue(const void* p) {
    static_assert(std::is_trivially_copyable_v<T>);
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void writeValue(void* p, const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(p, &v, sizeof v);
}

}  // namespace vexo::au

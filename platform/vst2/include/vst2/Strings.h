// Bounded text copies for the fixed-size character buffers of the VST 2.4 interface.
#pragma once

#include <cstddef>

// Copies at most maxChars characters of src and then a NUL into dst (so up to maxChars + 1
// bytes); a null src gives an empty text, and src is never read past maxChars.
inline void vstCopyString(char* dst, const char* src, std::size_t maxChars) {
    if (dst == nullptr) return;
    std::size_t i = 0;
    if (src != nullptr)
        for (; i < maxChars && src[i] != 0; ++i) dst[i] = src[i];
    dst[i] = 0;
}

// The same into a whole array: at most N - 1 characters and the NUL.
template <std::size_t N>
inline void vstCopyString(char (&dst)[N], const char* src) {
    static_assert(N > 0);
    vstCopyString(dst, src, N - 1);
}

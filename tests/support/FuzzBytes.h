// The fuzzers' reader of their input: bytes, raw values and short texts, zeros once it runs out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace vexo::test {

struct FuzzBytes {
    const uint8_t* p;
    size_t n;

    uint8_t next() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    // The next sizeof(T) bytes as a T, in memory order (NaN, infinities and any bit pattern).
    template <class T>
    T raw() {
        uint8_t bytes[sizeof(T)];
        for (auto& b : bytes) b = next();
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    double value() { return raw<double>(); }
    // Up to 39 bytes of any value (NUL included) as a text.
    std::string text() {
        std::string s;
        for (uint8_t length = next() % 40; length > 0 && n > 0; --length)
            s.push_back(static_cast<char>(next()));
        return s;
    }
};

}  // namespace vexo::test

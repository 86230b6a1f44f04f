// Packing and unpacking of Component Manager requests: the host side builds them, a component's
// dispatcher reads its arguments back. Each argument keeps its bytes at the start of its slot.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "audiotoolbox/Components.h"

namespace vexo::components {

// A request with room for up to eight arguments, built on the caller's stack.
class Request {
public:
    static constexpr int kMaxArguments = 8;

    template <class... Args>
    Request(SInt16 what, ComponentInstance instance, Args... args) {
        static_assert(sizeof...(Args) <= kMaxArguments, "too many arguments for one request");
        std::memset(&storage_, 0, sizeof storage_);
        storage_.what = what;
        storage_.paramSize = static_cast<UInt8>(sizeof...(Args) * sizeof(long));
        int index = static_cast<int>(sizeof...(Args));
        (put(--index, args), ...);  // the first argument lands in the highest slot
        put(static_cast<int>(sizeof...(Args)), instance);
    }

    ComponentParameters* parameters() { return reinterpret_cast<ComponentParameters*>(&storage_); }

private:
    template <class T>
    void put(int slot, T value) {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(long),
                      "argument must fit a slot");
        std::memcpy(&storage_.params[slot], &value, sizeof value);
    }

    // The same layout as ComponentParameters, with room for the arguments and the instance.
    struct Storage {
        UInt8 flags;
        UInt8 paramSize;
        SInt16 what;
        UInt32 padding;
        long params[kMaxArguments + 1];
    } storage_;
};

inline int argumentCount(const ComponentParameters* p) {
    return p->paramSize / static_cast<int>(sizeof(long));
}

// Argument `index` (0 = first) of a request with `count` arguments; a zero value when the request
// carries fewer.
template <class T>
T argument(const ComponentParameters* p, int index, int count) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(long), "argument must fit a slot");
    T value{};
    const int slot = count - 1 - index;
    if (slot < 0 || index >= argumentCount(p) || count > argumentCount(p)) return value;
    const unsigned char* base =
        reinterpret_cast<const unsigned char*>(p) + offsetof(ComponentParameters, params);
    std::memcpy(&value, base + static_cast<size_t>(slot) * sizeof(long), sizeof value);
    return value;
}

// The instance a request is for: the slot after its arguments.
inline ComponentInstance requestInstance(const ComponentParameters* p) {
    ComponentInstance instance;
    const unsigned char* base =
        reinterpret_cast<const unsigned char*>(p) + offsetof(ComponentParameters, params);
    std::memcpy(&instance, base + static_cast<size_t>(argumentCount(p)) * sizeof(long), sizeof instance);
    return instance;
}

}  // namespace vexo::components

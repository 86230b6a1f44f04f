// Script natives derived from C++ signatures: the parameter count, the type mask, reading the
// arguments and boxing the result all follow from the function a native wraps, so the engine's
// own checks can never disagree with what the native reads.
#ifndef VEXO_NATIVE_SIGNATURE_H
#define VEXO_NATIVE_SIGNATURE_H

#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include "squirrel.h"

namespace vexo::script {

// A script handle: a userdata whose payload holds one raw native pointer in its first 8 bytes.
// A parameter of this type receives the userdata argument as a whole.
struct Handle {
    HSQUIRRELVM vm = nullptr;
    SQInteger index = 0;
    SQUserPointer payload = nullptr;
    SQInteger size = 0;

    // The pointer held in the first 8 bytes; null when the payload is shorter than a pointer,
    // since reading 8 bytes would run past it.
    void* pointer() const {
        void* p = nullptr;
        if (payload != nullptr && size >= 8) std::memcpy(&p, payload, 8);
        return p;
    }
    // Clears the held pointer, so that release hooks and later calls on this handle see null.
    void clear() const {
        if (payload != nullptr && size >= 8) std::memset(payload, 0, 8);
    }
};

// Pushes a new handle holding `p` (null included); every returned pointer gets its own userdata.
inline void pushHandle(HSQUIRRELVM v, const void* p) {
    SQUserPointer payload = sq_newuserdata(v, 8);
    if (payload != nullptr) std::memcpy(payload, &p, 8);
}

// Reads the userdata at `idx`; a value that is no userdata reads as an empty handle.
inline void readHandle(HSQUIRRELVM v, SQInteger idx, Handle& out) {
    out.vm = v;
    out.index = idx;
    out.payload = nullptr;
    out.size = 0;
    SQUserPointer typetag = nullptr;
    if (SQ_SUCCEEDED(sq_getuserdata(v, idx, &out.payload, &typetag))) out.size = sq_getsize(v, idx);
    if (out.size < 0) out.size = 0;
}

inline void* readPointer(HSQUIRRELVM v, SQInteger idx) {
    Handle h;
    readHandle(v, idx, h);
    return h.pointer();
}

// Registers `fn` under `name` in the root table with the engine's parameter check; the stack is
// left as found and a name already there is overwritten.
inline void registerNative(HSQUIRRELVM v, const char* name, SQFUNCTION fn, SQInteger paramCount,
                           const char* mask) {
    sq_pushroottable(v);
    sq_pushstring(v, name, -1);
    sq_newclosure(v, fn, 0);
    sq_setparamscheck(v, paramCount, mask);
    sq_setnativeclosurename(v, -1, name);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
}

// ---- parameters --------------------------------------------------------------------------

// Enumerations travel as their underlying integer: a script may pass any integer, and a value
// outside an enumeration's range must never exist as an enumeration object in native code.
// The x86-64 calling convention passes an enumeration and its underlying integer alike.
template <typename T, bool = std::is_enum_v<T>>
struct WireOf {
    using type = T;
};
template <typename T>
struct WireOf<T, true> {
    using type = std::underlying_type_t<T>;
};
template <typename T>
using Wire = typename WireOf<T>::type;

// How a parameter of type T is checked and read. Specialise it for a type whose reading differs
// (a library's callback types, say); the default refuses function pointers, since a script must
// never supply an address that native code would call.
template <typename T, typename = void>
struct ArgTraits {
    static_assert(!std::is_pointer_v<T> || !std::is_function_v<std::remove_pointer_t<T>>,
                  "a function-pointer parameter needs its own ArgTraits");
    static_assert(std::is_pointer_v<T> || std::is_arithmetic_v<T> || std::is_enum_v<T>,
                  "unsupported native parameter type");

    static constexpr char letter() {
        if constexpr (std::is_same_v<T, const char*>)
            return 's';
        else if constexpr (std::is_pointer_v<T>)
            return 'u';
        else if constexpr (std::is_same_v<T, bool>)
            return 'b';
        else if constexpr (std::is_enum_v<T>)
            return 'i';
        else
            return 'n';
    }

    // The engine's mask check has run, so each getter finds the type it expects; a string lives
    // in the engine's buffer for the duration of the call.
    static void read(HSQUIRRELVM v, SQInteger idx, Wire<T>& out) {
        if constexpr (std::is_same_v<T, const char*>) {
            const SQChar* s = "";
            sq_getstring(v, idx, &s);
            out = s;
        } else if constexpr (std::is_pointer_v<T>) {
            out = static_cast<T>(readPointer(v, idx));
        } else if constexpr (std::is_same_v<T, bool>) {
            SQBool b = SQFalse;
            sq_getbool(v, idx, &b);
            out = b != SQFalse;
        } else if constexpr (std::is_floating_point_v<T>) {
            SQFloat f = 0;  // an integer argument is converted
            sq_getfloat(v, idx, &f);
            out = static_cast<T>(f);
        } else {
            SQInteger i = 0;  // a float argument is truncated toward zero
            sq_getinteger(v, idx, &i);
            out = static_cast<Wire<T>>(i);
        }
    }
};

template <>
struct ArgTraits<Handle> {
    static constexpr char letter() { return 'u'; }
    static void read(HSQUIRRELVM v, SQInteger idx, Handle& out) { readHandle(v, idx, out); }
};

// ---- results -----------------------------------------------------------------------------

// Pushes a native's result and returns 1 (the engine's "a value was pushed").
template <typename R>
SQInteger box(HSQUIRRELVM v, R r) {
    if constexpr (std::is_same_v<R, bool>) {
        sq_pushbool(v, r ? SQTrue : SQFalse);
    } else if constexpr (std::is_same_v<R, const char*>) {
        sq_pushstring(v, r ? r : "", -1);
    } else if constexpr (std::is_pointer_v<R>) {
        pushHandle(v, reinterpret_cast<const void*>(r));
    } else if constexpr (std::is_floating_point_v<R>) {
        sq_pushfloat(v, static_cast<SQFloat>(r));
    } else {
        static_assert(std::is_integral_v<R> || std::is_enum_v<R>, "unboxable result");
        // The low 32 bits, whatever the width: script integers are 32-bit.
        sq_pushinteger(v, static_cast<SQInteger>(static_cast<uint32_t>(r)));
    }
    return 1;
}

// ---- signatures --------------------------------------------------------------------------

template <typename F>
struct Signature;

template <typename R, typename... A>
struct Signature<R (*)(A...)> {
    // The environment (`this`) is the first parameter and takes any type.
    static constexpr SQInteger paramCount = 1 + static_cast<SQInteger>(sizeof...(A));
    static constexpr char mask[] = {'.', ArgTraits<A>::letter()..., '\0'};

    using Result = R;
    using Args = std::tuple<Wire<A>...>;
    using WireFn = Wire<R> (*)(Wire<A>...);

    // Arguments are read from the last to the first; stack slot 1 is the environment.
    static void read(HSQUIRRELVM v, Args& args) {
        readReversed(v, args, std::make_index_sequence<sizeof...(A)>{});
    }

    // Calls Fn with the arguments read and pushes its result; returns what a native returns.
    template <auto Fn>
    static SQInteger invoke(HSQUIRRELVM v, Args& args) {
        WireFn fn;
        if constexpr (std::is_same_v<WireFn, decltype(Fn)>)
            fn = Fn;
        else
            fn = reinterpret_cast<WireFn>(Fn);  // only enumerations differ, see Wire
        if constexpr (std::is_void_v<R>) {
            std::apply(fn, args);
            return 0;
        } else {
            return box(v, std::apply(fn, args));
        }
    }

private:
    template <size_t... I>
    static void readReversed(HSQUIRRELVM v, Args& args, std::index_sequence<I...>) {
        constexpr size_t n = sizeof...(A);
        (void)v;
        (ArgTraits<std::tuple_element_t<n - 1 - I, std::tuple<A...>>>::read(
             v, static_cast<SQInteger>(n - I + 1), std::get<n - 1 - I>(args)),
         ...);
    }
};

// The native of Fn with no checks beyond the engine's count and mask.
template <auto Fn>
SQInteger native(HSQUIRRELVM v) {
    using S = Signature<decltype(Fn)>;
    typename S::Args args{};
    S::read(v, args);
    return S::template invoke<Fn>(v, args);
}

// Registers the native of Fn with the count and mask its signature gives.
template <auto Fn>
void registerNative(HSQUIRRELVM v, const char* name) {
    using S = Signature<decltype(Fn)>;
    registerNative(v, name, &native<Fn>, S::paramCount, S::mask);
}

}  // namespace vexo::script

#endif

// Natives derived from C signatures: argument count, type mask, argument reading, checks and boxing.
#ifndef VEXO_BINDING_WRAP_H
#define VEXO_BINDING_WRAP_H

#include <cmath>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include <cairo.h>
#include <cairo-tee.h>

#include "BindingInternal.h"

namespace vexo::binding {

// A script userdata argument seen as a whole, for natives that act on the handle itself.
struct Handle {
    HSQUIRRELVM vm = nullptr;
    SQInteger index = 0;
    SQUserPointer payload = nullptr;
    SQInteger size = 0;

    // The pointer held in the first 8 bytes (fewer when the payload is shorter).
    void* pointer() const;
    // Clears the held pointer, so that hooks and later calls on this handle see null.
    void clear() const;
};

void pushHandle(HSQUIRRELVM v, const void* p);
void readHandle(HSQUIRRELVM v, SQInteger idx, Handle& out);

// ---- parameter classes -------------------------------------------------------------------

template <typename T>
struct IsCairoObject : std::false_type {};
#define VEXO_CAIRO_OBJECT(T) \
    template <>              \
    struct IsCairoObject<T> : std::true_type {}
VEXO_CAIRO_OBJECT(cairo_t);
VEXO_CAIRO_OBJECT(cairo_surface_t);
VEXO_CAIRO_OBJECT(cairo_device_t);
VEXO_CAIRO_OBJECT(cairo_pattern_t);
VEXO_CAIRO_OBJECT(cairo_font_options_t);
VEXO_CAIRO_OBJECT(cairo_font_face_t);
VEXO_CAIRO_OBJECT(cairo_scaled_font_t);
VEXO_CAIRO_OBJECT(cairo_path_t);
VEXO_CAIRO_OBJECT(cairo_rectangle_list_t);
#undef VEXO_CAIRO_OBJECT

// Records that cairo reads or fills through a pointer; the size is what one element needs.
template <typename T>
struct IsCairoRecord : std::false_type {};
#define VEXO_CAIRO_RECORD(T) \
    template <>              \
    struct IsCairoRecord<T> : std::true_type {}
VEXO_CAIRO_RECORD(double);
VEXO_CAIRO_RECORD(int);
VEXO_CAIRO_RECORD(cairo_matrix_t);
VEXO_CAIRO_RECORD(cairo_text_extents_t);
VEXO_CAIRO_RECORD(cairo_font_extents_t);
VEXO_CAIRO_RECORD(cairo_rectangle_t);
VEXO_CAIRO_RECORD(cairo_glyph_t);
VEXO_CAIRO_RECORD(cairo_surface_t*);
#undef VEXO_CAIRO_RECORD

enum class ArgClass {
    Object,  // a cairo object: never null, never one of the binding's blocks
    Record,  // memory cairo reads or fills: never null, large enough when it is a block
    Bytes,   // raw pixel memory
    Opaque,  // passed unchecked: user data, keys and the binding's own natives' pointers
    String,
    Number,
    Enumeration,
    WholeHandle,
    DestroyFunc,
    WriteFunc,
    ReadFunc,
};

template <typename T>
constexpr ArgClass argClass() {
    using P = std::remove_cv_t<std::remove_pointer_t<T>>;
    if constexpr (std::is_same_v<T, Handle>)
        return ArgClass::WholeHandle;
    else if constexpr (std::is_same_v<T, cairo_destroy_func_t>)
        return ArgClass::DestroyFunc;
    else if constexpr (std::is_same_v<T, cairo_write_func_t>)
        return ArgClass::WriteFunc;
    else if constexpr (std::is_same_v<T, cairo_read_func_t>)
        return ArgClass::ReadFunc;
    else if constexpr (std::is_same_v<T, const char*>)
        return ArgClass::String;
    else if constexpr (std::is_pointer_v<T>) {
        if constexpr (IsCairoObject<P>::value)
            return ArgClass::Object;
        else if constexpr (IsCairoRecord<P>::value)
            return ArgClass::Record;
        else if constexpr (std::is_same_v<P, unsigned char>)
            return ArgClass::Bytes;
        else {
            static_assert(std::is_void_v<P> || std::is_same_v<P, cairo_user_data_key_t> ||
                              std::is_same_v<P, pixman_region32_t>,
                          "unclassified pointer parameter");
            return ArgClass::Opaque;
        }
    } else if constexpr (std::is_enum_v<T>)
        return ArgClass::Enumeration;
    else {
        static_assert(std::is_arithmetic_v<T>, "unclassified parameter");
        return ArgClass::Number;
    }
}

template <typename T>
constexpr char maskLetter() {
    switch (argClass<T>()) {
        case ArgClass::String: return 's';
        case ArgClass::Number: return 'n';
        case ArgClass::Enumeration: return 'i';
        default: return 'u';
    }
}

// ---- per-function exceptions -------------------------------------------------------------

// Identity of functions by template-argument equivalence: comparing their addresses is not a
// constant expression in every build (sanitisers make it a run-time question).
template <auto A, auto B>
struct SameFunction : std::false_type {};
template <auto A>
struct SameFunction<A, A> : std::true_type {};
template <auto A, auto B>
constexpr bool sameFn() {
    return SameFunction<A, B>::value;
}
template <auto Fn, auto... Any>
constexpr bool isOneOf() {
    return (sameFn<Fn, Any>() || ...);
}

// Parameters (bit i for parameter i) for which cairo itself defines what a null pointer means.
template <auto Fn>
constexpr unsigned nullableParams() {
    if constexpr (isOneOf<Fn, &cairo_create, &cairo_pattern_create_for_surface, &cairo_font_options_copy,
                          &cairo_font_options_status, &cairo_font_options_hash,
                          &cairo_font_options_destroy>())
        return 1u << 0;
    else if constexpr (isOneOf<Fn, &cairo_set_font_face, &cairo_recording_surface_create,
                               &cairo_set_font_options>())
        return 1u << 1;
    else if constexpr (isOneOf<Fn, &cairo_font_options_merge, &cairo_font_options_equal>())
        return (1u << 0) | (1u << 1);
    else if constexpr (isOneOf<Fn, &cairo_get_current_point, &cairo_get_dash>())
        return (1u << 1) | (1u << 2);
    else
        return 0;
}

// Arrays whose element count is another parameter: the array is parameter 1, its count 2.
template <auto Fn>
constexpr bool hasCountedArray() {
    return isOneOf<Fn, &cairo_set_dash, &cairo_show_glyphs, &cairo_glyph_path, &cairo_glyph_extents,
                   &cairo_scaled_font_glyph_extents>();
}

// ---- argument reading --------------------------------------------------------------------

void* readPointer(HSQUIRRELVM v, SQInteger idx);

cairo_status_t refuseWrite(void* closure, const unsigned char* data, unsigned int length);
cairo_status_t refuseRead(void* closure, unsigned char* data, unsigned int length);

template <typename T>
void readArg(HSQUIRRELVM v, SQInteger idx, T& out) {
    constexpr ArgClass c = argClass<T>();
    if constexpr (c == ArgClass::WholeHandle) {
        readHandle(v, idx, out);
    } else if constexpr (c == ArgClass::DestroyFunc) {
        out = nullptr;  // a script cannot supply code
    } else if constexpr (c == ArgClass::WriteFunc) {
        out = &refuseWrite;
    } else if constexpr (c == ArgClass::ReadFunc) {
        out = &refuseRead;
    } else if constexpr (c == ArgClass::String) {
        const SQChar* s = "";
        sq_getstring(v, idx, &s);
        out = s;
    } else if constexpr (std::is_pointer_v<T>) {
        out = static_cast<T>(readPointer(v, idx));
    } else if constexpr (std::is_floating_point_v<T>) {
        SQFloat f = 0;
        sq_getfloat(v, idx, &f);
        out = static_cast<T>(f);
    } else {
        SQInteger i = 0;
        sq_getinteger(v, idx, &i);
        out = static_cast<T>(i);
    }
}

// ---- checks ------------------------------------------------------------------------------

enum class Refusal { None, NullPointer, TooSmall, WrongKind, OutOfRange };

template <typename T>
Refusal checkPointer(T p, bool nullable, size_t needed) {
    constexpr ArgClass c = argClass<T>();
    if constexpr (c == ArgClass::Object || c == ArgClass::Record) {
        if (p == nullptr) return nullable ? Refusal::None : Refusal::NullPointer;
        const BlockInfo* b = findBlock(p);
        if (b == nullptr) return Refusal::None;  // not ours: passed as given
        if constexpr (c == ArgClass::Object) return Refusal::WrongKind;
        if (b->kind == BlockKind::Region) return Refusal::WrongKind;
        return b->payloadBytes < needed ? Refusal::TooSmall : Refusal::None;
    } else {
        (void)p;
        (void)nullable;
        (void)needed;
        return Refusal::None;
    }
}

template <typename T>
constexpr size_t elementBytes() {
    if constexpr (argClass<T>() == ArgClass::Record)
        return sizeof(std::remove_pointer_t<T>);
    else
        return 0;
}

template <auto Fn, size_t I, typename Tuple>
Refusal checkOne(const Tuple& args) {
    using T = std::tuple_element_t<I, Tuple>;
    if constexpr (argClass<T>() != ArgClass::Object && argClass<T>() != ArgClass::Record) {
        return Refusal::None;
    } else {
        T p = std::get<I>(args);
        size_t needed = elementBytes<T>();
        if constexpr (hasCountedArray<Fn>() && I == 1) {
            const auto n = std::get<2>(args);
            if (n < 0) return Refusal::TooSmall;
            if (n == 0 && p == nullptr) return Refusal::None;  // an empty array may be absent
            needed *= static_cast<size_t>(n);
        }
        return checkPointer(p, ((nullableParams<Fn>() >> I) & 1u) != 0, needed);
    }
}

template <auto Fn, typename Tuple, size_t... I>
Refusal checkArgs(const Tuple& args, std::index_sequence<I...>) {
    Refusal r = Refusal::None;
    ((r = (r == Refusal::None ? checkOne<Fn, I>(args) : r)), ...);
    return r;
}

// cairo stores operators and contents without checking them and asserts on an unknown one
// when it draws, which would abort the process; the other enumerations it either checks
// itself or tolerates.
template <typename T, typename W>
constexpr bool enumerationInRange(W value) {
    if constexpr (std::is_same_v<T, cairo_operator_t>) {
        return value >= CAIRO_OPERATOR_CLEAR && value <= CAIRO_OPERATOR_HSL_LUMINOSITY;
    } else if constexpr (std::is_same_v<T, cairo_content_t>) {
        return value == CAIRO_CONTENT_COLOR || value == CAIRO_CONTENT_ALPHA ||
               value == CAIRO_CONTENT_COLOR_ALPHA;
    } else {
        (void)value;
        return true;
    }
}

template <typename... A, typename Tuple, size_t... I>
Refusal checkEnumerations(const Tuple& args, std::index_sequence<I...>) {
    const bool ok = (enumerationInRange<A>(std::get<I>(args)) && ...);
    return ok ? Refusal::None : Refusal::OutOfRange;
}

// cairo loops without end on an arc of infinite radius or sweep and crashes on a NaN
// tolerance; no cairo function has a use for a non-finite number, so none is passed on.
// The binding's own natives handle them (or merely store them) and are not checked.
template <typename W>
bool finiteNumber(W value) {
    if constexpr (std::is_floating_point_v<W>)
        return std::isfinite(value);
    else {
        (void)value;
        return true;
    }
}

template <typename Tuple, size_t... I>
Refusal checkFinite(const Tuple& args, std::index_sequence<I...>) {
    return (finiteNumber(std::get<I>(args)) && ...) ? Refusal::None : Refusal::OutOfRange;
}

// ---- result boxing -----------------------------------------------------------------------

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
        sq_pushinteger(v, static_cast<SQInteger>(static_cast<uint32_t>(r)));
    }
    return 1;
}

// What a refused call answers: no effect and the type's empty value (a status says why).
template <typename R, typename Wired>
SQInteger refusedResult(HSQUIRRELVM v, Refusal why) {
    if constexpr (std::is_void_v<R>) {
        return 0;
    } else if constexpr (std::is_same_v<R, cairo_status_t>) {
        return box(v, why == Refusal::NullPointer ? CAIRO_STATUS_NULL_POINTER : CAIRO_STATUS_INVALID_SIZE);
    } else {
        return box(v, Wired{});
    }
}

// ---- the native --------------------------------------------------------------------------

// Pixel memory given to cairo_image_surface_create_for_data must hold stride x height bytes.
bool pixelMemoryFits(const unsigned char* data, int32_t height, int32_t stride);

// Enumerations travel as their underlying integer: a script may pass any integer, and a value
// outside an enumeration's range must never exist as an enumeration object in our code. The
// x86-64 calling convention passes an enumeration and its underlying integer alike.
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

template <typename F>
struct Signature;

template <typename R, typename... A>
struct Signature<R (*)(A...)> {
    static constexpr SQInteger paramCount = 1 + static_cast<SQInteger>(sizeof...(A));
    static constexpr char mask[] = {'.', maskLetter<A>()..., '\0'};

    using Args = std::tuple<Wire<A>...>;
    using WireFn = Wire<R> (*)(Wire<A>...);

    template <auto Fn, bool Plain>
    static SQInteger call(HSQUIRRELVM v) {
        Args args{};
        readReversed(v, args, std::make_index_sequence<sizeof...(A)>{});
        if constexpr (sameFn<Fn, &cairo_image_surface_create_for_data>()) {
            // An unaligned stride makes cairo answer with an error surface.
            if (!pixelMemoryFits(std::get<0>(args), std::get<3>(args), std::get<4>(args)))
                std::get<4>(args) = 1;
        } else {
            Refusal why = checkArgs<Fn>(args, std::make_index_sequence<sizeof...(A)>{});
            if (why == Refusal::None)
                why = checkEnumerations<A...>(args, std::make_index_sequence<sizeof...(A)>{});
            if constexpr (Plain) {
                if (why == Refusal::None) why = checkFinite(args, std::make_index_sequence<sizeof...(A)>{});
            }
            if (why != Refusal::None) return refusedResult<R, Wire<R>>(v, why);
            if constexpr (sameFn<Fn, &cairo_get_dash>()) {
                if (knownBytes(std::get<1>(args)) / sizeof(double) <
                    static_cast<size_t>(cairo_get_dash_count(std::get<0>(args))))
                    return 0;
            }
        }
        WireFn fn;
        if constexpr (std::is_same_v<WireFn, decltype(Fn)>)
            fn = Fn;
        else
            fn = reinterpret_cast<WireFn>(Fn);
        if constexpr (std::is_void_v<R>) {
            std::apply(fn, args);
            return 0;
        } else {
            return box(v, std::apply(fn, args));
        }
    }

    // Arguments are read from the last to the first; stack slot 1 is the environment.
    template <size_t... I>
    static void readReversed(HSQUIRRELVM v, Args& args, std::index_sequence<I...>) {
        constexpr size_t n = sizeof...(A);
        (void)v;
        (readArg(v, static_cast<SQInteger>(n - I + 1), std::get<n - 1 - I>(args)), ...);
    }
};

// `Plain`: a wrapper of a cairo function (as opposed to one of the binding's own natives).
template <auto Fn, bool Plain>
SQInteger native(HSQUIRRELVM v) {
    return Signature<decltype(Fn)>::template call<Fn, Plain>(v);
}

template <auto Fn, bool Plain>
void emitNative(BindingSink& sink, const char* name) {
    using S = Signature<decltype(Fn)>;
    sink.native(name, &native<Fn, Plain>, S::paramCount, S::mask);
}

}  // namespace vexo::binding

#endif

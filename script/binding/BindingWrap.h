// Natives of cairo's C signatures: the engine-side signature helper plus what is cairo's own
// (callback parameters, pointer checks against the binding's blocks, enumeration ranges).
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
#include "vexo/NativeSignature.h"

namespace vexo::binding {

using script::Handle;
using script::pushHandle;
using script::readHandle;
using script::readPointer;

cairo_status_t refuseWrite(void* closure, const unsigned char* data, unsigned int length);
cairo_status_t refuseRead(void* closure, unsigned char* data, unsigned int length);

}  // namespace vexo::binding

// cairo's callback parameters take a userdata in the mask, but a script cannot supply code: a
// destroy function is always null, and stream callbacks refuse every byte.
template <>
struct vexo::script::ArgTraits<cairo_destroy_func_t> {
    static constexpr char letter() { return 'u'; }
    static void read(HSQUIRRELVM, SQInteger, cairo_destroy_func_t& out) { out = nullptr; }
};
template <>
struct vexo::script::ArgTraits<cairo_write_func_t> {
    static constexpr char letter() { return 'u'; }
    static void read(HSQUIRRELVM, SQInteger, cairo_write_func_t& out) { out = &binding::refuseWrite; }
};
template <>
struct vexo::script::ArgTraits<cairo_read_func_t> {
    static constexpr char letter() { return 'u'; }
    static void read(HSQUIRRELVM, SQInteger, cairo_read_func_t& out) { out = &binding::refuseRead; }
};

namespace vexo::binding {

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

// ---- refused calls -----------------------------------------------------------------------

using script::box;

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

// A cairo function's native: the arguments its signature gives, refused before cairo sees them
// when a pointer, an enumeration or (for cairo's own functions) a number is out of bounds.
template <typename F>
struct Checked;

template <typename R, typename... A>
struct Checked<R (*)(A...)> {
    using S = script::Signature<R (*)(A...)>;

    template <auto Fn, bool Plain>
    static SQInteger call(HSQUIRRELVM v) {
        typename S::Args args{};
        S::read(v, args);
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
            if (why != Refusal::None) return refusedResult<R, script::Wire<R>>(v, why);
            if constexpr (sameFn<Fn, &cairo_get_dash>()) {
                if (knownBytes(std::get<1>(args)) / sizeof(double) <
                    static_cast<size_t>(cairo_get_dash_count(std::get<0>(args))))
                    return 0;
            }
        }
        return S::template invoke<Fn>(v, args);
    }
};

// `Plain`: a wrapper of a cairo function (as opposed to one of the binding's own natives).
template <auto Fn, bool Plain>
SQInteger native(HSQUIRRELVM v) {
    return Checked<decltype(Fn)>::template call<Fn, Plain>(v);
}

template <auto Fn, bool Plain>
void emitNative(BindingSink& sink, const char* name) {
    using S = script::Signature<decltype(Fn)>;
    sink.native(name, &native<Fn, Plain>, S::paramCount, S::mask);
}

}  // namespace vexo::binding

#endif

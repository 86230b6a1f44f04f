// The editor natives of both tables. Counts, masks and argument reading derive from each native's
// C++ signature (vexo/NativeSignature.h); the editor context comes first and is not a script
// argument.
#include "EditorNatives.h"

#include <cairo.h>

#include <cstring>
#include <tuple>
#include <type_traits>

#include "vexo/AudioPluginEditor.h"
#include "vexo/CairoBinding.h"
#include "vexo/NativeSignature.h"
#include "vexo/OSInterface.h"
#include "vexo/PluginInterface.h"

namespace vexo {
namespace {

// What a native is called for: the editor of the calling VM, its plug-in and its window, each
// possibly null.
struct Env {
    AudioPluginEditor* editor;
    PluginInterface* plugin;
    PluginInterfaceExt* pluginExt;
    OSInterface* os;
};

Env envOf(HSQUIRRELVM vm) {
    AudioPluginEditor* editor = editorOfVM(vm);
    if (!editor) return {};
    return {editor, editor->getPlugin(), editor->getPluginExt(), editor->getOSInterface()};
}

// Results beyond what NativeSignature boxes.
struct LastArgument {};  // the script gets its own last argument back
struct LastArgumentOrNull {
    bool give;
};
template <int32_t N>
struct Text {  // a text buffer, read only up to its first NUL within the N bytes
    char bytes[N];
};
struct OwnedBlock {  // a MemoryBlock the script owns from now on; null gives null
    void* payload;
};

SQInteger boxResult(HSQUIRRELVM, LastArgument) { return 1; }
SQInteger boxResult(HSQUIRRELVM, LastArgumentOrNull r) { return r.give ? 1 : 0; }
template <int32_t N>
SQInteger boxResult(HSQUIRRELVM vm, const Text<N>& text) {
    sq_pushstring(vm, text.bytes, static_cast<SQInteger>(strnlen(text.bytes, N)));
    return 1;
}
SQInteger boxResult(HSQUIRRELVM vm, OwnedBlock block) {
    if (!block.payload) return 0;
    pushOwnedMemoryBlock(vm, block.payload);
    return 1;
}
template <typename R>
SQInteger boxResult(HSQUIRRELVM vm, R r) {
    return script::box(vm, r);
}

// The native of Fn(Env, A...): the script passes the A... after `this`.
template <auto Fn>
struct EditorNative;
template <typename R, typename... A, R (*Fn)(const Env&, A...)>
struct EditorNative<Fn> {
    using S = script::Signature<R (*)(A...)>;

    static SQInteger call(HSQUIRRELVM vm) {
        typename S::Args args{};
        S::read(vm, args);
        const Env env = envOf(vm);
        if constexpr (std::is_void_v<R>) {
            std::apply([&](auto&... a) { Fn(env, a...); }, args);
            return 0;
        } else {
            return boxResult(vm, std::apply([&](auto&... a) { return Fn(env, a...); }, args));
        }
    }
};

struct NativeEntry {
    const char* name;
    SQFUNCTION function;
    SQInteger paramCount;
    const char* mask;
    const char* closureName;  // shown in error reports
};

template <auto Fn>
constexpr NativeEntry entry(const char* name, const char* closureName = nullptr) {
    using N = EditorNative<Fn>;
    return {name, &N::call, N::S::paramCount, N::S::mask, closureName ? closureName : name};
}

void registerEntries(HSQUIRRELVM vm, const NativeEntry* entries, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const NativeEntry& e = entries[i];
        sq_pushroottable(vm);
        sq_pushstring(vm, e.name, -1);
        sq_newclosure(vm, e.function, 0);
        sq_setparamscheck(vm, e.paramCount, e.mask);
        sq_setnativeclosurename(vm, -1, e.closureName);
        sq_newslot(vm, -3, SQFalse);
        sq_pop(vm, 1);
    }
}

// ---- first table ----------------------------------------------------------------------------

const char* platformId(const Env&) { return "mac"; }
int32_t platformBits(const Env&) { return 64; }

void setParameter(const Env& env, int32_t index, float value) {
    if (env.plugin) env.plugin->setParameter(index, value);
}

void setParamFromEdit(const Env& env, int32_t index, const char* text) {
    if (!env.plugin) return;
    const float v = env.plugin->parseParameterText(index, text);
    if (v >= 0.0f) env.plugin->setParameter(index, v);  // -1 (does not parse) and NaN change nothing
}

float getParameter(const Env& env, int32_t index) {
    return env.plugin ? env.plugin->getParameter(index) : 0.0f;
}

float getParameterDefault(const Env& env, int32_t index) {
    return env.plugin ? env.plugin->getParameterDefault(index) : 0.0f;
}

// The plug-in writes a NUL-terminated text into a zeroed buffer; whatever it writes, the script
// gets at most the buffer's bytes.
Text<kParameterTextRoom> getParamToEdit(const Env& env, int32_t index) {
    Text<kParameterTextRoom> t{};
    if (env.plugin) env.plugin->getParameterEditText(index, env.plugin->getParameter(index), t.bytes);
    return t;
}

Text<kParameterTextRoom> getParamString(const Env& env, int32_t index) {
    Text<kParameterTextRoom> t{};
    if (env.plugin) env.plugin->getParameterText(index, env.plugin->getParameter(index), t.bytes);
    return t;
}

int32_t getParamIndexFromId(const Env& env, const char* id) {
    return env.pluginExt ? env.pluginExt->findParameterById(id) : -1;
}

float getParamFromId(const Env& env, const char* id) {
    if (!env.plugin) return 0.0f;
    return env.plugin->getParameter(getParamIndexFromId(env, id));  // index -1 reads as 0.0
}

bool ask(const Env& env, const char* name, void* buffer, int32_t size, uint32_t flags) {
    return env.plugin && env.plugin->extension(name, buffer, size, flags);
}

float getMeter(const Env& env, int32_t index) {
    MeterQuery q;
    q.index = index;
    return ask(env, "meter", &q, sizeof q, EXT_READ | EXT_WRITE) ? q.value : 0.0f;
}

float getCustom(const Env& env, int32_t a, float b) {
    CustomQuery q{a, b};
    return ask(env, "custom", &q, sizeof q, EXT_READ | EXT_WRITE) ? q.b : 0.0f;
}

void getGraph(const Env& env, int32_t a, int32_t b, void* buffer) {
    GraphQuery q{a, b, buffer};
    ask(env, "graph", &q, sizeof q, EXT_READ | EXT_WRITE);
}

int32_t getKeyboard(const Env& env, void* buffer) {
    KeyboardQuery q{buffer, 0};
    ask(env, "keyboard", &q, sizeof q, EXT_READ | EXT_WRITE);
    return q.result;
}

float getRate(const Env& env) { return env.plugin ? env.plugin->getSampleRate() : 0.0f; }

LastArgument setCursor(const Env& env, int32_t kind) {
    if (env.os) env.os->setCursor(kind);
    return {};
}

LastArgument setCursorImage(const Env& env, void* surfacePointer, int32_t hotX, int32_t hotY) {
    auto* surface = static_cast<cairo_surface_t*>(surfacePointer);
    // Only a live image surface has pixels to hand on; cairo's getters need a surface at all.
    if (!env.os || !surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return {};
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (data)
        env.os->setCursorImage(reinterpret_cast<const char*>(data), cairo_image_surface_get_width(surface),
                               cairo_image_surface_get_height(surface), hotX, hotY);
    return {};
}

LastArgument setDragDropEnabled(const Env& env, bool enabled) {
    if (env.os) env.os->setDragDropEnabled(enabled);
    return {};
}

float extension(const Env& env, const char* name, int32_t i1, int32_t i2, float f1, float f2) {
    ExtensionArgs args{i1, i2, f1, f2};
    return ask(env, name, &args, sizeof args, EXT_READ | EXT_WRITE) ? args.f1 : 0.0f;
}

// The text is returned whether the plug-in handled the name or not: an unhandled name leaves
// the zeroed buffer, so the script gets "".
Text<kExtensionTextRoom> extensionString(const Env& env, const char* name) {
    Text<kExtensionTextRoom> t{};
    ask(env, name, t.bytes, kExtensionTextRoom, EXT_READ | EXT_WRITE);
    return t;
}

const NativeEntry kEditorNatives[] = {
    entry<platformId>("platformId"),
    entry<platformBits>("platformBits"),
    entry<setParameter>("setParameter"),
    entry<setParamFromEdit>("setParamFromEdit"),
    entry<getParameter>("getParameter"),
    entry<getParameterDefault>("getParameterDefault"),
    entry<getParamToEdit>("getParamToEdit"),
    entry<getParamString>("getParamString"),
    entry<getParamIndexFromId>("getParamIndexFromId"),
    entry<getParamFromId>("getParamFromId"),
    entry<getMeter>("getMeter"),
    entry<getCustom>("getCustom"),
    entry<getGraph>("getGraph"),
    entry<getKeyboard>("getKeyboard"),
    entry<getRate>("getRate"),
    entry<setCursor>("setCursor"),
    entry<setCursorImage>("setCursorImage"),
    entry<setDragDropEnabled>("setDragDropEnabled", "DragDropEnabled"),
    entry<extension>("extension"),
    entry<extensionString>("extensionString"),
};

// ---- second table ---------------------------------------------------------------------------

int32_t hasCustomGui(const Env& env) { return ask(env, "hasCustomGui", nullptr, 0, 0) ? 1 : 0; }

void update(const Env& env) {
    if (env.editor) env.editor->requestRedraw();  // sent by the flush that ends the current call
}

LastArgumentOrNull setModal(const Env& env, bool modal) { return {env.os && env.os->setModal(modal) != 0}; }

// A chunk the plug-in refuses to give, or one that is not a MemoryBlock, loads nothing.
bool loadState(const Env& env, void* block) {
    const int32_t size = memoryBlockSize(block);
    return env.plugin && block && size > 0 && env.plugin->loadState(block, size);
}

OwnedBlock saveState(const Env& env) {
    if (!env.plugin) return {nullptr};
    void* chunk = nullptr;
    const int32_t size = env.plugin->saveState(&chunk);
    void* block = chunk && size > 0 ? newMemoryBlock(size) : nullptr;
    if (block) std::memcpy(block, chunk, static_cast<size_t>(size));
    env.plugin->freeBuffer(chunk);  // the chunk goes back to the plug-in's allocator
    return {block};
}

// The editor counts the gestures, so that it can end those the script leaves open.
void automateStart(const Env& env, int32_t index) {
    if (env.editor) env.editor->beginEdit(index);
}
void automateEnd(const Env& env, int32_t index) {
    if (env.editor) env.editor->endEdit(index);
}

const NativeEntry kLateEditorNatives[] = {
    entry<hasCustomGui>("hasCustomGui"), entry<update>("update"),       entry<setModal>("setModal"),
    entry<loadState>("loadState"),       entry<saveState>("saveState"), entry<automateStart>("automateStart"),
    entry<automateEnd>("automateEnd"),
};

}  // namespace

void registerEditorNatives(HSQUIRRELVM vm) { registerEntries(vm, kEditorNatives, std::size(kEditorNatives)); }

void registerLateEditorNatives(HSQUIRRELVM vm) {
    registerEntries(vm, kLateEditorNatives, std::size(kLateEditorNatives));
}

}  // namespace vexo

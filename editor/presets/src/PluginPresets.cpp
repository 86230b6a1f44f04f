// The script class PluginPresets: its methods are natives over the PresetStore that each
// instance owns through its user pointer and release hook.
#include "vexo/PluginPresets.h"

#include <array>
#include <cstring>
#include <new>
#include <tuple>

#include "vexo/CairoBinding.h"
#include "vexo/NativeSignature.h"
#include "vexo/presets/PresetStore.h"

namespace vexo {
namespace {

using presets::PresetBytes;
using presets::PresetNames;
using presets::PresetStore;

// The class's type tag: only instances of PluginPresets (or of a script subclass) hold a store,
// so a method applied to another class's instance cannot take its user pointer for one.
const char kStoreTag = 0;
SQUserPointer storeTag() { return const_cast<char*>(&kStoreTag); }

constexpr const char* kCannotCreate = "cannot create presets";

// The store of the instance in slot 1; null for an instance without one (a clone, say) or of
// another class.
PresetStore* storeOf(HSQUIRRELVM v) {
    SQUserPointer p = nullptr;
    if (SQ_FAILED(sq_getinstanceup(v, 1, &p, storeTag()))) {
        sq_reseterror(v);
        return nullptr;
    }
    return static_cast<PresetStore*>(p);
}

SQInteger releaseStore(SQUserPointer p, SQInteger) {
    delete static_cast<PresetStore*>(p);
    return 1;
}

// ---- results -----------------------------------------------------------------------------

SQInteger push(HSQUIRRELVM v, bool b) {
    sq_pushbool(v, b ? SQTrue : SQFalse);
    return 1;
}

SQInteger push(HSQUIRRELVM v, const PresetNames& names) {
    sq_newarray(v, 0);
    for (const std::string& name : names) {
        sq_pushstring(v, name.c_str(), static_cast<SQInteger>(name.size()));
        sq_arrayappend(v, -2);
    }
    return 1;
}

// A new MemoryBlock with the bytes, owned by the script through its handle.
SQInteger push(HSQUIRRELVM v, const PresetBytes& bytes) {
    void* block = newMemoryBlock(static_cast<int32_t>(bytes.size()));
    if (block != nullptr && !bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    pushOwnedMemoryBlock(v, block);
    return 1;
}

// ---- methods -----------------------------------------------------------------------------

// The methods without the instance: Signature derives count, mask and reading from these.
PresetNames systemPresets(PresetStore& s) { return s.systemPresets(); }
PresetNames userPresets(PresetStore& s) { return s.userPresets(); }
bool savePreset(PresetStore& s, const char* file, void* block) {
    return s.savePreset(file, block, static_cast<size_t>(memoryBlockSize(block)));
}
bool deletePreset(PresetStore& s, const char* file) { return s.deletePreset(file); }
PresetBytes loadUserPreset(PresetStore& s, const char* file) { return s.loadUserPreset(file); }
PresetBytes loadSystemPreset(PresetStore& s, const char* file) { return s.loadSystemPreset(file); }

template <typename F>
struct Method;
template <typename R, typename... A>
struct Method<R (*)(PresetStore&, A...)> {
    using Script = script::Signature<void (*)(A...)>;
};

// The engine's mask of a method: the instance ('x') in place of the signature's environment.
template <typename Script>
constexpr auto methodMask() {
    std::array<char, sizeof(Script::mask)> m{};
    for (size_t i = 0; i < m.size(); ++i) m[i] = Script::mask[i];
    m[0] = 'x';
    return m;
}

template <typename Script>
constexpr std::array<char, sizeof(Script::mask)> kMethodMask = methodMask<Script>();

template <auto Fn>
SQInteger method(HSQUIRRELVM v) {
    using Script = typename Method<decltype(Fn)>::Script;
    PresetStore* store = storeOf(v);
    if (store == nullptr) return 0;
    typename Script::Args args{};
    Script::read(v, args);
    // Nothing may unwind into the engine: an allocation failure gives null.
    try {
        return push(v, std::apply([store](auto... a) { return Fn(*store, a...); }, args));
    } catch (...) {
        return 0;
    }
}

void construct(const char*, void*, int32_t) {}  // the constructor's arguments, for its mask
using ConstructorScript = script::Signature<decltype(&construct)>;

SQInteger constructor(HSQUIRRELVM v) {
    // Only an instance of this class may take a store: another class's user pointer is its own.
    SQUserPointer previous = nullptr;
    if (SQ_FAILED(sq_getinstanceup(v, 1, &previous, storeTag()))) return sq_throwerror(v, kCannotCreate);
    ConstructorScript::Args args{};
    ConstructorScript::read(v, args);
    auto [folderName, archive, archiveSize] = args;
    // A size beyond a MemoryBlock the binding made would read past it.
    if (const int32_t known = memoryBlockSize(archive); known > 0 && archiveSize > known) archiveSize = known;
    PresetStore* store = nullptr;
    try {
        store = new PresetStore(folderName, archive, archiveSize);
    } catch (...) {
        return sq_throwerror(v, kCannotCreate);
    }
    if (SQ_FAILED(sq_setinstanceup(v, 1, store))) {
        delete store;
        return sq_throwerror(v, kCannotCreate);
    }
    sq_setreleasehook(v, 1, releaseStore);
    // A constructor called again on a live instance replaces its store.
    delete static_cast<PresetStore*>(previous);
    return 0;
}

void addMethod(HSQUIRRELVM v, const char* name, SQFUNCTION fn, SQInteger paramCount, const char* mask) {
    sq_pushstring(v, name, -1);
    sq_newclosure(v, fn, 0);
    sq_setparamscheck(v, paramCount, mask);
    sq_setnativeclosurename(v, -1, name);
    sq_newslot(v, -3, SQFalse);
}

template <auto Fn>
void addMethod(HSQUIRRELVM v, const char* name) {
    using Script = typename Method<decltype(Fn)>::Script;
    addMethod(v, name, &method<Fn>, Script::paramCount, kMethodMask<Script>.data());
}

}  // namespace

void registerPluginPresets(HSQUIRRELVM vm) {
    if (vm == nullptr) return;
    const SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    sq_pushstring(vm, kPluginPresetsClass, -1);
    sq_newclass(vm, SQFalse);
    sq_settypetag(vm, -1, storeTag());
    addMethod(vm, "constructor", &constructor, ConstructorScript::paramCount,
              kMethodMask<ConstructorScript>.data());
    addMethod<&systemPresets>(vm, "systemPresets");
    addMethod<&userPresets>(vm, "userPresets");
    addMethod<&savePreset>(vm, "savePreset");
    addMethod<&deletePreset>(vm, "deletePreset");
    addMethod<&loadUserPreset>(vm, "loadUserPreset");
    addMethod<&loadSystemPreset>(vm, "loadSystemPreset");
    sq_newslot(vm, -3, SQFalse);
    sq_settop(vm, top);
}

}  // namespace vexo

// Binding frame: registration into a VM, script handles, autodelete and the exit-time reset of cairo.
#include <cstdio>
#include <cstring>

#include "BindingOwn.h"
#include "vexo/CairoBinding.h"
#include "FontQueries.h"
#include "vexo/FontStore.h"

namespace vexo::binding {

// ---- handles -----------------------------------------------------------------------------

cairo_status_t refuseWrite(void*, const unsigned char*, unsigned int) { return CAIRO_STATUS_WRITE_ERROR; }

cairo_status_t refuseRead(void*, unsigned char*, unsigned int) { return CAIRO_STATUS_READ_ERROR; }

bool pixelMemoryFits(const unsigned char* data, int32_t height, int32_t stride) {
    if (data == nullptr) return false;
    const size_t known = knownBytes(data);
    if (known == SIZE_MAX) return true;  // pixel memory the binding did not make
    if (stride < 0) return false;        // rows would run below the block
    if (height <= 0) return true;        // cairo refuses the size itself
    return static_cast<uint64_t>(stride) * static_cast<uint64_t>(height) <= known;
}

// ---- registration ------------------------------------------------------------------------

void registerNative(HSQUIRRELVM v, const char* name, SQFUNCTION fn, SQInteger paramCount, const char* mask) {
    script::registerNative(v, name, fn, paramCount, mask);
}

void registerConstant(HSQUIRRELVM v, const char* name, SQInteger value) {
    sq_pushroottable(v);
    sq_pushstring(v, name, -1);
    sq_pushinteger(v, value);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
}

namespace {

class VmSink final : public BindingSink {
public:
    explicit VmSink(HSQUIRRELVM v) : v_(v) {}
    void native(const char* name, SQFUNCTION fn, SQInteger count, const char* mask) override {
        registerNative(v_, name, fn, count, mask);
    }
    void constant(const char* name, SQInteger value) override { registerConstant(v_, name, value); }

private:
    HSQUIRRELVM v_;
};

// VMs holding the binding: each gets a marker in its registry table whose release hook runs
// when the VM closes. Constant-initialised, so it is valid during exit.
int g_liveVms = 0;

SQInteger markerReleased(SQUserPointer, SQInteger) {
    --g_liveVms;
    return 1;
}

constexpr const char* kMarkerKey = "vexo.cairo_binding.live";

void addLiveMarker(HSQUIRRELVM v) {
    sq_pushregistrytable(v);
    sq_pushstring(v, kMarkerKey, -1);
    if (sq_newuserdata(v, 1) != nullptr) {
        sq_setreleasehook(v, -1, &markerReleased);
        ++g_liveVms;
    }
    sq_newslot(v, -3, SQFalse);  // a second registration replaces, and so releases, the first
    sq_pop(v, 1);
}

// cairo asserts in its reset that none of its fonts is referenced. Every cairo font of ours
// holds one of our patterns, and faces handed to cairo mean scaled fonts may exist, so with
// neither there is no font object the reset could trip over. (Cached fonts count as held:
// they cannot be told apart from leaked ones.)
bool fontsMayBeHeld() {
    const FontStore* store = FontStore::instance();
    return vexoFcLivePatternCount() > 0 || (store != nullptr && store->hasOpenFaces());
}

// cairo's process-wide caches are dropped at exit so that leak checkers see a clean heap;
// skipped while a VM is open (its handles may still hold fonts). The reset must run while the
// store's FreeType library is up. Making sure the store exists before this object is complete
// registers the store's exit action first, so it runs after this destructor even where
// initialisation priorities are not available (Mach-O) and the order between translation
// units is otherwise unspecified.
struct ExitReset {
    ExitReset() { FontStore::instance(); }
    ~ExitReset() {
        if (g_liveVms == 0 && !fontsMayBeHeld()) ::cairo_debug_reset_static_data();
    }
} g_exitReset;

}  // namespace

int liveBindingVms() { return g_liveVms; }

// ---- release hook kinds ------------------------------------------------------------------

SQRELEASEHOOK releaseHookForKind(const char* kind) {
    struct Kind {
        const char* name;
        SQRELEASEHOOK hook;
    };
    static constexpr Kind kinds[] = {
        {"cairo_t", &releaseCairoContext},
        {"cairo_surface_t", &releaseCairoSurface},
        {"cairo_device_t", &releaseCairoDevice},
        {"cairo_pattern_t", &releaseCairoPattern},
        {"cairo_matrixptr", &releaseMatrixBlock},
        {"cairo_matrix_t", &releaseMatrixBlock},
        {"pixman_region32_t", &releaseRegionBlock},
        {"doubleptr", &releaseDoubleBlock},
        {"double*", &releaseDoubleBlock},
        {"byteptr", &releaseByteBlock},
        {"byte*", &releaseByteBlock},
        {"charptr", &releaseByteBlock},
        {"char*", &releaseByteBlock},
    };
    if (kind == nullptr) return nullptr;
    for (const Kind& k : kinds)
        if (std::strcmp(kind, k.name) == 0) return k.hook;
    return nullptr;
}

namespace own {

void cairo_debug_reset_static_data() {
    if (!fontsMayBeHeld()) ::cairo_debug_reset_static_data();
}

void autodelete(Handle h, const char* kind) {
    if (kind == nullptr || *kind == '\0') {
        sq_setreleasehook(h.vm, h.index, nullptr);
        return;
    }
    if (SQRELEASEHOOK hook = releaseHookForKind(kind)) {
        sq_setreleasehook(h.vm, h.index, hook);
        return;
    }
    std::fprintf(stderr, "autodelete(id,kind) call: Unknown destructor kind: %s\n", kind);
}

int32_t userdata_size(Handle u) { return static_cast<int32_t>(u.size); }

void* userdata_ptr(Handle u) { return u.payload; }

}  // namespace own
}  // namespace vexo::binding

using namespace vexo::binding;

void registerCairoBinding(HSQUIRRELVM v) {
    VmSink sink(v);
    emitCatalogue(sink);
    addLiveMarker(v);
}

void pushScriptHandle(HSQUIRRELVM v, const void* pointer) { pushHandle(v, pointer); }

void pushOwnedMemoryBlock(HSQUIRRELVM v, void* payload) {
    pushHandle(v, payload);
    sq_setreleasehook(v, -1, &releaseByteBlock);
}

void* scriptHandlePointer(HSQUIRRELVM v, SQInteger idx) {
    if (sq_gettype(v, idx) != OT_USERDATA) return nullptr;
    Handle h;
    readHandle(v, idx, h);
    return h.pointer();
}

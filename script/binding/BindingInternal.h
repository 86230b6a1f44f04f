// Internal interfaces of the drawing binding shared by its sources and its tests.
#ifndef VEXO_BINDING_INTERNAL_H
#define VEXO_BINDING_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include <cairo.h>
#include <pixman.h>

#include "squirrel.h"

namespace vexo::binding {

// ---- registration ------------------------------------------------------------------------

// Receives every native and constant in registration order; the VM registrar and the tests
// implement it.
class BindingSink {
public:
    virtual ~BindingSink() = default;
    virtual void native(const char* name, SQFUNCTION fn, SQInteger paramCount, const char* mask) = 0;
    virtual void constant(const char* name, SQInteger value) = 0;
};

// Emits the whole catalogue: natives first, then constants.
void emitCatalogue(BindingSink& sink);

void registerNative(HSQUIRRELVM v, const char* name, SQFUNCTION fn, SQInteger paramCount, const char* mask);
void registerConstant(HSQUIRRELVM v, const char* name, SQInteger value);

// Script VMs that hold the binding and are not closed yet; UI thread only, like the registry.
int liveBindingVms();

// ---- blocks ------------------------------------------------------------------------------

// The registry of live blocks is process-wide and unlocked: only the UI thread that runs the
// script VMs touches it (natives, release hooks, the editor's MemoryBlock calls).

enum class BlockKind : uint8_t { Bytes, Numbers, Matrix, Region };

struct BlockInfo {
    BlockKind kind;
    uint32_t payloadBytes;  // usable bytes from the payload pointer on
    uint32_t totalBytes;    // what was allocated (the size given back to sq_free)
};

// The live block whose payload starts at `payload`, or null.
const BlockInfo* findBlock(const void* payload);
size_t liveBlockCount();

void* createByteBlock(int32_t payloadSize);
void* createNumberArray(int32_t length);
void* createMatrixBlock();
void* createRegionBlock();

// Frees a live block of that kind; false (and nothing freed) for anything else.
bool freeBlock(void* payload, BlockKind kind);

// Usable bytes behind `p` when it is a live block; SIZE_MAX when the binding did not make it.
size_t knownBytes(const void* p);

// Region predicates on 32-bit sums, as the toolkit's dirty-rectangle code expects.
void regionAddRectangle(pixman_region32_t* region, int32_t x, int32_t y, int32_t w, int32_t h);
bool regionOverlaps(pixman_region32_t* region, int32_t x, int32_t y, int32_t w, int32_t h);

// ---- release hooks -----------------------------------------------------------------------

SQInteger releaseCairoContext(SQUserPointer payload, SQInteger size);
SQInteger releaseCairoSurface(SQUserPointer payload, SQInteger size);
SQInteger releaseCairoDevice(SQUserPointer payload, SQInteger size);
SQInteger releaseCairoPattern(SQUserPointer payload, SQInteger size);
SQInteger releaseMatrixBlock(SQUserPointer payload, SQInteger size);
SQInteger releaseRegionBlock(SQUserPointer payload, SQInteger size);
SQInteger releaseDoubleBlock(SQUserPointer payload, SQInteger size);

// The hook for an autodelete kind string, or null when the kind is unknown.
SQRELEASEHOOK releaseHookForKind(const char* kind);

// ---- image and colour maths --------------------------------------------------------------

// Integer form of the image tone correction.
struct Gamma1Bytes {
    int32_t lo;
    int32_t hi;
    int32_t fade;   // F, the curve amount in 1/256
    int64_t slope;  // k, 16.16 fixed point
};

// False when the correction is the identity and the image is to be left alone.
bool gamma1BytesFor(float lev0, float lev1, float fade, Gamma1Bytes& out);
uint8_t gamma1Byte(const Gamma1Bytes& g, int32_t c);

// Tone correction of one colour component in floating point.
double gamma1Map(double c, double lev0, double lev1, double fade);

// Separable recursive low-pass of weight 1/2 over 32-bit pixels, in place.
void blurPixels(unsigned char* data, int32_t width, int32_t height, int32_t stride);

}  // namespace vexo::binding

#endif

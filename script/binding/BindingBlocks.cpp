// Script-made memory: byte blocks, number arrays, matrix and region blocks, and the registry of live ones.
#include <climits>
#include <cstring>
#include <unordered_map>

#include "BindingInternal.h"
#include "BindingOwn.h"
#include "vexo/CairoBinding.h"

namespace vexo::binding {
namespace {

// Allocates the memory that scripts handle through bare pointers and checks those pointers before
// using them. Creation enters the payload address, kind and sizes in a registry; the natives look
// a pointer up there before they read or write, and freeBlock removes the entry before returning
// the memory. Script destroy calls and release hooks for blocks both end in freeBlock, so a block
// already freed is not found a second time. Cairo objects are outside the registry and their hooks
// go straight to cairo. The registry has no lock, so calls must not overlap between threads.
constexpr uint32_t kHeaderBytes = 8;

// Blocks the binding made and has not freed yet, by payload address. Scripts pass pointers
// untyped, so this is what lets natives check kind and size before touching memory. Leaked
// on purpose: release hooks may run while other objects are destroyed at exit.
std::unordered_map<const void*, BlockInfo>& registry() {
    static auto* blocks = new std::unordered_map<const void*, BlockInfo>();
    return *blocks;
}

// A zeroed allocation with the {total, 0} header; the payload pointer or null.
void* createWithHeader(int64_t total, BlockKind kind) {
    // The total includes the header, so 8 means an empty payload. The upper limit keeps it within
    // the int32 header field and lets payload sizes be returned as int32 later.
    if (total < kHeaderBytes || total > INT32_MAX) return nullptr;
    auto* start = static_cast<unsigned char*>(sq_malloc(static_cast<SQUnsignedInteger>(total)));
    if (start == nullptr) return nullptr;
    // Clears the second header word as well as the payload, so new arrays read as 0.0.
    std::memset(start, 0, static_cast<size_t>(total));
    const int32_t header = static_cast<int32_t>(total);
    std::memcpy(start, &header, sizeof header);
    void* payload = start + kHeaderBytes;
    // Both sizes are kept: the payload size for bounds checks, the total because sq_free must be
    // told the allocated size.
    registry()[payload] =
        BlockInfo{kind, static_cast<uint32_t>(total - kHeaderBytes), static_cast<uint32_t>(total)};
    return payload;
}

}  // namespace

// Matches only the exact payload address, not a pointer into the middle of a block. The returned
// entry stays valid while other blocks come and go, since a rehash does not move map elements, but
// ends when its own block is freed.
const BlockInfo* findBlock(const void* payload) {
    if (payload == nullptr) return nullptr;
    auto& blocks = registry();
    auto it = blocks.find(payload);
    return it == blocks.end() ? nullptr : &it->second;
}

size_t liveBlockCount() { return registry().size(); }

// SIZE_MAX means a pointer the registry does not know, which differs from 0, a known block with no
// bytes to offer. Regions report 0 so that byte readers keep out of pixman's structure.
size_t knownBytes(const void* p) {
    const BlockInfo* b = findBlock(p);
    if (b == nullptr) return SIZE_MAX;
    return b->kind == BlockKind::Region ? 0 : b->payloadBytes;
}

void* createByteBlock(int32_t payloadSize) {
    if (payloadSize < 0) return nullptr;
    // Widened before the addition: 2147483647 + 8 would overflow 32 bits, while the 64-bit sum is
    // simply refused as too large.
    return createWithHeader(int64_t{payloadSize} + kHeaderBytes, BlockKind::Bytes);
}

void* createNumberArray(int32_t length) {
    if (length < 0) return nullptr;
    // The extra unit of 8 bytes is the header: 3 numbers take (3 + 1) x 8 = 32 bytes, 24 of them
    // payload. A length of 268435455 gives 2147483648, one past the limit, and returns null.
    return createWithHeader((int64_t{length} + 1) * 8, BlockKind::Numbers);
}

// Matrix blocks have no header. The payload is the start of the allocation and both recorded sizes
// are equal, which freeBlock relies on.
void* createMatrixBlock() {
    void* m = sq_malloc(sizeof(cairo_matrix_t));
    if (m == nullptr) return nullptr;
    // Left uninitialised by contract; zeroing keeps stray reads defined.
    std::memset(m, 0, sizeof(cairo_matrix_t));
    registry()[m] = BlockInfo{BlockKind::Matrix, sizeof(cairo_matrix_t), sizeof(cairo_matrix_t)};
    return m;
}

void* createRegionBlock() {
    void* payload = createWithHeader(kHeaderBytes + sizeof(pixman_region32_t), BlockKind::Region);
    // Zeroed bytes do not replace this call; pixman needs a region initialised before other
    // operations use it.
    if (payload != nullptr) pixman_region32_init(static_cast<pixman_region32_t*>(payload));
    return payload;
}

// Returns false and touches nothing for null, an unknown address or a block of another kind, so a
// wrong destroy call leaves the block alive.
bool freeBlock(void* payload, BlockKind kind) {
    if (payload == nullptr) return false;
    auto& blocks = registry();
    auto it = blocks.find(payload);
    if (it == blocks.end() || it->second.kind != kind) return false;
    // Read before the erase, which destroys the entry.
    const uint32_t total = it->second.totalBytes;
    blocks.erase(it);
    // Releases rectangle storage pixman may have allocated separately, so it must come before the
    // memory holding the region goes.
    if (kind == BlockKind::Region) pixman_region32_fini(static_cast<pixman_region32_t*>(payload));
    unsigned char* start = static_cast<unsigned char*>(payload);
    if (kind != BlockKind::Matrix) start -= kHeaderBytes;
    sq_free(start, total);
    return true;
}

void regionAddRectangle(pixman_region32_t* region, int32_t x, int32_t y, int32_t w, int32_t h) {
    // pixman takes unsigned sizes, so a width of -1 would turn into 4294967295.
    if (w <= 0 || h <= 0) return;
    pixman_region32_union_rect(region, region, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
}

bool regionOverlaps(pixman_region32_t* region, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) return false;
    // 32-bit sums that wrap, as the toolkit computes its boxes.
    pixman_box32_t box{x, y, static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(w)),
                       static_cast<int32_t>(static_cast<uint32_t>(y) + static_cast<uint32_t>(h))};
    // Partial overlap counts as well as full containment. The box excludes its right and bottom
    // edges, so one starting at x = 10 does not overlap a region that ends at 10.
    return pixman_region32_contains_rectangle(region, &box) != PIXMAN_REGION_OUT;
}

namespace {

// The pointer a release hook's payload holds, or null. Only a handle (8 bytes) holds one: a
// hook put on an embedded file by mistake must not take file bytes for an object.
void* hookTarget(SQUserPointer payload, SQInteger size) {
    if (payload == nullptr || size != 8) return nullptr;
    void* p = nullptr;
    std::memcpy(&p, payload, 8);
    return p;
}

}  // namespace

// A refused payload arrives in freeBlock as null and a block the script has already destroyed is
// no longer registered; both do nothing.
SQInteger releaseMatrixBlock(SQUserPointer payload, SQInteger size) {
    freeBlock(hookTarget(payload, size), BlockKind::Matrix);
    return 1;
}

SQInteger releaseRegionBlock(SQUserPointer payload, SQInteger size) {
    freeBlock(hookTarget(payload, size), BlockKind::Region);
    return 1;
}

SQInteger releaseDoubleBlock(SQUserPointer payload, SQInteger size) {
    freeBlock(hookTarget(payload, size), BlockKind::Numbers);
    return 1;
}

// Drops one cairo reference without a registry check, so the handle has to own the reference it
// gives up.
SQInteger releaseCairoContext(SQUserPointer payload, SQInteger size) {
    if (void* p = hookTarget(payload, size)) cairo_destroy(static_cast<cairo_t*>(p));
    return 1;
}

SQInteger releaseCairoSurface(SQUserPointer payload, SQInteger size) {
    if (void* p = hookTarget(payload, size)) cairo_surface_destroy(static_cast<cairo_surface_t*>(p));
    return 1;
}

SQInteger releaseCairoDevice(SQUserPointer payload, SQInteger size) {
    if (void* p = hookTarget(payload, size)) cairo_device_destroy(static_cast<cairo_device_t*>(p));
    return 1;
}

SQInteger releaseCairoPattern(SQUserPointer payload, SQInteger size) {
    if (void* p = hookTarget(payload, size)) cairo_pattern_destroy(static_cast<cairo_pattern_t*>(p));
    return 1;
}

// ---- natives -----------------------------------------------------------------------------

namespace own {

namespace {

// The element at `index` of a live number array, or null outside it.
double* numberAt(void* array, int32_t index) {
    const BlockInfo* b = findBlock(array);
    // The sign is tested before the cast, which would make -1 a huge index. A payload of 24 bytes
    // holds 24 / 8 = 3 numbers, so indexes 0 to 2 pass.
    if (b == nullptr || b->kind != BlockKind::Numbers || index < 0 ||
        static_cast<uint32_t>(index) >= b->payloadBytes / sizeof(double))
        return nullptr;
    return static_cast<double*>(array) + index;
}

// A live matrix block, or a number array long enough to hold a matrix.
cairo_matrix_t* matrixOf(void* p) {
    const BlockInfo* b = findBlock(p);
    // The test is by size, with only regions excluded by kind. A matrix is six doubles, 48 bytes,
    // so an array of 6 numbers passes and one of 5, with 40 bytes, does not.
    if (b == nullptr || b->kind == BlockKind::Region || b->payloadBytes < sizeof(cairo_matrix_t))
        return nullptr;
    return static_cast<cairo_matrix_t*>(p);
}

pixman_region32_t* regionOf(void* p) {
    const BlockInfo* b = findBlock(p);
    return b != nullptr && b->kind == BlockKind::Region ? static_cast<pixman_region32_t*>(p) : nullptr;
}

// The handle is cleared only after a successful free, so one of the wrong kind keeps its pointer.
void destroyHeld(Handle h, BlockKind kind) {
    if (freeBlock(h.pointer(), kind)) h.clear();
}

}  // namespace

bool cairo_strstr(const char* haystack, const char* needle) {
    return std::strstr(haystack, needle) != nullptr;
}

void* cairo_byteptr_create(int32_t size) { return createByteBlock(size); }
void cairo_byteptr_destroy(Handle h) { destroyHeld(h, BlockKind::Bytes); }
int32_t cairo_byteptr_size(void* block) { return memoryBlockSize(block); }

void* cairo_doubleptr_create(int32_t length) { return createNumberArray(length); }
void cairo_doubleptr_destroy(Handle h) { destroyHeld(h, BlockKind::Numbers); }

int32_t cairo_doubleptr_length(void* array) {
    const BlockInfo* b = findBlock(array);
    // A result of 0 stands for an empty array as well as for a pointer that is no number array.
    if (b == nullptr || b->kind != BlockKind::Numbers) return 0;
    return static_cast<int32_t>(b->payloadBytes / sizeof(double));
}

double cairo_doubleptr_get_value(void* array, int32_t index) {
    const double* e = numberAt(array, index);
    // Reads outside the array give 0.0 and writes there are dropped, without an error to the
    // script.
    return e != nullptr ? *e : 0.0;
}

void cairo_doubleptr_set_value(void* array, int32_t index, double value) {
    if (double* e = numberAt(array, index)) *e = value;
}

void* cairo_matrixptr_create() { return createMatrixBlock(); }
void cairo_matrixptr_destroy(Handle h) { destroyHeld(h, BlockKind::Matrix); }

// Makes the getter and setter for one cairo_matrix_t member. The member name is pasted into the
// function name, so it must be spelled as cairo spells it.
#define VEXO_MATRIX_FIELD(field)                                 \
    double cairo_matrixptr_get_##field(void* m) {                \
        const cairo_matrix_t* mx = matrixOf(m);                  \
        return mx != nullptr ? mx->field : 0.0;                  \
    }                                                            \
    void cairo_matrixptr_set_##field(void* m, double value) {    \
        if (cairo_matrix_t* mx = matrixOf(m)) mx->field = value; \
    }
VEXO_MATRIX_FIELD(xx)
VEXO_MATRIX_FIELD(yx)
VEXO_MATRIX_FIELD(xy)
VEXO_MATRIX_FIELD(yy)
VEXO_MATRIX_FIELD(x0)
VEXO_MATRIX_FIELD(y0)
#undef VEXO_MATRIX_FIELD

void* pixman_region32_t_create() { return createRegionBlock(); }

void pixman_region32_reinit(void* region) {
    if (pixman_region32_t* r = regionOf(region)) {
        // The old rectangle storage must go before init overwrites the pointer to it. The block
        // keeps its address and registry entry, so existing handles still work.
        pixman_region32_fini(r);
        pixman_region32_init(r);
    }
}

void pixman_region32_add_rectangle(void* region, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (pixman_region32_t* r = regionOf(region)) regionAddRectangle(r, x, y, w, h);
}

bool pixman_region32_overlaps(void* region, int32_t x, int32_t y, int32_t w, int32_t h) {
    pixman_region32_t* r = regionOf(region);
    return r != nullptr && regionOverlaps(r, x, y, w, h);
}

}  // namespace own
}  // namespace vexo::binding

using namespace vexo::binding;

void* newMemoryBlock(int32_t payloadSize) { return createByteBlock(payloadSize); }

int32_t memoryBlockSize(const void* payload) {
    const BlockInfo* b = findBlock(payload);
    if (b == nullptr || b->kind != BlockKind::Bytes) return 0;
    // Fits in int32 because creation refuses totals above INT32_MAX.
    return static_cast<int32_t>(b->payloadBytes);
}

// The result is dropped, so passing null or a pointer to another kind of block has no effect.
void freeMemoryBlock(void* payload) { freeBlock(payload, BlockKind::Bytes); }

SQInteger releaseByteBlock(SQUserPointer payload, SQInteger size) {
    freeBlock(hookTarget(payload, size), BlockKind::Bytes);
    return 1;
}

// VM memory, construction and the value stack: the reserved regions that hold a VM's stack and
// call frames, frame push and pop, stack growth and the stack operations the API builds on.
#include <sys/mman.h>

#include <vector>

#include "sqpcheader.h"
#include "sqtable.h"
#include "sqvm.h"

// Slots kept free above the overflow limit for pushes made by natives and metamethods.
#define SQ_STACK_RED_ZONE 4096

// ---- reserved memory ---------------------------------------------------------

// Reserved regions are recycled: threads come and go often, and a fresh mapping costs
// system calls. Pages a region used heavily are handed back before it is cached.
namespace {
struct RegionCache {
    struct Region {
        void* p;
        size_t bytes;
    };
    std::vector<Region> free;
    RegionCache();
    ~RegionCache();
};
// Whether this thread's cache still exists (VMs closed from static destructors run after it).
thread_local bool g_regionsalive = false;
thread_local RegionCache g_regions;
RegionCache::RegionCache() { g_regionsalive = true; }
RegionCache::~RegionCache() {
    g_regionsalive = false;
    for (const Region& r : free) munmap(r.p, r.bytes);
}
const size_t kMaxCachedRegions = 16;
const size_t kKeepTouchedBytes = 256 * 1024;
}  // namespace

static void* ReserveRegion(size_t bytes) {
    std::vector<RegionCache::Region>& cache = g_regions.free;  // constructs the cache on first use
    for (size_t i = cache.size(); i-- > 0;) {
        if (cache[i].bytes == bytes) {
            void* p = cache[i].p;
            cache.erase(cache.begin() + (long)i);
            return p;
        }
    }
    void* p = mmap(NULL, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? NULL : p;
}

static void ReleaseRegion(void* p, size_t bytes, size_t touched) {
    if (!p) return;
    if (g_regionsalive && g_regions.free.size() < kMaxCachedRegions) {
        if (touched > kKeepTouchedBytes) madvise(p, touched < bytes ? touched : bytes, MADV_DONTNEED);
        g_regions.free.push_back({p, bytes});
        return;
    }
    munmap(p, bytes);
}

SQStack::~SQStack() {
    resize(0);
    ReleaseRegion(_vals, _mapped, (size_t)_highwater * sizeof(SQObjectPtr));
}

// Address space only: MAP_NORESERVE commits no memory, and pages appear as resize() first
// writes them, so a VM reserved for a million slots costs what it actually uses.
bool SQStack::Reserve(SQInteger capacity) {
    _mapped = (size_t)capacity * sizeof(SQObjectPtr);
    _vals = (SQObjectPtr*)ReserveRegion(_mapped);
    if (!_vals) {
        _mapped = 0;
        return false;
    }
    _capacity = capacity;
    return true;
}

bool SQStack::resize(SQInteger n) {
    if (n > _capacity) return false;
    while (_size < n) new (&_vals[_size++]) SQObjectPtr();
    while (_size > n) _vals[--_size].~SQObjectPtr();
    if (_size > _highwater) _highwater = _size;
    return true;
}

// ---- construction ------------------------------------------------------------

SQVM::SQVM(SQSharedState* ss) {
    _sharedstate = ss;
    _suspended = SQFalse;
    _suspended_target = -1;
    _suspended_root = SQFalse;
    _suspended_traps = -1;
    _suspended_vargs_size = 0;
    _suspended_vargs_base = 0;
    _foreignptr = NULL;
    _nnativecalls = 0;
    _nmetamethodscall = 0;
    _inhook = false;
    _lookupdepth = 0;
    _callsstack = NULL;
    _callsstacksize = 0;
    _alloccallsstacksize = 0;
    _callsmapped = 0;
    _callshighwater = 0;
    _top = 0;
    _stackbase = 0;
    ci = NULL;
    SQ_INIT_CHAIN();
    SQ_ADD_TO_CHAIN(&_ss(this)->_gc_chain, this);
}

void SQVM::Finalize() {
    _suspended = SQFalse;
    _roottable.Null();
    _lasterror.Null();
    _errorhandler.Null();
    _debughook.Null();
    temp_reg.Null();
    while (_callsstacksize) PopCallInfo();
    SQInteger size = _stack.size();
    for (SQInteger i = 0; i < size; i++) _stack[i].Null();
    _vargsstack.resize(0);
}

SQVM::~SQVM() {
    Finalize();
    _stack.resize(0);
    ReleaseRegion(_callsstack, _callsmapped, sizeof(CallInfo) * (size_t)_callshighwater);
    SQ_REMOVE_FROM_CHAIN(&_ss(this)->_gc_chain, this);
}

void SQVM::Release() {
    SQVM* self = this;
    sq_delete(self, SQVM);
}

void SQVM::Mark(SQSharedState* ss) {
    ss->MarkObject(_lasterror);
    ss->MarkObject(_errorhandler);
    ss->MarkObject(_debughook);
    ss->MarkObject(_roottable);
    ss->MarkObject(temp_reg);
    for (SQInteger i = 0; i < _stack.size(); i++) ss->MarkObject(_stack[i]);
    for (SQUnsignedInteger j = 0; j < _vargsstack.size(); j++) ss->MarkObject(_vargsstack[j]);
    for (SQInteger k = 0; k < _callsstacksize; k++) {
        ss->MarkObject(_callsstack[k]._closure);
        ss->MarkObject(_callsstack[k]._generatorref);
    }
}

bool SQVM::Init(SQVM* friendvm, SQInteger stacksize, SQInteger maxslots) {
    if (stacksize < SQ_MIN_STACK_OVERHEAD * 2) stacksize = SQ_MIN_STACK_OVERHEAD * 2;
    if (stacksize > maxslots) stacksize = maxslots;
    if (!_stack.Reserve(maxslots + SQ_STACK_RED_ZONE)) return false;
    _stack.resize(stacksize);
    _alloccallsstacksize = maxslots / 4 < SQ_MAX_CALL_FRAMES ? maxslots / 4 : SQ_MAX_CALL_FRAMES;
    _callsmapped = sizeof(CallInfo) * (size_t)_alloccallsstacksize;
    _callsstack = (CallInfo*)ReserveRegion(_callsmapped);
    if (!_callsstack) {
        _callsmapped = 0;
        return false;
    }
    _callsstacksize = 0;
    _stackbase = 0;
    _top = 0;
    if (!friendvm)
        _roottable = SQTable::Create(_ss(this), 0);
    else {
        _roottable = friendvm->_roottable;
        _errorhandler = friendvm->_errorhandler;
        _debughook = friendvm->_debughook;
    }
    sq_base_register(this);
    return true;
}

bool SQVM::PushCallInfo(const CallInfo& nci) {
    if (_callsstacksize >= _alloccallsstacksize) {
        Raise_Error(_SC("stack overflow"));
        return false;
    }
    ci = new (&_callsstack[_callsstacksize]) CallInfo(nci);
    _callsstacksize++;
    if (_callsstacksize > _callshighwater) _callshighwater = _callsstacksize;
    return true;
}

void SQVM::PopCallInfo() {
    _callsstacksize--;
    _callsstack[_callsstacksize].~CallInfo();
    ci = _callsstacksize ? &_callsstack[_callsstacksize - 1] : NULL;
}

// The overflow limit sits a red zone below the reservation, so that pushes made after the
// check (arguments of a metamethod, what a native pushes) still land inside it; Push() drops a
// value rather than write past the reservation.
bool SQVM::EnsureStack(SQInteger top, bool native) {
    SQInteger need = top + SQ_MIN_STACK_OVERHEAD;
    if (need <= _stack.size()) return true;
    // Natives (the error handler among them) may use most of the red zone.
    if (need > _stack.capacity() - (native ? SQ_STACK_RED_ZONE / 8 : SQ_STACK_RED_ZONE)) {
        Raise_Error(_SC("stack overflow"));
        return false;
    }
    SQInteger grow = _stack.size() * 2;
    if (grow < need) grow = need;
    if (grow > _stack.capacity()) grow = _stack.capacity();
    _stack.resize(grow);
    return true;
}

// ---- stack -------------------------------------------------------------------

void SQVM::Push(const SQObjectPtr& o) {
    if (_top >= _stack.size()) {
        SQInteger grow = _stack.size() + (SQ_MIN_STACK_OVERHEAD << 2);
        if (grow > _stack.capacity()) grow = _stack.capacity();
        _stack.resize(grow);
        if (_top >= _stack.size()) return;  // red zone exhausted: the value is dropped
    }
    _stack[_top++] = o;
}
void SQVM::Pop() {
    if (_top > 0) _stack[--_top].Null();
}
void SQVM::Pop(SQInteger n) {
    for (SQInteger i = 0; i < n && _top > 0; i++) {
        _stack[--_top].Null();
    }
}
void SQVM::Remove(SQInteger n) {
    n = (n >= 0) ? n + _stackbase - 1 : _top + n;
    if (n < 0 || n >= _top) return;
    for (SQInteger i = n; i < _top - 1; i++) {
        _stack[i] = _stack[i + 1];
    }
    _stack[_top - 1].Null();
    _top--;
}

void SQVM::ClearStack(SQInteger last_top) {
    while (last_top >= _top) _stack[last_top--].Null();
}

void SQVM::PopVarArgs(VarArgsInfo& vargs) {
    for (SQInteger n = 0; n < vargs.size; n++) _vargsstack.pop_back();
}

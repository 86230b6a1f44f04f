// The counting C allocator of CountedMalloc.h. Not for the sanitizers' builds, whose allocators
// must keep the process's malloc.
#include "CountedMalloc.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

namespace {

// The executable's own thread-local storage is static: reading it allocates nothing.
thread_local bool tCounting = false;
std::atomic<long> gAllocations{0};

void count() {
    if (tCounting) gAllocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

namespace vexo::testing {

void countAllocationsOnThisThread(bool on) { tCounting = on; }
long countedAllocations() { return gAllocations.load(); }

}  // namespace vexo::testing

// glibc's allocator under its internal names; the definitions below take the public names for
// the whole process. (Not operator new alone: glibc's own allocations, such as a dlopen'ed
// module's thread-local storage on a thread's first touch, go to malloc directly.)
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

void* malloc(std::size_t size) noexcept {
    count();
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) noexcept {
    count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) noexcept {
    count();
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    count();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    count();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    count();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
}

// Counts every allocation of a test executable, so a test can show that a path allocates nothing.
// It replaces the global allocation functions: include it in exactly one file of an executable
// of its own.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

// The replacements use malloc and free underneath, which GCC takes for a new/free mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace vexo::test {
inline std::atomic<long> gAllocations{0};
// Allocations made so far; compare two readings around the code under test.
inline long allocationCount() { return gAllocations.load(std::memory_order_relaxed); }
}  // namespace vexo::test

void* operator new(std::size_t size) {
    vexo::test::gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

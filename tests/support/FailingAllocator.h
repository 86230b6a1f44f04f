// Makes one chosen allocation of a test executable fail, and counts allocations and frees while
// armed, so a test can show that a failure at any step is reported and leaks nothing. It
// replaces the global allocation functions: include it in exactly one file of an executable of
// its own.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

// The replacements use malloc and free underneath, which GCC takes for a new/free mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace vexo::test {

class FailingAllocator {
public:
    // From now on, allocation number `failAt` (0 = the next) throws std::bad_alloc; -1 fails none.
    static void arm(long failAt) {
        seen_ = 0;
        outstanding_ = 0;
        failAt_ = failAt;
        armed_ = true;
    }
    static void disarm() { armed_ = false; }
    // Allocations since arm(), and those not freed again.
    static long seen() { return seen_.load(); }
    static long outstanding() { return outstanding_.load(); }

    static void* allocate(std::size_t n) {
        if (armed_.load(std::memory_order_relaxed)) {
            if (seen_.fetch_add(1) == failAt_.load()) throw std::bad_alloc();
            outstanding_.fetch_add(1);
        }
        void* p = std::malloc(n != 0 ? n : 1);
        if (p == nullptr) throw std::bad_alloc();
        return p;
    }
    static void release(void* p) noexcept {
        if (p != nullptr && armed_.load(std::memory_order_relaxed)) outstanding_.fetch_sub(1);
        std::free(p);
    }

private:
    static inline std::atomic<long> failAt_{-1};
    static inline std::atomic<long> seen_{0};
    static inline std::atomic<long> outstanding_{0};
    static inline std::atomic<bool> armed_{false};
};

}  // namespace vexo::test

void* operator new(std::size_t n) { return vexo::test::FailingAllocator::allocate(n); }
void* operator new[](std::size_t n) { return vexo::test::FailingAllocator::allocate(n); }
void operator delete(void* p) noexcept { vexo::test::FailingAllocator::release(p); }
void operator delete[](void* p) noexcept { vexo::test::FailingAllocator::release(p); }
void operator delete(void* p, std::size_t) noexcept { vexo::test::FailingAllocator::release(p); }
void operator delete[](void* p, std::size_t) noexcept { vexo::test::FailingAllocator::release(p); }

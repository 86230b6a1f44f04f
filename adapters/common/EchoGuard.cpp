// The echo depth's slot table: a thread's slot found, claimed and released without locks.
#include "common/EchoGuard.h"

#include <pthread.h>

#include <type_traits>

namespace vexo::adapters {
namespace {

// pthread_self reads the thread's control block: no thread-local variable of ours, no allocation.
// It is never 0, which marks a free slot. A thread holds a slot only inside a guard's scope, so
// an identity reused after a thread ended can never find a slot left behind.
// A template, so that only the cast for this system's pthread_t (an integer on Linux, a pointer
// on macOS) is compiled.
template <typename Thread>
std::uintptr_t threadIdentity(Thread self) {
    if constexpr (std::is_pointer_v<Thread>)
        return reinterpret_cast<std::uintptr_t>(self);
    else
        return static_cast<std::uintptr_t>(self);
}

std::uintptr_t currentThread() { return threadIdentity(pthread_self()); }

}  // namespace

int EchoDepth::find(std::uintptr_t self) const {
    // Only this thread ever stores its own identity, so a relaxed load that shows it is ours.
    for (int i = 0; i < kSlots; ++i)
        if (slots[i].thread.load(std::memory_order_relaxed) == self) return i;
    return -1;
}

EchoDepth::Slot* EchoDepth::claim(std::uintptr_t self) {
    for (Slot& s : slots) {
        std::uintptr_t free = 0;
        if (s.thread.load(std::memory_order_relaxed) == 0 &&
            s.thread.compare_exchange_strong(free, self, std::memory_order_acquire,
                                             std::memory_order_relaxed))
            return &s;
    }
    return nullptr;
}

bool EchoDepth::active() const { return find(currentThread()) >= 0; }

EchoGuard::EchoGuard(EchoDepth& depth) {
    const std::uintptr_t self = currentThread();
    const int held = depth.find(self);
    slot = held >= 0 ? &depth.slots[held] : depth.claim(self);
    if (slot != nullptr) ++slot->depth;
}

EchoGuard::~EchoGuard() {
    if (slot == nullptr || --slot->depth > 0) return;
    // Hands the slot, its depth back at 0, to whichever thread claims it next.
    slot->thread.store(0, std::memory_order_release);
}

}  // namespace vexo::adapters

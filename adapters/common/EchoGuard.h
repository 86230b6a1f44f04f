// Marks host-originated parameter changes per thread, so they are not reported back to the host.
#pragma once

#include <atomic>
#include <cstdint>

namespace vexo::adapters {

// The echo depth of one owner (an adapter object), held per thread: above 0 on a thread while a
// value the host made is being handed to the plug-in there. The owner's parameter-changed
// reports from that thread are the host's own changes, and it does not echo them; other threads
// are unaffected, so an edit made in the editor on the main thread is reported while the audio
// thread hands the host's automation to the plug-in.
//
// No thread-local storage: a module that used it either had glibc allocate it on a thread's
// first touch (the audio thread's first host automation) or needed static TLS, of which a
// process has only a few hundred bytes to share among every module it loads. Instead the owner
// keeps a fixed table of slots {thread, depth}, claimed and released with atomics: no lock, no
// allocation, no wait, on any thread.
class EchoDepth {
public:
    // More threads than a host ever uses to call one instance at the same moment (its main
    // thread, the audio thread, an automation or offline-render worker). Should more threads
    // than this hold a guard on one owner at once, the extra ones are not marked: their changes
    // are echoed, which tells the host the value it just set (harmless), rather than hiding a
    // real edit made on another thread or making the audio thread wait.
    static constexpr int kSlots = 16;

    EchoDepth() = default;
    EchoDepth(const EchoDepth&) = delete;
    EchoDepth& operator=(const EchoDepth&) = delete;

    // True while a guard on this owner lives on the calling thread.
    bool active() const;

private:
    friend class EchoGuard;
    struct Slot {
        // The claiming thread's identity, 0 when free. Only the claiming thread writes depth and
        // reads it; claiming (acquire) and freeing (release) pass it from one thread to the next.
        std::atomic<std::uintptr_t> thread{0};
        int32_t depth = 0;
    };
    static_assert(std::atomic<std::uintptr_t>::is_always_lock_free);

    int find(std::uintptr_t self) const;  // the thread's slot, -1 for none
    Slot* claim(std::uintptr_t self);     // a free slot made the thread's, null for none

    Slot slots[kSlots];
};

// Raises the owner's depth on this thread for its lifetime; guards nest.
class EchoGuard {
public:
    explicit EchoGuard(EchoDepth& depth);
    ~EchoGuard();
    EchoGuard(const EchoGuard&) = delete;
    EchoGuard& operator=(const EchoGuard&) = delete;

private:
    EchoDepth::Slot* slot;  // null when every slot was taken
};

}  // namespace vexo::adapters

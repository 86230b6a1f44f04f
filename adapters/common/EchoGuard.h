// Per-thread marker of host-originated parameter changes, so they are not reported back.
#pragma once

namespace vexo::adapters {

// While a guard for an owner (an adapter object) lives on a thread, that owner's
// parameter-changed reports from the same thread are changes the host itself just made, and
// the adapter does not echo them to the host. Other threads are unaffected, so an edit made
// in the editor on the main thread is reported while the audio thread hands the host's
// automation to the plug-in. Guards nest.
class EchoGuard {
public:
    explicit EchoGuard(const void* owner) : owner(owner), previous(top) { top = this; }
    ~EchoGuard() { top = previous; }
    EchoGuard(const EchoGuard&) = delete;
    EchoGuard& operator=(const EchoGuard&) = delete;

    static bool active(const void* owner) {
        for (const EchoGuard* g = top; g != nullptr; g = g->previous)
            if (g->owner == owner) return true;
        return false;
    }

private:
    const void* owner;
    const EchoGuard* previous;
    // Initial-exec: in a module loaded with dlopen the default model has glibc allocate the
    // variable with malloc on a thread's first touch, which is the audio thread's first host
    // automation. This model places it in the static TLS that glibc keeps spare for such
    // modules, so every access is a plain load, on any thread.
    __attribute__((tls_model("initial-exec"))) static thread_local const EchoGuard* top;
};

}  // namespace vexo::adapters

// Per-thread marker of host-originated parameter changes, so they are not reported back.
#pragma once

namespace vexo {

// While a guard for an effect lives on a thread, that effect's parameter-changed reports from the
// same thread are changes the host itself made. Other threads are unaffected.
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
    static thread_local const EchoGuard* top;
};

}  // namespace vexo

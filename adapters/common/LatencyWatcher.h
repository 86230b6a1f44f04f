// Notices when the plug-in's latency changes, and knows which hosts want it polled by a timer.
#pragma once

#include <atomic>
#include <cstdint>

#include "vexo/PluginInterface.h"

namespace vexo::adapters {

// Hosts that want a latency change reported from their main thread rather than from inside
// the audio calls: one whose name contains any of "steinberg", "cubase", "nuendo", "ableton"
// or "live", in any mixture of case. For them the VST2 and VST3 adapters poll the latency from
// a 0.1 s main-thread timer (kLatencyTimerMs).
bool hostWantsLatencyTimer(const char* hostName);
constexpr int32_t kLatencyTimerMs = 100;

// The latency last reported to the host. Each adapter asks changed() where its format checks
// (after blocks, on activation and setup, or from the timer) and tells its host when it is true.
// changed() may run on the audio thread and the timer thread at once: the exchange makes one
// of them report each change.
class LatencyWatcher {
public:
    // Chooses timer polling from the host's name (null: no timer).
    void setHost(const char* hostName) { timer_ = hostWantsLatencyTimer(hostName); }
    bool polledByTimer() const { return timer_; }

    // Reads the plug-in's latency: true, and remembered as reported, when it is not negative and
    // differs from the last one reported.
    bool changed(PluginInterface& plugin);
    int32_t reported() const { return reported_.load(std::memory_order_acquire); }
    // Back to the state at construction: nothing reported (0), no timer.
    void forget();

private:
    std::atomic<int32_t> reported_{0};
    bool timer_ = false;
};

}  // namespace vexo::adapters

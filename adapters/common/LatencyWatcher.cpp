// The latency check every adapter runs, and the one table of hosts that want it on a timer.
#include "common/LatencyWatcher.h"

#include <cctype>
#include <cstring>
#include <string>

namespace vexo::adapters {

bool hostWantsLatencyTimer(const char* hostName) {
    if (hostName == nullptr) return false;
    std::string lowered(hostName);
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* needle : {"steinberg", "cubase", "nuendo", "ableton", "live"})
        if (lowered.find(needle) != std::string::npos) return true;
    return false;
}

bool LatencyWatcher::changed(PluginInterface& plugin) {
    const int32_t latency = plugin.getLatency();
    // Checked after every block: the plain load keeps the unchanged case free of a locked exchange.
    if (latency < 0 || reported_.load(std::memory_order_acquire) == latency) return false;
    return reported_.exchange(latency, std::memory_order_acq_rel) != latency;
}

void LatencyWatcher::forget() {
    reported_.store(0, std::memory_order_release);
    timer_ = false;
}

}  // namespace vexo::adapters

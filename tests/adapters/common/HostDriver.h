// One plug-in format's host reduced to what every format has, so one suite tests every adapter.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vexo/PluginInterface.h"

namespace vexo::testing {

using PluginMaker = PluginInterface* (*)();

// Drives one adapter object only through its format's own calls. A driver for a new format
// implements this and instantiates the suite (see tests/adapters/vst3/VST3SuiteTest.cpp).
class HostDriver {
public:
    virtual ~HostDriver() = default;

    // Makes the adapter over plug-ins from `make` (the limiter or a FakePlugin) and initialises it
    // as the format's host does. The host is not one that polls latency from a timer.
    virtual bool open(PluginMaker make) = 0;
    // Negotiates `channels` (1 or 2) in and out on the main buses, as the host's layout step does.
    virtual bool setLayout(int channels) = 0;
    // Sample rate and largest block, then activation; stop() deactivates.
    virtual bool start(double sampleRate, int maxBlock) = 0;
    virtual void stop() = 0;
    // One block through the main buses. Inputs may be the same memory as outputs (in place);
    // either count may be 0 (no bus).
    virtual bool process(float* const* inputs, int inChannels, float* const* outputs, int outChannels,
                         int frames) = 0;
    // The format's own bypass switch, in effect from the next block on.
    virtual void setBypass(bool on) = 0;
    virtual bool isBypassed() = 0;
    // False for a format without a host bypass (VST 2.4); the suite then skips what needs one.
    virtual bool hasBypass() { return true; }
    // False for a format whose state call has no answer (VST 2.4's effSetChunk), so a refused
    // state cannot be reported to the host.
    virtual bool reportsRefusedState() { return true; }
    // False for a format whose host keeps the bypass apart from the plug-in's state (Audio Unit).
    virtual bool stateCarriesBypass() { return true; }
    // How often the adapter told the host that the latency changed, and the latency it reports.
    virtual int latencyNotices() = 0;
    virtual int reportedLatency() = 0;
    // The state as the host stores it; loadState is false when the adapter refuses it.
    virtual bool saveState(std::vector<uint8_t>* out) = 0;
    virtual bool loadState(const std::vector<uint8_t>& in) = 0;
    // A bare plug-in chunk the way this format's host stores a state.
    virtual std::vector<uint8_t> pack(const std::vector<uint8_t>& chunk) = 0;
};

struct DriverKind {
    const char* name;
    std::unique_ptr<HostDriver> (*make)();
};

}  // namespace vexo::testing

// The format-neutral adapter suite over the Audio Unit adapter: a unit of the adapter's component
// opened through the Component Manager and driven by the host side vexo-host uses.
#include <memory>
#include <vector>

#include "AUHost.h"
#include "AUTestUnit.h"
#include "AdapterSuite.h"

namespace vexo::testing {
namespace {

using host::AUHostUnit;

class AuDriver final : public HostDriver {
public:
    bool open(PluginMaker make) override {
        unitPluginMaker() = make;
        OSStatus result = noErr;
        unit = AUHostUnit::open(adapterComponent(), &result);
        unitPluginMaker() = createPluginInstance;
        if (!unit) return false;
        notices = std::make_unique<PropertyNotices>(unit->get(), kAudioUnitProperty_Latency);
        return true;
    }
    bool setLayout(int channels) override { return unit->setLayout(channels, channels) == noErr; }
    bool start(double sampleRate, int maxBlock) override {
        return unit->start(sampleRate, maxBlock) == noErr;
    }
    void stop() override { unit->stop(); }
    // A block larger than the slice size is rendered in slices, as an Audio Unit host must.
    bool process(float* const* inputs, int inChannels, float* const* outputs, int outChannels,
                 int frames) override {
        return unit->render(inputs, inChannels, outputs, outChannels, frames) == noErr;
    }
    void setBypass(bool on) override {
        const UInt32 flag = on;
        AudioUnitSetProperty(unit->get(), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &flag,
                             sizeof flag);
    }
    bool isBypassed() override {
        UInt32 flag = 0, size = sizeof flag;
        AudioUnitGetProperty(unit->get(), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &flag,
                             &size);
        return flag != 0;
    }
    int latencyNotices() override { return notices->count(); }
    int reportedLatency() override { return unit->latencySamples(); }
    bool saveState(std::vector<uint8_t>* out) override { return unit->saveState(out) == noErr; }
    bool loadState(const std::vector<uint8_t>& in) override { return unit->loadState(in) == noErr; }
    std::vector<uint8_t> pack(const std::vector<uint8_t>& chunk) override {
        std::vector<uint8_t> out;
        unit->packState(chunk, &out);
        return out;
    }
    // The host keeps an Audio Unit's bypass itself; the class info does not carry it.
    bool stateCarriesBypass() override { return false; }

private:
    std::unique_ptr<AUHostUnit> unit;
    std::unique_ptr<PropertyNotices> notices;  // declared after the unit: goes first
};

std::unique_ptr<HostDriver> makeAuDriver() { return std::make_unique<AuDriver>(); }

}  // namespace

VEXO_INSTANTIATE_ADAPTER_SUITE(Au, makeAuDriver);

}  // namespace vexo::testing

// The adapter suite over the VST3 adapter: a host that drives VST3WrapperEffect in-process.
#include <cstdint>
#include <memory>
#include <vector>

#include "AdapterSuite.h"
#include "TestSupport.h"
#include "VST3WrapperEffect.h"
#include "vst3host/HostObjects.h"

namespace vexo::testing {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using vst3::VST3WrapperEffect;
using vst3host::HostApplication;
using vst3host::MemoryStream;
using vst3host::ParameterChanges;

class Vst3Driver final : public HostDriver {
public:
    ~Vst3Driver() override {
        if (fx == nullptr) return;
        fx->setActive(false);
        fx->terminate();
        fx->release();
    }
    bool open(PluginMaker make) override {
        fx = new VST3WrapperEffect(make);
        if (fx->initialize(&app) != kResultOk) return false;
        return fx->setComponentHandler(&handler) == kResultOk;
    }
    bool setLayout(int channels) override {
        SpeakerArrangement in = channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo, out = in;
        return fx->setBusArrangements(&in, 1, &out, 1) == kResultOk;
    }
    bool start(double sampleRate, int maxBlock) override {
        ProcessSetup setup{kRealtime, kSample32, maxBlock, sampleRate};
        return fx->setupProcessing(&setup) == kResultOk && fx->setActive(true) == kResultOk;
    }
    void stop() override { fx->setActive(false); }
    bool process(float* const* inputs, int inChannels, float* const* outputs, int outChannels,
                 int frames) override {
        AudioBusBuffers in{inChannels, 0, {const_cast<float**>(inputs)}};
        AudioBusBuffers out{outChannels, 0, {const_cast<float**>(outputs)}};
        ProcessData data{};
        data.symbolicSampleSize = kSample32;
        data.numSamples = frames;
        data.numInputs = inChannels > 0 ? 1 : 0;
        data.numOutputs = outChannels > 0 ? 1 : 0;
        data.inputs = inChannels > 0 ? &in : nullptr;
        data.outputs = outChannels > 0 ? &out : nullptr;
        data.inputParameterChanges = &pending;
        const bool ok = fx->process(&data) == kResultOk;
        pending.clear();
        return ok;
    }
    // As a host does it: the controller's value at once, the processor's in the next block.
    void setBypass(bool on) override {
        fx->setParamNormalized(fx->getBypassParamId(), on ? 1.0 : 0.0);
        pending.add(fx->getBypassParamId(), 0, on ? 1.0 : 0.0);
    }
    bool isBypassed() override { return fx->getParamNormalized(fx->getBypassParamId()) > 0.5; }
    int latencyNotices() override { return handler.count("restart"); }
    int reportedLatency() override { return static_cast<int>(fx->getLatencySamples()); }
    bool saveState(std::vector<uint8_t>* out) override {
        MemoryStream stream;
        if (static_cast<IComponent*>(fx)->getState(&stream) != kResultOk) return false;
        *out = stream.data();
        return true;
    }
    bool loadState(const std::vector<uint8_t>& in) override {
        MemoryStream stream(in);
        return static_cast<IComponent*>(fx)->setState(&stream) == kResultOk;
    }
    std::vector<uint8_t> pack(const std::vector<uint8_t>& chunk) override {
        std::vector<uint8_t> b = {'S', 'i', 'z', 'e'};
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(chunk.size() >> (8 * i)));
        b.insert(b.end(), chunk.begin(), chunk.end());
        return b;
    }

private:
    HostApplication app{"Suite Host"};
    RecordingHandler handler;
    VST3WrapperEffect* fx = nullptr;
    ParameterChanges pending;
};

std::unique_ptr<HostDriver> makeVst3Driver() { return std::make_unique<Vst3Driver>(); }

}  // namespace

VEXO_INSTANTIATE_ADAPTER_SUITE(Vst3, makeVst3Driver);

}  // namespace vexo::testing

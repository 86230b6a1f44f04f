// The adapter suite over the VST3 adapter: the effect made by our factory and driven in-process
// by the host library, as a host that loaded the bundle drives it.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AdapterSuite.h"
#include "PluginFactory.h"
#include "TestSupport.h"
#include "VST3WrapperEffect.h"
#include "vst3/Strings.h"
#include "vst3host/HostObjects.h"
#include "vst3host/Module.h"

namespace vexo::testing {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using vst3::VST3WrapperEffect;
using vst3host::HostApplication;
using vst3host::ParameterChanges;
using vst3host::PluginInstance;

// Runs the shared adapter suite on an effect created through a real plug-in factory. The driver
// turns the suite's calls into calls on the instance's controller and processor. A bypass change
// goes to the controller at once and waits in a queue that the next processed block hands to the
// processor. open() must succeed first, because the calls that reach the plug-in use the instance
// unchecked.
constexpr char kCid[16] = {'s', 'u', 'i', 't', 'e'};

class Vst3Driver final : public HostDriver {
public:
    // The instance goes before the factory reference that it was created from. Without the
    // explicit reset it would be destroyed after this body, when the factory is already released.
    ~Vst3Driver() override {
        instance.reset();
        if (factory != nullptr) factory->release();
    }
    bool open(PluginMaker make) override {
        maker = make;
        factory = new vst3::CPluginFactory(PFactoryInfo{});
        PClassInfo2 info{};
        // The id is 16 raw bytes, not a string: five letters and eleven zeros. create() below
        // looks the class up by the same bytes.
        std::memcpy(info.cid, kCid, sizeof info.cid);
        copyField(info.category, kVstAudioEffectClass);
        // The factory keeps the address of the maker, so it has to be a member that outlives this
        // call, and createEffect() reads through it.
        factory->registerClass(info, createEffect, &maker);
        std::string error;
        instance = PluginInstance::create(factory, kCid, &app, &error);
        if (!instance) return false;
        instance->activateDefaultBuses();
        return instance->controller()->setComponentHandler(&handler) == kResultOk;
    }
    bool setLayout(int channels) override {
        // Any count other than 1 asks for stereo, and the output always matches the input.
        SpeakerArrangement in = channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo, out = in;
        return instance->processor()->setBusArrangements(&in, 1, &out, 1) == kResultOk;
    }
    bool start(double sampleRate, int maxBlock) override {
        // Setup comes before activation, and a refused setup leaves the instance inactive.
        return instance->setupProcessing(sampleRate, maxBlock) == kResultOk &&
               instance->setActive(true) == kResultOk;
    }
    void stop() override { instance->setActive(false); }
    bool process(float* const* inputs, int inChannels, float* const* outputs, int outChannels,
                 int frames) override {
        const bool ok =
            instance->process(inputs, inChannels, outputs, outChannels, frames, &pending) == kResultOk;
        // Cleared even when the block fails, so a queued change is sent once.
        pending.clear();
        return ok;
    }
    // As a host does it: the controller's value at once, the processor's in the next block.
    void setBypass(bool on) override {
        instance->controller()->setParamNormalized(instance->bypassParameter(), on ? 1.0 : 0.0);
        pending.add(instance->bypassParameter(), 0, on ? 1.0 : 0.0);
    }
    bool isBypassed() override {
        return instance->controller()->getParamNormalized(instance->bypassParameter()) > 0.5;
    }
    int latencyNotices() override { return handler.count("restart"); }
    int reportedLatency() override { return static_cast<int>(instance->processor()->getLatencySamples()); }
    bool saveState(std::vector<uint8_t>* out) override { return instance->saveState(*out) == kResultOk; }
    bool loadState(const std::vector<uint8_t>& in) override { return instance->loadState(in) == kResultOk; }
    std::vector<uint8_t> pack(const std::vector<uint8_t>& chunk) override {
        std::vector<uint8_t> b = {'S', 'i', 'z', 'e'};
        // The length is written low byte first: 300 bytes give 2C 01 00 00.
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(chunk.size() >> (8 * i)));
        b.insert(b.end(), chunk.begin(), chunk.end());
        return b;
    }

private:
    static FUnknown* createEffect(void* context) {
        // The effect has several interfaces that each derive from FUnknown, so the cast names the
        // one to convert through.
        return static_cast<IAudioProcessor*>(new VST3WrapperEffect(*static_cast<PluginMaker*>(context)));
    }

    HostApplication app{"Suite Host"};
    RecordingHandler handler;
    PluginMaker maker = nullptr;
    vst3::CPluginFactory* factory = nullptr;
    std::unique_ptr<PluginInstance> instance;
    ParameterChanges pending;
};

std::unique_ptr<HostDriver> makeVst3Driver() { return std::make_unique<Vst3Driver>(); }

}  // namespace

VEXO_INSTANTIATE_ADAPTER_SUITE(Vst3, makeVst3Driver);

}  // namespace vexo::testing

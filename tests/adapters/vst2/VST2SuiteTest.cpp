// The adapter suite over the VST2 adapter: a host that drives VST2WrapperEffect in-process
// through its AEffect record alone.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "AdapterSuite.h"
#include "VST2WrapperEffect.h"

namespace vexo::testing {
namespace {

// Each suite operation becomes one or more opcodes sent through the AEffect record. Notices travel
// the other way, through a static callback that uses the registry to find the driver whose counter
// it must raise.
class Vst2Driver final : public HostDriver {
public:
    // The effect is switched off before it is closed. The driver leaves the registry last, so a
    // notice sent during shutdown still finds it; by then the record's address serves only as a
    // map key and is not read. If open was never called there is nothing to close.
    ~Vst2Driver() override {
        if (e == nullptr) return;
        dispatch(effMainsChanged, 0, 0);
        dispatch(effClose);
        forget(e);
    }
    bool open(PluginMaker make) override {
        // Nothing here deletes the wrapper: effClose in the destructor is what ends it.
        auto* fx = new vst2::VST2WrapperEffect(hostCallback, make());
        e = fx->getAeffect();
        remember(e, this);
        return true;
    }
    bool setLayout(int channels) override {
        VstSpeakerArrangement arrangement{};
        arrangement.type = channels == 1 ? kSpeakerArrMono : kSpeakerArrStereo;
        arrangement.numChannels = channels;
        // One record serves both directions, the input through the value argument and the output
        // through the pointer. Only a result of 1 counts as accepted.
        return dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&arrangement),
                        &arrangement) == 1;
    }
    bool start(double sampleRate, int maxBlock) override {
        // The rate travels in the float argument and the block size in the value. Both are sent
        // before the effect is switched on, so it resumes with the right settings.
        dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
        dispatch(effSetBlockSize, 0, maxBlock);
        dispatch(effMainsChanged, 0, 1);
        return true;
    }
    void stop() override { dispatch(effMainsChanged, 0, 0); }
    // A VST2 host passes one buffer per pin it announced; the pins the test leaves out are null.
    bool process(float* const* inputs, int inChannels, float* const* outputs, int outChannels,
                 int frames) override {
        // The larger of the two counts keeps the copy below within bounds and still gives every
        // announced pin an entry. With two pins and one input the array is the input followed by
        // null.
        std::vector<float*> in(static_cast<size_t>(std::max(e->numInputs, inChannels)), nullptr);
        std::vector<float*> out(static_cast<size_t>(std::max(e->numOutputs, outChannels)), nullptr);
        std::copy(inputs, inputs + inChannels, in.begin());
        std::copy(outputs, outputs + outChannels, out.begin());
        e->processReplacing(e, in.data(), out.data(), frames);
        return true;
    }
    // VST 2.4 has no host bypass.
    void setBypass(bool) override {}
    bool isBypassed() override { return false; }
    bool hasBypass() override { return false; }
    bool reportsRefusedState() override { return false; }
    int latencyNotices() override { return ioChanged; }
    int reportedLatency() override { return e->initialDelay; }
    bool saveState(std::vector<uint8_t>* out) override {
        void* data = nullptr;
        const VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
        const auto* bytes = static_cast<const uint8_t*>(data);
        // A failed or empty save gives an empty range, which clears whatever the caller's vector
        // held before.
        out->assign(bytes, bytes + (size > 0 && bytes != nullptr ? size : 0));
        return true;
    }
    bool loadState(const std::vector<uint8_t>& in) override {
        // The opcode takes a writable pointer, so the caller's const bytes are copied first. Its
        // result is dropped, in line with reportsRefusedState returning false.
        std::vector<uint8_t> copy = in;
        dispatch(effSetChunk, 0, static_cast<VstIntPtr>(copy.size()), copy.data());
        return true;
    }
    // A VST2 host keeps the bare chunk.
    std::vector<uint8_t> pack(const std::vector<uint8_t>& chunk) override { return chunk; }

private:
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) {
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }

    // The host callback finds its driver by the effect's record; calls made while the effect is
    // being constructed (no record known yet) get the plain answers.
    static std::mutex& registryMutex() {
        static std::mutex m;
        return m;
    }
    // Shared by all drivers, because the callback is a plain function with no object of its own.
    // Hold registryMutex around every use.
    static std::map<AEffect*, Vst2Driver*>& registry() {
        static std::map<AEffect*, Vst2Driver*> drivers;
        return drivers;
    }
    static void remember(AEffect* effect, Vst2Driver* driver) {
        std::lock_guard<std::mutex> lock(registryMutex());
        registry()[effect] = driver;
    }
    static void forget(AEffect* effect) {
        std::lock_guard<std::mutex> lock(registryMutex());
        registry().erase(effect);
    }
    static VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
        // Answered before the registry is touched, because the version is asked for while no
        // record is known yet.
        if (opcode == audioMasterVersion) return kVstVersion;
        if (opcode != audioMasterIOChanged) return 0;
        std::lock_guard<std::mutex> lock(registryMutex());
        auto found = registry().find(effect);
        if (found != registry().end()) ++found->second->ioChanged;
        return 1;
    }

    AEffect* e = nullptr;
    int ioChanged = 0;
};

std::unique_ptr<HostDriver> makeVst2Driver() { return std::make_unique<Vst2Driver>(); }

}  // namespace

VEXO_INSTANTIATE_ADAPTER_SUITE(Vst2, makeVst2Driver);

}  // namespace vexo::testing

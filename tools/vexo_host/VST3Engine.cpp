// Engine that drives the plug-in through its VST3 bundle: module entry, factory, component,
// processor, parameter changes in the process call.
#include "VST3Engine.h"

#include <cstring>

#include "BundleLocation.h"
#include "vexo/PluginInterface.h"
#include "vst3/Strings.h"
#include "vst3host/Module.h"

namespace vexo::host {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using vst3host::HostApplication;
using vst3host::Module;
using vst3host::ParameterChanges;
using vst3host::PluginInstance;

// Hosts a VST3 bundle whose controller and processor are addressed separately. open loads the
// module, creates the plug-in and builds the list of visible parameters; start negotiates buses
// and activates processing; process passes raw channel pointers in a fresh ProcessData for each
// block. A parameter change is made on the controller at once and queued in pending_, which the
// next process call delivers and empties. Engine indices refer to params_, not to the controller's
// own numbering.
class Vst3Engine final : public HostEngine {
public:
    bool open(const std::string& bundlePath, std::string* error) {
        module_ = Module::open(bundlePath, error);
        if (!module_) return false;
        TUID cid{};
        if (!module_->firstAudioClass(cid)) {
            *error = "the bundle offers no audio effect";
            return false;
        }
        plugin_ = PluginInstance::create(module_->factory(), cid, &host_, error);
        if (!plugin_ || !plugin_->controller()) {
            // When creation itself fails, create has been given error to fill, so the message is
            // set here only for the missing controller.
            if (plugin_) *error = "the plug-in has no edit controller";
            return false;
        }
        // VST3 carries neither parameter id strings nor text without unit; the same bundle's toolkit
        // export answers those, and only those.
        auto create = reinterpret_cast<PluginInterface* (*)()>(module_->symbol("createToolkitPlugin"));
        // Without the export, or without the extended interface, meta_ stays null: ids are then
        // empty and edit texts fall back to the display text.
        meta_ = create != nullptr ? dynamic_cast<PluginInterfaceExt*>(create()) : nullptr;
        IEditController* c = plugin_->controller();
        for (int32 i = 0; i < c->getParameterCount(); ++i) {
            ParameterInfo info{};
            if (c->getParameterInfo(i, &info) != kResultOk) continue;
            // Recorded before the skip below, so that setBypass can reach a parameter that the
            // list leaves out.
            if (info.flags & ParameterInfo::kIsBypass) bypass_ = info.id;
            // Skipped entries close up the numbering: if the controller's entry 2 is the bypass,
            // its entry 3 becomes index 2. The same index goes to meta_, so the visible parameters
            // must come in the toolkit's order.
            if (info.flags & (ParameterInfo::kIsBypass | ParameterInfo::kIsHidden)) continue;
            char title[128];
            narrowInto(title, sizeof title, info.title);
            params_.push_back({info.id, title});
        }
        return true;
    }

    // The order matters: the plug-in and meta_ both run code from the bundle, so the module is
    // unloaded last. meta_ is a raw pointer and would not be released by the member destructors.
    ~Vst3Engine() override {
        plugin_.reset();
        if (meta_ != nullptr) meta_->destroy();
        module_.reset();
    }

    std::string name() override {
        PClassInfo info{};
        if (module_->factory()->getClassInfo(0, &info) != kResultOk) return {};
        // The name is a fixed array that may be filled without a terminator, so the length is
        // bounded by its size.
        return std::string(info.name, strnlen(info.name, sizeof info.name));
    }
    int parameterCount() override { return static_cast<int>(params_.size()); }
    std::string parameterName(int index) override { return valid(index) ? params_[index].title : ""; }
    std::string parameterId(int index) override {
        const char* id = valid(index) && meta_ != nullptr ? meta_->getParameterId(index) : nullptr;
        return id != nullptr ? id : "";
    }
    std::string parameterText(int index) override {
        if (!valid(index)) return {};
        // The controller is addressed by ParamID, which need not equal the index.
        return plugin_->parameterText(params_[index].id,
                                      plugin_->controller()->getParamNormalized(params_[index].id));
    }
    std::string parameterEditText(int index) override {
        if (!valid(index) || meta_ == nullptr) return parameterText(index);
        char text[256] = "";
        // The current value comes from the controller; meta_ only turns it into text.
        const float value = static_cast<float>(plugin_->controller()->getParamNormalized(params_[index].id));
        meta_->getParameterEditText(index, value, text);
        return text;
    }
    bool setParameterFromText(int index, const std::string& text) override {
        if (!valid(index)) return false;
        String128 wide{};
        // The controller parses UTF-16 text, so the narrow string is widened first.
        widenInto(wide, text.c_str());
        ParamValue value = 0.0;
        // A refused text returns before either side is touched, so the controller and the queue
        // keep what they had.
        if (plugin_->controller()->getParamValueByString(params_[index].id, wide, &value) != kResultOk)
            return false;
        // Shown at once, and handed to the processor in the first block's parameter changes.
        plugin_->controller()->setParamNormalized(params_[index].id, value);
        pending_.add(params_[index].id, 0, value);
        return true;
    }
    // The component's bypass parameter, set as a host's bypass switch sets it.
    bool setBypass(bool on, std::string* error) override {
        // The id keeps this value when open met no parameter flagged as bypass.
        if (bypass_ == kNoParamId) {
            *error = "the plug-in has no bypass parameter";
            return false;
        }
        plugin_->controller()->setParamNormalized(bypass_, on ? 1.0 : 0.0);
        // Queued as well as set on the controller, because the processor learns of changes only
        // through the process call.
        pending_.add(bypass_, 0, on ? 1.0 : 0.0);
        return true;
    }
    bool start(double sampleRate, int channels, int maxBlock, std::string* error) override {
        // Counts other than 1 and 2 give 0, which is refused before the processor is asked.
        SpeakerArrangement arr = channels == 1 ? SpeakerArr::kMono : channels == 2 ? SpeakerArr::kStereo : 0;
        // Separate copies, because setBusArrangements takes non-const pointers for each direction.
        SpeakerArrangement in = arr, out = arr;
        if (arr == 0 || plugin_->processor()->setBusArrangements(&in, 1, &out, 1) != kResultOk) {
            *error = "unsupported channel count " + std::to_string(channels) + " (the plug-in takes 1 or 2)";
            return false;
        }
        channels_ = channels;
        plugin_->activateDefaultBuses();
        // VST3 expects the arrangement and setup to be fixed while the component is inactive, so
        // both come before setActive, and setProcessing follows last.
        if (plugin_->setupProcessing(sampleRate, maxBlock, kOffline) != kResultOk ||
            plugin_->setActive(true) != kResultOk) {
            *error = "the plug-in refused to start at " + std::to_string(sampleRate) + " Hz";
            return false;
        }
        plugin_->processor()->setProcessing(true);
        return true;
    }
    int latency() override { return static_cast<int>(plugin_->processor()->getLatencySamples()); }
    void process(float** inputs, float** outputs, int frames) override {
        // One bus in each direction, pointing straight at the caller's buffers with no copy. These
        // structures live on the stack, so the plug-in may use them only during the call.
        AudioBusBuffers in{};
        in.numChannels = channels_;
        in.channelBuffers32 = inputs;
        AudioBusBuffers out{};
        out.numChannels = channels_;
        out.channelBuffers32 = outputs;
        ProcessContext context{};
        context.sampleRate = 0.0;
        // The position is that of the block's first frame, so it is advanced only after the call.
        context.projectTimeSamples = position_;
        ProcessData data{};
        data.processMode = kOffline;
        data.symbolicSampleSize = kSample32;
        data.numSamples = frames;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
        data.inputParameterChanges = &pending_;
        data.processContext = &context;
        plugin_->processor()->process(&data);
        // Emptied after delivery, so that each change reaches the processor once; changes queued
        // before the first block arrive together at offset 0.
        pending_.clear();
        position_ += frames;
    }

    // The component's state through an IBStream, as a VST3 host keeps it in a project or preset.
    bool saveState(std::vector<uint8_t>* out, std::string* error) override {
        if (plugin_->saveState(*out) != kResultOk) {
            *error = "the plug-in did not save its state";
            return false;
        }
        return true;
    }
    bool loadState(const std::vector<uint8_t>& in, std::string* error) override {
        if (plugin_->loadState(in) != kResultOk) {
            *error = "the plug-in refused the state";
            return false;
        }
        return true;
    }

private:
    // Pairs the id the controller understands with the title shown; the position in params_ is the
    // engine's index.
    struct Param {
        ParamID id;
        std::string title;
    };
    bool valid(int index) const { return index >= 0 && index < static_cast<int>(params_.size()); }

    // Declared before plugin_, which was given its address, so it is destroyed after it.
    HostApplication host_{"vexo-host"};
    std::unique_ptr<Module> module_;
    std::unique_ptr<PluginInstance> plugin_;
    PluginInterfaceExt* meta_ = nullptr;
    std::vector<Param> params_;
    ParamID bypass_ = kNoParamId;
    ParameterChanges pending_;
    int channels_ = 0;
    int64_t position_ = 0;
};

}  // namespace

#ifdef VEXO_BUILT_VST3_BUNDLE
// Shared by the two functions below, so the candidate list and the loader start from the same
// built bundle.
constexpr const char* kBuiltBundle = VEXO_BUILT_VST3_BUNDLE;
#else
constexpr const char* kBuiltBundle = nullptr;
#endif

// Uses the same bundle name as createVst3Engine; the two must be changed together.
std::vector<std::string> defaultBundlePaths() { return bundleCandidates("Vexo Limiter.vst3", kBuiltBundle); }

std::unique_ptr<HostEngine> createVst3Engine(const std::string& bundlePath, std::string* error) {
    return openBundleEngine<Vst3Engine>(bundlePath, "Vexo Limiter.vst3", kBuiltBundle, "VST3", error);
}

}  // namespace vexo::host

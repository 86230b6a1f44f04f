// Engine that drives the plug-in through its AAX bundle: ACF entry points, the effect
// description, the data model from its factory procedure, host-side parameter changes and
// renders through the component's process procedure with an algorithm context.
#include "AAXEngine.h"

#include <cstring>

#include "BundleLocation.h"
#include "aaxhost/Module.h"
#include "aaxhost/Session.h"
#include "vexo/PluginInterface.h"

namespace vexo::host {
namespace {

constexpr AAX_CTypeID kPluginChunkID = 0x7A617675;  // 'zavu': the plug-in's own chunk
constexpr float kInitialRate = 44100.0f;

#ifdef VEXO_BUILT_AAX_BUNDLE
constexpr const char* kBuiltBundle = VEXO_BUILT_AAX_BUNDLE;
#else
constexpr const char* kBuiltBundle = nullptr;
#endif

class AaxEngine final : public HostEngine {
public:
    bool open(const std::string& bundlePath, std::string* error) {
        module_ = aaxhost::Module::open(bundlePath, error);
        if (!module_) return false;
        effect_ = module_->collection().effects()[0].second;
        // AAX carries no text with unit; the same bundle's toolkit export answers that, and only that.
        auto create = reinterpret_cast<PluginInterface* (*)()>(module_->symbol("createToolkitPlugin"));
        meta_ = create != nullptr ? dynamic_cast<PluginInterfaceExt*>(create()) : nullptr;
        // A host instantiates an insert for its track's format before anything else; stereo here,
        // until start() learns the file's channels and rate.
        return instantiate(AAX_eStemFormat_Stereo, kInitialRate, error);
    }

    ~AaxEngine() override {
        instance_.reset();
        if (meta_ != nullptr) meta_->destroy();
        module_.reset();
    }

    std::string name() override { return effect_->names().empty() ? std::string() : effect_->names()[0]; }
    int parameterCount() override { return static_cast<int>(ids_.size()); }
    std::string parameterName(int index) override {
        AAX_CString name;
        if (!valid(index) || effects().GetParameterName(id(index), &name) != AAX_SUCCESS) return {};
        return name.StdString();
    }
    std::string parameterId(int index) override {
        return valid(index) ? ids_[static_cast<size_t>(index)] : "";
    }
    std::string parameterText(int index) override {
        if (!valid(index)) return {};
        if (meta_ == nullptr) return parameterEditText(index);
        char text[kParameterTextSize] = "";
        meta_->getParameterText(index, static_cast<float>(value(index)), text);
        return text;
    }
    std::string parameterEditText(int index) override {
        AAX_CString text;
        if (!valid(index) ||
            effects().GetParameterValueString(id(index), &text, kParameterTextSize) != AAX_SUCCESS)
            return {};
        return text.StdString();
    }
    bool setParameterFromText(int index, const std::string& text) override {
        double v = 0.0;
        if (!valid(index) ||
            effects().GetParameterValueFromString(id(index), &v, AAX_CString(text)) != AAX_SUCCESS)
            return false;
        // As the host's own control does it: the accepted value, then the packets to the plug-in.
        return instance_->setParameter(id(index), v) == AAX_SUCCESS;
    }
    // The insert's bypass: the data model's master bypass parameter, set by the host.
    bool setBypass(bool on, std::string* error) override {
        if (instance_->setBypass(on) != AAX_SUCCESS) {
            *error = "the plug-in has no master bypass";
            return false;
        }
        return true;
    }
    bool start(double sampleRate, int channels, int, std::string* error) override {
        if (channels != 1 && channels != 2) {
            *error = "unsupported channel count " + std::to_string(channels) + " (the plug-in takes 1 or 2)";
            return false;
        }
        const AAX_EStemFormat stem = channels == 1 ? AAX_eStemFormat_Mono : AAX_eStemFormat_Stereo;
        const float rate = static_cast<float>(sampleRate);
        if (stem != stem_ || rate != rate_) {
            // A track of another format or rate gets a new instance, which takes over the state.
            std::vector<uint8_t> state;
            if (!aaxhost::saveSession(*instance_, &state, error) || !instantiate(stem, rate, error) ||
                !aaxhost::loadSession(*instance_, state, kPluginChunkID, error))
                return false;
        }
        effects().NotificationReceived(AAX_eNotificationEvent_EnteringOfflineMode, nullptr, 0);
        return true;
    }
    int latency() override { return instance_->hostLatency(); }
    void process(float** inputs, float** outputs, int frames) override {
        instance_->render(inputs, outputs, frames, position_);
        position_ += frames;
    }

    // Every chunk of the data model and the insert's bypass, as an AAX host keeps them in a session.
    bool saveState(std::vector<uint8_t>* out, std::string* error) override {
        return aaxhost::saveSession(*instance_, out, error);
    }
    bool loadState(const std::vector<uint8_t>& in, std::string* error) override {
        return aaxhost::loadSession(*instance_, in, kPluginChunkID, error);
    }

private:
    bool instantiate(AAX_EStemFormat stem, float rate, std::string* error) {
        const aaxhost::ComponentDescriptor* component = nullptr;
        for (const aaxhost::ComponentDescriptor* c : effect_->components()) {
            const aaxhost::PropertyMap* p = c->properties();
            if (p != nullptr && p->value(AAX_eProperty_InputStemFormat) == stem &&
                p->value(AAX_eProperty_OutputStemFormat) == stem)
                component = c;
        }
        if (component == nullptr) {
            *error = "the plug-in has no " + std::string(stem == AAX_eStemFormat_Mono ? "mono" : "stereo") +
                     " component";
            return false;
        }
        instance_.reset();
        instance_ = aaxhost::Instance::open(*effect_, *component, rate, error);
        if (!instance_) return false;
        stem_ = stem;
        rate_ = rate;
        ids_.clear();
        AAX_CString bypass;
        effects().GetMasterBypassParameter(&bypass);
        int32_t count = 0;
        effects().GetNumberOfParameters(&count);
        for (int32_t i = 0; i < count; ++i) {
            AAX_CString parameter;
            if (effects().GetParameterIDFromIndex(i, &parameter) == AAX_SUCCESS && !(parameter == bypass))
                ids_.push_back(parameter.StdString());
        }
        return true;
    }
    AAX_IEffectParameters& effects() { return *instance_->parameters(); }
    bool valid(int index) const { return index >= 0 && index < static_cast<int>(ids_.size()); }
    const char* id(int index) const { return ids_[static_cast<size_t>(index)].c_str(); }
    double value(int index) {
        double v = 0.0;
        effects().GetParameterNormalizedValue(id(index), &v);
        return v;
    }

    std::unique_ptr<aaxhost::Module> module_;
    const aaxhost::EffectDescriptor* effect_ = nullptr;
    std::unique_ptr<aaxhost::Instance> instance_;
    PluginInterfaceExt* meta_ = nullptr;
    std::vector<std::string> ids_;  // the plug-in's parameters, in its order, without the bypass
    AAX_EStemFormat stem_ = AAX_eStemFormat_None;
    float rate_ = 0.0f;
    int64_t position_ = 0;
};

}  // namespace

std::unique_ptr<HostEngine> createAaxEngine(const std::string& bundlePath, std::string* error) {
    return openBundleEngine<AaxEngine>(bundlePath, "Vexo Limiter.aaxplugin", kBuiltBundle, "AAX", error);
}

}  // namespace vexo::host

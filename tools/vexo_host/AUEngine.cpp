// Engine that drives the plug-in through its Audio Unit bundle: the component registered from the
// bundle's Info.plist and opened through its entry, stream formats, a pull-input callback,
// renders in slices, parameters through the parameter calls and string properties, the state
// as class info.
#include "AUEngine.h"

#include <cstring>
#include <string>
#include <vector>

#include "AUHost.h"
#include "BundleLocation.h"
#include "corefoundation/CFHolder.h"
#include "corefoundation/CFString.h"
#include "vexo/PluginInterface.h"

namespace vexo::host {
namespace {

using vexo::cf::Holder;

#ifdef VEXO_BUILT_AU_BUNDLE
// Adapts an Audio Unit bundle to the HostEngine interface. Opening loads the bundle, creates a
// unit and builds a parameter list; callers then pass positions in that list, which are translated
// to the unit's own parameter IDs before each call. A second object made from the same bundle
// supplies ID strings and edit text and takes no part in rendering or state. start must succeed
// before process, because it fixes the channel count and prepares the unit.
constexpr const char* kBuiltBundle = VEXO_BUILT_AU_BUNDLE;
#else
// Null tells openBundleEngine that the build supplied no bundle path.
constexpr const char* kBuiltBundle = nullptr;
#endif

// Copies the string and leaves its ownership with the caller. CFStringGetCString fails rather than
// truncating, so text over 255 UTF-8 bytes gives an empty result, as null does.
std::string text(CFStringRef s) {
    char buffer[256];
    if (s == nullptr || !CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8)) return {};
    return buffer;
}

// Made ready by open: the other methods use bundle_ and unit_ without a null check, so an engine
// whose open failed can only be destroyed.
class AuEngine final : public HostEngine {
public:
    bool open(const std::string& bundlePath, std::string* error) {
        bundle_ = AUBundle::open(bundlePath, error);
        if (!bundle_) return false;
        OSStatus result = noErr;
        unit_ = AUHostUnit::open(bundle_->component(), &result);
        if (!unit_) {
            *error = "the component did not open (" + std::to_string(result) + ")";
            return false;
        }
        // Audio Units carry neither parameter id strings nor text without unit; the same bundle's
        // toolkit export answers those, and only those.
        auto create = reinterpret_cast<PluginInterface* (*)()>(bundle_->symbol("createToolkitPlugin"));
        // A null meta_ is accepted: IDs then read as empty, and the edit text falls back to the
        // unit's own text.
        meta_ = create != nullptr ? dynamic_cast<PluginInterfaceExt*>(create()) : nullptr;
        return readParameters(error);
    }

    ~AuEngine() override {
        // The unit and meta_ both run code from the bundle's module, so they go first. The bundle
        // also needs its unit closed before it can unregister the component and unload.
        unit_.reset();
        if (meta_ != nullptr) meta_->destroy();
        bundle_.reset();
    }

    // Audio Unit names read "Manufacturer: Product".
    std::string name() override {
        const std::string& n = bundle_->name();
        const size_t colon = n.find(": ");
        // The 2 skips the colon and the space: "A: B" gives "B". A name without that separator is
        // returned whole.
        return colon == std::string::npos ? n : n.substr(colon + 2);
    }
    int parameterCount() override { return static_cast<int>(params_.size()); }
    std::string parameterName(int index) override { return valid(index) ? params_[index].title : ""; }
    // The toolkit object is asked by the unit's parameter ID, not by list position. A bad index, a
    // missing toolkit object and a null answer all give an empty string.
    std::string parameterId(int index) override {
        const char* id =
            valid(index) && meta_ != nullptr ? meta_->getParameterId(params_[index].id) : nullptr;
        return id != nullptr ? id : "";
    }
    std::string parameterText(int index) override {
        if (!valid(index)) return {};
        // The local variable hides the method of the same name, hence the explicit this.
        const AudioUnitParameterValue value = this->value(index);
        AudioUnitParameterStringFromValue request{params_[index].id, &value, nullptr};
        if (get(kAudioUnitProperty_ParameterStringFromValue, &request) != noErr) return {};
        // The unit hands over a string that the caller must release; the holder does so after the
        // text is copied.
        Holder<CFStringRef> owned(request.outString);
        return text(owned.get());
    }
    std::string parameterEditText(int index) override {
        if (!valid(index) || meta_ == nullptr) return parameterText(index);
        char edit[kParameterTextSize] = "";
        meta_->getParameterEditText(static_cast<int32_t>(params_[index].id), value(index), edit);
        return edit;
    }
    // The plug-in itself parses the text, and the parsed value is then set. If parsing fails the
    // parameter keeps its value.
    bool setParameterFromText(int index, const std::string& value) override {
        if (!valid(index)) return false;
        Holder<CFStringRef> string(CFStringCreateWithCString(nullptr, value.c_str(), kCFStringEncodingUTF8));
        AudioUnitParameterValueFromString request{params_[index].id, string.get(), 0.0f};
        // A failed string creation leaves null in the request, but the first test stops it from
        // reaching the unit.
        if (!string || get(kAudioUnitProperty_ParameterValueFromString, &request) != noErr) return false;
        return AudioUnitSetParameter(unit_->get(), params_[index].id, kAudioUnitScope_Global, 0,
                                     request.outValue, 0) == noErr;
    }
    // The unit's bypass property, as a host's bypass switch sets it.
    bool setBypass(bool on, std::string* error) override {
        const UInt32 flag = on ? 1 : 0;
        if (AudioUnitSetProperty(unit_->get(), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0,
                                 &flag, sizeof flag) != noErr) {
            *error = "the plug-in has no bypass";
            return false;
        }
        return true;
    }
    // Layout and the offline flag are set before unit_->start, which initializes the unit.
    // channels_ is stored once the layout is accepted, so that process describes its buffers with
    // the same count.
    bool start(double sampleRate, int channels, int maxBlock, std::string* error) override {
        const UInt32 offline = 1;
        if ((channels != 1 && channels != 2) || unit_->setLayout(channels, channels) != noErr) {
            *error = "unsupported channel count " + std::to_string(channels) + " (the plug-in takes 1 or 2)";
            return false;
        }
        channels_ = channels;
        if (AudioUnitSetProperty(unit_->get(), kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global, 0,
                                 &offline, sizeof offline) != noErr ||
            unit_->start(sampleRate, maxBlock) != noErr) {
            *error = "the plug-in refused to start at " + std::to_string(sampleRate) + " Hz";
            return false;
        }
        return true;
    }
    int latency() override { return unit_->latencySamples(); }
    // Both arrays must hold channels_ pointers. frames may exceed the maxBlock given to start,
    // since the unit's render cuts the block into slices.
    void process(float** inputs, float** outputs, int frames) override {
        unit_->render(inputs, channels_, outputs, channels_, frames);
    }

    // The class info as an Audio Unit host keeps it in a project or an .aupreset file.
    bool saveState(std::vector<uint8_t>* out, std::string* error) override {
        if (unit_->saveState(out) != noErr) {
            *error = "the plug-in did not save its state";
            return false;
        }
        return true;
    }
    bool loadState(const std::vector<uint8_t>& in, std::string* error) override {
        if (unit_->loadState(in) != noErr) {
            *error = "the plug-in refused the state";
            return false;
        }
        return true;
    }

private:
    // The ID and title are read once at open. Values are not kept here but fetched from the unit
    // when needed.
    struct Param {
        AudioUnitParameterID id;
        std::string title;
    };

    bool readParameters(std::string* error) {
        // The first call gives the list's size in bytes and the second fills it: 12 bytes make
        // room for three 4-byte IDs. An empty list is valid and skips the second call.
        UInt32 size = 0;
        Boolean writable = false;
        if (AudioUnitGetPropertyInfo(unit_->get(), kAudioUnitProperty_ParameterList, kAudioUnitScope_Global,
                                     0, &size, &writable) != noErr) {
            *error = "the plug-in lists no parameters";
            return false;
        }
        std::vector<AudioUnitParameterID> ids(size / sizeof(AudioUnitParameterID));
        if (!ids.empty() && AudioUnitGetProperty(unit_->get(), kAudioUnitProperty_ParameterList,
                                                 kAudioUnitScope_Global, 0, ids.data(), &size) != noErr) {
            *error = "the plug-in lists no parameters";
            return false;
        }
        for (AudioUnitParameterID id : ids) {
            AudioUnitParameterInfo info{};
            UInt32 infoSize = sizeof info;
            // A parameter without readable info is left out, so later ones move up. A list
            // position may therefore differ from the plug-in's own order, which is why calls go
            // through the stored ID.
            if (AudioUnitGetProperty(unit_->get(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global,
                                     id, &info, &infoSize) != noErr)
                continue;
            // A name that comes with the release flag is the host's to release.
            Holder<CFStringRef> name(
                (info.flags & kAudioUnitParameterFlag_CFNameRelease) != 0 ? info.cfNameString : nullptr);
            // The text is copied while the holder is still alive. The plain name is a fixed array
            // that may be filled without a terminator, so strnlen bounds the read.
            params_.push_back({id, (info.flags & kAudioUnitParameterFlag_HasCFNameString) != 0
                                       ? text(info.cfNameString)
                                       : std::string(info.name, strnlen(info.name, sizeof info.name))});
        }
        return true;
    }
    // For requests whose struct carries both the question and the answer. The size comes from T,
    // so T must be exactly the struct that the property expects.
    template <class T>
    OSStatus get(AudioUnitPropertyID id, T* request) {
        UInt32 size = sizeof(T);
        return AudioUnitGetProperty(unit_->get(), id, kAudioUnitScope_Global, 0, request, &size);
    }
    // Does not check the index, so callers test valid first. A failed read leaves the initial 0.
    AudioUnitParameterValue value(int index) {
        AudioUnitParameterValue v = 0.0f;
        AudioUnitGetParameter(unit_->get(), params_[index].id, kAudioUnitScope_Global, 0, &v);
        return v;
    }
    bool valid(int index) const { return index >= 0 && index < static_cast<int>(params_.size()); }

    std::unique_ptr<AUBundle> bundle_;
    std::unique_ptr<AUHostUnit> unit_;
    PluginInterfaceExt* meta_ = nullptr;
    std::vector<Param> params_;
    int channels_ = 0;
};

}  // namespace

std::unique_ptr<HostEngine> createAuEngine(const std::string& bundlePath, std::string* error) {
    return openBundleEngine<AuEngine>(bundlePath, "Vexo Limiter.component", kBuiltBundle, "Audio Unit",
                                      error);
}

}  // namespace vexo::host

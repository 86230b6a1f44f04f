// A host driver for the AAX adapter: describes the effect into a recording collection, makes
// the data model through its factory procedure and renders through the component's process
// procedure with a context built from the component's fields, as an AAX host does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "AaxDescription.h"
#include "AaxPluginFactory.h"
#include "AaxStems.h"
#include "AaxWrapperParameters.h"
#include "HostDriver.h"
#include "aaxhost/Collection.h"
#include "aaxhost/Instance.h"
#include "aaxhost/Session.h"

namespace vexo::testing {

// The component of the collection's effect with these stems, preferring `buses` output groups;
// null when no component has the stems.
inline const aaxhost::ComponentDescriptor* findComponent(const aaxhost::Collection& collection,
                                                         int32_t inputStem, int32_t outputStem,
                                                         int32_t buses = 1) {
    if (collection.effects().empty()) return nullptr;
    const aaxhost::ComponentDescriptor* found = nullptr;
    for (const aaxhost::ComponentDescriptor* c : collection.effects()[0].second->components()) {
        const aaxhost::PropertyMap* p = c->properties();
        if (p == nullptr || p->value(AAX_eProperty_InputStemFormat) != inputStem ||
            p->value(AAX_eProperty_OutputStemFormat) != outputStem)
            continue;
        if (static_cast<int32_t>(c->auxOutputStems().size()) == buses - 1) return c;
        if (found == nullptr) found = c;
    }
    return found;
}

class AaxDriver final : public HostDriver {
public:
    // Describes with plug-ins from `make`, and makes the instance's data model (not initialised:
    // the layout is chosen first). Without a layout the plug-in's own configuration is used.
    bool open(PluginMaker make) override {
        const aax::ScopedPluginFactory factory(make);
        if (aax::describeEffect(&collection) != AAX_SUCCESS || collection.effects().empty()) return false;
        std::string error;
        instance = aaxhost::Instance::create(*collection.effects()[0].second, &error);
        if (!instance) return false;
        int32_t in = 0, out = 0, buses = 0;
        model()->plugin->getChannelConfig(&in, &out, &buses);
        component =
            findComponent(collection, aax::stemForMask(in != 0 ? in : out), aax::stemForMask(out), buses);
        return component != nullptr;
    }
    bool setLayout(int channels) override {
        const int32_t stem = channels == 1 ? AAX_eStemFormat_Mono : AAX_eStemFormat_Stereo;
        component = findComponent(collection, stem, stem);
        return component != nullptr && !instance->initialized();
    }
    // An AAX instance has no activation: the first start instantiates the algorithm.
    bool start(double sampleRate, int) override {
        return instance->initialized() ||
               instance->initialize(*component, static_cast<float>(sampleRate)) == AAX_SUCCESS;
    }
    void stop() override {}
    bool process(float* const* inputs, int inChannels, float* const* outputs, int outChannels,
                 int frames) override {
        std::vector<float*> in(static_cast<size_t>(instance->inputChannels()), nullptr);
        std::vector<float*> out(static_cast<size_t>(instance->outputChannels()), nullptr);
        for (int c = 0; c < inChannels && c < static_cast<int>(in.size()); ++c)
            in[static_cast<size_t>(c)] = inputs[c];
        for (int c = 0; c < outChannels && c < static_cast<int>(out.size()); ++c)
            out[static_cast<size_t>(c)] = outputs[c];
        instance->render(in.data(), out.data(), frames, clock);
        clock += frames;
        return true;
    }
    void setBypass(bool on) override { instance->setBypass(on); }
    bool isBypassed() override {
        double value = 0.0;
        return instance->parameters()->GetParameterNormalizedValue(cDefaultMasterBypassID, &value) ==
                   AAX_SUCCESS &&
               value >= 0.5;
    }
    int latencyNotices() override { return instance->controller().setLatencyCalls(); }
    int reportedLatency() override { return instance->hostLatency(); }
    // A host restores and saves only instantiated plug-ins.
    bool saveState(std::vector<uint8_t>* out) override {
        std::string error;
        return start(44100.0, 0) && aaxhost::saveSession(*instance, out, &error);
    }
    bool loadState(const std::vector<uint8_t>& in) override {
        std::string error;
        return start(44100.0, 0) && aaxhost::loadSession(*instance, in, aax::kPluginChunkID, &error);
    }
    std::vector<uint8_t> pack(const std::vector<uint8_t>& chunk) override {
        return aaxhost::makeSession({{aax::kPluginChunkID, chunk}}, false);
    }

    aax::AaxWrapperParameters* model() {
        return static_cast<aax::AaxWrapperParameters*>(instance->parameters());
    }

    aaxhost::Collection collection;
    const aaxhost::ComponentDescriptor* component = nullptr;
    std::unique_ptr<aaxhost::Instance> instance;
    int64_t clock = 0;
};

}  // namespace vexo::testing

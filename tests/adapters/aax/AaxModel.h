// One AAX data model on fake host services (controller, automation, transport), initialised
// for chosen stems, for tests that talk to the data model directly.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "AaxPluginFactory.h"
#include "AaxWrapperParameters.h"
#include "aaxhost/HostServices.h"

namespace vexo::testing {

// The model is declared after the services it points to, so it is destroyed before them, and the
// destructor's Uninitialize still finds them alive. Tests that need another host set it up through
// the constructor's arguments.
struct AaxModel {
    explicit AaxModel(aax::PluginFactoryFunction make = createPluginInstance,
                      AAX_EStemFormat in = AAX_eStemFormat_Stereo,
                      AAX_EStemFormat out = AAX_eStemFormat_Stereo,
                      aaxhost::AutomationDelegate::Mode mode = aaxhost::AutomationDelegate::Mode::Immediate,
                      const std::function<void(aaxhost::Controller&)>& setUp = {}) {
        controller.inputStem = in;
        controller.outputStem = out;
        // The hook runs after the stems are set and before Initialize, so it can override what the
        // model will read from the controller.
        if (setUp) setUp(controller);
        host.controller = &controller;
        host.automation = &automation;
        host.transport = &transport;
        automation.setMode(mode);
        {
            // The chosen factory is in force only inside this block, so it serves the plug-in made
            // with the model and leaves no trace for later models.
            const aax::ScopedPluginFactory factory(make);
            model.reset(static_cast<aax::AaxWrapperParameters*>(aax::newAaxWrapperParameters()));
        }
        automation.attach(model.get());
        initResult = model->Initialize(&host);
        // Delivers the first parameter values, as a host would before its first block.
        model->GenerateCoefficients();
    }
    ~AaxModel() { model->Uninitialize(); }

    PluginInterface& plugin() { return *model->plugin; }
    // The host's own change of a parameter: accepted, then dispatched.
    void hostSets(AAX_CParamID id, double value) {
        model->UpdateParameterNormalizedValue(id, value, AAX_eUpdateSource_Parameter);
        model->GenerateCoefficients();
    }
    // GetChunkSize, then GetChunk into exactly that much room.
    std::vector<uint8_t> chunk(AAX_CTypeID id) {
        // An empty vector comes back both for a failed call and for an empty chunk, so a test that
        // cares must check the contents.
        uint32_t size = 0;
        if (model->GetChunkSize(id, &size) != AAX_SUCCESS) return {};
        std::vector<uint8_t> memory(sizeof(AAX_SPlugInChunkHeader) + size);
        auto* c = reinterpret_cast<AAX_SPlugInChunk*>(memory.data());
        c->fSize = static_cast<int32_t>(size);
        if (model->GetChunk(id, c) != AAX_SUCCESS) return {};
        // The length is read again from fSize after the call, so the result has the size that
        // GetChunk left there.
        return std::vector<uint8_t>(memory.begin() + sizeof(AAX_SPlugInChunkHeader),
                                    memory.begin() + sizeof(AAX_SPlugInChunkHeader) + c->fSize);
    }
    AAX_Result setChunk(AAX_CTypeID id, const std::vector<uint8_t>& bytes) {
        // Empty input still gives a complete header with fSize 0. The header's other fields stay
        // zero.
        std::vector<uint8_t> memory(sizeof(AAX_SPlugInChunkHeader) + bytes.size());
        auto* c = reinterpret_cast<AAX_SPlugInChunk*>(memory.data());
        c->fSize = static_cast<int32_t>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), memory.begin() + sizeof(AAX_SPlugInChunkHeader));
        return model->SetChunk(id, c);
    }

    aaxhost::Controller controller;
    aaxhost::AutomationDelegate automation;
    aaxhost::Transport transport;
    aaxhost::Host host;
    std::unique_ptr<aax::AaxWrapperParameters> model;
    // A constructor cannot return the result, so it is kept for the test to check.
    AAX_Result initResult = AAX_SUCCESS;
};

}  // namespace vexo::testing

// One plug-in instance as a host runs it: the data model made through the effect's factory
// procedure, its services, and an algorithm context built from the component's fields, rendered
// through the component's process procedure (alone or with other instances in one range).
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "aax/EffectGUI.h"
#include "aax/EffectParameters.h"
#include "aaxhost/Collection.h"
#include "aaxhost/HostServices.h"

namespace aaxhost {

class Instance {
public:
    // Makes the data model through the effect's procedure 0, not yet initialised (a host knows the
    // plug-in before it knows the track's format); null with a reason on failure.
    static std::unique_ptr<Instance> create(const EffectDescriptor& effect, std::string* error);
    // create() and initialize() at once.
    static std::unique_ptr<Instance> open(const EffectDescriptor& effect,
                                          const ComponentDescriptor& component, float sampleRate,
                                          std::string* error);
    // Instantiates the component's algorithm, as a host does for a track: stems from the
    // component's properties 51 and 52, the context from its fields, then Initialize, the private
    // data and every port's first packet. The controller may be set up before (what it answers).
    AAX_Result initialize(const ComponentDescriptor& component, float sampleRate);
    bool initialized() const { return mComponent != nullptr; }
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    AAX_IEffectParameters* parameters() { return mEffect; }
    Controller& controller() { return mController; }
    AutomationDelegate& automation() { return mAutomation; }
    Transport& transport() { return mTransport; }
    Host& host() { return mHost; }
    const ComponentDescriptor& component() const { return *mComponent; }

    int32_t inputChannels() const;   // of the input stem (0 for None)
    int32_t outputChannels() const;  // the main stem and every auxiliary stem
    bool hasSideChain() const;
    // The latency the host knows: what SetSignalLatency last said, else the component's declared
    // contribution (property 56).
    int32_t hostLatency() const;

    // A change the host makes itself (its own control, automation, a restore): the accepted
    // value, then the packets.
    AAX_Result setParameter(AAX_CParamID id, double normalized);
    AAX_Result setBypass(bool bypassed) { return setParameter(cDefaultMasterBypassID, bypassed ? 1.0 : 0.0); }

    // The component's i-th local MIDI input node and its transport node; null when absent.
    MidiNode* midiInput(int index);
    MidiNode* transportNode() { return mTransportNode; }
    // Where the side chain sits among the inputs given to prepare; 0 for none.
    void setSideChainIndex(int32_t index) { mSideChainIndex = index; }

    // Fills the context for one block: input pointers (the side chain after the stem's
    // channels), output pointers, frames and clock. The pointer tables are the caller's.
    void prepare(float* const* inputs, float* const* outputs, int32_t frames, int64_t clock);
    void* context() { return mSlots.data(); }
    void render(float* const* inputs, float* const* outputs, int32_t frames, int64_t clock);
    // One process call for several prepared instances of one component.
    static void renderTogether(const std::vector<Instance*>& instances);

    // The latest value a data-in port received (zeros before the first packet).
    template <typename T>
    T port(AAX_CFieldIndex index) const {
        T value{};
        auto it = mStorage.find(index);
        if (it != mStorage.end() && it->second.size() * 8 >= sizeof(T))
            std::memcpy(&value, it->second.data(), sizeof(T));
        return value;
    }
    // The slot of a field as the algorithm sees it.
    void* slot(AAX_CFieldIndex index) const;

    // The GUI through the effect's procedure 1, initialised on services that answer this instance.
    AAX_IEffectGUI* openGui(std::string* error);
    void closeGui();

private:
    explicit Instance(const EffectDescriptor& effect) : mEffectDescriptor(effect) {}
    void buildContext();
    void deliver(AAX_CFieldIndex field, const void* data, uint32_t size);
    void* storage(AAX_CFieldIndex field, int32_t size);

    static constexpr AAX_CFieldIndex mSideChainField = 1;
    const EffectDescriptor& mEffectDescriptor;
    const ComponentDescriptor* mComponent = nullptr;
    Controller mController;
    AutomationDelegate mAutomation;
    Transport mTransport;
    Host mHost;
    Host mGuiHost;
    std::vector<void*> mSlots;
    std::map<AAX_CFieldIndex, std::vector<uint64_t>> mStorage;  // 8-byte aligned field data
    std::vector<std::unique_ptr<MidiNode>> mNodes;
    std::vector<MidiNode*> mMidiInputs;
    MidiNode* mTransportNode = nullptr;
    int32_t mFrames = 0;
    int64_t mClock = 0;
    float mSampleRate = 44100.0f;
    int32_t mSideChainIndex = 0;
    AAX_CEffectParameters* mEffect = nullptr;
    AAX_CEffectGUI* mGui = nullptr;
};

}  // namespace aaxhost

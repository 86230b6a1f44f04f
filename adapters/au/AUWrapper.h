// The Audio Unit face of the plug-in: one AU SDK effect (that also takes MIDI) per unit, owning
// its plug-in and translating properties, parameters, state, channel layouts and rendering.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "AUChannelLayouts.h"
#include "AUViewSeam.h"
#include "audiotoolbox/AudioUnitUtilities.h"
#include "audiounit/AUMIDIEffectBase.h"
#include "common/ChannelRouter.h"
#include "common/DelayedBypass.h"
#include "common/EchoGuard.h"
#include "common/HostEvents.h"
#include "common/LatencyWatcher.h"
#include "vexo/PluginInterface.h"
#include "vexo/ProductIdentity.h"

namespace vexo::au {

using PluginMaker = PluginInterface* (*)();

// Properties private to this bundle: the editor view factory reaches the objects behind a unit
// through them. They carry raw pointers and mean something only inside the process.
constexpr AudioUnitPropertyID kAudioUnitProperty_PluginInterface = 0x1A45FFE9;
constexpr AudioUnitPropertyID kAudioUnitProperty_Wrapper = 0x1A45FFEA;

// 0x00020000 for version 2.0.
constexpr OSStatus kAUWrapperVersion = kVersionNumber;

class AUWrapper final : public AUMIDIEffectBase, private adapters::HostEvents {
public:
    // One supported channel configuration of the plug-in.
    struct ChannelConfig {
        SpeakerMask input;
        SpeakerMask output;
        int32_t outputBuses;
        bool operator==(const ChannelConfig&) const = default;
    };
    static constexpr int32_t kMaxChannelInfos = 256;

    // The plug-in comes from `makePlugin`, so tests can put another one behind the same adapter;
    // the Cocoa editor view from `views` (not owned, lives as long as the process), none without.
    explicit AUWrapper(AudioComponentInstance instance, PluginMaker makePlugin = createPluginInstance,
                       const AUViewLayer* views = nullptr);
    ~AUWrapper() override;

    // The Component Manager entry over plug-ins from `makePlugin` and views from `views`: the open
    // request makes, finishes and stores one wrapper, every other request goes to the SDK's
    // dispatcher; every exception becomes the result (memFullErr, an OSStatus or OSErr as its
    // value, -1 for anything else).
    static ComponentResult entry(ComponentParameters* params, AUWrapper* storage, PluginMaker makePlugin,
                                 const AUViewLayer* views = nullptr);

    // ComponentBase / AUBase / AUEffectBase
    OSStatus Version() override { return kAUWrapperVersion; }
    OSStatus Initialize() override;
    void Cleanup() override;
    OSStatus Reset(AudioUnitScope inScope, AudioUnitElement inElement) override;
    OSStatus GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                             UInt32& outDataSize, Boolean& outWritable) override;
    OSStatus GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                         void* outData) override;
    OSStatus SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                         const void* inData, UInt32 inDataSize) override;
    OSStatus GetParameter(AudioUnitParameterID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                          AudioUnitParameterValue& outValue) override;
    OSStatus SetParameter(AudioUnitParameterID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                          AudioUnitParameterValue inValue, UInt32 inBufferOffsetInFrames) override;
    OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                    UInt32 inNumberFrames) override;
    OSStatus GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                              AudioUnitParameterInfo& outParameterInfo) override;
    OSStatus SaveState(CFPropertyListRef* outData) override;
    OSStatus RestoreState(CFPropertyListRef inData) override;
    OSStatus GetPresets(CFArrayRef* outData) const override;
    Float64 GetLatency() override;
    Float64 GetTailTime() override;
    bool SupportsTail() override;
    bool StreamFormatWritable(AudioUnitScope scope, AudioUnitElement element) override;
    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
    AUElement* CreateElement(AudioUnitScope scope, AudioUnitElement element) override;
    OSStatus ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags, const AudioBufferList& inBuffer,
                                AudioBufferList& outBuffer, UInt32 inFramesToProcess) override;

    // For the editor view, the elements and tests.
    PluginInterface* plugin() const { return plugin_.get(); }
    const AUViewLayer* viewLayer() const { return views_; }
    // Set by parameter changes and state loads on any thread; read and cleared by the view's timer.
    std::atomic<bool>& editorRefreshFlag() { return editorRefresh_; }
    HostKind hostKind() const { return hostKind_; }
    const std::vector<ChannelConfig>& configurations() const { return configurations_; }
    const ChannelMap& inputChannelMap() const { return inputMap_; }
    const ChannelMap& outputChannelMap() const { return outputMap_; }
    uint32_t openGestures() const { return openGestures_.load(std::memory_order_acquire); }

protected:
    OSStatus HandleMidiEvent(UInt8 inStatus, UInt8 inChannel, UInt8 inData1, UInt8 inData2,
                             UInt32 inStartFrame) override;
    OSStatus HandleSysEx(const UInt8* inData, UInt32 inLength) override;
    // The SDK's undelayed bypass copy is never used: ProcessBufferLists runs in bypass too and
    // keeps the bypassed output in time with the latency.
    bool ShouldBypassEffect() override { return false; }

private:
    struct DestroyPlugin {
        void operator()(PluginInterface* p) const;
    };

    // adapters::HostEvents: the plug-in's host callbacks.
    void parameterChanged(int32_t index, float value) override;
    void editBegan(int32_t index) override;
    void editEnded(int32_t index) override;
    void stateLoaded() override;
    bool timeRequested(TimeInfo& info) override;

    void readHostName();
    void buildConfigurations();
    void setUpElements();
    bool isSupported(SpeakerMask in, SpeakerMask out, int32_t buses);
    OSStatus negotiateConfiguration();
    void checkLatency();
    void sendParameterEvent(AudioUnitEventType type, int32_t index);
    Float64 outputSampleRate();
    void routeInputs(const AudioBufferList& in);
    void routeOutputs(AudioBufferList& out);

    // Properties answered here (global scope only).
    OSStatus parameterStringFromValue(void* data);
    OSStatus parameterValueFromString(void* data);

    AudioBufferList* sideChainBuffers_ = nullptr;  // this render call's side-chain input, not owned
    const AUViewLayer* views_;                     // null: no Cocoa UI
    std::atomic<bool> editorRefresh_{false};
    std::unique_ptr<PluginInterface, DestroyPlugin> plugin_;
    int64_t samplePosition_ = 0;
    uint32_t offline_ = 0;
    adapters::LatencyWatcher latency_;
    SMPTETime lastSmpte_{};
    // Parameter indices (below 32, the plug-in's limit) whose edit gesture is open. The editor
    // opens and closes gestures on the main thread while changes arrive from any thread.
    std::atomic<uint32_t> openGestures_{0};
    // Above 0 on a thread while it hands the host's own value or state to the plug-in.
    adapters::EchoDepth hostSetDepth_;
    adapters::ChannelRouter router_;
    adapters::DelayedBypass bypass_;
    std::atomic<bool> clearBypassDelay_{false};  // asked by Reset, done by the next render
    AUChannelInfo channelInfo_[kMaxChannelInfos] = {};
    int32_t channelInfoCount_ = 0;
    std::vector<ChannelConfig> configurations_;
    ChannelMap inputMap_{0, 1, 2, 3, 4, 5, 6, 7};
    ChannelMap outputMap_{0, 1, 2, 3, 4, 5, 6, 7};
    HostKind hostKind_ = HostKind::Other;
};

}  // namespace vexo::au

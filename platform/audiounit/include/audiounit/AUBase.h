// The base of every Audio Unit: elements and scopes, lifecycle, property and parameter requests,
// property listeners, rendering with render notifications, the class-info state, and the decoding
// of Audio Unit requests from the Component Manager.
//
// Errors leave the operations as OSStatus exceptions (COMPONENT_THROW); the dispatcher and
// DoRender return them as results. Threads: rendering runs on the host's render thread and must
// not overlap initialising, cleaning up, format changes or new host call-backs, as on the
// platform; parameter values, bypass, resets and render notifications are safe from any thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "audiotoolbox/AudioUnitProperties.h"
#include "audiounit/AUInputElement.h"
#include "audiounit/AUOutputElement.h"
#include "audiounit/ComponentBase.h"
#include "corefoundation/CFDictionary.h"

// The SDK's default slice size: room for 512 frames at 44.1 kHz resampled from 96 kHz.
enum { kAUDefaultMaxFramesPerSlice = 1156 };
#define kAUDefaultSampleRate 44100.0

class AUBase : public ComponentBase, public AUElementCreator {
public:
    static constexpr Float64 kNoLastRenderedSampleTime = -1.0;

    AUBase(AudioComponentInstance inInstance, UInt32 numInputElements, UInt32 numOutputElements,
           UInt32 numGroupElements = 0);
    ~AUBase() override;

    void PostConstructor() override { CreateElements(); }
    // Cleans up an initialised unit before it is deleted.
    void PreDestructor() override;

    // Creates the elements the constructor was told of; does nothing once done.
    void CreateElements();
    virtual void CreateExtendedElements() {}

    // Lifecycle --------------------------------------------------------------------------------
    // Initialize, then the buffers; does nothing when already initialised.
    virtual OSStatus DoInitialize();
    virtual void DoCleanup();
    virtual OSStatus DoReset(AudioUnitScope inScope, AudioUnitElement inElement);
    virtual OSStatus Initialize() { return noErr; }
    virtual void Cleanup() {}
    virtual OSStatus Reset(AudioUnitScope, AudioUnitElement) { return noErr; }
    bool IsInitialized() const { return mInitialized.load(std::memory_order_acquire); }
    bool HasBegunInitializing() const { return mHasBegunInitializing; }

    // Properties -------------------------------------------------------------------------------
    // The standard properties are answered here; the others go to the virtual GetPropertyInfo,
    // GetProperty and SetProperty, which subclasses override.
    virtual OSStatus DispatchGetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                             AudioUnitElement inElement, UInt32& outDataSize,
                                             Boolean& outWritable);
    virtual OSStatus DispatchGetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                         AudioUnitElement inElement, void* outData);
    virtual OSStatus DispatchSetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                         AudioUnitElement inElement, const void* inData, UInt32 inDataSize);
    virtual OSStatus DispatchRemovePropertyValue(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                                 AudioUnitElement inElement);
    virtual OSStatus GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                     AudioUnitElement inElement, UInt32& outDataSize, Boolean& outWritable);
    virtual OSStatus GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                 void* outData);
    virtual OSStatus SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                 const void* inData, UInt32 inDataSize);
    virtual OSStatus RemovePropertyValue(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                         AudioUnitElement inElement);

    virtual OSStatus AddPropertyListener(AudioUnitPropertyID inID, AudioUnitPropertyListenerProc inProc,
                                         void* inProcRefCon);
    virtual OSStatus RemovePropertyListener(AudioUnitPropertyID inID, AudioUnitPropertyListenerProc inProc,
                                            void* inProcRefCon, bool refConSpecified);
    // Calls the listeners of the property, on the calling thread.
    void PropertyChanged(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement);

    virtual OSStatus SetRenderNotification(AURenderCallback inProc, void* inRefCon);
    virtual OSStatus RemoveRenderNotification(AURenderCallback inProc, void* inRefCon);

    // Parameters -------------------------------------------------------------------------------
    virtual OSStatus GetParameter(AudioUnitParameterID inID, AudioUnitScope inScope,
                                  AudioUnitElement inElement, AudioUnitParameterValue& outValue);
    virtual OSStatus SetParameter(AudioUnitParameterID inID, AudioUnitScope inScope,
                                  AudioUnitElement inElement, AudioUnitParameterValue inValue,
                                  UInt32 inBufferOffsetInFrames);
    virtual bool CanScheduleParameters() const = 0;
    // Immediate events set their value now; a ramp sets its end value (no sub-slice ramps).
    virtual OSStatus ScheduleParameter(const AudioUnitParameterEvent* inParameterEvent, UInt32 inNumEvents);
    // The ids of the scope's element with the most parameters.
    virtual OSStatus GetParameterList(AudioUnitScope inScope, AudioUnitParameterID* outParameterList,
                                      UInt32& outNumParameters);
    virtual OSStatus GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                      AudioUnitParameterInfo& outParameterInfo);
    virtual OSStatus GetParameterValueStrings(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                              CFArrayRef* outStrings);

    // Rendering --------------------------------------------------------------------------------
    // Checks the call, fires render notifications and renders the bus into ioData; every error,
    // thrown or returned, comes back as the result and as the last render error.
    OSStatus DoRender(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                      UInt32 inBusNumber, UInt32 inNumberFrames, AudioBufferList& ioData);
    virtual OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                            UInt32 inNumberFrames);
    // Renders once per time stamp: a second bus of the same slice is served from the first render.
    virtual OSStatus RenderBus(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                               UInt32 inBusNumber, UInt32 inNumberFrames);
    bool NeedsToRender(const AudioTimeStamp& inTimeStamp);
    OSStatus PullInput(UInt32 inBusNumber, AudioUnitRenderActionFlags& ioActionFlags,
                       const AudioTimeStamp& inTimeStamp, UInt32 inNumberFrames);
    OSStatus GetLastRenderError() const { return mLastRenderError.load(std::memory_order_relaxed); }

    // State ------------------------------------------------------------------------------------
    // A new mutable dictionary (version, type, subtype, manufacturer, parameter data, preset name,
    // element names) the caller owns.
    virtual OSStatus SaveState(CFPropertyListRef* outData);
    // Checks the dictionary's version, subtype and manufacturer, then restores parameters, preset
    // name and element names. Damaged data gives kAudioUnitErr_InvalidPropertyValue and changes
    // nothing.
    virtual OSStatus RestoreState(CFPropertyListRef inData);
    virtual OSStatus GetPresets(CFArrayRef* outData) const;
    virtual OSStatus NewFactoryPresetSet(const AUPreset& inNewFactoryPreset);
    virtual OSStatus NewCustomPresetSet(const AUPreset& inNewCustomPreset);
    // Takes the preset's name (retained) as the current preset's.
    void SetAFactoryPresetAsCurrent(const AUPreset& inPreset);
    AUPreset GetCurrentPreset() const { return mCurrentPreset; }

    // Unit information -------------------------------------------------------------------------
    virtual Float64 GetLatency() { return 0.0; }
    virtual Float64 GetTailTime() { return 0.0; }
    virtual bool SupportsTail() { return false; }
    virtual bool StreamFormatWritable(AudioUnitScope scope, AudioUnitElement element) = 0;
    // 0: the unit publishes no channel table.
    virtual UInt32 SupportedNumChannels(const AUChannelInfo** outInfo);
    // Native float32 linear PCM, non-interleaved unless mono, with a finite rate of 0 or more.
    virtual bool ValidFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                             const CAStreamBasicDescription& inNewFormat);
    static bool FormatIsCanonical(const CAStreamBasicDescription& format);
    // Sets the element's format and tells listeners; the element's refusal is the result.
    virtual OSStatus ChangeStreamFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                                        const CAStreamBasicDescription& inPrevFormat,
                                        const CAStreamBasicDescription& inNewFormat);
    // These four ask the input or output element (kAudioUnitErr_InvalidElement without one).
    virtual UInt32 GetChannelLayoutTags(AudioUnitScope scope, AudioUnitElement element,
                                        AudioChannelLayoutTag* outLayoutTags);
    virtual UInt32 GetAudioChannelLayout(AudioUnitScope scope, AudioUnitElement element,
                                         AudioChannelLayout* outLayoutPtr, Boolean& outWritable);
    virtual OSStatus SetAudioChannelLayout(AudioUnitScope scope, AudioUnitElement element,
                                           const AudioChannelLayout* inLayout);
    virtual OSStatus RemoveAudioChannelLayout(AudioUnitScope scope, AudioUnitElement element);
    virtual bool BusCountWritable(AudioUnitScope) { return false; }
    virtual OSStatus SetBusCount(AudioUnitScope inScope, UInt32 inCount);

    // Elements ---------------------------------------------------------------------------------
    AUElement* CreateElement(AudioUnitScope scope, AudioUnitElement element) override;
    // Global, input, output and group scopes; any other gives kAudioUnitErr_InvalidScope.
    AUScope& GetScope(AudioUnitScope inScope);
    AUScope& GlobalScope() { return mScopes[kAudioUnitScope_Global]; }
    AUScope& Inputs() { return mScopes[kAudioUnitScope_Input]; }
    AUScope& Outputs() { return mScopes[kAudioUnitScope_Output]; }
    AUScope& Groups() { return mScopes[kAudioUnitScope_Group]; }
    AUElement* Globals() { return mScopes[kAudioUnitScope_Global].SafeGetElement(0); }
    // The global scope always has exactly one element.
    void SetNumberOfElements(AudioUnitScope inScope, UInt32 numElements);
    AUElement* GetElement(AudioUnitScope inScope, AudioUnitElement inElement) {
        return GetScope(inScope).GetElement(inElement);
    }
    AUIOElement* GetIOElement(AudioUnitScope inScope, AudioUnitElement inElement) {
        return GetScope(inScope).GetIOElement(inElement);
    }
    AUElement* SafeGetElement(AudioUnitScope inScope, AudioUnitElement inElement) {
        return GetScope(inScope).SafeGetElement(inElement);
    }
    AUInputElement* GetInput(AudioUnitElement inElement) {
        return static_cast<AUInputElement*>(Inputs().GetIOElement(inElement));
    }
    AUOutputElement* GetOutput(AudioUnitElement inElement) {
        return static_cast<AUOutputElement*>(Outputs().GetIOElement(inElement));
    }
    bool HasInput(AudioUnitElement inElement);
    const CAStreamBasicDescription& GetStreamFormat(AudioUnitScope inScope, AudioUnitElement inElement) {
        return GetIOElement(inScope, inElement)->GetStreamFormat();
    }

    virtual void SetMaxFramesPerSlice(UInt32 nFrames);
    UInt32 GetMaxFramesPerSlice() const { return mMaxFramesPerSlice; }
    virtual void ReallocateBuffers();
    void DeallocateIOBuffers();

    // Host call-backs: kAudioUnitErr_CannotDoInCurrentContext when the host gave no such procedure.
    OSStatus CallHostBeatAndTempo(Float64* outCurrentBeat, Float64* outCurrentTempo);
    OSStatus CallHostMusicalTimeLocation(UInt32* outDeltaSampleOffsetToNextBeat,
                                         Float32* outTimeSig_Numerator, UInt32* outTimeSig_Denominator,
                                         Float64* outCurrentMeasureDownBeat);
    OSStatus CallHostTransportState(Boolean* outIsPlaying, Boolean* outTransportStateChanged,
                                    Float64* outCurrentSampleInTimeLine, Boolean* outIsCycling,
                                    Float64* outCycleStartBeat, Float64* outCycleEndBeat);

    UInt32 AudioUnitAPIVersion() const { return 2; }
    CFStringRef GetContextName() const { return mContextName; }

    // Decodes Audio Unit requests into the operations above; other selectors go to ComponentBase.
    static OSStatus ComponentEntryDispatch(ComponentParameters* params, AUBase* This);

protected:
    void SetInputCallback(UInt32 inPropertyID, AudioUnitElement inElement, AURenderCallback inProc,
                          void* inRefCon);
    virtual OSStatus SetConnection(const AudioUnitConnection& inConnection);
    bool IsStreamFormatWritable(AudioUnitScope scope, AudioUnitElement element);
    OSStatus DoRenderBus(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                         UInt32 inBusNumber, AUOutputElement* theOutput, UInt32 inNumberFrames,
                         AudioBufferList& ioData);

    HostCallbackInfo mHostCallbackInfo{};
    CFStringRef mContextName = nullptr;

private:
    struct PropertyListener {
        AudioUnitPropertyID propertyID;
        AudioUnitPropertyListenerProc listenerProc;
        void* listenerRefCon;
    };
    struct RenderNotification {
        AURenderCallback proc;
        void* refCon;
    };

    void CallRenderNotifications(AudioUnitRenderActionFlags flags, const AudioTimeStamp& inTimeStamp,
                                 UInt32 inBusNumber, UInt32 inNumberFrames, AudioBufferList& ioData);

    const UInt32 mInitNumInputEls, mInitNumOutputEls, mInitNumGroupEls;
    bool mElementsCreated = false;
    std::atomic<bool> mInitialized{false};
    bool mHasBegunInitializing = false;
    bool mBuffersAllocated = false;
    AUScope mScopes[4];
    UInt32 mMaxFramesPerSlice = kAUDefaultMaxFramesPerSlice;
    std::atomic<OSStatus> mLastRenderError{noErr};
    // Written by renders and by resets, which a host may send from another thread.
    std::atomic<Float64> mLastRenderedSampleTime{kNoLastRenderedSampleTime};
    AUPreset mCurrentPreset{-1, nullptr};

    // Listeners change on the main thread and may be called from the render thread (a latency
    // change); the recursive lock lets a listener use the unit, and removal wait for a call.
    std::recursive_mutex mListenerLock;
    std::vector<PropertyListener> mPropertyListeners;

    // Render notifications are read on every render, so readers take no lock: each change
    // publishes a new list, and old lists live until the unit does.
    std::mutex mRenderNotifyLock;
    std::vector<std::unique_ptr<const std::vector<RenderNotification>>> mRenderNotifyLists;
    std::atomic<const std::vector<RenderNotification>*> mRenderNotifications{nullptr};
};

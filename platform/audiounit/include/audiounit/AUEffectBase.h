// The base of effect units: one input and one output bus, bypass, in-place processing, and a render
// that pulls input 0 and hands both buffer lists to ProcessBufferLists.
#pragma once

#include <atomic>

#include "audiounit/AUBase.h"

class AUEffectBase : public AUBase {
public:
    AUEffectBase(AudioComponentInstance audioUnit, bool inProcessesInPlace = true);

    // Checks the channel counts of input 0 and output 0 against SupportedNumChannels (or, without a
    // table, that they agree); a unit without input elements counts 0 input channels.
    OSStatus Initialize() override;
    void Cleanup() override;
    OSStatus Reset(AudioUnitScope inScope, AudioUnitElement inElement) override;

    // Bypass and in-place processing, in the global scope.
    OSStatus GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                             UInt32& outDataSize, Boolean& outWritable) override;
    OSStatus GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                         void* outData) override;
    OSStatus SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                         const void* inData, UInt32 inDataSize) override;

    // Formats may change only while the unit is not initialised.
    bool StreamFormatWritable(AudioUnitScope scope, AudioUnitElement element) override;
    OSStatus ChangeStreamFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                                const CAStreamBasicDescription& inPrevFormat,
                                const CAStreamBasicDescription& inNewFormat) override;

    // Pulls input 0; with bypass on, copies it to the output (a mono input feeds every output
    // buffer), otherwise calls ProcessBufferLists. kAudioUnitErr_NoConnection without input.
    OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                    UInt32 inNumberFrames) override;
    // The effect's processing; subclasses override it (signal kernels are not offered), the base
    // answers kAudio_UnimplementedError.
    virtual OSStatus ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags,
                                        const AudioBufferList& inBuffer, AudioBufferList& outBuffer,
                                        UInt32 inFramesToProcess);

    Float64 GetSampleRate() { return GetOutput(0)->GetStreamFormat().mSampleRate; }
    UInt32 GetNumberOfChannels() { return GetOutput(0)->GetStreamFormat().mChannelsPerFrame; }

    using AUBase::GetParameter;
    using AUBase::SetParameter;
    // Global parameters by id.
    void SetParameter(AudioUnitParameterID paramID, AudioUnitParameterValue value) {
        Globals()->SetParameter(paramID, value);
    }
    AudioUnitParameterValue GetParameter(AudioUnitParameterID paramID) {
        return Globals()->GetParameter(paramID);
    }
    bool CanScheduleParameters() const override { return true; }

    bool IsBypassEffect() const { return mBypassEffect.load(std::memory_order_acquire); }
    virtual void SetBypassEffect(bool inFlag) { mBypassEffect.store(inFlag, std::memory_order_release); }
    void SetParamHasSampleRateDependency(bool inFlag) { mParamSRDep = inFlag; }
    bool GetParamHasSampleRateDependency() const { return mParamSRDep; }
    bool ProcessesInPlace() const { return mProcessesInPlace.load(std::memory_order_acquire); }
    void SetProcessesInPlace(bool inProcessesInPlace) { mProcessesInPlace.store(inProcessesInPlace); }

protected:
    virtual bool ShouldBypassEffect() { return IsBypassEffect(); }

private:
    std::atomic<bool> mBypassEffect{false};
    bool mParamSRDep = false;
    std::atomic<bool> mProcessesInPlace;
    AUInputElement* mMainInput = nullptr;
    AUOutputElement* mMainOutput = nullptr;
};

// Effect units: the channel check at initialisation, bypass and in-place processing, render.
#include "audiounit/AUEffectBase.h"

#include "audiounit/PropertyData.h"

using vexo::au::readValue;
using vexo::au::writeValue;

// Runs an effect with one input and one output. Initialize looks up both elements, keeps them in
// mMainInput and mMainOutput and accepts or refuses their channel counts; Cleanup drops them
// again. Between the two, Render pulls the input and then either passes it through or gives it to
// ProcessBufferLists, which a concrete effect overrides. The bypass and in-place settings steer
// that path and are exposed as global properties; other requests go on to AUBase.
AUEffectBase::AUEffectBase(AudioComponentInstance audioUnit, bool inProcessesInPlace)
    : AUBase(audioUnit, 1, 1), mProcessesInPlace(inProcessesInPlace) {}

namespace {

template <class Element>
Element* ioElement(AUScope& scope) {
    AUElement* e = scope.GetElement(0);
    AUIOElement* io = e != nullptr ? e->AsIOElement() : nullptr;
    // The cast is unchecked, so the type asked for must fit the scope: input elements from
    // Inputs(), output elements from Outputs(). A null pointer stays null.
    return static_cast<Element*>(io);
}

}  // namespace

OSStatus AUEffectBase::Initialize() {
    mMainInput = ioElement<AUInputElement>(Inputs());
    mMainOutput = ioElement<AUOutputElement>(Outputs());
    // An output is required, while a missing input merely counts as 0 channels in the checks
    // below.
    if (mMainOutput == nullptr) return kAudioUnitErr_InvalidElement;
    const SInt32 ins = mMainInput != nullptr ? static_cast<SInt32>(mMainInput->NumberChannels()) : 0;
    const SInt32 outs = static_cast<SInt32>(mMainOutput->NumberChannels());
    const AUChannelInfo* table = nullptr;
    const UInt32 n = SupportedNumChannels(&table);
    // Two in and two out pass here, one in and two out do not; an effect that changes the channel
    // count needs a table.
    if (n == 0 || table == nullptr) {
        // Without a table, an effect takes as many channels out as in.
        return (ins == outs && outs != 0) ? noErr : OSStatus{kAudioUnitErr_FormatNotSupported};
    }
    // One matching row is enough, and the order of rows does not affect the outcome.
    for (UInt32 i = 0; i < n; ++i) {
        const SInt32 wantIn = table[i].inChannels, wantOut = table[i].outChannels;
        if (wantIn < 0 && wantOut < 0) {
            // -1/-2 either way: any counts; -1/-1: any count, the same on both sides.
            if ((wantIn == -1 && wantOut == -2) || (wantIn == -2 && wantOut == -1)) return noErr;
            if (wantIn == -1 && wantOut == -1 && ins == outs) return noErr;
            // An unequal pair fails only this -1/-1 row; a later row may still accept it.
            continue;
        }
        // Here -1 on one side leaves that side free. A row of -1 in and 2 out accepts 5 in with 2
        // out, but not 5 in with 1 out.
        const bool inMatch = ins == wantIn || wantIn == -1;
        const bool outMatch = outs == wantOut || wantOut == -1;
        if (inMatch && outMatch) return noErr;
    }
    return kAudioUnitErr_FormatNotSupported;
}

void AUEffectBase::Cleanup() {
    // Render tests these pointers and reports an uninitialized unit once they are null.
    mMainInput = nullptr;
    mMainOutput = nullptr;
}

OSStatus AUEffectBase::Reset(AudioUnitScope inScope, AudioUnitElement inElement) {
    return AUBase::Reset(inScope, inElement);
}

OSStatus AUEffectBase::GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                       AudioUnitElement inElement, UInt32& outDataSize,
                                       Boolean& outWritable) {
    // Both switches are plain 32-bit values and exist only in the global scope; in another scope
    // the same ids are left to the base class.
    if (inScope == kAudioUnitScope_Global &&
        (inID == kAudioUnitProperty_BypassEffect || inID == kAudioUnitProperty_InPlaceProcessing)) {
        outDataSize = sizeof(UInt32);
        outWritable = true;
        return noErr;
    }
    return AUBase::GetPropertyInfo(inID, inScope, inElement, outDataSize, outWritable);
}

OSStatus AUEffectBase::GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                   AudioUnitElement inElement, void* outData) {
    if (inScope == kAudioUnitScope_Global) {
        if (inID == kAudioUnitProperty_BypassEffect) {
            writeValue(outData, static_cast<UInt32>(IsBypassEffect()));
            return noErr;
        }
        if (inID == kAudioUnitProperty_InPlaceProcessing) {
            writeValue(outData, static_cast<UInt32>(ProcessesInPlace()));
            return noErr;
        }
    }
    return AUBase::GetProperty(inID, inScope, inElement, outData);
}

OSStatus AUEffectBase::SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                   AudioUnitElement inElement, const void* inData, UInt32 inDataSize) {
    if (inScope == kAudioUnitScope_Global) {
        if (inID == kAudioUnitProperty_BypassEffect) {
            // The size is checked before the value is read. Longer data is accepted, and only its
            // first four bytes count.
            if (inDataSize < sizeof(UInt32)) return kAudioUnitErr_InvalidPropertyValue;
            const bool on = readValue<UInt32>(inData) != 0;
            // Setting the value it already has does nothing, so a host repeating "off" does not
            // reset a running effect and cut its tail.
            if (on != IsBypassEffect()) {
                // Leaving bypass starts the effect from silence, not from stale state.
                if (!on && IsInitialized()) Reset(kAudioUnitScope_Global, 0);
                // Changed after the reset, so IsBypassEffect still reports true while the old
                // state is being cleared.
                SetBypassEffect(on);
            }
            return noErr;
        }
        if (inID == kAudioUnitProperty_InPlaceProcessing) {
            if (inDataSize < sizeof(UInt32)) return kAudioUnitErr_InvalidPropertyValue;
            SetProcessesInPlace(readValue<UInt32>(inData) != 0);
            return noErr;
        }
    }
    return AUBase::SetProperty(inID, inScope, inElement, inData, inDataSize);
}

// Initialize checks the channel counts once, so formats stay fixed until the unit is
// uninitialized.
bool AUEffectBase::StreamFormatWritable(AudioUnitScope, AudioUnitElement) { return !IsInitialized(); }

OSStatus AUEffectBase::ChangeStreamFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                                          const CAStreamBasicDescription& inPrevFormat,
                                          const CAStreamBasicDescription& inNewFormat) {
    const OSStatus result = AUBase::ChangeStreamFormat(inScope, inElement, inPrevFormat, inNewFormat);
    // Announced only once the base class has accepted the format. With mParamSRDep set, going from
    // 44100 to 48000 makes hosts reread the parameter list; a new channel count at the same rate
    // does not.
    if (result == noErr && mParamSRDep && inPrevFormat.mSampleRate != inNewFormat.mSampleRate)
        PropertyChanged(kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0);
    return result;
}

OSStatus AUEffectBase::Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                              UInt32 inNumberFrames) {
    if (!HasInput(0)) return kAudioUnitErr_NoConnection;
    if (mMainInput == nullptr || mMainOutput == nullptr) return kAudioUnitErr_Uninitialized;
    // The input shares ioActionFlags with this call, so a silence flag set upstream reaches the
    // processing below.
    OSStatus result = mMainInput->PullInput(ioActionFlags, inTimeStamp, 0, inNumberFrames);
    if (result != noErr) return result;
    const bool inPlace = ProcessesInPlace();
    // The output list takes over the input's pointers, so processing reads and writes the same
    // memory. The samples reach the caller's own buffers later, through the copy in DoRenderBus.
    // It has to follow the pull, which is what makes the input's list valid.
    if (inPlace && mMainOutput->WillAllocateBuffer()) mMainOutput->SetBufferList(mMainInput->GetBufferList());
    if (ShouldBypassEffect()) {
        // In-place output already refers to the input's samples, so only separate buffers need the
        // copy.
        if (!inPlace) mMainInput->CopyBufferContentsTo(mMainOutput->GetBufferList());
    } else {
        result = ProcessBufferLists(ioActionFlags, mMainInput->GetBufferList(), mMainOutput->GetBufferList(),
                                    inNumberFrames);
    }
    // Processing clears the flag when it made sound; otherwise the output is silence.
    if ((ioActionFlags & kAudioUnitRenderAction_OutputIsSilence) && !inPlace)
        AUBufferList::ZeroBuffer(mMainOutput->GetBufferList());
    return result;
}

OSStatus AUEffectBase::ProcessBufferLists(AudioUnitRenderActionFlags&, const AudioBufferList&,
                                          AudioBufferList&, UInt32) {
    // An effect that does not override this fails whenever it is not bypassed, instead of passing
    // unprocessed buffers on as a result.
    return kAudio_UnimplementedError;
}

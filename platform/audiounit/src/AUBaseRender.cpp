// Rendering: the checks of a render call, render notifications, the bus render and input pulls.
// Nothing here allocates or locks.
#include "audiounit/AUBase.h"

// Carries one render call from the host-facing checks down to the unit's own Render and back.
// DoRender validates the request and the caller's buffers, tells the listeners, and hands over to
// DoRenderBus, which chooses the memory to render into and delivers the result. RenderBus sits
// between them and Render, so that several output buses asked for the same time stamp share one
// rendering. The setters at the end decide where PullInput later gets its audio: a callback or a
// connected unit. Errors thrown inside DoRender become status codes there.
OSStatus AUBase::Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32) { return noErr; }

// The exchange stores the new sample time and returns the old one in a single step. With bus 0
// asked for sample time 4096, the first call returns true; bus 1 at 4096 then gets false, and 4608
// gives true again. Asking is not free of effect: a second call with the same stamp answers
// differently.
bool AUBase::NeedsToRender(const AudioTimeStamp& inTimeStamp) {
    return mLastRenderedSampleTime.exchange(inTimeStamp.mSampleTime, std::memory_order_relaxed) !=
           inTimeStamp.mSampleTime;
}

OSStatus AUBase::RenderBus(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                           UInt32, UInt32 inNumberFrames) {
    if (NeedsToRender(inTimeStamp)) return Render(ioActionFlags, inTimeStamp, inNumberFrames);
    return noErr;  // this time stamp was rendered already, through another bus
}

OSStatus AUBase::PullInput(UInt32 inBusNumber, AudioUnitRenderActionFlags& ioActionFlags,
                           const AudioTimeStamp& inTimeStamp, UInt32 inNumberFrames) {
    return GetInput(inBusNumber)->PullInput(ioActionFlags, inTimeStamp, inBusNumber, inNumberFrames);
}

void AUBase::CallRenderNotifications(AudioUnitRenderActionFlags flags, const AudioTimeStamp& inTimeStamp,
                                     UInt32 inBusNumber, UInt32 inNumberFrames, AudioBufferList& ioData) {
    // The loop walks the one list loaded here, so a list published meanwhile takes effect at the
    // next call. Acquire ordering makes the list's contents visible along with its pointer.
    const auto* list = mRenderNotifications.load(std::memory_order_acquire);
    if (list == nullptr) return;
    for (const RenderNotification& n : *list) {
        // Each listener gets a fresh copy of the flags, so what one writes reaches neither the
        // next listener nor the render itself.
        AudioUnitRenderActionFlags f = flags;
        n.proc(n.refCon, &f, &inTimeStamp, inBusNumber, inNumberFrames, &ioData);
    }
}

OSStatus AUBase::DoRenderBus(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                             UInt32 inBusNumber, AUOutputElement* theOutput, UInt32 inNumberFrames,
                             AudioBufferList& ioData) {
    // A null first pointer means the caller wants to be lent buffers. Looking at the first is
    // enough, since DoRender has refused empty and mixed lists.
    const bool intoOwnBuffers = ioData.mBuffers[0].mData == nullptr;
    // With several outputs, one Render fills more than the bus being asked for, so the result
    // stays in the element's memory. A later bus at the same time stamp skips Render and copies
    // out what is already there. With a single output, rendering goes straight into the caller's
    // buffers.
    if (intoOwnBuffers || (theOutput->WillAllocateBuffer() && Outputs().GetNumberOfElements() > 1))
        theOutput->PrepareBuffer(inNumberFrames);
    else
        theOutput->SetBufferList(ioData);
    const OSStatus result = RenderBus(ioActionFlags, inTimeStamp, inBusNumber, inNumberFrames);
    if (result == noErr) {
        if (intoOwnBuffers) {
            // Only pointers and sizes are handed over here, so the element's list must stay valid
            // for the caller to read through.
            theOutput->CopyBufferListTo(ioData);
        } else {
            theOutput->CopyBufferContentsTo(ioData);
            // The list may point at the caller's memory, which must not be used after this call.
            theOutput->InvalidateBufferList();
        }
    }
    return result;
}

OSStatus AUBase::DoRender(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                          UInt32 inBusNumber, UInt32 inNumberFrames, AudioBufferList& ioData) {
    OSStatus result;
    try {
        if (!IsInitialized()) COMPONENT_THROW(kAudioUnitErr_Uninitialized);
        // Element buffers are sized for the maximum slice, so a longer one is refused before
        // anything is touched.
        if (inNumberFrames > mMaxFramesPerSlice) COMPONENT_THROW(kAudioUnitErr_TooManyFramesToProcess);
        AUOutputElement* output = GetOutput(inBusNumber);
        const CAStreamBasicDescription& format = output->GetStreamFormat();
        if (ioData.mNumberBuffers == 0 || ioData.mNumberBuffers != format.NumberChannelStreams())
            COMPONENT_THROW(kAudio_ParamError);
        // Either every buffer is the caller's or none is: a half-null list would be written through.
        const bool firstNull = ioData.mBuffers[0].mData == nullptr;
        // For 512 frames of 4 bytes this is 2048: a 4096-byte buffer is trimmed to 2048, a
        // 1024-byte one is refused.
        const UInt32 expected = inNumberFrames * format.mBytesPerFrame;
        for (UInt32 i = 0; i < ioData.mNumberBuffers; ++i) {
            AudioBuffer& b = ioData.mBuffers[i];
            if ((b.mData == nullptr) != firstNull) COMPONENT_THROW(kAudio_ParamError);
            if (b.mData == nullptr) continue;
            if (b.mDataByteSize < expected) COMPONENT_THROW(kAudio_ParamError);
            b.mDataByteSize = expected;  // nobody reads more than the slice while rendering
        }
        CallRenderNotifications(ioActionFlags | kAudioUnitRenderAction_PreRender, inTimeStamp, inBusNumber,
                                inNumberFrames, ioData);
        result = DoRenderBus(ioActionFlags, inTimeStamp, inBusNumber, output, inNumberFrames, ioData);
        // Built after rendering, so post-render listeners also see flags that Render set, such as
        // silence. The phase bits go into a local and never reach the caller's flags.
        AudioUnitRenderActionFlags post = ioActionFlags | kAudioUnitRenderAction_PostRender;
        if (result != noErr) post |= kAudioUnitRenderAction_PostRenderError;
        CallRenderNotifications(post, inTimeStamp, inBusNumber, inNumberFrames, ioData);
    } catch (OSStatus err) {
        result = err;
    } catch (...) {
        result = -1;
    }
    // The first error since the host last read the property is kept, and announced once.
    OSStatus none = noErr;
    // The exchange succeeds only while the stored error is noErr, so a run of failing slices
    // announces one change and keeps the first cause.
    if (result != noErr && mLastRenderError.compare_exchange_strong(none, result))
        PropertyChanged(kAudioUnitProperty_LastRenderError, kAudioUnitScope_Global, 0);
    return result;
}

void AUBase::SetInputCallback(UInt32 inPropertyID, AudioUnitElement inElement, AURenderCallback inProc,
                              void* inRefCon) {
    GetInput(inElement)->SetInputCallback(inProc, inRefCon);
    PropertyChanged(inPropertyID, kAudioUnitScope_Input, inElement);
}

OSStatus AUBase::SetConnection(const AudioUnitConnection& inConnection) {
    AUInputElement* input = GetInput(inConnection.destInputNumber);
    // A null source means disconnect: the input keeps its format and only the connection is
    // replaced.
    if (inConnection.sourceAudioUnit != nullptr) {
        // The input takes the source's format, as the connection carries it.
        AudioStreamBasicDescription source;
        UInt32 size = sizeof source;
        OSStatus result =
            AudioUnitGetProperty(inConnection.sourceAudioUnit, kAudioUnitProperty_StreamFormat,
                                 kAudioUnitScope_Output, inConnection.sourceOutputNumber, &source, &size);
        if (result != noErr) return result;
        // The format goes in before the connection, so a refused format returns with the previous
        // connection still in place.
        result = DispatchSetProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input,
                                     inConnection.destInputNumber, &source, sizeof source);
        if (result != noErr) return result;
    }
    input->SetConnection(inConnection);
    PropertyChanged(kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, inConnection.destInputNumber);
    return noErr;
}

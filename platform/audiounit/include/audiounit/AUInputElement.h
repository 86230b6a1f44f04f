// An input element: where its audio comes from (a connection or a render call-back) and the pull.
#pragma once

#include "audiounit/AUScopeElement.h"

class AUInputElement : public AUIOElement {
public:
    explicit AUInputElement(AUBase* audioUnit);

    OSStatus SetStreamFormat(const CAStreamBasicDescription& desc) override;
    // Only a call-back input needs buffers of its own: a connection renders into the source's.
    bool NeedsBufferSpace() const override { return IsCallback(); }

    void SetConnection(const AudioUnitConnection& conn);
    void SetInputCallback(AURenderCallback proc, void* refCon);
    const AudioUnitConnection& GetConnection() const { return mConnection; }

    bool IsActive() const { return mInputType != kNoInput; }
    bool IsCallback() const { return mInputType == kFromCallback; }
    bool HasConnection() const { return mInputType == kFromConnection; }

    // Fetches nFrames of input into this element's buffer list. kAudioUnitErr_NoConnection without
    // a source; kAudio_ParamError when the source answers without usable buffers (a different
    // buffer count, a null buffer or fewer bytes than asked for), so nothing reads past them.
    OSStatus PullInput(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                       AudioUnitElement inElement, UInt32 inNumberFrames);
    OSStatus PullInputWithBufferList(AudioUnitRenderActionFlags& ioActionFlags,
                                     const AudioTimeStamp& inTimeStamp, AudioUnitElement inElement,
                                     UInt32 inNumberFrames, AudioBufferList* inBufferList);

protected:
    enum EInputType { kNoInput, kFromConnection, kFromCallback };

    EInputType mInputType = kNoInput;
    AURenderCallback mInputProc = nullptr;
    void* mInputProcRefCon = nullptr;
    AudioUnitConnection mConnection{};
};

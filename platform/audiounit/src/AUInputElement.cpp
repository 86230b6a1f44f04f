// Input elements: the source of their audio and the pull, with the source's answer checked.
#include "audiounit/AUInputElement.h"

#include "audiounit/AUBase.h"

// Decides where an input element gets its audio, either from another unit or from a callback, and
// fetches one slice at a time from that source. SetConnection and SetInputCallback both record
// their choice in mInputType, so the later call replaces the earlier source. PullInput picks the
// buffer list, and PullInputWithBufferList calls the source and checks what came back.
AUInputElement::AUInputElement(AUBase* audioUnit) : AUIOElement(audioUnit) {}

OSStatus AUInputElement::SetStreamFormat(const CAStreamBasicDescription& desc) {
    return AUIOElement::SetStreamFormat(desc);
}

void AUInputElement::SetConnection(const AudioUnitConnection& conn) {
    // A null source unit disconnects the element. mConnection keeps its old contents then, so
    // mInputType has to be consulted before it is read.
    if (conn.sourceAudioUnit == nullptr) {
        mInputType = kNoInput;
    } else {
        mInputType = kFromConnection;
        mConnection = conn;
    }
    AllocateBuffer();
}

void AUInputElement::SetInputCallback(AURenderCallback proc, void* refCon) {
    if (proc == nullptr) {
        mInputType = kNoInput;
    } else {
        mInputType = kFromCallback;
        mInputProc = proc;
        mInputProcRefCon = refCon;
    }
    AllocateBuffer();
}

OSStatus AUInputElement::PullInput(AudioUnitRenderActionFlags& ioActionFlags,
                                   const AudioTimeStamp& inTimeStamp, AudioUnitElement inElement,
                                   UInt32 inNumberFrames) {
    if (!IsActive()) return kAudioUnitErr_NoConnection;
    // A connected unit, or an element that allocates no buffer of its own, gets a list without
    // memory, and the source has to supply the pointers. Otherwise the source writes into this
    // element's buffer.
    AudioBufferList* pull = (HasConnection() || !WillAllocateBuffer())
                                ? &mIOBuffer.PrepareNullBuffer(mStreamFormat, inNumberFrames)
                                : &mIOBuffer.PrepareBuffer(mStreamFormat, inNumberFrames);
    return PullInputWithBufferList(ioActionFlags, inTimeStamp, inElement, inNumberFrames, pull);
}

OSStatus AUInputElement::PullInputWithBufferList(AudioUnitRenderActionFlags& ioActionFlags,
                                                 const AudioTimeStamp& inTimeStamp,
                                                 AudioUnitElement inElement, UInt32 inNumberFrames,
                                                 AudioBufferList* inBufferList) {
    OSStatus result;
    if (HasConnection()) {
        result = AudioUnitRender(mConnection.sourceAudioUnit, &ioActionFlags, &inTimeStamp,
                                 mConnection.sourceOutputNumber, inNumberFrames, inBufferList);
    } else if (IsCallback()) {
        result = mInputProc(mInputProcRefCon, &ioActionFlags, &inTimeStamp, inElement, inNumberFrames,
                            inBufferList);
    } else {
        return kAudioUnitErr_NoConnection;
    }
    if (result != noErr) return result;
    // The source may have swapped in its own pointers; whatever it left must cover the slice.
    const UInt32 bytes = inNumberFrames * mStreamFormat.mBytesPerFrame;
    // The buffer count must match the format, and each buffer needs memory for the whole slice:
    // 512 frames at 4 bytes per frame need 2048 bytes in each. The loop stops at the first buffer
    // that fails.
    bool usable = inBufferList->mNumberBuffers == mStreamFormat.NumberChannelStreams();
    for (UInt32 i = 0; usable && i < inBufferList->mNumberBuffers; ++i)
        usable =
            inBufferList->mBuffers[i].mData != nullptr && inBufferList->mBuffers[i].mDataByteSize >= bytes;
    if (!usable) {
        mIOBuffer.InvalidateBufferList();
        return kAudio_ParamError;
    }
    return noErr;
}

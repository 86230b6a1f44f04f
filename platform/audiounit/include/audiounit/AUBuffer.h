// The buffers of one input or output element: its own memory, sized at initialisation, or
// pointers into someone else's (the host's, an upstream unit's, an input when in place).
#pragma once

#include <memory>

#include "audiounit/CAStreamBasicDescription.h"

class AUBufferList {
public:
    AUBufferList() = default;
    AUBufferList(const AUBufferList&) = delete;
    AUBufferList& operator=(const AUBufferList&) = delete;

    // Room for the format's streams and nFrames each (nFrames 0: pointers only). Allocates, so it
    // runs outside rendering.
    void Allocate(const CAStreamBasicDescription& format, UInt32 nFrames);
    void Deallocate();

    // Points the list at the own memory for nFrames; kAudioUnitErr_TooManyFramesToProcess when
    // more than was allocated.
    AudioBufferList& PrepareBuffer(const CAStreamBasicDescription& format, UInt32 nFrames);
    // Null data pointers for a source to fill in with its own.
    AudioBufferList& PrepareNullBuffer(const CAStreamBasicDescription& format, UInt32 nFrames);
    // Takes the pointers of another list; -1 when it has more buffers than allocated.
    AudioBufferList& SetBufferList(const AudioBufferList& abl);
    void SetBuffer(UInt32 index, const AudioBuffer& ab);
    void InvalidateBufferList() { mPtrState = kPtrsInvalid; }
    // -1 while no buffers are prepared.
    AudioBufferList& GetBufferList() const;
    bool IsValid() const { return mPtrState != kPtrsInvalid; }

    // Gives abl this list's pointers.
    void CopyBufferListTo(AudioBufferList& abl) const;
    // Copies the samples into abl's buffers; a list with fewer buffers repeats its last one, and no
    // copy is longer than its destination.
    void CopyBufferContentsTo(AudioBufferList& abl) const;

    UInt32 GetAllocatedFrames() const { return mAllocatedFrames; }
    UInt32 GetAllocatedStreams() const { return mAllocatedStreams; }

    static void ZeroBuffer(AudioBufferList& abl);

private:
    enum PtrState { kPtrsInvalid, kPtrsToMyMemory, kPtrsToExternalMemory };

    PtrState mPtrState = kPtrsInvalid;
    UInt32 mAllocatedStreams = 0;
    UInt32 mAllocatedFrames = 0;
    size_t mStreamBytes = 0;  // per stream, rounded up for alignment
    std::unique_ptr<Float32[]> mMemory;
    std::unique_ptr<unsigned char[]> mListBytes;  // an AudioBufferList with mAllocatedStreams buffers
    AudioBufferList* mPtrs = nullptr;
};

// Element buffers. Only Allocate allocates; everything used while rendering works in place.
#include "audiounit/AUBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "audiotoolbox/AUComponent.h"
#include "audiounit/ComponentBase.h"

namespace {

// Manages the memory and the AudioBufferList through which an element exposes its audio. Allocate
// reserves room for a largest slice; the Prepare and Set methods then aim the list at that memory,
// at null or at someone else's buffers, without allocating. mPtrState records which of these
// holds, and readers throw while it is invalid, so a list must be prepared or set before it is
// fetched or copied. The copy methods either lend the pointers or move the samples.
size_t listBytes(UInt32 buffers) {
    // AudioBufferList already declares one buffer, so even zero streams get space for the full
    // struct.
    return offsetof(AudioBufferList, mBuffers) + std::max<UInt32>(buffers, 1) * sizeof(AudioBuffer);
}

}  // namespace

void AUBufferList::Allocate(const CAStreamBasicDescription& format, UInt32 nFrames) {
    const UInt32 streams = format.NumberChannelStreams();
    // 16-byte aligned streams, counted in floats.
    const size_t streamBytes = (static_cast<size_t>(nFrames) * format.mBytesPerFrame + 15) / 16 * 16;
    // A host may ask for absurd channel counts; refuse sizes that do not fit rather than wrap.
    if (streams != 0 && streamBytes > SIZE_MAX / streams) throw std::bad_alloc();
    // Both blocks are built in locals first; if either allocation throws, the members still
    // describe the old buffers.
    std::unique_ptr<Float32[]> memory;
    // One zero-filled block holds the streams back to back. For 513 frames of 4 bytes, 2052 bytes
    // round up to 2064, or 516 floats per stream and 1032 for two.
    if (streamBytes > 0 && streams > 0) memory.reset(new Float32[streamBytes / sizeof(Float32) * streams]());
    std::unique_ptr<unsigned char[]> list(new unsigned char[listBytes(streams)]());
    mMemory = std::move(memory);
    mListBytes = std::move(list);
    mPtrs = reinterpret_cast<AudioBufferList*>(mListBytes.get());
    mAllocatedStreams = streams;
    // Without sample memory the capacity is 0 frames, so PrepareBuffer refuses any real slice,
    // while SetBufferList and PrepareNullBuffer still work because they need only the list.
    mAllocatedFrames = mMemory ? nFrames : 0;
    mStreamBytes = streamBytes;
    mPtrState = kPtrsInvalid;
}

void AUBufferList::Deallocate() {
    mMemory.reset();
    mListBytes.reset();
    // mPtrs pointed into the list block just freed.
    mPtrs = nullptr;
    mAllocatedStreams = mAllocatedFrames = 0;
    mStreamBytes = 0;
    mPtrState = kPtrsInvalid;
}

AudioBufferList& AUBufferList::PrepareBuffer(const CAStreamBasicDescription& format, UInt32 nFrames) {
    // A request beyond the allocated capacity throws instead of growing the memory, as this runs
    // while rendering.
    if (mPtrs == nullptr || nFrames > mAllocatedFrames || format.NumberChannelStreams() > mAllocatedStreams)
        COMPONENT_THROW(kAudioUnitErr_TooManyFramesToProcess);
    unsigned char* base = reinterpret_cast<unsigned char*>(mMemory.get());
    mPtrs->mNumberBuffers = format.NumberChannelStreams();
    for (UInt32 i = 0; i < mPtrs->mNumberBuffers; ++i) {
        AudioBuffer& b = mPtrs->mBuffers[i];
        b.mNumberChannels = format.NumberInterleavedChannels();
        b.mDataByteSize = nFrames * format.mBytesPerFrame;
        // Streams are spaced by the allocated size, not by this slice's size, so stream 1 stays at
        // byte 2064 in the example above even for a short slice. The samples are not cleared.
        b.mData = base + i * mStreamBytes;
    }
    mPtrState = kPtrsToMyMemory;
    return *mPtrs;
}

AudioBufferList& AUBufferList::PrepareNullBuffer(const CAStreamBasicDescription& format, UInt32 nFrames) {
    if (mPtrs == nullptr || format.NumberChannelStreams() > mAllocatedStreams) COMPONENT_THROW(-1);
    mPtrs->mNumberBuffers = format.NumberChannelStreams();
    for (UInt32 i = 0; i < mPtrs->mNumberBuffers; ++i) {
        AudioBuffer& b = mPtrs->mBuffers[i];
        b.mNumberChannels = format.NumberInterleavedChannels();
        b.mDataByteSize = nFrames * format.mBytesPerFrame;
        // The list has its shape but no memory, so whoever fills it in supplies the pointers.
        b.mData = nullptr;
    }
    mPtrState = kPtrsToExternalMemory;
    return *mPtrs;
}

AudioBufferList& AUBufferList::SetBufferList(const AudioBufferList& abl) {
    if (mPtrs == nullptr || abl.mNumberBuffers > mAllocatedStreams) COMPONENT_THROW(-1);
    mPtrs->mNumberBuffers = abl.mNumberBuffers;
    // Copies the buffer descriptions, not the samples; the memory behind them stays with its owner
    // and must outlive the use of this list.
    std::memcpy(mPtrs->mBuffers, abl.mBuffers, abl.mNumberBuffers * sizeof(AudioBuffer));
    mPtrState = kPtrsToExternalMemory;
    return *mPtrs;
}

void AUBufferList::SetBuffer(UInt32 index, const AudioBuffer& ab) {
    // The index is checked against the current count, which means something only once the list has
    // been prepared or set.
    if (mPtrs == nullptr || mPtrState == kPtrsInvalid || index >= mPtrs->mNumberBuffers) COMPONENT_THROW(-1);
    mPtrState = kPtrsToExternalMemory;
    mPtrs->mBuffers[index] = ab;
}

AudioBufferList& AUBufferList::GetBufferList() const {
    if (mPtrState == kPtrsInvalid || mPtrs == nullptr) COMPONENT_THROW(-1);
    return *mPtrs;
}

void AUBufferList::CopyBufferListTo(AudioBufferList& abl) const {
    if (mPtrState == kPtrsInvalid || mPtrs == nullptr) COMPONENT_THROW(-1);
    // Only as many entries as both lists have are written, and the destination's count is left
    // alone.
    const UInt32 n = std::min(abl.mNumberBuffers, mPtrs->mNumberBuffers);
    std::memcpy(abl.mBuffers, mPtrs->mBuffers, n * sizeof(AudioBuffer));
}

void AUBufferList::CopyBufferContentsTo(AudioBufferList& abl) const {
    if (mPtrState == kPtrsInvalid || mPtrs == nullptr) COMPONENT_THROW(-1);
    // Also keeps the subtraction below from wrapping at zero.
    if (mPtrs->mNumberBuffers == 0) return;
    for (UInt32 i = 0; i < abl.mNumberBuffers; ++i) {
        // Missing source buffers are filled from the last one: a mono source feeds both buffers of
        // a stereo destination.
        const AudioBuffer& src = mPtrs->mBuffers[std::min(i, mPtrs->mNumberBuffers - 1)];
        AudioBuffer& dst = abl.mBuffers[i];
        const UInt32 bytes = std::min(src.mDataByteSize, dst.mDataByteSize);
        // Equal pointers mean the audio was rendered in place and needs no copy; memmove copes
        // with partly overlapping buffers.
        if (dst.mData != src.mData && dst.mData != nullptr && src.mData != nullptr)
            std::memmove(dst.mData, src.mData, bytes);
        dst.mDataByteSize = bytes;
    }
}

void AUBufferList::ZeroBuffer(AudioBufferList& abl) {
    for (UInt32 i = 0; i < abl.mNumberBuffers; ++i)
        if (abl.mBuffers[i].mData != nullptr)
            std::memset(abl.mBuffers[i].mData, 0, abl.mBuffers[i].mDataByteSize);
}

// Elements and scopes: parameters and a name per element; stream format, buffers and channel
// layout per input or output element; the elements of each scope, made through the unit.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "audiotoolbox/AudioUnitProperties.h"
#include "audiounit/AUBuffer.h"
#include "corefoundation/CFData.h"
#include "corefoundation/CFDictionary.h"

class AUBase;
class AUIOElement;

class AUElement {
public:
    explicit AUElement(AUBase* audioUnit) : mAudioUnit(audioUnit) {}
    virtual ~AUElement();
    AUElement(const AUElement&) = delete;
    AUElement& operator=(const AUElement&) = delete;

    AUBase* GetAudioUnit() const { return mAudioUnit; }

    // Parameters live in a map by id, or, in indexed mode, in a table with ids 0 to n - 1. Values
    // are atomic: hosts read and write them from any thread.
    virtual UInt32 GetNumberOfParameters();
    virtual void GetParameterList(AudioUnitParameterID* outList);
    bool HasParameterID(AudioUnitParameterID paramID) const;
    // kAudioUnitErr_InvalidParameter for an id the element does not have.
    AudioUnitParameterValue GetParameter(AudioUnitParameterID paramID);
    // A new id in map mode is added unless the unit is initialised; an unknown id in indexed mode
    // gives kAudioUnitErr_InvalidParameter.
    void SetParameter(AudioUnitParameterID paramID, AudioUnitParameterValue value,
                      bool okWhenInitialized = false);
    // Switches to indexed mode with that many parameters, all 0.
    void UseIndexedParameters(int inNumberOfParameters);

    // The state record of the element's parameters: count, then (id, value) pairs, big-endian.
    void SaveState(CFMutableDataRef data);

    CFStringRef GetName() const { return mElementName; }
    // Retains the new name and releases the old.
    void SetName(CFStringRef inName);
    bool HasName() const { return mElementName != nullptr; }

    virtual AUIOElement* AsIOElement() { return nullptr; }

private:
    AUBase* const mAudioUnit;
    std::map<AudioUnitParameterID, std::atomic<AudioUnitParameterValue>> mParameters;
    std::unique_ptr<std::atomic<AudioUnitParameterValue>[]> mIndexedParameters;
    UInt32 mIndexedCount = 0;
    bool mUseIndexedParameters = false;
    CFStringRef mElementName = nullptr;
};

class AUIOElement : public AUElement {
public:
    // Float32, two channels, non-interleaved, 44100 Hz.
    explicit AUIOElement(AUBase* audioUnit);

    const CAStreamBasicDescription& GetStreamFormat() const { return mStreamFormat; }
    // Takes the format; reallocates the buffers when the unit has begun initialising.
    virtual OSStatus SetStreamFormat(const CAStreamBasicDescription& desc);

    // For the unit's maximum frames (or the frames given) when the element needs buffer space.
    virtual void AllocateBuffer(UInt32 inFramesToAllocate = 0);
    void DeallocateBuffer() { mIOBuffer.Deallocate(); }
    virtual bool NeedsBufferSpace() const = 0;
    void SetWillAllocateBuffer(bool inFlag) { mWillAllocate = inFlag; }
    bool WillAllocateBuffer() const { return mWillAllocate; }

    AudioBufferList& PrepareBuffer(UInt32 nFrames);
    AudioBufferList& PrepareNullBuffer(UInt32 nFrames) {
        return mIOBuffer.PrepareNullBuffer(mStreamFormat, nFrames);
    }
    AudioBufferList& SetBufferList(AudioBufferList& abl) { return mIOBuffer.SetBufferList(abl); }
    void SetBuffer(UInt32 index, AudioBuffer& ab) { mIOBuffer.SetBuffer(index, ab); }
    void InvalidateBufferList() { mIOBuffer.InvalidateBufferList(); }
    // -1 while no buffers are prepared for the current render call.
    AudioBufferList& GetBufferList() const { return mIOBuffer.GetBufferList(); }
    AudioUnitSampleType* GetChannelData(int ch) const;
    Float32* GetFloat32ChannelData(int ch) const { return GetChannelData(ch); }
    void CopyBufferListTo(AudioBufferList& abl) const { mIOBuffer.CopyBufferListTo(abl); }
    void CopyBufferContentsTo(AudioBufferList& abl) const { mIOBuffer.CopyBufferContentsTo(abl); }

    bool IsInterleaved() const { return mStreamFormat.IsInterleaved(); }
    UInt32 NumberChannels() const { return mStreamFormat.NumberChannels(); }
    UInt32 NumberInterleavedChannels() const { return mStreamFormat.NumberInterleavedChannels(); }

    // Layout support is the subclass's: none by default (0 tags, size 0, InvalidProperty).
    virtual UInt32 GetChannelLayoutTags(AudioChannelLayoutTag* outLayoutTagsPtr);
    virtual UInt32 GetAudioChannelLayout(AudioChannelLayout* outMapPtr, Boolean& outWritable);
    virtual OSStatus SetAudioChannelLayout(const AudioChannelLayout& inData);
    virtual OSStatus RemoveAudioChannelLayout();

    AUIOElement* AsIOElement() override { return this; }

protected:
    CAStreamBasicDescription mStreamFormat;
    AUBufferList mIOBuffer;
    bool mWillAllocate = true;
};

class AUElementCreator {
public:
    virtual ~AUElementCreator() = default;
    // A new element the scope takes ownership of.
    virtual AUElement* CreateElement(AudioUnitScope scope, AudioUnitElement element) = 0;
};

class AUScope {
public:
    AUScope() = default;
    AUScope(const AUScope&) = delete;
    AUScope& operator=(const AUScope&) = delete;

    void Initialize(AUElementCreator* creator, AudioUnitScope inScope, UInt32 inNumElements);
    AudioUnitScope GetScope() const { return mScope; }
    UInt32 GetNumberOfElements() const { return static_cast<UInt32>(mElements.size()); }
    // Null when absent.
    AUElement* GetElement(AudioUnitElement inElement) const;
    // kAudioUnitErr_InvalidElement when absent or not an input or output element.
    AUIOElement* GetIOElement(AudioUnitElement inElement) const;
    // kAudioUnitErr_InvalidElement when absent.
    AUElement* SafeGetElement(AudioUnitElement inElement) const;
    // New elements come from the creator; removed ones are deleted from the end.
    void SetNumberOfElements(UInt32 numElements);

    void SaveState(CFMutableDataRef data);
    bool HasElementWithName() const;
    // Names keyed by the element number as text.
    void AddElementNamesToDict(CFMutableDictionaryRef inNameDict);
    void RestoreElementNames(CFDictionaryRef inNameDict);

private:
    AUElementCreator* mCreator = nullptr;
    AudioUnitScope mScope = 0xFFFFFFFFu;
    std::vector<std::unique_ptr<AUElement>> mElements;
};

// Elements, input/output elements and scopes.
#include "audiounit/AUScopeElement.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "audiounit/AUBase.h"
#include "corefoundation/CFString.h"

namespace {

// Holds the parameters, names, stream formats and buffers of a unit's elements, and groups the
// elements into scopes. AUScope creates its elements through the creator given to Initialize and
// owns them; lookups hand out plain pointers. Each AUElement keeps its parameters either in a
// table indexed from 0 or in a container keyed by id, and mUseIndexedParameters decides which one
// every access uses. Saving runs from the scope into each element that has parameters and writes
// big-endian 32-bit words, while names travel separately through dictionaries.
void appendBigEndian(CFMutableDataRef data, UInt32 v) {
    // The most significant byte goes first whatever the host's byte order: 0x01020304 is stored as
    // 01 02 03 04.
    const UInt8 bytes[4] = {static_cast<UInt8>(v >> 24), static_cast<UInt8>(v >> 16),
                            static_cast<UInt8>(v >> 8), static_cast<UInt8>(v)};
    CFDataAppendBytes(data, bytes, 4);
}

UInt32 bitsOf(AudioUnitParameterValue v) {
    UInt32 bits;
    // Copying the bytes keeps the exact bit pattern without a numeric conversion: 1.0f gives
    // 0x3F800000, not 1.
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// A reference released at the end of a scope, so an allocation failure leaks nothing.
struct Released {
    CFTypeRef ref;
    // Each instance gives up exactly one reference, so it must hold one that its scope owns.
    ~Released() { CFRelease(ref); }
};

}  // namespace

// AUElement ------------------------------------------------------------------------------------

AUElement::~AUElement() { CFRelease(mElementName); }

UInt32 AUElement::GetNumberOfParameters() {
    return mUseIndexedParameters ? mIndexedCount : static_cast<UInt32>(mParameters.size());
}

void AUElement::GetParameterList(AudioUnitParameterID* outList) {
    if (outList == nullptr) return;
    if (mUseIndexedParameters) {
        for (UInt32 i = 0; i < mIndexedCount; ++i) outList[i] = i;
        return;
    }
    // The caller's array must have room for GetNumberOfParameters entries, as no size is passed.
    // The order is that of the container, the same as in SaveState.
    for (const auto& p : mParameters) *outList++ = p.first;
}

bool AUElement::HasParameterID(AudioUnitParameterID paramID) const {
    return mUseIndexedParameters ? paramID < mIndexedCount : mParameters.count(paramID) != 0;
}

AudioUnitParameterValue AUElement::GetParameter(AudioUnitParameterID paramID) {
    if (mUseIndexedParameters) {
        if (paramID >= mIndexedCount) COMPONENT_THROW(kAudioUnitErr_InvalidParameter);
        // Relaxed atomics keep a single value from being torn between threads, but give no
        // ordering between different parameters.
        return mIndexedParameters[paramID].load(std::memory_order_relaxed);
    }
    auto it = mParameters.find(paramID);
    if (it == mParameters.end()) COMPONENT_THROW(kAudioUnitErr_InvalidParameter);
    return it->second.load(std::memory_order_relaxed);
}

void AUElement::SetParameter(AudioUnitParameterID paramID, AudioUnitParameterValue value,
                             bool okWhenInitialized) {
    // In indexed mode the set of ids is fixed, so an unknown id throws, whereas keyed mode below
    // may add it.
    if (mUseIndexedParameters) {
        if (paramID >= mIndexedCount) COMPONENT_THROW(kAudioUnitErr_InvalidParameter);
        mIndexedParameters[paramID].store(value, std::memory_order_relaxed);
        return;
    }
    auto it = mParameters.find(paramID);
    if (it != mParameters.end()) {
        it->second.store(value, std::memory_order_relaxed);
        return;
    }
    // A running unit keeps its parameter set: a new id is ignored then, as the platform does.
    if (mAudioUnit != nullptr && mAudioUnit->IsInitialized() && !okWhenInitialized) return;
    // Adding an entry changes the container itself, which the atomic values do not protect against
    // concurrent readers.
    mParameters.try_emplace(paramID, value);
}

void AUElement::UseIndexedParameters(int inNumberOfParameters) {
    // A negative count is treated as 0, giving an indexed element without parameters.
    const UInt32 n = inNumberOfParameters > 0 ? static_cast<UInt32>(inNumberOfParameters) : 0;
    std::unique_ptr<std::atomic<AudioUnitParameterValue>[]> table(
        new std::atomic<AudioUnitParameterValue>[n]);
    // The table is filled before it replaces the old one, so an allocation failure leaves the
    // element as it was. Earlier indexed values are not carried over, and keyed ones are no longer
    // consulted.
    for (UInt32 i = 0; i < n; ++i) table[i].store(0.0f, std::memory_order_relaxed);
    mIndexedParameters = std::move(table);
    mIndexedCount = n;
    mUseIndexedParameters = true;
}

void AUElement::SaveState(CFMutableDataRef data) {
    const UInt32 n = GetNumberOfParameters();
    // The count comes first so that a reader knows how many id and value pairs follow.
    appendBigEndian(data, n);
    if (mUseIndexedParameters) {
        for (UInt32 i = 0; i < n; ++i) {
            appendBigEndian(data, i);
            appendBigEndian(data, bitsOf(mIndexedParameters[i].load(std::memory_order_relaxed)));
        }
        return;
    }
    for (const auto& p : mParameters) {
        appendBigEndian(data, p.first);
        appendBigEndian(data, bitsOf(p.second.load(std::memory_order_relaxed)));
    }
}

void AUElement::SetName(CFStringRef inName) {
    // Retaining before releasing keeps the string alive when the element is given the name it
    // already holds.
    if (inName != nullptr) CFRetain(inName);
    CFRelease(mElementName);
    mElementName = inName;
}

// AUIOElement ----------------------------------------------------------------------------------

AUIOElement::AUIOElement(AUBase* audioUnit) : AUElement(audioUnit) {
    mStreamFormat.SetAUCanonical(2, false);
    mStreamFormat.mSampleRate = kAUDefaultSampleRate;
}

OSStatus AUIOElement::SetStreamFormat(const CAStreamBasicDescription& desc) {
    mStreamFormat = desc;
    // Once initialization has begun, the buffer has to be laid out again for the new format;
    // before that, storing the format is enough.
    if (GetAudioUnit()->HasBegunInitializing()) AllocateBuffer();
    return noErr;
}

void AUIOElement::AllocateBuffer(UInt32 inFramesToAllocate) {
    if (!GetAudioUnit()->HasBegunInitializing()) return;
    // A request of 0 frames means the unit's maximum slice.
    const UInt32 frames =
        inFramesToAllocate > 0 ? inFramesToAllocate : GetAudioUnit()->GetMaxFramesPerSlice();
    // An element that does not need its own memory is still allocated, with 0 frames, so the
    // buffer follows the format without reserving sample space.
    mIOBuffer.Allocate(mStreamFormat, (mWillAllocate && NeedsBufferSpace()) ? frames : 0);
}

AudioBufferList& AUIOElement::PrepareBuffer(UInt32 nFrames) {
    if (!mWillAllocate) COMPONENT_THROW(kAudioUnitErr_InvalidPropertyValue);
    return mIOBuffer.PrepareBuffer(mStreamFormat, nFrames);
}

AudioUnitSampleType* AUIOElement::GetChannelData(int ch) const {
    AudioBufferList& abl = mIOBuffer.GetBufferList();
    if (ch < 0) COMPONENT_THROW(kAudio_ParamError);
    if (IsInterleaved()) {
        // Interleaved channels share buffer 0, so the result points at the channel's first sample
        // and the caller must step by the channel count: channel 1 of stereo has its samples at
        // offsets 1, 3 and 5.
        if (abl.mNumberBuffers == 0 || static_cast<UInt32>(ch) >= abl.mBuffers[0].mNumberChannels)
            COMPONENT_THROW(kAudio_ParamError);
        return static_cast<AudioUnitSampleType*>(abl.mBuffers[0].mData) + ch;
    }
    // Without interleaving, each channel has its own buffer and its samples are contiguous.
    if (static_cast<UInt32>(ch) >= abl.mNumberBuffers) COMPONENT_THROW(kAudio_ParamError);
    return static_cast<AudioUnitSampleType*>(abl.mBuffers[ch].mData);
}

// By default an element has no channel layouts: the queries return 0, and setting or removing a
// layout gives an error.
UInt32 AUIOElement::GetChannelLayoutTags(AudioChannelLayoutTag*) { return 0; }

UInt32 AUIOElement::GetAudioChannelLayout(AudioChannelLayout*, Boolean& outWritable) {
    outWritable = false;
    return 0;
}

OSStatus AUIOElement::SetAudioChannelLayout(const AudioChannelLayout&) {
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUIOElement::RemoveAudioChannelLayout() { return kAudioUnitErr_InvalidPropertyValue; }

// AUScope --------------------------------------------------------------------------------------

void AUScope::Initialize(AUElementCreator* creator, AudioUnitScope inScope, UInt32 inNumElements) {
    // The creator and scope must be set before the elements are made, because SetNumberOfElements
    // uses both.
    mCreator = creator;
    mScope = inScope;
    SetNumberOfElements(inNumElements);
}

AUElement* AUScope::GetElement(AudioUnitElement inElement) const {
    return inElement < mElements.size() ? mElements[inElement].get() : nullptr;
}

AUIOElement* AUScope::GetIOElement(AudioUnitElement inElement) const {
    AUElement* e = GetElement(inElement);
    // An element that is not an input or output element counts as missing here, so callers get a
    // usable reference or an exception.
    AUIOElement* io = e != nullptr ? e->AsIOElement() : nullptr;
    if (io == nullptr) COMPONENT_THROW(kAudioUnitErr_InvalidElement);
    return io;
}

AUElement* AUScope::SafeGetElement(AudioUnitElement inElement) const {
    AUElement* e = GetElement(inElement);
    if (e == nullptr) COMPONENT_THROW(kAudioUnitErr_InvalidElement);
    return e;
}

void AUScope::SetNumberOfElements(UInt32 numElements) {
    if (numElements > mElements.size()) {
        mElements.reserve(numElements);
        while (mElements.size() < numElements) {
            // The current size is the new element's number, so numbers stay equal to positions. If
            // the creator returns null, the elements added so far remain.
            std::unique_ptr<AUElement> e(
                mCreator->CreateElement(mScope, static_cast<AudioUnitElement>(mElements.size())));
            if (e == nullptr) COMPONENT_THROW(kAudioUnitErr_InvalidScope);
            mElements.push_back(std::move(e));
        }
    } else {
        // Shrinking destroys the elements at the end, and pointers obtained to them earlier become
        // invalid.
        mElements.resize(numElements);
    }
}

void AUScope::SaveState(CFMutableDataRef data) {
    for (UInt32 i = 0; i < mElements.size(); ++i) {
        AUElement* e = mElements[i].get();
        // Elements without parameters leave no record, so each record carries its scope and
        // element number. One with a single parameter takes 20 bytes: scope, element, count, id
        // and value.
        if (e->GetNumberOfParameters() == 0) continue;
        appendBigEndian(data, mScope);
        appendBigEndian(data, i);
        e->SaveState(data);
    }
}

bool AUScope::HasElementWithName() const {
    for (const auto& e : mElements)
        if (e->HasName()) return true;
    return false;
}

void AUScope::AddElementNamesToDict(CFMutableDictionaryRef inNameDict) {
    if (!HasElementWithName()) return;
    // The inner dictionary retains its keys and values, so each local key can be released at the
    // end of its pass.
    Released names{CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                             &kCFTypeDictionaryValueCallBacks)};
    for (UInt32 i = 0; i < mElements.size(); ++i) {
        if (!mElements[i]->HasName()) continue;
        Released key{CFStringCreateWithCString(nullptr, std::to_string(i).c_str(), kCFStringEncodingASCII)};
        CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(const_cast<void*>(names.ref)), key.ref,
                             mElements[i]->GetName());
    }
    Released key{CFStringCreateWithCString(nullptr, std::to_string(mScope).c_str(), kCFStringEncodingASCII)};
    // The names are filed under the scope number: if element 2 of scope 1 is called "Side", the
    // entry "1" holds a dictionary mapping "2" to "Side".
    CFDictionarySetValue(inNameDict, key.ref, names.ref);
}

// Takes the inner dictionary of one scope. Entries that do not fit are skipped, not reported, and
// so are names for elements that do not exist, so the element count must be set first.
void AUScope::RestoreElementNames(CFDictionaryRef inNameDict) {
    const CFIndex n = CFDictionaryGetCount(inNameDict);
    std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
    CFDictionaryGetKeysAndValues(inNameDict, keys.data(), values.data());
    for (CFIndex i = 0; i < n; ++i) {
        char text[16];
        if (CFGetTypeID(keys[i]) != CFStringGetTypeID() || CFGetTypeID(values[i]) != CFStringGetTypeID())
            continue;
        // The buffer holds 15 characters and the terminator; a longer or non-ASCII key fails to
        // convert and is skipped.
        if (!CFStringGetCString(static_cast<CFStringRef>(keys[i]), text, sizeof text, kCFStringEncodingASCII))
            continue;
        char* end = nullptr;
        const unsigned long index = std::strtoul(text, &end, 10);
        // The digits must run to the end of the key: an empty key, "2x" and "-1" are all rejected.
        if (end == text || *end != 0 || text[0] == '-') continue;
        if (AUElement* e = GetElement(static_cast<AudioUnitElement>(index)))
            e->SetName(static_cast<CFStringRef>(values[i]));
    }
}

// AUBase: elements, lifecycle, parameters, listeners, presets and the host's call-backs.
#include "audiounit/AUBase.h"

#include <algorithm>
#include <cmath>

#include "corefoundation/CFString.h"

// Holds the state of an audio unit and carries out the requests made of it, apart from rendering.
// The constructor only records element counts. CreateElements later fills the four scopes, with
// this object as the factory, and format, layout and parameter calls then go to the element they
// address. DoInitialize and DoCleanup bracket the subclass's Initialize and Cleanup and control
// the flags that say whether the unit is ready and has buffers. Property listeners run under a
// recursive lock, while render notifications are published as whole lists through an atomic
// pointer. Many lookups report a bad scope or element by throwing an OSStatus, so callers need the
// entry point's guard.
AUBase::AUBase(AudioComponentInstance inInstance, UInt32 numInputElements, UInt32 numOutputElements,
               UInt32 numGroupElements)
    : ComponentBase(inInstance),
      mInitNumInputEls(numInputElements),
      mInitNumOutputEls(numOutputElements),
      mInitNumGroupEls(numGroupElements) {
    mCurrentPreset.presetName = CFSTR("Untitled");
}

AUBase::~AUBase() {
    CFRelease(mCurrentPreset.presetName);
    CFRelease(mContextName);
}

// Cleaning up here rather than in the destructor lets DoCleanup reach a subclass's Cleanup, since
// the derived part of the object still exists.
void AUBase::PreDestructor() { DoCleanup(); }

void AUBase::CreateElements() {
    // ReallocateBuffers calls this each time, so later calls must leave the existing elements and
    // their parameters alone.
    if (mElementsCreated) return;
    mScopes[kAudioUnitScope_Global].Initialize(this, kAudioUnitScope_Global, 1);
    mScopes[kAudioUnitScope_Input].Initialize(this, kAudioUnitScope_Input, mInitNumInputEls);
    mScopes[kAudioUnitScope_Output].Initialize(this, kAudioUnitScope_Output, mInitNumOutputEls);
    mScopes[kAudioUnitScope_Group].Initialize(this, kAudioUnitScope_Group, mInitNumGroupEls);
    CreateExtendedElements();
    // Set last: if a scope or CreateExtendedElements throws, the flag stays false and the next
    // call builds the elements again.
    mElementsCreated = true;
}

// The scope that asks takes ownership of the new element. Global and group elements are plain ones
// without stream format or buffers, so their AsIOElement gives null.
AUElement* AUBase::CreateElement(AudioUnitScope scope, AudioUnitElement) {
    switch (scope) {
        case kAudioUnitScope_Global:
        case kAudioUnitScope_Group: return new AUElement(this);
        case kAudioUnitScope_Input: return new AUInputElement(this);
        case kAudioUnitScope_Output: return new AUOutputElement(this);
        default: COMPONENT_THROW(kAudioUnitErr_InvalidScope);
    }
}

AUScope& AUBase::GetScope(AudioUnitScope inScope) {
    // The scope number is also the index into mScopes. Global is 0 and group is 3, so anything
    // above 3 would read past the four scopes set up in CreateElements.
    if (inScope > kAudioUnitScope_Group) COMPONENT_THROW(kAudioUnitErr_InvalidScope);
    return mScopes[inScope];
}

void AUBase::SetNumberOfElements(AudioUnitScope inScope, UInt32 numElements) {
    // Global parameters live in the single element 0 of this scope, so its count may neither grow
    // nor drop to 0.
    if (inScope == kAudioUnitScope_Global && numElements != 1) COMPONENT_THROW(kAudioUnitErr_InvalidScope);
    GetScope(inScope).SetNumberOfElements(numElements);
}

OSStatus AUBase::SetBusCount(AudioUnitScope inScope, UInt32 inCount) {
    // The global scope is refused here even for a count of 1, and by return value. A scope beyond
    // group still throws, from GetScope.
    if (inScope == kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
    SetNumberOfElements(inScope, inCount);
    return noErr;
}

// An absent element gives false instead of an exception. The cast relies on CreateElement making
// every I/O element of the input scope an AUInputElement, which an override must keep true.
bool AUBase::HasInput(AudioUnitElement inElement) {
    AUElement* e = Inputs().GetElement(inElement);
    AUIOElement* io = e != nullptr ? e->AsIOElement() : nullptr;
    return io != nullptr && static_cast<AUInputElement*>(io)->IsActive();
}

// Lifecycle ------------------------------------------------------------------------------------

OSStatus AUBase::DoInitialize() {
    if (IsInitialized()) return noErr;
    // Runs before any buffer is allocated, so a subclass that refuses the configuration leaves the
    // flags unchanged.
    const OSStatus result = Initialize();
    if (result != noErr) return result;
    // Raised only after Initialize succeeds, because from here on a format change on an element
    // reallocates its buffers.
    mHasBegunInitializing = true;
    try {
        ReallocateBuffers();
    } catch (...) {
        // A unit that could not get its buffers is not initialised.
        mHasBegunInitializing = false;
        // Called directly, since DoCleanup would skip it: mInitialized is still false although
        // Initialize has already succeeded.
        Cleanup();
        DeallocateIOBuffers();
        throw;
    }
    mLastRenderedSampleTime = kNoLastRenderedSampleTime;
    // Published last with release order, so a thread that reads the flag with acquire order and
    // finds it true also sees the buffers and the cleared sample time.
    mInitialized.store(true, std::memory_order_release);
    return noErr;
}

void AUBase::DoCleanup() {
    // Cleanup is paired with a completed initialisation, so a second DoCleanup, or one on a unit
    // never initialised, does not call it. The resets below run either way.
    if (IsInitialized()) Cleanup();
    mInitialized.store(false, std::memory_order_release);
    mHasBegunInitializing = false;
    DeallocateIOBuffers();
    mLastRenderedSampleTime = kNoLastRenderedSampleTime;
}

OSStatus AUBase::DoReset(AudioUnitScope inScope, AudioUnitElement inElement) {
    // Cleared before Reset runs, so the old sample time is forgotten even when a subclass's Reset
    // returns an error.
    mLastRenderedSampleTime = kNoLastRenderedSampleTime;
    return Reset(inScope, inElement);
}

void AUBase::ReallocateBuffers() {
    CreateElements();
    // Called without a frame count, AllocateBuffer sizes for the unit's current maximum frames,
    // and only where the element needs space of its own; an input fed by a connection does not.
    for (UInt32 i = 0; i < Outputs().GetNumberOfElements(); ++i) GetOutput(i)->AllocateBuffer();
    for (UInt32 i = 0; i < Inputs().GetNumberOfElements(); ++i) GetInput(i)->AllocateBuffer();
    // Tells SetMaxFramesPerSlice that a new maximum needs new buffers, and DeallocateIOBuffers
    // that there is something to release.
    mBuffersAllocated = true;
}

void AUBase::DeallocateIOBuffers() {
    if (!mBuffersAllocated) return;
    for (UInt32 i = 0; i < Outputs().GetNumberOfElements(); ++i) GetOutput(i)->DeallocateBuffer();
    for (UInt32 i = 0; i < Inputs().GetNumberOfElements(); ++i) GetInput(i)->DeallocateBuffer();
    mBuffersAllocated = false;
}

void AUBase::SetMaxFramesPerSlice(UInt32 nFrames) {
    if (nFrames == mMaxFramesPerSlice) return;
    // Stored before reallocating, because the elements take their size from this value. Without
    // buffers yet, storing it is enough and DoInitialize allocates later. An unchanged value
    // returns above without notifying listeners.
    mMaxFramesPerSlice = nFrames;
    if (mBuffersAllocated) ReallocateBuffers();
    PropertyChanged(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0);
}

// Formats and layouts --------------------------------------------------------------------------

UInt32 AUBase::SupportedNumChannels(const AUChannelInfo** outInfo) {
    // No table and a count of 0 mean the unit declares no channel configurations; AUEffectBase
    // then only asks that input and output channel counts agree.
    if (outInfo != nullptr) *outInfo = nullptr;
    return 0;
}

bool AUBase::FormatIsCanonical(const CAStreamBasicDescription& f) {
    // Accepts packed native Float32 with one channel per buffer. Non-interleaved stereo has 1
    // channel per buffer, so 1 * 4 = 4 bytes per frame passes; interleaved stereo at 8 bytes
    // fails, while mono passes with either interleaving flag.
    return f.mFormatID == kAudioFormatLinearPCM && f.mFramesPerPacket == 1 &&
           f.mBytesPerPacket == f.mBytesPerFrame && (f.mFormatFlags & kAudioFormatFlagIsFloat) != 0 &&
           f.IsNativeEndian() && f.mBitsPerChannel == 32 && f.mChannelsPerFrame > 0 &&
           (f.mChannelsPerFrame == 1 || !f.IsInterleaved()) &&
           f.mBytesPerFrame == f.NumberInterleavedChannels() * sizeof(Float32);
}

// Applies one rule to every scope and element. The finite test matters for positive infinity,
// which would pass the comparison with 0; NaN fails both.
bool AUBase::ValidFormat(AudioUnitScope, AudioUnitElement, const CAStreamBasicDescription& inNewFormat) {
    // A rate of 0 means "not yet known"; a negative or non-finite one cannot be rendered at.
    return FormatIsCanonical(inNewFormat) && std::isfinite(inNewFormat.mSampleRate) &&
           inNewFormat.mSampleRate >= 0;
}

bool AUBase::IsStreamFormatWritable(AudioUnitScope scope, AudioUnitElement element) {
    return StreamFormatWritable(scope, element);
}

OSStatus AUBase::ChangeStreamFormat(AudioUnitScope inScope, AudioUnitElement inElement,
                                    const CAStreamBasicDescription&,
                                    const CAStreamBasicDescription& inNewFormat) {
    // The previous format is not consulted here. Listeners hear of the change only once the
    // element has accepted it, so they can read the new format back.
    const OSStatus result = GetIOElement(inScope, inElement)->SetStreamFormat(inNewFormat);
    if (result == noErr) PropertyChanged(kAudioUnitProperty_StreamFormat, inScope, inElement);
    return result;
}

UInt32 AUBase::GetChannelLayoutTags(AudioUnitScope scope, AudioUnitElement element,
                                    AudioChannelLayoutTag* outLayoutTags) {
    // The answer is the element's own; an AUIOElement that does not override the layout methods
    // reports 0 tags.
    return GetIOElement(scope, element)->GetChannelLayoutTags(outLayoutTags);
}

UInt32 AUBase::GetAudioChannelLayout(AudioUnitScope scope, AudioUnitElement element,
                                     AudioChannelLayout* outLayoutPtr, Boolean& outWritable) {
    return GetIOElement(scope, element)->GetAudioChannelLayout(outLayoutPtr, outWritable);
}

OSStatus AUBase::SetAudioChannelLayout(AudioUnitScope scope, AudioUnitElement element,
                                       const AudioChannelLayout* inLayout) {
    // Must come before the call below, which dereferences the pointer to pass a reference.
    if (inLayout == nullptr) return kAudioUnitErr_InvalidPropertyValue;
    // The element judges the layout against its own configurations.
    return GetIOElement(scope, element)->SetAudioChannelLayout(*inLayout);
}

OSStatus AUBase::RemoveAudioChannelLayout(AudioUnitScope scope, AudioUnitElement element) {
    return GetIOElement(scope, element)->RemoveAudioChannelLayout();
}

// Parameters -----------------------------------------------------------------------------------

OSStatus AUBase::GetParameter(AudioUnitParameterID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                              AudioUnitParameterValue& outValue) {
    // An unknown element or parameter leaves by exception, so noErr is returned only when outValue
    // has been written.
    outValue = SafeGetElement(inScope, inElement)->GetParameter(inID);
    return noErr;
}

OSStatus AUBase::SetParameter(AudioUnitParameterID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                              AudioUnitParameterValue inValue, UInt32) {
    // The buffer offset is ignored and the value takes effect at once. An id the element lacks is
    // added only while the unit is uninitialised and the element is not in indexed mode.
    SafeGetElement(inScope, inElement)->SetParameter(inID, inValue);
    return noErr;
}

OSStatus AUBase::ScheduleParameter(const AudioUnitParameterEvent* inParameterEvent, UInt32 inNumEvents) {
    // A null list is accepted only together with a count of 0, where the loop never reads it.
    if (inParameterEvent == nullptr && inNumEvents > 0) return kAudio_ParamError;
    for (UInt32 i = 0; i < inNumEvents; ++i) {
        const AudioUnitParameterEvent& e = inParameterEvent[i];
        AudioUnitParameterValue value;
        UInt32 offset;
        if (e.eventType == kParameterEvent_Immediate) {
            value = e.eventValues.immediate.value;
            offset = e.eventValues.immediate.bufferOffset;
        } else if (e.eventType == kParameterEvent_Ramped) {
            // A ramp is reduced to a jump to its end: one from 0 to 1 over 512 frames sets 1 at
            // offset 0, without intermediate values.
            value = e.eventValues.ramp.endValue;
            offset = 0;
        } else {
            return kAudio_ParamError;
        }
        const OSStatus result = SetParameter(e.parameter, e.scope, e.element, value, offset);
        // Events apply in list order and the first failure stops the loop, leaving the earlier
        // ones in force.
        if (result != noErr) return result;
    }
    return noErr;
}

OSStatus AUBase::GetParameterList(AudioUnitScope inScope, AudioUnitParameterID* outParameterList,
                                  UInt32& outNumParameters) {
    AUScope& scope = GetScope(inScope);
    AUElement* most = nullptr;
    UInt32 maxParams = 0;
    for (UInt32 i = 0; i < scope.GetNumberOfElements(); ++i) {
        AUElement* e = scope.GetElement(i);
        const UInt32 n = e->GetNumberOfParameters();
        // Elements of a scope may differ in parameter count, so the longest list stands for all.
        // The strict comparison keeps the first of equals: counts 3, 5, 5 choose element 1. An
        // empty scope reports 0.
        if (n > maxParams) {
            maxParams = n;
            most = e;
        }
    }
    // A caller can pass null to learn the count, then call again with an array of that size.
    if (outParameterList != nullptr && most != nullptr) most->GetParameterList(outParameterList);
    outNumParameters = maxParams;
    return noErr;
}

OSStatus AUBase::GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&) {
    return kAudioUnitErr_InvalidParameter;
}

OSStatus AUBase::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, CFArrayRef*) {
    return kAudioUnitErr_InvalidProperty;
}

// Listeners and notifications ------------------------------------------------------------------

OSStatus AUBase::AddPropertyListener(AudioUnitPropertyID inID, AudioUnitPropertyListenerProc inProc,
                                     void* inProcRefCon) {
    if (inProc == nullptr) return kAudio_ParamError;
    std::lock_guard<std::recursive_mutex> hold(mListenerLock);
    // Duplicates are not filtered, so a listener added twice is called twice for each change.
    mPropertyListeners.push_back({inID, inProc, inProcRefCon});
    return noErr;
}

OSStatus AUBase::RemovePropertyListener(AudioUnitPropertyID inID, AudioUnitPropertyListenerProc inProc,
                                        void* inProcRefCon, bool refConSpecified) {
    std::lock_guard<std::recursive_mutex> hold(mListenerLock);
    // Without a specified refCon, every registration of this procedure for the property goes,
    // whatever its refCon. Finding none still gives noErr.
    std::erase_if(mPropertyListeners, [&](const PropertyListener& l) {
        return l.propertyID == inID && l.listenerProc == inProc &&
               (!refConSpecified || l.listenerRefCon == inProcRefCon);
    });
    return noErr;
}

void AUBase::PropertyChanged(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement) {
    // Held across the call-backs: other threads wait to change the list, while a listener on this
    // thread can re-enter because the mutex is recursive.
    std::lock_guard<std::recursive_mutex> hold(mListenerLock);
    // By index, as a listener may add or remove listeners while it runs.
    for (size_t i = 0; i < mPropertyListeners.size(); ++i) {
        // Copied, not referenced, because a listener that adds another may make the vector move
        // its storage during the call.
        const PropertyListener l = mPropertyListeners[i];
        if (l.propertyID == inID)
            l.listenerProc(l.listenerRefCon, GetComponentInstance(), inID, inScope, inElement);
    }
}

OSStatus AUBase::SetRenderNotification(AURenderCallback inProc, void* inRefCon) {
    if (inProc == nullptr) return kAudio_ParamError;
    std::lock_guard<std::mutex> hold(mRenderNotifyLock);
    // Relaxed order is enough here, as writers take mRenderNotifyLock and so already see each
    // other's stores.
    const auto* current = mRenderNotifications.load(std::memory_order_relaxed);
    // A published list is not modified; the change goes into a copy, so a reader that follows the
    // atomic pointer needs no lock.
    auto next = std::make_unique<std::vector<RenderNotification>>(
        current != nullptr ? *current : std::vector<RenderNotification>());
    // Registering the same procedure and refCon again succeeds without effect, and the unpublished
    // copy is discarded.
    for (const auto& n : *next)
        if (n.proc == inProc && n.refCon == inRefCon) return noErr;
    next->push_back({inProc, inRefCon});
    // Reserving may throw, so it comes before the store. The push_back after it then cannot fail
    // and destroy a list that readers already see.
    mRenderNotifyLists.reserve(mRenderNotifyLists.size() + 1);
    mRenderNotifications.store(next.get(), std::memory_order_release);
    // Keeps ownership of the new list beside the earlier ones, which are not freed here because a
    // reader may still be walking through one.
    mRenderNotifyLists.push_back(std::move(next));
    return noErr;
}

OSStatus AUBase::RemoveRenderNotification(AURenderCallback inProc, void* inRefCon) {
    std::lock_guard<std::mutex> hold(mRenderNotifyLock);
    const auto* current = mRenderNotifications.load(std::memory_order_relaxed);
    if (current == nullptr) return noErr;
    // Follows the same copy and publish steps as SetRenderNotification. Removing the last entry
    // publishes an empty list rather than a null pointer.
    auto next = std::make_unique<std::vector<RenderNotification>>(*current);
    std::erase_if(*next,
                  [&](const RenderNotification& n) { return n.proc == inProc && n.refCon == inRefCon; });
    mRenderNotifyLists.reserve(mRenderNotifyLists.size() + 1);
    mRenderNotifications.store(next.get(), std::memory_order_release);
    mRenderNotifyLists.push_back(std::move(next));
    return noErr;
}

// Presets --------------------------------------------------------------------------------------

OSStatus AUBase::GetPresets(CFArrayRef*) const { return kAudioUnitErr_InvalidProperty; }

// The base has no factory presets, so every selection is refused; a subclass that accepts one can
// record it with SetAFactoryPresetAsCurrent.
OSStatus AUBase::NewFactoryPresetSet(const AUPreset&) { return kAudioUnitErr_InvalidPropertyValue; }

OSStatus AUBase::NewCustomPresetSet(const AUPreset& inNewCustomPreset) {
    SetAFactoryPresetAsCurrent(inNewCustomPreset);
    return noErr;
}

void AUBase::SetAFactoryPresetAsCurrent(const AUPreset& inPreset) {
    CFStringRef old = mCurrentPreset.presetName;
    mCurrentPreset.presetNumber = inPreset.presetNumber;
    // The new name is retained before the old is released, because both may be the same string and
    // releasing first could destroy it.
    mCurrentPreset.presetName = static_cast<CFStringRef>(CFRetain(inPreset.presetName));
    CFRelease(old);
}

// Host call-backs ------------------------------------------------------------------------------

OSStatus AUBase::CallHostBeatAndTempo(Float64* outCurrentBeat, Float64* outCurrentTempo) {
    // Without a host procedure the outputs stay untouched, so callers must check the result before
    // using them. The two calls below follow the same rule.
    if (mHostCallbackInfo.beatAndTempoProc == nullptr) return kAudioUnitErr_CannotDoInCurrentContext;
    return mHostCallbackInfo.beatAndTempoProc(mHostCallbackInfo.hostUserData, outCurrentBeat,
                                              outCurrentTempo);
}

OSStatus AUBase::CallHostMusicalTimeLocation(UInt32* outDeltaSampleOffsetToNextBeat,
                                             Float32* outTimeSig_Numerator, UInt32* outTimeSig_Denominator,
                                             Float64* outCurrentMeasureDownBeat) {
    if (mHostCallbackInfo.musicalTimeLocationProc == nullptr) return kAudioUnitErr_CannotDoInCurrentContext;
    return mHostCallbackInfo.musicalTimeLocationProc(mHostCallbackInfo.hostUserData,
                                                     outDeltaSampleOffsetToNextBeat, outTimeSig_Numerator,
                                                     outTimeSig_Denominator, outCurrentMeasureDownBeat);
}

OSStatus AUBase::CallHostTransportState(Boolean* outIsPlaying, Boolean* outTransportStateChanged,
                                        Float64* outCurrentSampleInTimeLine, Boolean* outIsCycling,
                                        Float64* outCycleStartBeat, Float64* outCycleEndBeat) {
    if (mHostCallbackInfo.transportStateProc == nullptr) return kAudioUnitErr_CannotDoInCurrentContext;
    return mHostCallbackInfo.transportStateProc(mHostCallbackInfo.hostUserData, outIsPlaying,
                                                outTransportStateChanged, outCurrentSampleInTimeLine,
                                                outIsCycling, outCycleStartBeat, outCycleEndBeat);
}

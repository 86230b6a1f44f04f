// Decodes the Audio Unit requests of the Component Manager into AUBase's operations. Pointer
// arguments are checked here; exceptions are left to the entry point's guard.
#include <vector>

#include "audiotoolbox/ComponentRequest.h"
#include "audiounit/AUBase.h"

using vexo::components::argument;

namespace {

// Answers can-do queries without touching the unit. The cases match the Audio Unit selectors
// handled in AUBase::ComponentEntryDispatch, and the two switches have to be kept in step: a
// selector listed here but not handled there would be promised to the host and then fall through
// to ComponentBase.
bool isAudioUnitSelector(SInt16 selector) {
    switch (selector) {
        case kAudioUnitInitializeSelect:
        case kAudioUnitUninitializeSelect:
        case kAudioUnitGetPropertyInfoSelect:
        case kAudioUnitGetPropertySelect:
        case kAudioUnitSetPropertySelect:
        case kAudioUnitAddPropertyListenerSelect:
        case kAudioUnitRemovePropertyListenerSelect:
        case kAudioUnitRemovePropertyListenerWithUserDataSelect:
        case kAudioUnitAddRenderNotifySelect:
        case kAudioUnitRemoveRenderNotifySelect:
        case kAudioUnitGetParameterSelect:
        case kAudioUnitSetParameterSelect:
        case kAudioUnitScheduleParametersSelect:
        case kAudioUnitRenderSelect:
        case kAudioUnitResetSelect: return true;
        default: return false;
    }
}

// Uses ioSize in both directions: on entry it is the room behind out, on return the number of
// bytes delivered. The size is fetched through DispatchGetPropertyInfo before the value because
// DispatchGetProperty takes no size and writes the whole value, however little room there is.
OSStatus getProperty(AUBase* unit, ComponentParameters* p) {
    const auto id = argument<AudioUnitPropertyID>(p, 0, 5);
    const auto scope = argument<AudioUnitScope>(p, 1, 5);
    const auto element = argument<AudioUnitElement>(p, 2, 5);
    void* out = argument<void*>(p, 3, 5);
    auto* ioSize = argument<UInt32*>(p, 4, 5);
    if (ioSize == nullptr) return kAudio_ParamError;
    UInt32 actual = 0;
    Boolean writable = false;
    if (out == nullptr) {
        // A size query.
        const OSStatus result = unit->DispatchGetPropertyInfo(id, scope, element, actual, writable);
        *ioSize = actual;
        return result;
    }
    const UInt32 room = *ioSize;
    // Only a null out counts as a size query; a real buffer said to hold 0 bytes is refused before
    // the unit is asked.
    if (room == 0) return kAudio_ParamError;
    OSStatus result = unit->DispatchGetPropertyInfo(id, scope, element, actual, writable);
    if (result != noErr) return result;
    // With 64 bytes of room for a 40-byte stream format, the unit writes straight into the
    // caller's buffer and ioSize drops from 64 to 40. After a failed read it is 0, so nothing in
    // the buffer passes for a value.
    if (room >= actual) {
        result = unit->DispatchGetProperty(id, scope, element, out);
        *ioSize = result == noErr ? actual : 0;
        return result;
    }
    // A caller with less room gets the start of the value, read into a buffer of full size.
    std::vector<unsigned char> full(actual);
    // With 36 bytes of room for a 40-byte format, the unit fills all 40 here, the caller gets the
    // first 36 and ioSize stays at 36. The vector starts zeroed, so a property that reads its
    // buffer before writing, as ParameterInfo does, sees zeros instead of the caller's bytes.
    result = unit->DispatchGetProperty(id, scope, element, full.data());
    if (result == noErr)
        std::memcpy(out, full.data(), room);
    else
        *ioSize = 0;
    return result;
}

OSStatus setProperty(AUBase* unit, ComponentParameters* p) {
    const auto id = argument<AudioUnitPropertyID>(p, 0, 5);
    const auto scope = argument<AudioUnitScope>(p, 1, 5);
    const auto element = argument<AudioUnitElement>(p, 2, 5);
    const void* data = argument<const void*>(p, 3, 5);
    const auto size = argument<UInt32>(p, 4, 5);
    // The pointer is passed on as it came; DispatchSetProperty compares the size with what the
    // property needs.
    if (data != nullptr && size > 0) return unit->DispatchSetProperty(id, scope, element, data, size);
    // No data and no size removes the value; one without the other is a malformed call.
    if (data == nullptr && size == 0) return unit->DispatchRemovePropertyValue(id, scope, element);
    return kAudio_ParamError;
}

OSStatus render(AUBase* unit, ComponentParameters* p) {
    auto* flags = argument<AudioUnitRenderActionFlags*>(p, 0, 5);
    const auto* timeStamp = argument<const AudioTimeStamp*>(p, 1, 5);
    const auto bus = argument<UInt32>(p, 2, 5);
    const auto frames = argument<UInt32>(p, 3, 5);
    auto* data = argument<AudioBufferList*>(p, 4, 5);
    // Both are dereferenced in the call below, so null has to stop here. The flags are optional.
    if (timeStamp == nullptr || data == nullptr) return kAudio_ParamError;
    AudioUnitRenderActionFlags none = 0;
    // Both arms are lvalues of one type, so the conditional names the caller's own flags or the
    // local, not a temporary copy.
    return unit->DoRender(flags != nullptr ? *flags : none, *timeStamp, bus, frames, *data);
}

}  // namespace

// The last number given to argument is the request's total argument count. It has to be the same
// for each read within one request, with indexes running from 0 to one less.
OSStatus AUBase::ComponentEntryDispatch(ComponentParameters* p, AUBase* This) {
    if (p == nullptr || This == nullptr) return kAudio_ParamError;
    switch (p->what) {
        case kComponentCanDoSelect:
            // The component result doubles as the answer, 1 meaning yes. Other selectors are left
            // to the base class to judge.
            if (isAudioUnitSelector(argument<SInt16>(p, 0, 1))) return 1;
            return ComponentBase::ComponentEntryDispatch(p, This);
        case kAudioUnitInitializeSelect: return This->DoInitialize();
        case kAudioUnitUninitializeSelect: This->DoCleanup(); return noErr;
        case kAudioUnitGetPropertyInfoSelect: {
            UInt32 size = 0;
            Boolean writable = false;
            // Locals take the answer because either output pointer may be null. They are handed
            // over even when the query fails, so a query that stops early reports a size of 0.
            const OSStatus result = This->DispatchGetPropertyInfo(
                argument<AudioUnitPropertyID>(p, 0, 5), argument<AudioUnitScope>(p, 1, 5),
                argument<AudioUnitElement>(p, 2, 5), size, writable);
            if (auto* outSize = argument<UInt32*>(p, 3, 5)) *outSize = size;
            if (auto* outWritable = argument<Boolean*>(p, 4, 5)) *outWritable = writable;
            return result;
        }
        case kAudioUnitGetPropertySelect: return getProperty(This, p);
        case kAudioUnitSetPropertySelect: return setProperty(This, p);
        case kAudioUnitAddPropertyListenerSelect:
            return This->AddPropertyListener(argument<AudioUnitPropertyID>(p, 0, 3),
                                             argument<AudioUnitPropertyListenerProc>(p, 1, 3),
                                             argument<void*>(p, 2, 3));
        case kAudioUnitRemovePropertyListenerSelect:
            // This request carries no user data: null fills the slot and false marks it as not
            // given, where the request below passes true.
            return This->RemovePropertyListener(argument<AudioUnitPropertyID>(p, 0, 2),
                                                argument<AudioUnitPropertyListenerProc>(p, 1, 2), nullptr,
                                                false);
        case kAudioUnitRemovePropertyListenerWithUserDataSelect:
            return This->RemovePropertyListener(argument<AudioUnitPropertyID>(p, 0, 3),
                                                argument<AudioUnitPropertyListenerProc>(p, 1, 3),
                                                argument<void*>(p, 2, 3), true);
        case kAudioUnitAddRenderNotifySelect:
            return This->SetRenderNotification(argument<AURenderCallback>(p, 0, 2), argument<void*>(p, 1, 2));
        case kAudioUnitRemoveRenderNotifySelect:
            return This->RemoveRenderNotification(argument<AURenderCallback>(p, 0, 2),
                                                  argument<void*>(p, 1, 2));
        case kAudioUnitGetParameterSelect: {
            // GetParameter gets the target by dereferencing this pointer, so it is checked before
            // the call.
            auto* out = argument<AudioUnitParameterValue*>(p, 3, 4);
            if (out == nullptr) return kAudio_ParamError;
            return This->GetParameter(argument<AudioUnitParameterID>(p, 0, 4),
                                      argument<AudioUnitScope>(p, 1, 4), argument<AudioUnitElement>(p, 2, 4),
                                      *out);
        }
        case kAudioUnitSetParameterSelect:
            return This->SetParameter(argument<AudioUnitParameterID>(p, 0, 5),
                                      argument<AudioUnitScope>(p, 1, 5), argument<AudioUnitElement>(p, 2, 5),
                                      argument<AudioUnitParameterValue>(p, 3, 5), argument<UInt32>(p, 4, 5));
        case kAudioUnitScheduleParametersSelect:
            return This->ScheduleParameter(argument<const AudioUnitParameterEvent*>(p, 0, 2),
                                           argument<UInt32>(p, 1, 2));
        case kAudioUnitRenderSelect: return render(This, p);
        case kAudioUnitResetSelect:
            return This->DoReset(argument<AudioUnitScope>(p, 0, 2), argument<AudioUnitElement>(p, 1, 2));
        default: return ComponentBase::ComponentEntryDispatch(p, This);
    }
}

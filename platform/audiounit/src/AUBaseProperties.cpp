// The standard Audio Unit properties: sizes and writability, reads, writes and removals. Sizes are
// checked before any value is read, and values are read and written without assuming alignment.
#include <cstddef>
#include <vector>

#include "audiounit/PropertyData.h"
#include "audiounit/AUBase.h"
#include "corefoundation/CFString.h"

using vexo::au::readValue;
using vexo::au::writeValue;

namespace {

// Both the smallest stream format DispatchSetProperty accepts and the number of bytes it copies.
// The full struct has 40 bytes, the last 4 being the reserved word; size queries still report 40.
constexpr UInt32 kStreamFormatBytes = 36;  // the format without its reserved word, as hosts send it

// Compares runtime type ids, so that another kind of Core Foundation object, such as a number, is
// refused where a string is expected.
bool isString(CFTypeRef r) { return CFGetTypeID(r) == CFStringGetTypeID(); }

}  // namespace

// Also the gate for reads: getProperty calls this first and stops on an error, which is why
// DispatchGetProperty repeats few of the scope checks. Cases that leave validateElement true have
// their element looked up once at the end, after the switch. The outputs may already be set when
// that lookup fails, so a caller has to go by the result and not by the size.
OSStatus AUBase::DispatchGetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                         AudioUnitElement inElement, UInt32& outDataSize,
                                         Boolean& outWritable) {
    OSStatus result = noErr;
    bool validateElement = true;
    const bool global = inScope == kAudioUnitScope_Global;
    switch (inID) {
        case kAudioUnitProperty_MakeConnection:
        case kAudioUnitProperty_SetRenderCallback:
            if (inScope != kAudioUnitScope_Input) return kAudioUnitErr_InvalidScope;
            outDataSize = inID == kAudioUnitProperty_MakeConnection ? sizeof(AudioUnitConnection)
                                                                    : sizeof(AURenderCallbackStruct);
            outWritable = true;
            break;
        case kAudioUnitProperty_StreamFormat:
        case kAudioUnitProperty_SampleRate:
            // The returned pointer is dropped; the lookup is made for its handling of a bad scope
            // or element, before IsStreamFormatWritable is asked about that element.
            GetIOElement(inScope, inElement);
            outDataSize = inID == kAudioUnitProperty_StreamFormat ? sizeof(AudioStreamBasicDescription)
                                                                  : sizeof(Float64);
            outWritable = IsStreamFormatWritable(inScope, inElement);
            break;
        case kAudioUnitProperty_ClassInfo:
        case kAudioUnitProperty_PresentPreset:
        case kAudioUnitProperty_CurrentPreset:
        case kAudioUnitProperty_HostCallbacks:
        case kAudioUnitProperty_ContextName:
        case kAudioUnitProperty_MaximumFramesPerSlice:
            // Global scope alone is not enough: the element is still checked at the end, so an
            // element number the global scope lacks is refused too.
            if (!global) return kAudioUnitErr_InvalidScope;
            switch (inID) {
                case kAudioUnitProperty_ClassInfo: outDataSize = sizeof(CFPropertyListRef); break;
                case kAudioUnitProperty_HostCallbacks: outDataSize = sizeof(HostCallbackInfo); break;
                case kAudioUnitProperty_ContextName: outDataSize = sizeof(CFStringRef); break;
                case kAudioUnitProperty_MaximumFramesPerSlice: outDataSize = sizeof(UInt32); break;
                // Serves both preset properties, which share the AUPreset layout and differ only
                // in who owns the name after a read.
                default: outDataSize = sizeof(AUPreset); break;
            }
            outWritable = true;
            break;
        case kAudioUnitProperty_Latency:
        case kAudioUnitProperty_LastRenderError:
            if (!global) return kAudioUnitErr_InvalidScope;
            outDataSize = inID == kAudioUnitProperty_Latency ? sizeof(Float64) : sizeof(OSStatus);
            outWritable = false;
            break;
        case kAudioUnitProperty_TailTime:
            if (!global) return kAudioUnitErr_InvalidScope;
            // A unit without a tail reports the property as absent instead of giving a tail of
            // zero. DispatchGetProperty makes the same test.
            if (!SupportsTail()) return kAudioUnitErr_InvalidProperty;
            outDataSize = sizeof(Float64);
            outWritable = false;
            break;
        case kAudioUnitProperty_FactoryPresets:
            if (!global) return kAudioUnitErr_InvalidScope;
            // The null pointer turns this into a question of whether there are presets, without
            // receiving an array. If the answer is an error, size and writability stay as the
            // caller set them.
            result = GetPresets(nullptr);
            if (result == noErr) {
                outDataSize = sizeof(CFArrayRef);
                outWritable = false;
            }
            break;
        case kAudioUnitProperty_SupportedNumChannels: {
            if (!global) return kAudioUnitErr_InvalidScope;
            // A null table asks for the count alone. Three entries of 4 bytes each make a size of
            // 12, while a count of 0 means the unit does not offer the property.
            const UInt32 n = SupportedNumChannels(nullptr);
            if (n == 0) return kAudioUnitErr_InvalidProperty;
            outDataSize = n * sizeof(AUChannelInfo);
            outWritable = false;
            break;
        }
        case kAudioUnitProperty_ElementName:
            outDataSize = sizeof(CFStringRef);
            outWritable = true;
            break;
        case kAudioUnitProperty_ParameterList: {
            UInt32 n = 0;
            // First half of a count-then-fill pair: with a null list only n comes back. Five
            // parameters give 5 * 4 = 20 bytes. No parameters give a size of 0 with no error,
            // unlike the channel tables, where a count of 0 means no property.
            result = GetParameterList(inScope, nullptr, n);
            outDataSize = n * sizeof(AudioUnitParameterID);
            outWritable = false;
            validateElement = false;
            break;
        }
        case kAudioUnitProperty_ParameterInfo:
            // The element field carries the parameter id.
            outDataSize = sizeof(AudioUnitParameterInfo);
            outWritable = false;
            // An id is not an index: parameter 7 of a scope with a single element would fail the
            // element check at the end.
            validateElement = false;
            break;
        case kAudioUnitProperty_ParameterValueStrings:
            // The element field is passed on as the parameter id here too, so the element check is
            // skipped. The null pointer asks only whether this parameter has value names.
            result = GetParameterValueStrings(inScope, inElement, nullptr);
            if (result == noErr) {
                outDataSize = sizeof(CFArrayRef);
                outWritable = false;
            }
            validateElement = false;
            break;
        case kAudioUnitProperty_ElementCount:
            // The scope itself is not used; the call is made for its handling of an unknown scope
            // before a size is reported. The count belongs to the whole scope, so the element
            // number is not checked.
            GetScope(inScope);
            outDataSize = sizeof(UInt32);
            outWritable = BusCountWritable(inScope);
            validateElement = false;
            break;
        case kAudioUnitProperty_SupportedChannelLayoutTags: {
            // Runs before the element check at the end, so GetChannelLayoutTags may be asked about
            // an element that does not exist.
            const UInt32 n = GetChannelLayoutTags(inScope, inElement, nullptr);
            if (n == 0) return kAudioUnitErr_InvalidProperty;
            outDataSize = n * sizeof(AudioChannelLayoutTag);
            outWritable = false;
            break;
        }
        case kAudioUnitProperty_AudioChannelLayout:
            // Cleared first because GetAudioChannelLayout receives it by reference and may leave
            // it alone.
            outWritable = false;
            outDataSize = GetAudioChannelLayout(inScope, inElement, nullptr, outWritable);
            // A size of 0 means there is no layout to report, and the tags decide which error says
            // so. If the element lists tags, layouts are supported but none is set, so the value
            // is at fault; without tags the property does not exist there.
            if (outDataSize == 0)
                return GetChannelLayoutTags(inScope, inElement, nullptr) == 0
                           ? kAudioUnitErr_InvalidProperty
                           : kAudioUnitErr_InvalidPropertyValue;
            break;
        case kAudioUnitProperty_ShouldAllocateBuffer:
            if (inScope != kAudioUnitScope_Input && inScope != kAudioUnitScope_Output)
                return kAudioUnitErr_InvalidScope;
            outDataSize = sizeof(UInt32);
            outWritable = true;
            break;
        default:
            // Ids unknown to this switch go to GetPropertyInfo, which also has to judge the
            // element, since the check at the end is turned off for them.
            result = GetPropertyInfo(inID, inScope, inElement, outDataSize, outWritable);
            validateElement = false;
            break;
    }
    // Here a missing element shows as null from GetElement and becomes an error code. An earlier
    // error is kept, not overwritten.
    if (result == noErr && validateElement && GetElement(inScope, inElement) == nullptr)
        result = kAudioUnitErr_InvalidElement;
    return result;
}

// Knows nothing of the room behind outData: the caller must provide at least the size
// DispatchGetPropertyInfo reported for the same id, scope and element. Scope rules enforced there
// are mostly not repeated; Latency, for instance, is written whatever the scope. Values go through
// writeValue or memcpy because outData may be unaligned.
OSStatus AUBase::DispatchGetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                     AudioUnitElement inElement, void* outData) {
    switch (inID) {
        case kAudioUnitProperty_StreamFormat: {
            // Naming the plain struct as the type fixes the bytes written at the size
            // DispatchGetPropertyInfo reports for this property.
            const AudioStreamBasicDescription format = GetStreamFormat(inScope, inElement);
            writeValue(outData, format);
            return noErr;
        }
        case kAudioUnitProperty_SampleRate:
            writeValue(outData, GetStreamFormat(inScope, inElement).mSampleRate);
            return noErr;
        case kAudioUnitProperty_ParameterList: {
            UInt32 n = 0;
            // The list goes through a buffer of its own: the caller's may be unaligned.
            GetParameterList(inScope, nullptr, n);
            std::vector<AudioUnitParameterID> ids(n);
            // The second call may change n, but the copy below follows ids.size(), the count from
            // the first call and the one the caller's buffer was sized by.
            const OSStatus result = GetParameterList(inScope, ids.data(), n);
            std::memcpy(outData, ids.data(), ids.size() * sizeof(AudioUnitParameterID));
            return result;
        }
        case kAudioUnitProperty_ParameterInfo: {
            // The buffer is input as well as output: what the caller put there is read first, so
            // fields GetParameterInfo leaves alone come back unchanged. It is written back even on
            // an error.
            AudioUnitParameterInfo info = readValue<AudioUnitParameterInfo>(outData);
            const OSStatus result = GetParameterInfo(inScope, inElement, info);
            writeValue(outData, info);
            return result;
        }
        case kAudioUnitProperty_ParameterValueStrings: {
            CFArrayRef strings = nullptr;
            const OSStatus result = GetParameterValueStrings(inScope, inElement, &strings);
            // Written on failure too, so the caller's slot then holds null unless the call set it.
            writeValue(outData, strings);
            return result;
        }
        case kAudioUnitProperty_ElementCount:
            writeValue(outData, GetScope(inScope).GetNumberOfElements());
            return noErr;
        case kAudioUnitProperty_Latency: writeValue(outData, GetLatency()); return noErr;
        case kAudioUnitProperty_TailTime:
            if (!SupportsTail()) return kAudioUnitErr_InvalidProperty;
            writeValue(outData, GetTailTime());
            return noErr;
        case kAudioUnitProperty_MaximumFramesPerSlice: writeValue(outData, mMaxFramesPerSlice); return noErr;
        case kAudioUnitProperty_LastRenderError:
            // Reading clears the error. The exchange takes the old value and stores noErr in one
            // atomic step, so an error stored by a render thread at the same moment is either
            // returned now or kept for the next read. Size queries do not clear it.
            writeValue(outData, mLastRenderError.exchange(noErr));
            return noErr;
        case kAudioUnitProperty_SupportedNumChannels: {
            const AUChannelInfo* table = nullptr;
            const UInt32 n = SupportedNumChannels(&table);
            // The table stays with the unit; only its entries are copied. With no entries or no
            // table nothing is written and the call still succeeds.
            if (n > 0 && table != nullptr) std::memcpy(outData, table, n * sizeof(AUChannelInfo));
            return noErr;
        }
        case kAudioUnitProperty_SupportedChannelLayoutTags: {
            std::vector<AudioChannelLayoutTag> tags(GetChannelLayoutTags(inScope, inElement, nullptr));
            // Asked again with room: the count cannot change between the two calls on this thread.
            const UInt32 n = GetChannelLayoutTags(inScope, inElement, tags.data());
            // The smaller count bounds the copy: if 3 tags were counted and the second call said
            // 5, only 3 would be read from the vector.
            std::memcpy(outData, tags.data(),
                        std::min<size_t>(n, tags.size()) * sizeof(AudioChannelLayoutTag));
            return noErr;
        }
        case kAudioUnitProperty_AudioChannelLayout: {
            Boolean writable = false;
            const UInt32 size = GetAudioChannelLayout(inScope, inElement, nullptr, writable);
            if (size == 0) return kAudioUnitErr_InvalidProperty;
            // Words instead of bytes give the layout its alignment, and the size is rounded up to
            // fill whole words: 50 bytes need (50 + 3) / 4 = 13 words, or 52 bytes. Only the
            // original 50 are copied out.
            std::vector<UInt32> layout((size + 3) / 4);
            GetAudioChannelLayout(inScope, inElement, reinterpret_cast<AudioChannelLayout*>(layout.data()),
                                  writable);
            std::memcpy(outData, layout.data(), size);
            return noErr;
        }
        case kAudioUnitProperty_ClassInfo: {
            CFPropertyListRef plist = nullptr;
            const OSStatus result = SaveState(&plist);
            // The slot is written whatever SaveState returns, so after an error that set nothing
            // it holds null.
            writeValue(outData, plist);
            return result;
        }
        case kAudioUnitProperty_FactoryPresets: {
            CFArrayRef presets = nullptr;
            const OSStatus result = GetPresets(&presets);
            writeValue(outData, presets);
            return result;
        }
        case kAudioUnitProperty_PresentPreset:
        case kAudioUnitProperty_CurrentPreset: {
            // The present preset's name is the caller's to release; the older property lends it.
            if (inID == kAudioUnitProperty_PresentPreset) CFRetain(mCurrentPreset.presetName);
            writeValue(outData, mCurrentPreset);
            return noErr;
        }
        case kAudioUnitProperty_ElementName: {
            AUElement* e = SafeGetElement(inScope, inElement);
            // An element without a name is a missing value, not a missing property, so the error
            // differs from the one for an unknown id.
            if (!e->HasName()) return kAudioUnitErr_InvalidPropertyValue;
            // The retain gives the caller a reference of its own, to be released by the caller;
            // the name stays valid for it even if the element is renamed.
            writeValue(outData, static_cast<CFStringRef>(CFRetain(e->GetName())));
            return noErr;
        }
        case kAudioUnitProperty_HostCallbacks: writeValue(outData, mHostCallbackInfo); return noErr;
        case kAudioUnitProperty_ContextName:
            if (mContextName == nullptr) return kAudioUnitErr_InvalidPropertyValue;
            // Retained for the caller, as with element names, so a later write or removal of the
            // context name does not take it away.
            writeValue(outData, static_cast<CFStringRef>(CFRetain(mContextName)));
            return noErr;
        case kAudioUnitProperty_ShouldAllocateBuffer:
            // Widened to UInt32 so that the bytes written match the size reported for this
            // property; a bare Boolean would fill only the first of the four.
            writeValue(outData, static_cast<UInt32>(GetIOElement(inScope, inElement)->WillAllocateBuffer()));
            return noErr;
        // DispatchGetPropertyInfo does give a size for these two, because a host may ask before
        // writing, so the refusal comes only at the read itself.
        case kAudioUnitProperty_MakeConnection:
        case kAudioUnitProperty_SetRenderCallback: return kAudioUnitErr_InvalidProperty;  // written only
        default: return GetProperty(inID, inScope, inElement, outData);
    }
}

// Cases check their input before they change anything, so a refused write leaves the old value in
// place. Where a value can be compared with the current one, a repeat succeeds without further
// work, even if a real change would be refused. Cases that finish the change here call
// PropertyChanged themselves; those that hand it to a method such as SetConnection,
// ChangeStreamFormat or RestoreState return without a call of their own.
OSStatus AUBase::DispatchSetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                     AudioUnitElement inElement, const void* inData, UInt32 inDataSize) {
    const bool global = inScope == kAudioUnitScope_Global;
    OSStatus result = noErr;
    switch (inID) {
        case kAudioUnitProperty_MakeConnection: {
            if (inScope != kAudioUnitScope_Input) return kAudioUnitErr_InvalidScope;
            if (inDataSize != sizeof(AudioUnitConnection)) return kAudioUnitErr_InvalidPropertyValue;
            const auto connection = readValue<AudioUnitConnection>(inData);
            // The input is named twice, in the request and in the struct, and the two must agree:
            // a connection for input 0 sent to element 1 is refused.
            if (connection.destInputNumber != inElement) return kAudioUnitErr_InvalidPropertyValue;
            return SetConnection(connection);
        }
        case kAudioUnitProperty_SetRenderCallback: {
            if (inScope != kAudioUnitScope_Input) return kAudioUnitErr_InvalidScope;
            if (inDataSize != sizeof(AURenderCallbackStruct)) return kAudioUnitErr_InvalidPropertyValue;
            const auto callback = readValue<AURenderCallbackStruct>(inData);
            SetInputCallback(inID, inElement, callback.inputProc, callback.inputProcRefCon);
            return noErr;
        }
        case kAudioUnitProperty_ElementCount: {
            if (inDataSize != sizeof(UInt32)) return kAudioUnitErr_InvalidPropertyValue;
            const UInt32 count = readValue<UInt32>(inData);
            // Tested before writability and state: asking for 2 elements where there are 2
            // succeeds even if the count is fixed or the unit is initialised.
            if (GetScope(inScope).GetNumberOfElements() == count) return noErr;
            if (!BusCountWritable(inScope)) return kAudioUnitErr_PropertyNotWritable;
            if (IsInitialized()) return kAudioUnitErr_Initialized;
            result = SetBusCount(inScope, count);
            if (result == noErr) PropertyChanged(inID, inScope, inElement);
            return result;
        }
        case kAudioUnitProperty_MaximumFramesPerSlice: {
            if (!global) return kAudioUnitErr_InvalidScope;
            if (inDataSize != sizeof(UInt32)) return kAudioUnitErr_InvalidPropertyValue;
            const UInt32 frames = readValue<UInt32>(inData);
            if (frames == 0) return kAudioUnitErr_InvalidPropertyValue;
            // Buffers are sized at initialisation; a rendering unit keeps its slice size.
            if (frames != mMaxFramesPerSlice && IsInitialized()) return kAudioUnitErr_Initialized;
            SetMaxFramesPerSlice(frames);
            return noErr;
        }
        case kAudioUnitProperty_StreamFormat: {
            // A minimum, not an exact size: the 36-byte and the 40-byte form both pass, and bytes
            // past the 36th are ignored.
            if (inDataSize < kStreamFormatBytes) return kAudioUnitErr_InvalidPropertyValue;
            GetIOElement(inScope, inElement);
            CAStreamBasicDescription next;
            // Copied through a pointer to the plain struct, which the wider class derives from.
            // The reserved word keeps whatever the constructor of next gave it.
            std::memcpy(static_cast<AudioStreamBasicDescription*>(&next), inData, kStreamFormatBytes);
            // The order decides which answer a host gets. An unsupported format is reported as
            // such even on a fixed element, the current format is accepted even there, and only a
            // supported, different format meets the writability test.
            if (!ValidFormat(inScope, inElement, next)) return kAudioUnitErr_FormatNotSupported;
            const CAStreamBasicDescription current = GetStreamFormat(inScope, inElement);
            if (current.IsEqual(next, false)) return noErr;
            if (!IsStreamFormatWritable(inScope, inElement)) return kAudioUnitErr_PropertyNotWritable;
            return ChangeStreamFormat(inScope, inElement, current, next);
        }
        case kAudioUnitProperty_SampleRate: {
            if (inDataSize != sizeof(Float64)) return kAudioUnitErr_InvalidPropertyValue;
            const CAStreamBasicDescription current = GetStreamFormat(inScope, inElement);
            // Only the rate is replaced: writing 48000 to a 44100 stereo format keeps the channels
            // and sample layout. The result then passes the same tests, in the same order, as a
            // full format.
            CAStreamBasicDescription next = current;
            next.mSampleRate = readValue<Float64>(inData);
            if (!ValidFormat(inScope, inElement, next)) return kAudioUnitErr_FormatNotSupported;
            if (current.IsEqual(next, false)) return noErr;
            if (!IsStreamFormatWritable(inScope, inElement)) return kAudioUnitErr_PropertyNotWritable;
            return ChangeStreamFormat(inScope, inElement, current, next);
        }
        case kAudioUnitProperty_AudioChannelLayout: {
            // The bytes ahead of the first description: three 32-bit fields, 12 bytes in all, the
            // last of them, at offset 8, being the description count. A layout with no
            // descriptions may be exactly this long.
            constexpr UInt32 header = offsetof(AudioChannelLayout, mChannelDescriptions);
            if (inDataSize < header) return kAudioUnitErr_InvalidPropertyValue;
            // An aligned copy that holds every description the layout claims.
            const UInt32 descriptions = readValue<UInt32>(static_cast<const UInt8*>(inData) + 8);
            // Dividing the bytes left, instead of multiplying the claimed count, keeps a huge
            // count from overflowing. Of 52 bytes, 40 remain after the header, room for two
            // descriptions of 20 bytes; a claim of three is refused.
            if (descriptions > (inDataSize - header) / sizeof(AudioChannelDescription))
                return kAudioUnitErr_InvalidPropertyValue;
            // Two descriptions take (32 + 40) / 4 = 18 words, or 72 bytes, of which 52 are filled
            // and the rest stay zero. Counting the full struct, which already includes one
            // description, keeps a whole AudioChannelLayout inside the buffer even when the count
            // is 0.
            std::vector<UInt32> copy(
                (sizeof(AudioChannelLayout) + descriptions * sizeof(AudioChannelDescription)) / 4);
            std::memcpy(copy.data(), inData, header + descriptions * sizeof(AudioChannelDescription));
            result = SetAudioChannelLayout(inScope, inElement,
                                           reinterpret_cast<const AudioChannelLayout*>(copy.data()));
            if (result == noErr) PropertyChanged(inID, inScope, inElement);
            return result;
        }
        case kAudioUnitProperty_ClassInfo: {
            if (!global) return kAudioUnitErr_InvalidScope;
            if (inDataSize != sizeof(CFPropertyListRef)) return kAudioUnitErr_InvalidPropertyValue;
            const auto plist = readValue<CFPropertyListRef>(inData);
            if (plist == nullptr) return kAudioUnitErr_InvalidPropertyValue;
            return RestoreState(plist);
        }
        case kAudioUnitProperty_PresentPreset:
        case kAudioUnitProperty_CurrentPreset: {
            if (!global) return kAudioUnitErr_InvalidScope;
            if (inDataSize != sizeof(AUPreset)) return kAudioUnitErr_InvalidPropertyValue;
            const auto preset = readValue<AUPreset>(inData);
            // The sign chooses the kind of preset: 0 and up is a factory preset, looked up without
            // a check of the name here, while a negative number is a custom preset.
            if (preset.presetNumber >= 0)
                result = NewFactoryPresetSet(preset);
            else if (isString(preset.presetName))
                result = NewCustomPresetSet(preset);
            else
                result = kAudioUnitErr_InvalidPropertyValue;
            // Announced under the id the host wrote, not under both preset ids.
            if (result == noErr) PropertyChanged(inID, inScope, inElement);
            return result;
        }
        case kAudioUnitProperty_ElementName: {
            if (inDataSize != sizeof(CFStringRef)) return kAudioUnitErr_InvalidPropertyValue;
            // Looked up before the name is examined, so a bad element is dealt with ahead of a bad
            // name.
            AUElement* e = SafeGetElement(inScope, inElement);
            const auto name = readValue<CFStringRef>(inData);
            // Null skips the type test and is passed on to SetName as it is; anything else must be
            // a string.
            if (name != nullptr && !isString(name)) return kAudioUnitErr_InvalidPropertyValue;
            e->SetName(name);
            PropertyChanged(inID, inScope, inElement);
            return noErr;
        }
        case kAudioUnitProperty_HostCallbacks: {
            if (!global) return kAudioUnitErr_InvalidScope;
            HostCallbackInfo info{};
            // Any size is accepted. A shorter struct fills only the start and leaves the later
            // callbacks null; the excess of a longer one is ignored.
            std::memcpy(&info, inData, std::min<size_t>(inDataSize, sizeof info));
            // Sending the same callbacks again stores nothing and notifies no one. The bytes can
            // be compared whole because info was zeroed before the copy.
            if (std::memcmp(&info, &mHostCallbackInfo, sizeof info) != 0) {
                mHostCallbackInfo = info;
                PropertyChanged(inID, inScope, inElement);
            }
            return noErr;
        }
        case kAudioUnitProperty_ContextName: {
            if (!global) return kAudioUnitErr_InvalidScope;
            if (inDataSize != sizeof(CFStringRef)) return kAudioUnitErr_InvalidPropertyValue;
            const auto name = readValue<CFStringRef>(inData);
            if (name != nullptr && !isString(name)) return kAudioUnitErr_InvalidPropertyValue;
            // The new name is retained before the old one is released. If both are the same
            // string, the other order could free it before it is stored again.
            if (name != nullptr) CFRetain(name);
            CFRelease(mContextName);
            mContextName = name;
            PropertyChanged(inID, inScope, inElement);
            return noErr;
        }
        case kAudioUnitProperty_ShouldAllocateBuffer: {
            if (inScope != kAudioUnitScope_Input && inScope != kAudioUnitScope_Output)
                return kAudioUnitErr_InvalidScope;
            if (inDataSize != sizeof(UInt32)) return kAudioUnitErr_InvalidPropertyValue;
            AUIOElement* e = GetIOElement(inScope, inElement);
            // Unlike the element count and slice size, even the value already set is refused while
            // the unit is initialised.
            if (IsInitialized()) return kAudioUnitErr_Initialized;
            e->SetWillAllocateBuffer(readValue<UInt32>(inData) != 0);
            PropertyChanged(inID, inScope, inElement);
            return noErr;
        }
        // These ids are known but fixed, and get an error that says so. Without these cases they
        // would go to SetProperty, whose answer here is that the property does not exist.
        case kAudioUnitProperty_ParameterList:
        case kAudioUnitProperty_ParameterInfo:
        case kAudioUnitProperty_ParameterValueStrings:
        case kAudioUnitProperty_Latency:
        case kAudioUnitProperty_TailTime:
        case kAudioUnitProperty_LastRenderError:
        case kAudioUnitProperty_SupportedNumChannels:
        case kAudioUnitProperty_SupportedChannelLayoutTags:
        case kAudioUnitProperty_FactoryPresets: return kAudioUnitErr_PropertyNotWritable;
        default:
            // The size is passed on unchecked, so SetProperty has to verify it before reading. The
            // notification is sent from here on success.
            result = SetProperty(inID, inScope, inElement, inData, inDataSize);
            if (result == noErr) PropertyChanged(inID, inScope, inElement);
            return result;
    }
}

// Reached when a host sets a property with neither data nor size. The cases that break share the
// notification at the end, which is sent only on success; wrong scopes return before it.
OSStatus AUBase::DispatchRemovePropertyValue(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                             AudioUnitElement inElement) {
    OSStatus result = noErr;
    switch (inID) {
        case kAudioUnitProperty_AudioChannelLayout:
            result = RemoveAudioChannelLayout(inScope, inElement);
            break;
        case kAudioUnitProperty_HostCallbacks:
            if (inScope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
            // Back to all null, the same state that a write of zeroed callbacks would leave. The
            // notification is sent even if none were set.
            mHostCallbackInfo = HostCallbackInfo{};
            break;
        case kAudioUnitProperty_ContextName:
            if (inScope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
            CFRelease(mContextName);
            mContextName = nullptr;
            break;
        // Returns directly, past the shared notification, so a removal handled by
        // RemovePropertyValue is not announced from here.
        default: return RemovePropertyValue(inID, inScope, inElement);
    }
    if (result == noErr) PropertyChanged(inID, inScope, inElement);
    return result;
}

// The fallback for ids DispatchGetPropertyInfo does not know. Its refusal also stops getProperty
// before a read is tried, so an id has to be answered here before GetProperty is reached that way.
OSStatus AUBase::GetPropertyInfo(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, UInt32&, Boolean&) {
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::GetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void*) {
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::SetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, const void*, UInt32) {
    return kAudioUnitErr_InvalidProperty;
}

// Answers with an invalid value, not an invalid property, since ids that exist but cannot be
// removed, such as StreamFormat, end up here as well.
OSStatus AUBase::RemovePropertyValue(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
    return kAudioUnitErr_InvalidPropertyValue;
}

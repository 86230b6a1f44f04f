// The properties, parameters and state the Audio Unit adapter answers itself; everything else is
// the SDK's. Property data may be unaligned: records are copied in and out (readValue, writeValue).
#include <vector>

#include "AUWrapper.h"
#include "audiounit/PropertyData.h"
#include "common/EchoGuard.h"
#include "common/HostParameters.h"
#include "corefoundation/CFData.h"
#include "corefoundation/CFHolder.h"
#include "corefoundation/CFString.h"

namespace vexo::au {

namespace {

using vexo::cf::Holder;

constexpr AudioUnitParameterOptions kParameterFlags =
    kAudioUnitParameterFlag_IsWritable | kAudioUnitParameterFlag_IsReadable |
    kAudioUnitParameterFlag_HasCFNameString | kAudioUnitParameterFlag_ValuesHaveStrings;

}  // namespace

OSStatus AUWrapper::GetPropertyInfo(AudioUnitPropertyID inID, AudioUnitScope inScope,
                                    AudioUnitElement inElement, UInt32& outDataSize, Boolean& outWritable) {
    if (inScope == kAudioUnitScope_Global) {
        switch (inID) {
            case kAudioUnitProperty_OfflineRender:
                outDataSize = sizeof(UInt32);
                outWritable = true;
                return noErr;
            case kAudioUnitProperty_CocoaUI:
                if (views_ == nullptr || !views_->cocoaViewInfo(nullptr)) break;
                outDataSize = sizeof(AudioUnitCocoaViewInfo);
                outWritable = true;
                return noErr;
            case kAudioUnitProperty_ParameterStringFromValue:
                outDataSize = sizeof(AudioUnitParameterStringFromValue);
                outWritable = false;
                return noErr;
            case kAudioUnitProperty_ParameterValueFromString:
                outDataSize = sizeof(AudioUnitParameterValueFromString);
                outWritable = false;
                return noErr;
            case kAudioUnitProperty_PluginInterface:
            case kAudioUnitProperty_Wrapper:
                outDataSize = sizeof(void*);
                outWritable = false;
                return noErr;
            default: break;
        }
    }
    return AUMIDIEffectBase::GetPropertyInfo(inID, inScope, inElement, outDataSize, outWritable);
}

OSStatus AUWrapper::GetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                void* outData) {
    if (inScope == kAudioUnitScope_Global) {
        switch (inID) {
            case kAudioUnitProperty_OfflineRender: writeValue(outData, offline_); return noErr;
            case kAudioUnitProperty_CocoaUI: {
                AudioUnitCocoaViewInfo info{};
                if (views_ == nullptr || !views_->cocoaViewInfo(&info)) break;
                writeValue(outData, info);
                return noErr;
            }
            case kAudioUnitProperty_ParameterStringFromValue: return parameterStringFromValue(outData);
            case kAudioUnitProperty_ParameterValueFromString: return parameterValueFromString(outData);
            case kAudioUnitProperty_PluginInterface: writeValue(outData, plugin_.get()); return noErr;
            case kAudioUnitProperty_Wrapper: writeValue(outData, this); return noErr;
            default: break;
        }
    }
    return AUMIDIEffectBase::GetProperty(inID, inScope, inElement, outData);
}

OSStatus AUWrapper::SetProperty(AudioUnitPropertyID inID, AudioUnitScope inScope, AudioUnitElement inElement,
                                const void* inData, UInt32 inDataSize) {
    if (inScope == kAudioUnitScope_Global) {
        switch (inID) {
            case kAudioUnitProperty_BypassEffect: {
                // The plug-in keeps running in bypass and is not reset on the way in or out: its
                // state stays current, so leaving bypass neither replays old audio nor leaves a gap.
                if (inDataSize < sizeof(UInt32)) return kAudioUnitErr_InvalidPropertyValue;
                const bool on = readValue<UInt32>(inData) != 0;
                if (on != IsBypassEffect()) SetBypassEffect(on);
                return noErr;
            }
            case kAudioUnitProperty_OfflineRender:
                if (inDataSize < sizeof(UInt32)) return kAudioUnitErr_InvalidPropertyValue;
                offline_ = readValue<UInt32>(inData);
                plugin_->setOffline(offline_ != 0);
                PropertyChanged(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0);
                return noErr;
            default: break;
        }
    }
    return AUMIDIEffectBase::SetProperty(inID, inScope, inElement, inData, inDataSize);
}

// Without a value (the API allows it) the parameter's current value is shown.
OSStatus AUWrapper::parameterStringFromValue(void* data) {
    auto request = readValue<AudioUnitParameterStringFromValue>(data);
    const auto index = static_cast<int32_t>(request.inParamID);
    const float value = request.inValue != nullptr ? *request.inValue : plugin_->getParameter(index);
    char text[256] = {};
    plugin_->getParameterText(index, value, text);
    text[sizeof text - 1] = 0;
    request.outString = CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
    writeValue(data, request);
    return noErr;
}

OSStatus AUWrapper::parameterValueFromString(void* data) {
    auto request = readValue<AudioUnitParameterValueFromString>(data);
    if (request.inString == nullptr || CFGetTypeID(request.inString) != CFStringGetTypeID())
        return kAudioUnitErr_InvalidPropertyValue;
    // Parameter texts are ASCII; text that is not cannot parse.
    std::vector<char> text(static_cast<size_t>(CFStringGetLength(request.inString)) + 1);
    if (!CFStringGetCString(request.inString, text.data(), static_cast<CFIndex>(text.size()),
                            kCFStringEncodingASCII))
        return kAudioUnitErr_InvalidPropertyValue;
    const float value = plugin_->parseParameterText(static_cast<int32_t>(request.inParamID), text.data());
    if (!(value >= 0.0f)) return kAudioUnitErr_InvalidPropertyValue;
    request.outValue = value;
    writeValue(data, request);
    return noErr;
}

// Parameters: the plug-in's index is the Audio Unit parameter id, in the global scope.

OSStatus AUWrapper::GetParameterInfo(AudioUnitScope inScope, AudioUnitParameterID inParameterID,
                                     AudioUnitParameterInfo& outParameterInfo) {
    const auto index = static_cast<int32_t>(inParameterID);
    if (inScope != kAudioUnitScope_Global || plugin_->getParameterName(index) == nullptr)
        return kAudioUnitErr_InvalidParameter;
    char fallback[adapters::kParameterTitleSize];
    const char* title = adapters::parameterTitle(*plugin_, index, fallback);
    outParameterInfo.name[0] = 0;
    // The host owns the name: the release flag tells it to let go of it.
    outParameterInfo.cfNameString = CFStringCreateWithCString(nullptr, title, kCFStringEncodingUTF8);
    outParameterInfo.unit = kAudioUnitParameterUnit_Generic;
    outParameterInfo.minValue = 0.0f;
    outParameterInfo.maxValue = 1.0f;
    outParameterInfo.defaultValue = plugin_->getParameterDefault(index);
    outParameterInfo.flags = kParameterFlags;
    if (outParameterInfo.cfNameString != nullptr)
        outParameterInfo.flags |= kAudioUnitParameterFlag_CFNameRelease;
    return noErr;
}

OSStatus AUWrapper::SetParameter(AudioUnitParameterID inID, AudioUnitScope inScope,
                                 AudioUnitElement inElement, AudioUnitParameterValue inValue,
                                 UInt32 inBufferOffsetInFrames) {
    if (inScope != kAudioUnitScope_Global)
        return AUMIDIEffectBase::SetParameter(inID, inScope, inElement, inValue, inBufferOffsetInFrames);
    float normalized = 0.0f;
    if (!adapters::normalizedFromHost(inValue, &normalized)) return noErr;
    // The host's own change is not announced back to it, even while the editor holds a gesture
    // on the parameter: the host's automation would pass for the user's drag.
    const adapters::EchoGuard guard(hostSetDepth_);
    plugin_->setParameter(static_cast<int32_t>(inID), normalized);
    return noErr;
}

OSStatus AUWrapper::GetParameter(AudioUnitParameterID inID, AudioUnitScope inScope,
                                 AudioUnitElement inElement, AudioUnitParameterValue& outValue) {
    if (inScope != kAudioUnitScope_Global)
        return AUMIDIEffectBase::GetParameter(inID, inScope, inElement, outValue);
    outValue = plugin_->getParameter(static_cast<int32_t>(inID));
    return noErr;
}

// State: the SDK's class-info dictionary with the plug-in's chunk under "PluginState".

OSStatus AUWrapper::SaveState(CFPropertyListRef* outData) {
    const OSStatus result = AUMIDIEffectBase::SaveState(outData);
    if (result != noErr) return result;
    Holder<CFPropertyListRef> dict(*outData);
    *outData = nullptr;
    void* chunk = nullptr;
    const int32_t size = plugin_->saveState(&chunk);
    struct Freed {
        PluginInterface& plugin;
        void* buffer;
        ~Freed() { plugin.freeBuffer(buffer); }
    } freed{*plugin_, chunk};
    if (size > 0 && chunk != nullptr) {
        Holder<CFDataRef> data(CFDataCreate(nullptr, static_cast<const UInt8*>(chunk), size));
        CFDictionarySetValue(dict.as<CFMutableDictionaryRef>(), CFSTR("PluginState"), data.get());
    }
    *outData = dict.release();
    return noErr;
}

// A chunk the plug-in refuses, or a "PluginState" that is not data, is reported to the host as a
// damaged state rather than taken for a loaded one.
OSStatus AUWrapper::RestoreState(CFPropertyListRef inData) {
    // The restored values are the host's own, inside an open gesture too.
    const adapters::EchoGuard guard(hostSetDepth_);
    const OSStatus result = AUMIDIEffectBase::RestoreState(inData);
    if (result != noErr) return result;
    const void* value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(inData), CFSTR("PluginState"));
    if (value == nullptr) return noErr;
    if (CFGetTypeID(value) != CFDataGetTypeID()) return kAudioUnitErr_InvalidPropertyValue;
    auto data = static_cast<CFDataRef>(value);
    const CFIndex length = CFDataGetLength(data);
    if (length <= 0) return noErr;
    if (length > INT32_MAX) return kAudioUnitErr_InvalidPropertyValue;
    if (!plugin_->loadState(CFDataGetBytePtr(data), static_cast<int32_t>(length)))
        return kAudioUnitErr_InvalidPropertyValue;
    return noErr;
}

}  // namespace vexo::au

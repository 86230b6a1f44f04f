// A unit of the Audio Unit adapter as a host holds one: registered with the Component Manager
// under the bundle's description, opened over any plug-in, with property, format and render
// helpers. Free of the test framework, so the fuzzer and the suite's driver use it too.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "AUWrapper.h"
#include "TestHost.h"  // the stand-in tests' Source, OutputList, timeStamp and floatFormat
#include "audiotoolbox/AudioToolbox.h"
#include "vexo/ProductIdentity.h"

namespace vexo::testing {

inline au::PluginMaker& unitPluginMaker() {
    static au::PluginMaker maker = createPluginInstance;
    return maker;
}

// The view layer of the next unit opened; none by default.
inline const au::AUViewLayer*& unitViewLayer() {
    static const au::AUViewLayer* views = nullptr;
    return views;
}

inline ComponentResult adapterEntry(ComponentParameters* p, Handle storage) {
    return au::AUWrapper::entry(p, reinterpret_cast<au::AUWrapper*>(storage), unitPluginMaker(),
                                unitViewLayer());
}

constexpr OSType kAdapterType = 0x61756678;  // 'aufx'

// The adapter's component, registered once per process with the bundle's subtype and maker.
inline Component adapterComponent() {
    static Component c = [] {
        ComponentDescription d{kAdapterType, static_cast<OSType>(kVstUniqueId),
                               static_cast<OSType>(kManufacturerCode), 0, 0};
        return RegisterComponent(&d, adapterEntry, 0, nullptr, nullptr, nullptr);
    }();
    return c;
}

// An open unit over the plug-ins `make` creates (with the editor views of `views`), disposed at
// the end of the scope.
class AdapterUnit {
public:
    explicit AdapterUnit(au::PluginMaker make = createPluginInstance,
                         const au::AUViewLayer* views = nullptr) {
        unitPluginMaker() = make;
        unitViewLayer() = views;
        opened_ = AudioComponentInstanceNew(adapterComponent(), &unit_);
        unitPluginMaker() = createPluginInstance;
        unitViewLayer() = nullptr;
    }
    ~AdapterUnit() { dispose(); }
    // The host closes the unit before the end of the scope.
    void dispose() {
        if (unit_ != nullptr) AudioComponentInstanceDispose(unit_);
        unit_ = nullptr;
    }
    AdapterUnit(const AdapterUnit&) = delete;
    AdapterUnit& operator=(const AdapterUnit&) = delete;

    AudioUnit get() const { return unit_; }
    OSStatus openResult() const { return opened_; }
    au::AUWrapper* wrapper() const {
        return reinterpret_cast<au::AUWrapper*>(GetComponentInstanceStorage(unit_));
    }
    PluginInterface* plugin() const { return wrapper()->plugin(); }

    template <class T>
    OSStatus get(AudioUnitPropertyID id, T* out, AudioUnitScope scope = kAudioUnitScope_Global,
                 AudioUnitElement element = 0) const {
        UInt32 size = sizeof(T);
        return AudioUnitGetProperty(unit_, id, scope, element, out, &size);
    }
    template <class T>
    OSStatus set(AudioUnitPropertyID id, const T& value, AudioUnitScope scope = kAudioUnitScope_Global,
                 AudioUnitElement element = 0) {
        return AudioUnitSetProperty(unit_, id, scope, element, &value, sizeof value);
    }

    OSStatus setFormat(AudioUnitScope scope, AudioUnitElement element, double rate, UInt32 channels) {
        return set(kAudioUnitProperty_StreamFormat, floatFormat(rate, channels), scope, element);
    }
    // Formats of input 0 and output 0, the slice size and the host's input, then initialisation.
    OSStatus start(Source& source, UInt32 ins = 2, UInt32 outs = 2, double rate = 48000,
                   UInt32 maxFrames = 512) {
        OSStatus r = setFormat(kAudioUnitScope_Input, 0, rate, ins);
        if (r == noErr) r = setFormat(kAudioUnitScope_Output, 0, rate, outs);
        if (r == noErr) r = set(kAudioUnitProperty_MaximumFramesPerSlice, maxFrames);
        if (r == noErr) r = source.attach(unit_);
        return r == noErr ? AudioUnitInitialize(unit_) : r;
    }
    OSStatus render(OutputList& out, UInt32 frames, Float64 sampleTime,
                    AudioUnitRenderActionFlags flags = 0) {
        const AudioTimeStamp ts = timeStamp(sampleTime);
        return AudioUnitRender(unit_, &flags, &ts, 0, frames, out.list());
    }
    // The latency property in samples at `rate`.
    int latencySamples(double rate) const {
        Float64 seconds = -1;
        get(kAudioUnitProperty_Latency, &seconds);
        return static_cast<int>(std::lround(seconds * rate));
    }

private:
    AudioUnit unit_ = nullptr;
    OSStatus opened_ = noErr;
};

// Counts the notifications of one property of a unit while it lives, as a host's listener.
class PropertyNotices {
public:
    PropertyNotices(AudioUnit unit, AudioUnitPropertyID id) : unit_(unit), id_(id) {
        AudioUnitAddPropertyListener(unit_, id_, counted, this);
    }
    ~PropertyNotices() { AudioUnitRemovePropertyListenerWithUserData(unit_, id_, counted, this); }
    PropertyNotices(const PropertyNotices&) = delete;
    PropertyNotices& operator=(const PropertyNotices&) = delete;
    int count() const { return count_; }

private:
    static void counted(void* self, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
        ++static_cast<PropertyNotices*>(self)->count_;
    }
    AudioUnit unit_;
    AudioUnitPropertyID id_;
    int count_ = 0;
};

}  // namespace vexo::testing

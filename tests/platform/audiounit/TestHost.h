// Host-side helpers for driving a unit through the Audio Toolbox calls: the fake effect's
// component, an open instance, stream formats, a pull-input source and output buffer lists.
// Free of the test framework, so the fuzzers use them too.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "FakeEffect.h"
#include "audiotoolbox/AudioToolbox.h"

namespace vexo::testing {

inline ComponentResult fakeEffectEntry(ComponentParameters* p, Handle storage) {
    return ComponentEntryPoint<FakeEffect>::Dispatch(p, reinterpret_cast<FakeEffect*>(storage));
}

// Registered once per process.
inline Component fakeEffectComponent() {
    static Component c = [] {
        ComponentDescription d{FakeEffect::kType, FakeEffect::kSubtype, FakeEffect::kManufacturer, 0, 0};
        return RegisterComponent(&d, fakeEffectEntry, 0, nullptr, nullptr, nullptr);
    }();
    return c;
}

inline AudioStreamBasicDescription floatFormat(double rate, UInt32 channels) {
    CAStreamBasicDescription f(rate, channels, CAStreamBasicDescription::kPCMFormatFloat32, false);
    return f;
}

// An open instance of the fake effect, closed at the end of the scope.
class Unit {
public:
    Unit() : opened_(AudioComponentInstanceNew(fakeEffectComponent(), &unit_)) {}
    ~Unit() {
        if (unit_ != nullptr) AudioComponentInstanceDispose(unit_);
    }
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    AudioUnit get() const { return unit_; }
    OSStatus openResult() const { return opened_; }
    FakeEffect* effect() const { return reinterpret_cast<FakeEffect*>(GetComponentInstanceStorage(unit_)); }

    OSStatus setFormat(AudioUnitScope scope, AudioUnitElement element, double rate, UInt32 channels) {
        const AudioStreamBasicDescription f = floatFormat(rate, channels);
        return AudioUnitSetProperty(unit_, kAudioUnitProperty_StreamFormat, scope, element, &f, sizeof f);
    }

    template <class T>
    OSStatus get(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, T* out) {
        UInt32 size = sizeof(T);
        return AudioUnitGetProperty(unit_, id, scope, element, out, &size);
    }

    template <class T>
    OSStatus set(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const T& value) {
        return AudioUnitSetProperty(unit_, id, scope, element, &value, sizeof value);
    }

private:
    AudioUnit unit_ = nullptr;
    OSStatus opened_;
};

// A pull-input source: hands out consecutive frames of its channels, as a host's render callback.
struct Source {
    std::vector<std::vector<float>> channels;
    size_t position = 0;
    OSStatus answer = noErr;
    bool ownPointers = false;  // supply pointers of its own instead of filling the unit's buffers
    bool nullFirstBuffer = false;
    int calls = 0;
    UInt32 lastBus = 99, lastFrames = 0;
    Float64 lastSampleTime = -1;

    static OSStatus render(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp* ts, UInt32 bus,
                           UInt32 frames, AudioBufferList* data) {
        Source* s = static_cast<Source*>(refCon);
        ++s->calls;
        s->lastBus = bus;
        s->lastFrames = frames;
        s->lastSampleTime = ts->mSampleTime;
        if (s->answer != noErr) return s->answer;
        for (UInt32 b = 0; b < data->mNumberBuffers; ++b) {
            float* from = s->channels[b % s->channels.size()].data() + s->position;
            if (s->ownPointers || data->mBuffers[b].mData == nullptr)
                data->mBuffers[b].mData = from;
            else
                std::copy(from, from + frames, static_cast<float*>(data->mBuffers[b].mData));
        }
        if (s->nullFirstBuffer) data->mBuffers[0].mData = nullptr;
        s->position += frames;
        return noErr;
    }

    OSStatus attach(AudioUnit unit, AudioUnitElement element = 0) {
        AURenderCallbackStruct cb{render, this};
        return AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input,
                                    element, &cb, sizeof cb);
    }
};

// An AudioBufferList of non-interleaved float buffers, owning its samples (or none: null data).
class OutputList {
public:
    OutputList(UInt32 buffers, UInt32 frames, bool withData = true)
        : bytes_(offsetof(AudioBufferList, mBuffers) + std::max<UInt32>(buffers, 1) * sizeof(AudioBuffer)),
          samples_(buffers, std::vector<float>(frames, -9.0f)) {
        list()->mNumberBuffers = buffers;
        for (UInt32 b = 0; b < buffers; ++b) {
            list()->mBuffers[b].mNumberChannels = 1;
            list()->mBuffers[b].mDataByteSize = frames * sizeof(float);
            list()->mBuffers[b].mData = withData ? samples_[b].data() : nullptr;
        }
    }
    AudioBufferList* list() { return reinterpret_cast<AudioBufferList*>(bytes_.data()); }
    const float* channel(UInt32 b) { return static_cast<const float*>(list()->mBuffers[b].mData); }

private:
    std::vector<unsigned char> bytes_;
    std::vector<std::vector<float>> samples_;
};

inline AudioTimeStamp timeStamp(Float64 sampleTime) {
    AudioTimeStamp ts{};
    ts.mSampleTime = sampleTime;
    ts.mFlags = kAudioTimeStampSampleTimeValid;
    return ts;
}

}  // namespace vexo::testing

// The AEffect entry functions, the 1.0 opcodes and the effect's record set-up and host calls.
#include "vst2/AudioEffect.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "HostText.h"
#include "vst2/AEffEditor.h"

using vst2detail::writeHostText;

namespace {

AudioEffect* owner(AEffect* effect) {
    if (effect == nullptr || effect->magic != kEffectMagic) return nullptr;
    return static_cast<AudioEffect*>(effect->object);
}

bool validParameter(const AEffect* effect, VstInt32 index) { return index >= 0 && index < effect->numParams; }

// The host's channel arrays must exist for every channel it announced; a host may leave the
// inputs array null when there are no inputs.
bool channelsUsable(const AEffect* effect, const void* inputs, const void* outputs) {
    return (outputs != nullptr || effect->numOutputs <= 0) && (inputs != nullptr || effect->numInputs <= 0);
}

// Without inputs to read, replacing entries still overwrite what the host's outputs held.
template <class Sample>
void silenceOutputs(const AEffect* effect, Sample** outputs, VstInt32 frames) {
    if (outputs == nullptr) return;
    for (VstInt32 c = 0; c < effect->numOutputs; ++c)
        if (outputs[c] != nullptr)
            std::memset(outputs[c], 0, sizeof(Sample) * static_cast<std::size_t>(frames));
}

VstIntPtr dispatchEntry(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                        float opt) {
    AudioEffect* fx = owner(effect);
    if (fx == nullptr) return 0;
    VstIntPtr result = 0;
    try {
        result = fx->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        // Nothing may unwind into the host's C code; an operation that failed (an allocation for
        // an absurd block size, say) answers 0.
        result = 0;
    }
    // The record is part of the object: after this the host must not touch it.
    if (opcode == effClose) delete fx;
    return result;
}

void processReplacingEntry(AEffect* effect, float** inputs, float** outputs, VstInt32 frames) {
    AudioEffect* fx = owner(effect);
    if (fx == nullptr || frames < 0) return;
    if (!channelsUsable(effect, inputs, outputs)) return silenceOutputs(effect, outputs, frames);
    fx->processReplacing(inputs, outputs, frames);
}

void processDoubleReplacingEntry(AEffect* effect, double** inputs, double** outputs, VstInt32 frames) {
    AudioEffect* fx = owner(effect);
    if (fx == nullptr || frames < 0) return;
    if (!channelsUsable(effect, inputs, outputs)) return silenceOutputs(effect, outputs, frames);
    fx->processDoubleReplacing(inputs, outputs, frames);
}

// Accumulating: nothing to add without inputs.
void processEntry(AEffect* effect, float** inputs, float** outputs, VstInt32 frames) {
    AudioEffect* fx = owner(effect);
    if (fx == nullptr || frames < 0 || !channelsUsable(effect, inputs, outputs)) return;
    fx->process(inputs, outputs, frames);
}

void setParameterEntry(AEffect* effect, VstInt32 index, float value) {
    AudioEffect* fx = owner(effect);
    if (fx == nullptr || !validParameter(effect, index) || !std::isfinite(value)) return;
    fx->setParameter(index, value);
}

float getParameterEntry(AEffect* effect, VstInt32 index) {
    AudioEffect* fx = owner(effect);
    if (fx == nullptr || !validParameter(effect, index)) return 0.0f;
    return fx->getParameter(index);
}

}  // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster) {
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEntry;
    cEffect.process = processEntry;
    cEffect.setParameter = setParameterEntry;
    cEffect.getParameter = getParameterEntry;
    cEffect.numPrograms = numPrograms > 0 ? numPrograms : 0;
    cEffect.numParams = numParams > 0 ? numParams : 0;
    cEffect.numInputs = 2;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingEntry;
    cEffect.processDoubleReplacing = processDoubleReplacingEntry;
}

AudioEffect::~AudioEffect() = default;

void AudioEffect::setEditor(AEffEditor* newEditor) {
    // Drop the old editor before the flag changes, so it never outlives its pointer here.
    editor.reset(newEditor);
    setFlag(effFlagsHasEditor, newEditor != nullptr);
}

void AudioEffect::setFlag(VstInt32 flag, bool state) {
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

// Hosts read the field from their own threads; the store is atomic so a latency change made
// on the audio thread is never torn.
void AudioEffect::setInitialDelay(VstInt32 delay) {
    std::atomic_ref<VstInt32>(cEffect.initialDelay).store(delay, std::memory_order_relaxed);
}

VstInt32 AudioEffect::getInitialDelay() const {
    return std::atomic_ref<VstInt32>(const_cast<VstInt32&>(cEffect.initialDelay))
        .load(std::memory_order_relaxed);
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    if (audioMaster == nullptr) return 0;
    return audioMaster(&cEffect, opcode, index, value, ptr, opt);
}

void AudioEffect::processDoubleReplacing(double**, double** outputs, VstInt32 sampleFrames) {
    silenceOutputs(&cEffect, outputs, sampleFrames);
}

VstInt32 AudioEffect::getChunk(void** data, bool) {
    *data = nullptr;
    return 0;
}

// A bad index gives the host an empty text without asking the operation.
VstIntPtr AudioEffect::parameterText(void* ptr, std::size_t hostBytes, VstInt32 index,
                                     void (AudioEffect::*operation)(VstInt32, char*)) {
    return writeHostText(ptr, hostBytes, [&](char* text) {
        if (validParameter(&cEffect, index)) (this->*operation)(index, text);
        return 0;
    });
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    switch (opcode) {
        case effOpen: open(); return 0;
        case effClose: close(); return 0;
        case effSetProgram:
            if (value >= 0 && value < cEffect.numPrograms) setProgram(static_cast<VstInt32>(value));
            return 0;
        case effGetProgram: return getProgram();
        case effSetProgramName:
            if (ptr != nullptr) setProgramName(static_cast<const char*>(ptr));
            return 0;
        case effGetProgramName:
            return writeHostText(ptr, kHostProgramNameBytes, [&](char* text) {
                getProgramName(text);
                return 0;
            });
        case effGetParamLabel:
            return parameterText(ptr, kHostParamLabelBytes, index, &AudioEffect::getParameterLabel);
        case effGetParamDisplay:
            return parameterText(ptr, kHostParamDisplayBytes, index, &AudioEffect::getParameterDisplay);
        case effGetParamName:
            return parameterText(ptr, kHostParamNameBytes, index, &AudioEffect::getParameterName);
        case effSetSampleRate:
            // A NaN or non-positive rate would poison every filter downstream.
            if (std::isfinite(opt) && opt > 0.0f) setSampleRate(opt);
            return 0;
        case effSetBlockSize:
            if (value > 0 && value <= INT32_MAX) setBlockSize(static_cast<VstInt32>(value));
            return 0;
        case effMainsChanged:
            if (value != 0)
                resume();
            else
                suspend();
            return 0;
        case effEditGetRect: {
            auto** rect = static_cast<ERect**>(ptr);
            if (editor == nullptr) {
                if (rect != nullptr) *rect = nullptr;
                return 0;
            }
            return editor->getRect(rect) && rect != nullptr && *rect != nullptr ? 1 : 0;
        }
        case effEditOpen: return editor != nullptr && editor->open(ptr) ? 1 : 0;
        case effEditClose:
            if (editor != nullptr) editor->close();
            return 0;
        case effEditIdle:
            if (editor != nullptr) editor->idle();
            return 0;
        case effIdentify: return kEffectIdentify;
        case effGetChunk: {
            auto** data = static_cast<void**>(ptr);
            if (data == nullptr) return 0;
            *data = nullptr;
            const VstInt32 size = getChunk(data, index != 0);
            if (size <= 0 || *data == nullptr) {
                *data = nullptr;
                return 0;
            }
            return size;
        }
        case effSetChunk: {
            // A size the int32 interface cannot carry is a damaged call: load nothing.
            const VstInt32 size = value > 0 && value <= INT32_MAX ? static_cast<VstInt32>(value) : 0;
            return setChunk(ptr, size, index != 0);
        }
        default: return 0;
    }
}

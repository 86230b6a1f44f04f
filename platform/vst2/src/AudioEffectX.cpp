// The 2.x opcodes of the effect and the host services built on the host callback.
#include "vst2/AudioEffectX.h"

#include <cstring>

#include "HostText.h"
#include "vst2/AEffEditor.h"

using vst2detail::writeHostText;

namespace {

// A null arrangement passes, so setSpeakerArrangement can receive null on either side. Otherwise
// the count must lie within 0 to kVstMaxArrangementChannels, both ends included, before the effect
// sees the record.
bool arrangementUsable(const VstSpeakerArrangement* arrangement) {
    return arrangement == nullptr ||
           (arrangement->numChannels >= 0 && arrangement->numChannels <= kVstMaxArrangementChannels);
}

// Hosts send the modifier bits as a float holding a small integer; anything else is no
// modifier, and a value that is no virtual key reads as a character key.
VstKeyCode keyFromOpcode(VstInt32 index, VstIntPtr value, float opt) {
    VstKeyCode key{};
    key.character = index;
    // The range test comes before the cast because narrowing would wrap: 256 would turn into 0 and
    // 300 into 44. With the test, both read as 0.
    key.virt = value >= 0 && value <= 255 ? static_cast<unsigned char>(value) : 0;
    // Converting a float outside the target's range is undefined behaviour, so the comparison must
    // run first. A fraction is cut off, so 2.7 gives 2.
    key.modifier = opt >= 0.0f && opt <= 255.0f ? static_cast<unsigned char>(opt) : 0;  // false for NaN
    return key;
}

}  // namespace

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams) {}

void AudioEffectX::resume() {
    // Only an exact 1 from canDo counts, so a negative or zero answer leaves an effect that is not
    // a synth without events. An override that does not call this version loses the request.
    if (isFlagSet(effFlagsIsSynth) || canDo("receiveVstMidiEvent") == 1) wantEvents();
}

VstInt32 AudioEffectX::getPlugCategory() {
    return isFlagSet(effFlagsIsSynth) ? kPlugCategSynth : kPlugCategEffect;
}

VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter) {
    // The host's integer answer is the address itself, so an answer of 0 becomes a null pointer
    // that callers must check for.
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

bool AudioEffectX::canHostDo(const char* text) {
    if (text == nullptr) return false;
    // The host's parameter is not const in the published signature; it only reads it.
    return callHost(audioMasterCanDo, 0, 0, const_cast<char*>(text)) > 0;
}

// Hosts copy these strings without a length, so they get a buffer well beyond the published
// 64 bytes; the caller's buffer then receives at most textBytes - 1 characters.
bool AudioEffectX::hostString(VstInt32 opcode, char* text, std::size_t textBytes) {
    if (text == nullptr) return false;
    char answer[kVstTextScratchBytes] = {};
    const bool given = callHost(opcode, 0, 0, answer) != 0;
    // Guarantees a terminator even if the host filled the scratch buffer to its last byte.
    answer[sizeof answer - 1] = 0;
    vstCopyString(text, given ? answer : "", textBytes - 1);
    // An empty text counts as no answer even when the host returned nonzero. On a refusal the
    // caller's buffer already holds an empty string.
    return given && text[0] != 0;
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    // Computed once for the opcodes whose index names a parameter. With numParams 8, index 7
    // passes while 8 and -1 fail. Pin and program opcodes use index differently and ignore this
    // flag.
    const bool parameter = index >= 0 && index < getAeffect()->numParams;
    switch (opcode) {
        case effProcessEvents: {
            auto* events = static_cast<VstEvents*>(ptr);
            if (events == nullptr || events->numEvents < 0) return 0;
            return processEvents(events);
        }
        // The && binds tighter than the ?:, so an index out of range answers 0 without reaching
        // the virtual method.
        case effCanBeAutomated: return parameter && canParameterBeAutomated(index) ? 1 : 0;
        case effString2Parameter:
            // A null ptr is passed on as it is, so overrides of string2parameter have to cope with
            // it.
            return parameter && string2parameter(index, static_cast<const char*>(ptr)) ? 1 : 0;
        case effGetProgramNameIndexed:
            // The value argument goes first and index second, the reverse of the opcode's order.
            // The copy to the host happens even when the method returns false, so an untouched
            // scratch buffer gives the host an empty name.
            return writeHostText(ptr, kHostProgramNameBytes, [&](char* text) -> VstIntPtr {
                return getProgramNameIndexed(static_cast<VstInt32>(value), index, text) ? 1 : 0;
            });
        case effGetInputProperties:
        case effGetOutputProperties: {
            if (ptr == nullptr) return 0;
            // The effect fills a zeroed local record, and the host's memory is written only after
            // success, limited to kVstPinPropertiesWrittenBytes. A refusal leaves ptr untouched.
            VstPinProperties pin{};
            const bool filled = opcode == effGetInputProperties ? getInputProperties(index, &pin)
                                                                : getOutputProperties(index, &pin);
            if (!filled) return 0;
            pin.label[sizeof pin.label - 1] = 0;
            pin.shortLabel[sizeof pin.shortLabel - 1] = 0;
            std::memcpy(ptr, &pin, kVstPinPropertiesWrittenBytes);
            return 1;
        }
        case effGetPlugCategory: return getPlugCategory();
        case effSetSpeakerArrangement: {
            // The input arrangement arrives as an address inside the integer value, the output one
            // in ptr.
            auto* input = reinterpret_cast<VstSpeakerArrangement*>(value);
            auto* output = static_cast<VstSpeakerArrangement*>(ptr);
            if (!arrangementUsable(input) || !arrangementUsable(output)) return 0;
            return setSpeakerArrangement(input, output) ? 1 : 0;
        }
        case effGetSpeakerArrangement: {
            // Here both arguments are addresses of pointers. They are cleared before the call, so
            // a refusing effect leaves the host with nulls instead of stale addresses.
            auto** input = reinterpret_cast<VstSpeakerArrangement**>(value);
            auto** output = static_cast<VstSpeakerArrangement**>(ptr);
            if (input == nullptr || output == nullptr) return 0;
            *input = *output = nullptr;
            return getSpeakerArrangement(input, output) ? 1 : 0;
        }
        case effSetBlockSizeAndSampleRate:
            // Block size travels in value and sample rate in opt, so one opcode becomes two base
            // calls. The qualified calls are not virtual: a dispatcher override further down never
            // sees these two opcodes.
            AudioEffect::dispatcher(effSetBlockSize, 0, value, nullptr, 0.0f);
            AudioEffect::dispatcher(effSetSampleRate, 0, 0, nullptr, opt);
            return 0;
        case effSetBypass: return setBypass(value != 0) ? 1 : 0;
        case effGetEffectName:
            return writeHostText(ptr, kHostEffectNameBytes,
                                 [&](char* text) -> VstIntPtr { return getEffectName(text) ? 1 : 0; });
        case effGetVendorString:
            return writeHostText(ptr, kHostVendorBytes,
                                 [&](char* text) -> VstIntPtr { return getVendorString(text) ? 1 : 0; });
        case effGetProductString:
            return writeHostText(ptr, kHostProductBytes,
                                 [&](char* text) -> VstIntPtr { return getProductString(text) ? 1 : 0; });
        case effGetVendorVersion: return getVendorVersion();
        // The number is returned unchanged, not folded to 0 or 1, so a negative "no" stays
        // distinct from 0.
        case effCanDo: return ptr != nullptr ? canDo(static_cast<const char*>(ptr)) : 0;
        case effGetTailSize: return getGetTailSize();
        case effGetVstVersion: return getVstVersion();
        case effEditKeyDown:
        case effEditKeyUp: {
            AEffEditor* editor = getEditor();
            if (editor == nullptr) return 0;
            // One translation serves key down and key up, so both events of a key press carry the
            // same code for the same arguments.
            VstKeyCode key = keyFromOpcode(index, value, opt);
            return (opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key)) ? 1 : 0;
        }
        case effSetEditKnobMode: {
            AEffEditor* editor = getEditor();
            return editor != nullptr && editor->setKnobMode(static_cast<VstInt32>(value)) ? 1 : 0;
        }
        case effStartProcess: return startProcess();
        case effStopProcess: return stopProcess();
        // Opcodes not handled above go to the base class with all arguments unchanged.
        default: return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

// Base of a VST 2.4 effect with the 2.x opcodes: events, speaker arrangements, pins, names,
// capabilities, editor keys, and the host services those need.
#pragma once

#include "vst2/AudioEffect.h"

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);

    // The 2.x opcodes, then those of AudioEffect.
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // Asks the host for MIDI when the effect is a synth or takes MIDI events.
    void resume() override;

    // ---- parameters and programs ----
    virtual bool canParameterBeAutomated(VstInt32) { return false; }
    // text is null when the host only asks whether texts are accepted.
    virtual bool string2parameter(VstInt32, const char*) { return false; }
    virtual bool getProgramNameIndexed(VstInt32 /*category*/, VstInt32 /*index*/, char*) { return false; }

    // ---- pins and arrangements ----
    // properties is a zeroed record; the host gets its first 80 bytes, labels NUL-terminated.
    virtual bool getInputProperties(VstInt32, VstPinProperties*) { return false; }
    virtual bool getOutputProperties(VstInt32, VstPinProperties*) { return false; }
    // Either may be null; a non-null record holds 0 to kVstMaxArrangementChannels channels.
    virtual bool setSpeakerArrangement(VstSpeakerArrangement*, VstSpeakerArrangement*) { return false; }
    // Both pointers are valid and preset to null; set them to records this object owns.
    virtual bool getSpeakerArrangement(VstSpeakerArrangement**, VstSpeakerArrangement**) { return false; }

    // ---- processing ----
    // Audio thread, just before processReplacing; the list is valid only during the call and
    // holds numEvents (not negative) entries, read through vstEventAt.
    virtual VstInt32 processEvents(VstEvents*) { return 0; }
    virtual VstInt32 startProcess() { return 0; }
    virtual VstInt32 stopProcess() { return 0; }
    virtual VstInt32 getGetTailSize() { return 0; }
    virtual bool setBypass(bool) { return false; }

    // ---- identity ----
    virtual bool getEffectName(char*) { return false; }
    virtual bool getVendorString(char*) { return false; }
    virtual bool getProductString(char*) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    // 1 yes, -1 no, 0 do not know.
    virtual VstIntPtr canDo(const char*) { return 0; }
    virtual VstInt32 getPlugCategory();
    virtual VstInt32 getVstVersion() { return kVstVersion; }

    // ---- record set-up ----
    void isSynth(bool state) { setFlag(effFlagsIsSynth, state); }
    void noTail(bool state) { setFlag(effFlagsNoSoundInStop, state); }

    // ---- host services ----
    // audioMasterWantMidi; hosts answer 0 even when they honour it.
    bool wantEvents(VstInt32 filter = 1) { return callHost(audioMasterWantMidi, 0, filter) != 0; }
    // The host's record (owned by the host) for the requested VstTimeInfoFlags, or null.
    VstTimeInfo* getTimeInfo(VstInt32 filter);
    VstInt32 getCurrentProcessLevel() {
        return static_cast<VstInt32>(callHost(audioMasterGetCurrentProcessLevel));
    }
    // Tells the host that numInputs, numOutputs or initialDelay changed; true when it acted.
    bool ioChanged() { return callHost(audioMasterIOChanged) != 0; }
    bool beginEdit(VstInt32 index) { return callHost(audioMasterBeginEdit, index) != 0; }
    bool endEdit(VstInt32 index) { return callHost(audioMasterEndEdit, index) != 0; }
    // True only for the host's "yes" (1); -1 and 0 are no.
    bool canHostDo(const char* text);
    // text must hold kVstMaxVendorStrLen (kVstMaxProductStrLen) bytes; it always ends up
    // NUL-terminated, empty when the host gives nothing.
    bool getHostVendorString(char* text) {
        return hostString(audioMasterGetVendorString, text, kHostVendorBytes);
    }
    bool getHostProductString(char* text) {
        return hostString(audioMasterGetProductString, text, kHostProductBytes);
    }

    // ---- arrangement records (main thread) ----
    // A zeroed record for `channels` speakers (0 to kVstMaxArrangementChannels) in place of
    // *arrangement, which is freed first.
    static bool allocateArrangement(VstSpeakerArrangement** arrangement, VstInt32 channels);
    static bool deallocateArrangement(VstSpeakerArrangement** arrangement);
    // *to becomes a copy of from (type, count and speakers); on failure *to is unchanged.
    static bool matchArrangement(VstSpeakerArrangement** to, const VstSpeakerArrangement* from);

private:
    bool hostString(VstInt32 opcode, char* text, std::size_t textBytes);
};

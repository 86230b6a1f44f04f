// Base of a VST 2.4 effect: owns the AEffect record, routes the host's 1.0 opcodes to virtual
// operations and wraps the host callback.
#pragma once

#include <cstddef>
#include <memory>

#include "vst2/AEffect.h"
#include "vst2/Records.h"

class AEffEditor;

// The record's function pointers lead here through the record's `object`. They ignore a null
// or foreign record, out-of-range parameter indices, non-finite parameter values, negative
// frame counts and missing channel arrays, so a careless host reaches no virtual operation with
// them. effClose runs `close` and then deletes the object, record included.
//
// Text-producing operations (names, labels, displays) write into a zeroed buffer of
// kVstTextScratchBytes bytes; the dispatcher hands the host at most the opcode's kHost*Bytes,
// always NUL-terminated, so no operation can overrun a host buffer.
class AudioEffect {
public:
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // The record handed to the host; valid until effClose.
    AEffect* getAeffect() { return &cEffect; }

    // Host-to-plug-in opcodes; unknown ones answer 0.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    // ---- lifecycle (main thread) ----
    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    // Overrides call these so getSampleRate/getBlockSize follow the host.
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(VstInt32 frames) { blockSize = frames; }
    float getSampleRate() const { return sampleRate; }
    VstInt32 getBlockSize() const { return blockSize; }

    // ---- audio (audio thread) ----
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    // Called only with effFlagsCanDoubleReplacing; by default writes silence.
    virtual void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames);
    // The deprecated accumulating entry; by default adds nothing.
    virtual void process(float**, float**, VstInt32) {}

    // ---- parameters (index already checked against numParams) ----
    virtual void setParameter(VstInt32, float) {}
    virtual float getParameter(VstInt32) { return 0.0f; }
    virtual void getParameterLabel(VstInt32, char*) {}
    virtual void getParameterDisplay(VstInt32, char*) {}
    virtual void getParameterName(VstInt32, char*) {}

    // ---- programs ----
    virtual VstInt32 getProgram() { return curProgram; }
    virtual void setProgram(VstInt32 program) {
        curProgram = program;
    }  // program checked against numPrograms
    virtual void setProgramName(const char*) {}
    virtual void getProgramName(char*) {}

    // ---- state ----
    // Points *data at a buffer this object owns and keeps valid until the next chunk call;
    // answers its size.
    virtual VstInt32 getChunk(void** data, bool isPreset);
    // data is the host's and valid only during the call; byteSize is never negative.
    virtual VstInt32 setChunk(void*, VstInt32, bool) { return 0; }

    // ---- record set-up ----
    void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    void setVersion(VstInt32 version) { cEffect.version = version; }
    void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    // Latency in samples. May run on the audio thread while a host reads the field elsewhere.
    void setInitialDelay(VstInt32 delay);
    VstInt32 getInitialDelay() const;
    void canProcessReplacing(bool state) { setFlag(effFlagsCanReplacing, state); }
    void canDoubleReplacing(bool state) { setFlag(effFlagsCanDoubleReplacing, state); }
    void programsAreChunks(bool state) { setFlag(effFlagsProgramChunks, state); }
    void hasVu(bool state) { setFlag(effFlagsHasVu, state); }
    void hasClip(bool state) { setFlag(effFlagsHasClip, state); }

    // The single owner of the editor: replaces (and deletes) the current one and sets or
    // clears effFlagsHasEditor. A derived class whose editor uses the derived object drops it
    // with setEditor(nullptr) in its own destructor; whatever is left is deleted here.
    void setEditor(AEffEditor* newEditor);
    AEffEditor* getEditor() const { return editor.get(); }

    // ---- host services ----
    audioMasterCallback getHostCallback() const { return audioMaster; }
    // The host callback with this record; 0 without a callback.
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);
    VstInt32 getMasterVersion() { return static_cast<VstInt32>(callHost(audioMasterVersion)); }
    // audioMasterAutomate: the user changed a parameter (normalised value).
    bool automate(VstInt32 index, float value) {
        return callHost(audioMasterAutomate, index, 0, nullptr, value) != 0;
    }

protected:
    void setFlag(VstInt32 flag, bool state);
    bool isFlagSet(VstInt32 flag) const { return (cEffect.flags & flag) != 0; }

private:
    VstIntPtr parameterText(void* ptr, std::size_t hostBytes, VstInt32 index,
                            void (AudioEffect::*operation)(VstInt32, char*));

    AEffect cEffect{};
    audioMasterCallback audioMaster;
    std::unique_ptr<AEffEditor> editor;
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 1024;
    VstInt32 curProgram = 0;
};

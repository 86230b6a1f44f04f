// A recording fake host callback and a recording effect over the VST 2.4 bases.
#pragma once

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "vst2/AEffEditor.h"
#include "vst2/AudioEffectX.h"
#include "vst2/Strings.h"

namespace vst2test {

// The parts streamed one after the other into one text.
template <class... Parts>
std::string cat(const Parts&... parts) {
    // Default stream formatting decides how values look in the logs: 0.25f becomes "0.25" and 1.0f
    // becomes "1". Byte-sized integers would print as characters, so callers convert them to int
    // first.
    std::ostringstream text;
    (text << ... << parts);
    return text.str();
}

// A log as one line, entries separated by blanks.
inline std::string joinLines(const std::vector<std::string>& lines) {
    // The blank goes in front of an entry once some text exists, so there is none at either end:
    // "open" and "resume" give "open resume", and an empty log gives an empty string.
    std::string all;
    for (const std::string& line : lines) {
        if (!all.empty()) all += ' ';
        all += line;
    }
    return all;
}

// ptr is kept as the raw address and may dangle once the call has returned. Compare it if needed,
// but read the query through text, which is a copy.
struct HostCall {
    AEffect* effect;
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    void* ptr;
    float opt;
    std::string text;  // the query text of audioMasterCanDo
};

// The host side: records every call and answers from a script of answers per opcode. For the
// vendor and product queries it writes its strings into the plug-in's buffer.
struct FakeHost {
    // This state is static because the callback is a plain function pointer without room for an
    // object. All effects in the process share it, and it lasts until reset.
    static inline std::vector<HostCall> calls;
    static inline std::map<VstInt32, VstIntPtr> answers;
    static inline std::map<VstInt32, std::string> strings;

    static void reset() {
        calls.clear();
        answers.clear();
        strings.clear();
    }

    // The order is record, write the scripted string, then answer. The string is written even when
    // the scripted answer is 0, which lets a test play a host that leaves text behind while
    // declining.
    static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                              float opt) {
        HostCall call{effect, opcode, index, value, ptr, opt, {}};
        // The query text is copied during the call because it belongs to the caller and need not
        // outlive it.
        if (opcode == audioMasterCanDo && ptr != nullptr) call.text = static_cast<const char*>(ptr);
        calls.push_back(call);
        // Any opcode with a scripted string gets it, NUL included and without regard to the
        // buffer's size, as real hosts do: 200 characters write 201 bytes. The receiving side has
        // to provide the room.
        if (auto s = strings.find(opcode); s != strings.end() && ptr != nullptr)
            std::memcpy(ptr, s->second.c_str(), s->second.size() + 1);
        auto a = answers.find(opcode);
        // An opcode without a scripted answer gives 0, so tests only script the replies they
        // depend on.
        return a != answers.end() ? a->second : 0;
    }

    static int count(VstInt32 opcode) {
        int n = 0;
        for (const HostCall& c : calls) n += c.opcode == opcode;
        return n;
    }
};

// Records each virtual operation the dispatcher reaches as one line of text, and answers
// with what a test sets up.
class RecordingEffect : public AudioEffectX {
public:
    // These two are static so that a test can still read them after the effect itself is gone.
    // They keep their values between tests, so a test that counts has to set the start value.
    static inline int destroyed = 0;
    static inline std::string lastWords;  // the log of the effect destroyed last

    // Passing nullptr as host builds an effect without a callback; leaving it out connects the
    // effect to FakeHost.
    explicit RecordingEffect(audioMasterCallback host = FakeHost::callback, VstInt32 programs = 1,
                             VstInt32 params = 4)
        : AudioEffectX(host, programs, params) {}
    // The log dies with the object, so its joined text is saved here, including whatever was noted
    // just before destruction.
    ~RecordingEffect() override {
        ++destroyed;
        lastWords = joined();
    }

    std::vector<std::string> log;
    std::string textAnswer;  // what every text operation writes
    // Shared by the yes/no operations, including those that write text or pin properties, so
    // changing it affects them all at once.
    bool boolAnswer = true;
    // Shared by getProgram, getChunk, getGetTailSize and getVendorVersion. In particular, getChunk
    // returns this number and not the chunk's size, so a test that cares must set both.
    VstInt32 intAnswer = 7;
    VstIntPtr canDoAnswer = 0;
    VstPinProperties pinAnswer{};
    std::vector<unsigned char> chunk;
    // Borrowed, not owned; the test keeps the arrangement alive. getSpeakerArrangement hands out
    // this one pointer for both directions.
    VstSpeakerArrangement* arrangementAnswer = nullptr;

    std::string lastLine() const { return log.empty() ? "" : log.back(); }
    std::string joined() const { return joinLines(log); }

    void open() override { note("open"); }
    void close() override { note("close"); }
    void suspend() override { note("suspend"); }
    // The note comes before the base call, so anything that the base's resume triggers through
    // virtual calls appears after "resume" in the log.
    void resume() override {
        note("resume");
        AudioEffectX::resume();
    }
    // The value is also passed to the base, so the effect's stored state follows it. setParameter
    // and setProgram, by contrast, only log.
    void setSampleRate(float rate) override {
        note(cat("setSampleRate(", rate, ")"));
        AudioEffect::setSampleRate(rate);
    }
    void setBlockSize(VstInt32 frames) override {
        note(cat("setBlockSize(", frames, ")"));
        AudioEffect::setBlockSize(frames);
    }
    void processReplacing(float**, float**, VstInt32 frames) override {
        note(cat("processReplacing(", frames, ")"));
    }
    void process(float**, float**, VstInt32 frames) override { note(cat("process(", frames, ")")); }
    void setParameter(VstInt32 index, float value) override {
        note(cat("setParameter(", index, ",", value, ")"));
    }
    // Always 0.5, whatever setParameter received, so a reply cannot be mistaken for a stored
    // value.
    float getParameter(VstInt32 index) override {
        note(cat("getParameter(", index, ")"));
        return 0.5f;
    }
    void getParameterLabel(VstInt32 index, char* text) override {
        writeText("getParameterLabel", index, text);
    }
    void getParameterDisplay(VstInt32 index, char* text) override {
        writeText("getParameterDisplay", index, text);
    }
    void getParameterName(VstInt32 index, char* text) override { writeText("getParameterName", index, text); }
    VstInt32 getProgram() override {
        note("getProgram");
        return intAnswer;
    }
    void setProgram(VstInt32 program) override { note(cat("setProgram(", program, ")")); }
    void setProgramName(const char* name) override { note(cat("setProgramName(", name, ")")); }
    void getProgramName(char* text) override { writeText("getProgramName", 0, text); }
    // The pointer handed out leads into this object's vector and stays valid only until chunk is
    // changed or the effect is destroyed.
    VstInt32 getChunk(void** data, bool isPreset) override {
        note(cat("getChunk(", isPreset ? "preset" : "bank", ")"));
        *data = chunk.empty() ? nullptr : chunk.data();
        return intAnswer;
    }
    // Only the presence of data and its size are logged; the bytes are neither read nor kept.
    VstInt32 setChunk(void* data, VstInt32 size, bool isPreset) override {
        note(cat("setChunk(", data ? "data" : "null", ",", size, ",", isPreset ? "preset" : "bank", ")"));
        return 0;
    }

    bool canParameterBeAutomated(VstInt32 index) override { return answer("canParameterBeAutomated", index); }
    bool string2parameter(VstInt32 index, const char* text) override {
        // A null text is a call worth recording, and it has to be replaced by a word because a
        // null character pointer must not be streamed.
        note(cat("string2parameter(", index, ",", text ? text : "null", ")"));
        return boolAnswer;
    }
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override {
        writeText("getProgramNameIndexed", index, text);
        // writeText logs its own line last, so the category can be appended to it: category 2 and
        // index 3 read "getProgramNameIndexed(3),2".
        log.back() += cat(",", category);
        return boolAnswer;
    }
    bool getInputProperties(VstInt32 index, VstPinProperties* p) override {
        return pin("getInputProperties", index, p);
    }
    bool getOutputProperties(VstInt32 index, VstPinProperties* p) override {
        return pin("getOutputProperties", index, p);
    }
    bool setSpeakerArrangement(VstSpeakerArrangement* in, VstSpeakerArrangement* out) override {
        note(cat("setSpeakerArrangement(", channels(in), ",", channels(out), ")"));
        return boolAnswer;
    }
    bool getSpeakerArrangement(VstSpeakerArrangement** in, VstSpeakerArrangement** out) override {
        // Both pointers are read before they are overwritten, so the caller must have initialised
        // them; the log shows whether they came in as null.
        note(cat("getSpeakerArrangement(", *in ? "set" : "null", ",", *out ? "set" : "null", ")"));
        *in = *out = arrangementAnswer;
        return boolAnswer;
    }
    VstInt32 processEvents(VstEvents* events) override {
        std::string line = "processEvents(";
        // The line lists each event's frame offset in delivery order, so two events at 0 and 64
        // give "processEvents(0,64)". events must not be null.
        for (VstInt32 i = 0; i < events->numEvents; ++i) {
            if (i > 0) line += ",";
            line += cat(vstEventAt(events, i)->deltaFrames);
        }
        note(line + ")");
        return 1;
    }
    VstInt32 startProcess() override {
        note("startProcess");
        return 0;
    }
    VstInt32 stopProcess() override {
        note("stopProcess");
        return 0;
    }
    VstInt32 getGetTailSize() override {
        note("getGetTailSize");
        return intAnswer;
    }
    // The flag goes through the integer parameter and is logged as 1 or 0, as in "setBypass(1)".
    bool setBypass(bool on) override { return answer("setBypass", on); }
    // Text operations without an index pass 0, so this one appears as "getEffectName(0)".
    bool getEffectName(char* text) override { return writeText("getEffectName", 0, text); }
    bool getVendorString(char* text) override { return writeText("getVendorString", 0, text); }
    bool getProductString(char* text) override { return writeText("getProductString", 0, text); }
    VstInt32 getVendorVersion() override {
        note("getVendorVersion");
        return intAnswer;
    }
    VstIntPtr canDo(const char* text) override {
        note(cat("canDo(", text, ")"));
        return canDoAnswer;
    }

private:
    static std::string channels(const VstSpeakerArrangement* a) { return a ? cat(a->numChannels) : "null"; }
    void note(std::string line) { log.push_back(std::move(line)); }
    bool answer(const char* name, VstInt32 index) {
        note(cat(name, "(", index, ")"));
        return boolAnswer;
    }
    // The check reads all kVstTextScratchBytes bytes, so text must point to a buffer of at least
    // that size. It runs before the copy because the answer itself would leave non-zero bytes.
    // Each dirty byte adds a log entry, which upsets any test comparing the whole log.
    bool writeText(const char* name, VstInt32 index, char* text) {
        // A zeroed scratch buffer is promised; an operation may fill it to its last byte but one.
        for (std::size_t i = 0; i < kVstTextScratchBytes; ++i)
            if (text[i] != 0) note("scratch not zeroed");
        vstCopyString(text, textAnswer.c_str(), kVstTextScratchBytes - 1);
        return answer(name, index);
    }
    bool pin(const char* name, VstInt32 index, VstPinProperties* p) {
        *p = pinAnswer;
        return answer(name, index);
    }
};

// Records the editor operations the dispatcher reaches.
class RecordingEditor : public AEffEditor {
public:
    // Counts destructions across all editors and tests; this is how ownership by the effect is
    // checked.
    static inline int destroyed = 0;

    // The log is borrowed from the test and must be alive whenever an editor operation runs.
    explicit RecordingEditor(AudioEffect* effect, std::vector<std::string>* log)
        : AEffEditor(effect), log(log) {}
    ~RecordingEditor() override { ++destroyed; }

    // The order is top, left, bottom, right, so this rectangle is 478 wide and 235 high.
    ERect rect{0, 0, 235, 478};
    bool answer = true;

    // Null is accepted and logged rather than dereferenced, and it turns the result into false.
    bool getRect(ERect** out) override {
        log->push_back(cat("getRect(", out ? "ptr" : "null", ")"));
        if (out) *out = &rect;
        return out != nullptr;
    }
    // The window handle is logged as a decimal number, so 0x1234 reads "open(4660)". The base then
    // does its own open tracking and supplies the result.
    bool open(void* window) override {
        log->push_back(cat("open(", reinterpret_cast<std::uintptr_t>(window), ")"));
        return AEffEditor::open(window);
    }
    void close() override {
        log->push_back("close");
        AEffEditor::close();
    }
    void idle() override { log->push_back("idle"); }
    bool onKeyDown(VstKeyCode& key) override { return key_("onKeyDown", key); }
    bool onKeyUp(VstKeyCode& key) override { return key_("onKeyUp", key); }
    bool setKnobMode(VstInt32 mode) override {
        log->push_back(cat("setKnobMode(", mode, ")"));
        return answer;
    }

private:
    // Logs character, virtual key and modifier in that order. The conversions to int make the two
    // codes print as numbers rather than characters, as in "onKeyDown(0,7,1)".
    bool key_(const char* name, const VstKeyCode& key) {
        log->push_back(cat(name, "(", key.character, ",", int{key.virt}, ",", int{key.modifier}, ")"));
        return answer;
    }
    std::vector<std::string>* log;
};

// The dispatcher as a host reaches it: through the record's function pointer.
inline VstIntPtr dispatch(AudioEffect& fx, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                          void* ptr = nullptr, float opt = 0.0f) {
    // The record is both where the function pointer comes from and its first argument, so the call
    // takes the same entry as a host's and skips no conversion in between.
    AEffect* e = fx.getAeffect();
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

}  // namespace vst2test

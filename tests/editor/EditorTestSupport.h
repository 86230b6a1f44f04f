// Shared fixtures of the editor tests: a plug-in that records what the editor does to it, a
// window that records what the editor asks of it, and an editor opened on a script source.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vexo/AudioPluginEditor.h"
#include "vexo/GuiScriptImage.h"
#include "vexo/LimiterPlugin.h"
#include "vexo/OSInterface.h"
#include "vexo/ScriptFunctions.h"
#include "vexo/ScriptHost.h"

namespace vexo::test {

// The limiter behind a recording front: every operation goes to a real LimiterPlugin, while the
// parameter-lock depth, extension calls and host callbacks are recorded and a few answers can be
// changed. Its script function __lockDepth() appends the current parameter-lock depth to
// lockDepths.
class ProbePlugin final : public PluginInterfaceExt {
public:
    // The name is copied and the buffer is reduced to whether there was one, so a record stays
    // readable after the caller's own string and buffer are gone.
    struct ExtensionCall {
        std::string name;
        bool hadBuffer;
        int32_t size;
        uint32_t flags;
    };
    // One entry for each callback made through this front. The value is read before the call is
    // forwarded, so it is what the caller passed in, not what the host may have written back.
    struct CallbackCall {
        int32_t index;
        int32_t value;  // the int32 at the buffer, or -1 without one
        int32_t size;
        uint32_t flags;
    };

    // The cast down relies on createPluginInstance giving a LimiterPlugin. This object owns that
    // instance and ends it with destroy() in the destructor, not with delete.
    ProbePlugin() : inner_(static_cast<LimiterPlugin*>(createPluginInstance())) {}
    ~ProbePlugin() override { inner_->destroy(); }

    // Goes up by one for lockParameters(true) and down by one for lockParameters(false), so it is
    // 0 whenever locks and unlocks balance and negative after a surplus unlock.
    int lockDepth = 0;
    // Snapshots of lockDepth in call order, one per __lockDepth() call. A script that calls it
    // inside a callback thereby shows whether the editor held the lock at that moment.
    std::vector<int> lockDepths;
    std::vector<ExtensionCall> extensions;
    std::vector<CallbackCall> callbacks;
    // Answers an extension call in place of the limiter when it returns true.
    std::function<bool(const char* name, void* buffer, int32_t size)> answer;
    bool fillParameterTexts = false;  // parameter texts fill the whole 256-byte buffer, no NUL
    bool failSave = false;            // saveState gives no chunk
    // getMethod looks at this string each time it is asked, so a test has to fill it before the
    // editor queries the method.
    std::string customScript;         // what the customGuiScript method returns; none when empty

    // Deletes the object itself, so a ProbePlugin must come from new, and its pointer is dead
    // after this call. The destructor then destroys the inner limiter.
    void destroy() override { delete this; }
    void setUserData(void* data) override { inner_->setUserData(data); }
    void* getUserData() override { return inner_->getUserData(); }
    int32_t getInterfaceVersion() override { return inner_->getInterfaceVersion(); }
    // The call is recorded before anyone answers it, so the list also holds calls that fail. A
    // null name is recorded as an empty string but passed on as null to the answer function and
    // the limiter. An answer that returns false lets the limiter decide.
    bool extension(const char* name, void* buffer, int32_t size, uint32_t flags) override {
        extensions.push_back({name ? name : "", buffer != nullptr, size, flags});
        if (answer && answer(name, buffer, size)) return true;
        return inner_->extension(name, buffer, size, flags);
    }
    // Callbacks are stored in the inner limiter, so a call the limiter makes on itself reaches the
    // host without an entry in callbacks.
    void setCallback(int32_t index, HostCallback fn, void* context) override {
        inner_->setCallback(index, fn, context);
    }
    HostCallback getCallback(int32_t index) override { return inner_->getCallback(index); }
    void* getCallbackData(int32_t index) override { return inner_->getCallbackData(index); }
    int32_t callCallback(int32_t index, const char* name, void* buffer, int32_t size,
                         uint32_t flags) override {
        int32_t value = -1;
        // Copied with memcpy because an untyped buffer need not be aligned for an int32. A buffer
        // shorter than four bytes leaves -1, as a null one does.
        if (buffer && size >= 4) std::memcpy(&value, buffer, 4);
        callbacks.push_back({index, value, size, flags});
        return inner_->callCallback(index, name, buffer, size, flags);
    }
    bool isSynth() override { return inner_->isSynth(); }
    bool hasMidiInput() override { return inner_->hasMidiInput(); }
    int32_t getMidiInputCount() override { return inner_->getMidiInputCount(); }
    const char* getName() override { return inner_->getName(); }
    int32_t getInputCount() override { return inner_->getInputCount(); }
    int32_t getOutputCount() override { return inner_->getOutputCount(); }
    int32_t getSideChainCount() override { return inner_->getSideChainCount(); }
    SpeakerMask getSideChainArrangement() override { return inner_->getSideChainArrangement(); }
    void setSideChainConnected(bool c) override { inner_->setSideChainConnected(c); }
    void setSampleRate(float hertz) override { inner_->setSampleRate(hertz); }
    void setBlockSize(int32_t frames) override { inner_->setBlockSize(frames); }
    void setTempo(double bpm) override { inner_->setTempo(bpm); }
    void setPlaying(bool playing) override { inner_->setPlaying(playing); }
    void setOffline(bool offline) override { inner_->setOffline(offline); }
    float getSampleRate() override { return inner_->getSampleRate(); }
    int32_t getBlockSize() override { return inner_->getBlockSize(); }
    double getTempo() override { return inner_->getTempo(); }
    bool isPlaying() override { return inner_->isPlaying(); }
    void reset() override { inner_->reset(); }
    bool resume() override { return inner_->resume(); }
    bool isResumed() override { return inner_->isResumed(); }
    void suspend() override { inner_->suspend(); }
    void addMidiEvents(const MidiEvent* events, int32_t count) override {
        inner_->addMidiEvents(events, count);
    }
    void addSysExEvent(int32_t offset, int32_t port, const void* data, int32_t size) override {
        inner_->addSysExEvent(offset, port, data, size);
    }
    void process(int64_t position, float** in, float** out, int32_t stride, int32_t frames) override {
        inner_->process(position, in, out, stride, frames);
    }
    // On a simulated failure the caller gets size 0 and, when it passed an out pointer, a null
    // chunk, so no stale pointer is left to read or free. The limiter is not asked at all.
    int32_t saveState(void** out) override {
        if (!failSave) return inner_->saveState(out);
        if (out) *out = nullptr;
        return 0;
    }
    void* allocateBuffer(int32_t size) override { return inner_->allocateBuffer(size); }
    void freeBuffer(void* buffer) override { inner_->freeBuffer(buffer); }
    bool loadState(const void* data, int32_t size) override { return inner_->loadState(data, size); }
    int32_t getLatency() override { return inner_->getLatency(); }
    int32_t getTail() override { return inner_->getTail(); }
    int32_t getParameterCount() override { return inner_->getParameterCount(); }
    const char* getParameterName(int32_t index) override { return inner_->getParameterName(index); }
    float getParameterDefault(int32_t index) override { return inner_->getParameterDefault(index); }
    float getParameter(int32_t index) override { return inner_->getParameter(index); }
    void setParameter(int32_t index, float value) override { inner_->setParameter(index, value); }
    float reservedParameterQuery() override { return inner_->reservedParameterQuery(); }
    void getParameterText(int32_t index, float value, char* text) override {
        // Writes exactly 256 bytes, so the caller's buffer must be that large, and a reader that
        // looks for a terminator must bound itself. The edit text uses 'y' instead of 'x', which
        // lets a test tell which of the two texts was shown.
        if (fillParameterTexts) return (void)std::memset(text, 'x', 256);
        inner_->getParameterText(index, value, text);
    }
    void getParameterEditText(int32_t index, float value, char* text) override {
        if (fillParameterTexts) return (void)std::memset(text, 'y', 256);
        inner_->getParameterEditText(index, value, text);
    }
    float parseParameterText(int32_t index, const char* text) override {
        return inner_->parseParameterText(index, text);
    }
    bool isChannelConfigSupported(SpeakerMask in, SpeakerMask out, int32_t buses) override {
        return inner_->isChannelConfigSupported(in, out, buses);
    }
    void setChannelConfig(SpeakerMask in, SpeakerMask out, int32_t buses) override {
        inner_->setChannelConfig(in, out, buses);
    }
    void getChannelConfig(int32_t* in, int32_t* out, int32_t* buses) override {
        inner_->getChannelConfig(in, out, buses);
    }
    const char* getInfo(const char* key) override { return inner_->getInfo(key); }
    bool supportsMethodQuery() override { return true; }
    // Only this class's own methods: the limiter's would run on the wrong object.
    PluginMethod getMethod(const char* name, const char* typeName) override {
        PluginMethod m;
        // A null argument, an unknown name or a type name that does not match returns this zeroed
        // value, which callers can read as "no such method".
        std::memset(&m, 0, sizeof m);
        if (!name || !typeName) return m;
        // Name and signature text must both match, because the pointer carries no type that could
        // be checked later. The cast to a PluginInterface member is valid as long as it is called
        // on this ProbePlugin.
        if (std::strcmp(name, kRegisterSquirrelMethod) == 0 &&
            std::strcmp(typeName, kRegisterSquirrelMethodType) == 0)
            m.method = static_cast<void (PluginInterface::*)(void*)>(&ProbePlugin::registerSquirrel);
        if (std::strcmp(name, kCustomGuiScriptMethod) == 0 &&
            std::strcmp(typeName, kCustomGuiScriptMethodType) == 0 && !customScript.empty()) {
            // This method returns a string and takes no argument, so it does not fit the type of
            // m.method. Its bytes are copied in instead, and the caller must turn them back into
            // this exact signature before calling.
            std::string (PluginInterface::*method)() =
                static_cast<std::string (PluginInterface::*)()>(&ProbePlugin::customGuiScript);
            std::memcpy(&m.method, &method, sizeof method);
        }
        return m;
    }

    int32_t findParameterByValuePointer(const float* v) override {
        return inner_->findParameterByValuePointer(v);
    }
    const char* getParameterId(int32_t index) override { return inner_->getParameterId(index); }
    int32_t findParameterById(const char* id) override { return inner_->findParameterById(id); }
    void lockParameters(bool lock) override {
        // Counted here and then forwarded, so the limiter's real lock follows the same sequence as
        // the recorded depth.
        lockDepth += lock ? 1 : -1;
        inner_->lockParameters(lock);
    }
    void clearChangedParameters() override { inner_->clearChangedParameters(); }
    int32_t getChangedParameterCount() override { return inner_->getChangedParameterCount(); }
    const int32_t* getChangedParameters() override { return inner_->getChangedParameters(); }

    // Direct access to the inner plug-in; calls made through it bypass the recording and the
    // changed answers.
    LimiterPlugin& limiter() { return *inner_; }

private:
    // Script functions receive the plug-in as a PluginInterface. The cast down holds because this
    // function is installed by a ProbePlugin's own registerSquirrel.
    static void recordDepth(PluginInterface& p) {
        auto& self = static_cast<ProbePlugin&>(p);
        self.lockDepths.push_back(self.lockDepth);
    }
    void registerSquirrel(void* vm) {
        static constexpr ScriptFunction kFunctions[] = {{"__lockDepth", recordDepth}};
        // Without an installer for this VM nothing is registered, and a script calling
        // __lockDepth() would then not find it.
        if (ScriptFunctionInstaller* installer = ScriptRegistrationScope::installerFor(vm))
            for (const ScriptFunction& f : kFunctions) installer->install(f);
    }
    std::string customGuiScript() { return customScript; }

    LimiterPlugin* inner_;
};

// A window that records the editor's requests.
class RecordingOS final : public OSInterface {
public:
    int windowUpdates = 0;
    int32_t modalAnswer = 0;
    std::vector<int> modal;  // 1 open, 0 close
    std::vector<int32_t> cursors;
    // Holds the pixel pointer as given, without a copy, so the pixels may be read only while
    // whoever passed them keeps them alive.
    struct CursorImage {
        const char* pixels;
        int32_t width, height, x, y;
    };
    std::vector<CursorImage> cursorImages;
    std::vector<int> dragDrop;

    int32_t setModal(bool m) override {
        modal.push_back(m ? 1 : 0);
        return modalAnswer;
    }
    void windowUpdate() override { ++windowUpdates; }
    void setCursor(int32_t kind) override { cursors.push_back(kind); }
    void setCursorImage(const char* p, int32_t w, int32_t h, int32_t x, int32_t y) override {
        cursorImages.push_back({p, w, h, x, y});
    }
    void setDragDropEnabled(bool enabled) override { dragDrop.push_back(enabled ? 1 : 0); }
};

// The image is a view into the string, not a copy. The string must stay alive and unchanged for as
// long as the image is in use, so a temporary will not do beyond the same expression.
inline ScriptImage imageOf(const std::string& source) {
    return {source.data(), static_cast<int32_t>(source.size())};
}

// An AudioPluginEditor on a ProbePlugin and a RecordingOS, built from a script source.
struct EditorOnScript {
    explicit EditorOnScript(const std::string& source, bool withPlugin = true, bool withOS = true)
        : script(source), plugin(withPlugin ? new ProbePlugin() : nullptr) {
        // The image is in place for this constructor body only, which has to cover both the
        // creation of the editor and initScript. It views the member copy of the source, not the
        // caller's argument.
        ScopedGuiScriptImage image(imageOf(script));
        editor = std::make_unique<AudioPluginEditor>(plugin);
        // Set before initScript so that requests the script makes while it starts are recorded
        // too.
        if (withOS) editor->setOSInterface(&os);
        editor->initScript();
    }
    ~EditorOnScript() {
        // The editor was given a raw plug-in pointer, so it goes first, while the plug-in still
        // exists. The window is a member declared before the editor and is still alive here as
        // well.
        editor.reset();
        if (plugin) plugin->destroy();
    }

    HSQUIRRELVM vm() const { return editor->getVM(); }
    // The expression's value as text, or "error" when it does not compile or raises.
    std::string eval(const std::string& expression) {
        // An expression whose value is the text "error" looks the same as a failed one, so tests
        // should not rely on such a value.
        std::string text;
        return editor->evaluate(expression, &text) ? text : "error";
    }

    std::string script;
    // Null when built with withPlugin false. The struct owns it and destroys it after the editor.
    ProbePlugin* plugin;
    RecordingOS os;
    std::unique_ptr<AudioPluginEditor> editor;
};

}  // namespace vexo::test

// The limiter's panel as a user meets it: the real plug-in with host callbacks that record, an
// editor on the built-in GUI script and a window that records, driven as a view drives them (a
// refresh on flagged parameter changes, then the tick; a paint whenever the editor asks). The
// host's view of edits is kept as a log, and every change the editor makes outside a gesture of
// its parameter, or a gesture that begins twice or ends unopened, as a fault.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "vexo/AudioPluginEditor.h"
#include "vexo/GuiScriptImage.h"
#include "vexo/PluginInterface.h"
#include "vexo/UrlLauncher.h"

namespace vexo::test {

// Parameter indices and where the panel puts its controls (editor pixels).
constexpr int32_t kThreshold = 0, kCeiling = 1, kRelease = 2, kAdaptive = 3;
struct PanelRect {
    int x, y, w, h;
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};
constexpr PanelRect kThreshSlider{154, 92, 152, 33}, kReleaseSlider{154, 141, 152, 33};
constexpr PanelRect kCeilingSlider{441, 84, 21, 118};
constexpr PanelRect kThreshBox{242, 77, 64, 14}, kReleaseBox{242, 126, 64, 14}, kCeilingBox{398, 69, 64, 14};
constexpr PanelRect kCheckBox{282, 170, 27, 53}, kLogo{401, 0, 68, 56};
// The panel's own note, drawn by its root widget.
constexpr PanelRect kBetaNote{340, 125, 100, 20};

class Panel {
public:
    // On a plug-in of its own, whose callbacks it records; or on one a host adapter holds, whose
    // callbacks stay the adapter's and which it neither records nor destroys.
    explicit Panel(PluginInterface* hosted = nullptr)
        : plugin_(hosted != nullptr ? hosted : createPluginInstance()), ownsPlugin_(hosted == nullptr) {
        if (ownsPlugin_) {
            plugin_->setCallback(CALLBACK_PARAMETER_CHANGED, recordCallback<CALLBACK_PARAMETER_CHANGED>,
                                 this);
            plugin_->setCallback(CALLBACK_STATE_LOADED, recordCallback<CALLBACK_STATE_LOADED>, this);
            plugin_->setCallback(CALLBACK_BEGIN_EDIT, recordCallback<CALLBACK_BEGIN_EDIT>, this);
            plugin_->setCallback(CALLBACK_END_EDIT, recordCallback<CALLBACK_END_EDIT>, this);
        }
        previousLauncher_ = setUrlLauncher(recordUrl);
        urlsOpened() = 0;
        const ScopedGuiScriptImage builtIn(ScriptImage{});
        editor = std::make_unique<AudioPluginEditor>(plugin_);
        editor->setOSInterface(&os);
        editor->initScript();
        shownUpdates_ = os.windowUpdates;
    }
    ~Panel() {
        editor.reset();
        if (ownsPlugin_) plugin_->destroy();
        setUrlLauncher(previousLauncher_);
    }
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    PluginInterface& plugin() { return *plugin_; }
    static int& urlsOpened() {
        static int count = 0;
        return count;
    }

    // Events as a view sends them: modifiers first, then the event, then a paint if asked for.
    void modifiers(int32_t mask) { editor->setModifiers(mask), present(); }
    void press(int x, int y, int buttons = 1) { editor->mouseDown(x, y, buttons), present(); }
    void release(int x, int y, int buttons = 1) { editor->mouseUp(x, y, buttons), present(); }
    void move(int x, int y) { editor->mouseMove(x, y), present(); }
    void click(int x, int y) { press(x, y), release(x, y); }
    bool wheel(int x, int y, float delta, int32_t axis = 1) {
        const bool r = editor->mouseWheel(x, y, axis, delta);
        present();
        return r;
    }
    bool key(int32_t code) {
        const bool r = editor->keyDown(code);
        editor->keyUp(code);
        present();
        return r;
    }
    bool text(const char* utf8) {
        const bool r = editor->textInput(utf8);
        present();
        return r;
    }
    // Idle steps of the view's clock.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            if (refreshFlagged) {
                refreshFlagged = false;
                editor->updateParams();
                if (PluginInterfaceExt* ext = dynamic_cast<PluginInterfaceExt*>(plugin_))
                    ext->clearChangedParameters();
            }
            editor->tick();
            present();
        }
    }
    void present() {
        if (os.windowUpdates == shownUpdates_) return;
        shownUpdates_ = os.windowUpdates;
        editor->paint();
    }

    std::string eval(const std::string& expression) {
        std::string result;
        return editor->evaluate(expression, &result) ? result : "error";
    }
    float value(int32_t index) { return plugin_->getParameter(index); }
    // A change the host makes, which needs no gesture.
    void hostSets(int32_t index, float value) {
        hostChanging_ = true;
        plugin_->setParameter(index, value);
        hostChanging_ = false;
    }
    // "begin 2, change 2 0.650, end 2": the edits the host heard since the last call.
    std::string takeHostLog() {
        std::string log;
        log.swap(hostLog_);
        return log;
    }
    // Faults of the editor's gestures so far, and whether one is open now.
    const std::vector<std::string>& gestureFaults() const { return gestureFaults_; }
    bool gestureOpen() const {
        for (const auto& [index, open] : openGestures_)
            if (open) return true;
        return false;
    }
    std::string display(int32_t index) {
        char text[256] = {};
        plugin_->getParameterText(index, plugin_->getParameter(index), text);
        return text;
    }

    // The frame's pixel as 0xRRGGBB (the screen has no alpha).
    uint32_t pixel(int x, int y) const {
        const auto* row = static_cast<const uint8_t*>(editor->cachedPixels()) + y * editor->getStride();
        uint32_t p;
        std::memcpy(&p, row + 4 * x, 4);
        return p & 0xFFFFFFu;
    }
    std::vector<uint32_t> frame() const {
        std::vector<uint32_t> f;
        for (int y = 0; y < editor->getHeight(); ++y)
            for (int x = 0; x < editor->getWidth(); ++x) f.push_back(pixel(x, y));
        return f;
    }

    // What the background image alone looks like on the screen: drawn over the whole screen,
    // read, then the panel painted again over all of it.
    std::vector<uint32_t> backgroundFrame() {
        eval("p.drawImage(imgBackground, 0, 0)");
        std::vector<uint32_t> f = frame();
        eval("mainWidget.updateRecursive()");
        editor->paint();
        return f;
    }
    // The alpha of every pixel of an image of the script (row by row).
    std::vector<int> alphaOf(const std::string& image) {
        const std::string text = eval("(function() { var s = \"\"; for (var y = 0; y < " + image +
                                      ".height; y++) for (var x = 0; x < " + image + ".width; x++) s += ((" +
                                      image + ".pixel(x, y) >> 24) & 255) + \",\"; return s; })()");
        std::vector<int> alpha;
        for (size_t at = 0, comma; (comma = text.find(',', at)) != std::string::npos; at = comma + 1)
            alpha.push_back(std::stoi(text.substr(at, comma - at)));
        return alpha;
    }

    std::vector<int32_t> callbacks;  // indices of the host callbacks fired
    bool refreshFlagged = false;     // set by callbacks 1 and 2, as the adapters set theirs
    RecordingOS os;
    std::unique_ptr<AudioPluginEditor> editor;

private:
    template <int32_t Index>
    static int32_t recordCallback(PluginInterface*, void* context, const char*, void* buffer, int32_t size,
                                  uint32_t) {
        auto* self = static_cast<Panel*>(context);
        self->callbacks.push_back(Index);
        if (Index == CALLBACK_PARAMETER_CHANGED || Index == CALLBACK_STATE_LOADED)
            self->refreshFlagged = true;
        if (Index == CALLBACK_PARAMETER_CHANGED && size >= static_cast<int32_t>(sizeof(ParameterChange))) {
            ParameterChange change;
            std::memcpy(&change, buffer, sizeof change);
            self->heard(Index, change.index, change.value);
        } else if ((Index == CALLBACK_BEGIN_EDIT || Index == CALLBACK_END_EDIT) && size >= 4) {
            int32_t index;
            std::memcpy(&index, buffer, 4);
            self->heard(Index, index, 0.0f);
        }
        return 1;
    }
    void heard(int32_t callback, int32_t index, float value) {
        char entry[48];
        bool& open = openGestures_[index];
        if (callback == CALLBACK_PARAMETER_CHANGED) {
            std::snprintf(entry, sizeof entry, "change %d %.3f", index, value);
            if (hostChanging_) return;
            if (!open) gestureFaults_.push_back(std::string(entry) + " outside a gesture");
        } else {
            const bool begin = callback == CALLBACK_BEGIN_EDIT;
            std::snprintf(entry, sizeof entry, "%s %d", begin ? "begin" : "end", index);
            if (open == begin)
                gestureFaults_.push_back(std::string(entry) + (begin ? " while open" : " unopened"));
            open = begin;
        }
        if (!hostLog_.empty()) hostLog_ += ", ";
        hostLog_ += entry;
    }
    static void recordUrl(const char*) { ++urlsOpened(); }

    PluginInterface* plugin_;
    bool ownsPlugin_;
    bool hostChanging_ = false;
    std::string hostLog_;
    std::map<int32_t, bool> openGestures_;
    std::vector<std::string> gestureFaults_;
    UrlLauncher previousLauncher_ = nullptr;
    int shownUpdates_ = 0;
};

// A test on a fresh panel; whatever the script prints (its errors and warnings) fails it.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::testing::internal::CaptureStdout();
        panel = std::make_unique<Panel>();
    }
    void TearDown() override {
        panel.reset();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "the script printed or raised";
    }
    // A host change, and the four frames in which the panel shows it.
    void hostSets(int32_t index, float value) {
        panel->hostSets(index, value);
        panel->ticks(4);
    }

    std::unique_ptr<Panel> panel;
};

}  // namespace vexo::test

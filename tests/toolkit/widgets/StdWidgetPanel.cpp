// The standard widgets' test panel: the smoke script joined with the toolkit, opened in an editor
// on the injectable script image, with the host callbacks of edits recorded.
#include "StdWidgetPanel.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "EditorEvents.h"
#include "ScriptSources.h"

namespace vexo::test {

namespace {

// A failed join is recorded as a test failure listing each problem, but the function still returns
// the text it has. The failure does not stop the test, so the constructor goes on with that text.
std::string joined(const std::string& name) {
    guipack::JoinedSource unit;
    std::vector<guipack::SourceProblem> problems;
    const std::string path = std::string(VEXO_SMOKE_DIR) + "/" + name + ".nut";
    if (!guipack::joinSources(path, unit, problems)) {
        std::string text = "cannot join " + path;
        for (const auto& p : problems)
            text += "\n" + p.file + ":" + std::to_string(p.line) + ": " + p.message;
        ADD_FAILURE() << text;
    }
    return unit.text;
}

}  // namespace

// The callbacks are set once the editor is open, so edits reported while it opens are not in the
// log. Each callback gets the address of its slot, which stays valid because the panel cannot be
// copied.
StdWidgetPanel::StdWidgetPanel(const std::string& name)
    : editor_(std::make_unique<EditorOnScript>(joined(name))) {
    const int32_t indices[] = {CALLBACK_BEGIN_EDIT, CALLBACK_PARAMETER_CHANGED, CALLBACK_END_EDIT};
    for (int i = 0; i < 3; i++) {
        slots_[i] = {this, indices[i]};
        editor_->plugin->setCallback(indices[i], record, &slots_[i]);
    }
    // Updates asked for during opening count as seen, so the first event does not repaint because
    // of them.
    seenUpdates_ = editor_->os.windowUpdates;
}

// The callbacks go first because members are destroyed in reverse order: hostLog_ and slots_ are
// gone before editor_, and an edit ended while the editor closes would write into them.
StdWidgetPanel::~StdWidgetPanel() {
    for (const Slot& s : slots_) editor_->plugin->setCallback(s.index, nullptr, nullptr);
}

// The context is the slot registered for this callback, which gives both the panel and the kind of
// event. A change of parameter 2 to 0.7 is noted as "change 2 0.700".
int32_t StdWidgetPanel::record(PluginInterface*, void* context, const char*, void* buffer, int32_t size,
                               uint32_t) {
    const Slot& slot = *static_cast<const Slot*>(context);
    char entry[64];
    if (slot.index == CALLBACK_PARAMETER_CHANGED && buffer &&
        size >= static_cast<int32_t>(sizeof(ParameterChange))) {
        const auto* change = static_cast<const ParameterChange*>(buffer);
        std::snprintf(entry, sizeof entry, "change %d %.3f", change->index, change->value);
    } else {
        // The index stays -1 when the buffer is absent or shorter than four bytes.
        int32_t index = -1;
        if (buffer && size >= 4) std::memcpy(&index, buffer, 4);
        std::snprintf(entry, sizeof entry, "%s %d", slot.index == CALLBACK_BEGIN_EDIT ? "begin" : "end",
                      index);
    }
    slot.panel->note(entry);
    return 1;
}

void StdWidgetPanel::note(const std::string& entry) {
    if (!hostLog_.empty()) hostLog_ += ", ";
    hostLog_ += entry;
}

std::string StdWidgetPanel::takeHostLog() {
    std::string log;
    // The swap empties the log, so the next call returns only what came after this one.
    log.swap(hostLog_);
    return log;
}

// A view repaints when the editor asked for it.
void StdWidgetPanel::redrawIfAsked() {
    // The flush comes before the comparison so that updates it raises are counted. Several updates
    // since the last look give one paint.
    editor_->editor->flushRedraw();
    if (editor_->os.windowUpdates != seenUpdates_) {
        // Stored before painting, so an update asked for during the paint is still noticed next
        // time.
        seenUpdates_ = editor_->os.windowUpdates;
        editor_->editor->paint();
    }
}

::testing::AssertionResult StdWidgetPanel::run(const std::string& events) {
    using host::EditorEvent;
    std::vector<EditorEvent> parsed;
    std::string error;
    // The whole text is parsed first, so a malformed line means that none of the events run.
    if (!host::parseEditorEvents("events", events, &parsed, &error))
        return ::testing::AssertionFailure() << error;
    AudioPluginEditor& e = *editor_->editor;
    for (const EditorEvent& ev : parsed) {
        switch (ev.kind) {
            case EditorEvent::Kind::Move:
                e.setModifiers(ev.modifiers);
                e.mouseMove(ev.x, ev.y);
                break;
            case EditorEvent::Kind::Down:
                e.setModifiers(ev.modifiers);
                e.mouseDown(ev.x, ev.y, ev.buttons);
                break;
            case EditorEvent::Kind::Up:
                e.setModifiers(ev.modifiers);
                e.mouseUp(ev.x, ev.y, ev.buttons);
                break;
            case EditorEvent::Kind::Wheel:
                e.setModifiers(ev.modifiers);
                // Axis 1 is vertical and 0 horizontal; a zero delta sends nothing.
                if (ev.deltaY != 0.0f) e.mouseWheel(ev.x, ev.y, 1, ev.deltaY);
                if (ev.deltaX != 0.0f) e.mouseWheel(ev.x, ev.y, 0, ev.deltaX);
                break;
            case EditorEvent::Kind::Key:
                e.setModifiers(ev.modifiers);
                // One key line is a full press and release, and whether the editor took the key is
                // not passed on.
                e.keyDown(ev.key);
                e.keyUp(ev.key);
                break;
            case EditorEvent::Kind::Text: e.textInput(ev.text.c_str()); break;
            case EditorEvent::Kind::Tick:
                for (int32_t i = 0; i < ev.count; i++) {
                    e.tick();
                    // Redrawing after each tick lets animations paint frame by frame instead of
                    // once at the end.
                    redrawIfAsked();
                }
                break;
            case EditorEvent::Kind::Eval:
                // A failing expression stops the run, and the events after it are not sent.
                if (eval(ev.text) == "error") return ::testing::AssertionFailure() << "eval " << ev.text;
                break;
            case EditorEvent::Kind::Drag:
            case EditorEvent::Kind::Png:
                // These kinds parse but are refused only when reached, so the events before them
                // have already taken effect.
                return ::testing::AssertionFailure() << "not used here: line " << ev.line;
        }
        redrawIfAsked();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace vexo::test

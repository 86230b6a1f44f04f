// An editor on one standard widget's smoke script (smoke/<name>.nut, joined with the toolkit),
// driven by lines of the editor harness's events format, with the host's view of every edit:
// gestures and parameter changes in the order the plug-in reported them.
#pragma once

#include <memory>
#include <string>

#include "EditorTestSupport.h"

namespace vexo::test {

class StdWidgetPanel {
public:
    explicit StdWidgetPanel(const std::string& name);
    ~StdWidgetPanel();
    StdWidgetPanel(const StdWidgetPanel&) = delete;
    StdWidgetPanel& operator=(const StdWidgetPanel&) = delete;

    // The expression's value as text, or "error".
    std::string eval(const std::string& expression) { return editor_->eval(expression); }
    // Runs the events; each is followed by the redraw a view would make. False with the parser's
    // message for a malformed line.
    ::testing::AssertionResult run(const std::string& events);
    void paint() { editor_->editor->paint(); }
    // "begin 2, change 2 0.700, end 2": what the host heard since the last call.
    std::string takeHostLog();

    AudioPluginEditor& editor() { return *editor_->editor; }
    ProbePlugin& plugin() { return *editor_->plugin; }
    RecordingOS& window() { return editor_->os; }

private:
    static int32_t record(PluginInterface*, void* context, const char* name, void* buffer, int32_t size,
                          uint32_t flags);
    void note(const std::string& entry);
    void redrawIfAsked();

    std::unique_ptr<EditorOnScript> editor_;
    std::string hostLog_;
    int seenUpdates_ = 0;
    // The callback slots this panel fills, kept apart by index so that record() can tell them.
    struct Slot {
        StdWidgetPanel* panel;
        int32_t index;
    } slots_[3];
};

}  // namespace vexo::test

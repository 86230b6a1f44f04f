// The headless editor harness: the editor on a recording window, driven by an events file, its
// bitmap written as PNG files.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vexo::host {

struct EditorRunOptions {
    std::string png;     // the bitmap at the end
    std::string script;  // the GUI script image to load (source or compiled); the built-in one when empty
    std::string events;  // the events file; none when empty
    std::string loadState, saveState;
    std::vector<std::pair<std::string, std::string>> assignments;  // parameter name, text
};

// Loads the plug-in and the editor through the toolkit factories, opens the editor, applies the
// settings, runs the events, writes the PNG (and the state) and prints the parameter texts.
// False with a one-line message; no output file is put in place then.
bool runEditorHarness(const EditorRunOptions& options, std::string* error);

}  // namespace vexo::host

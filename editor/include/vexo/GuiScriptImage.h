// Which GUI script image an editor loads: the script built into the bundle, or one that the
// caller supplies (the command-line host's --gui-script, tests).
#pragma once

#include <cstdint>

namespace vexo {

// A script image in memory: a compiled stream or source text (see loadScriptImage).
struct ScriptImage {
    const void* data = nullptr;
    int32_t size = 0;
};

// The script built into the bundle; empty while none is built in.
ScriptImage embeddedGuiScript();

// The image that every editor built from now on loads in place of the built-in script; an empty
// image returns to the built-in one. Not copied: it must stay valid while editors are built with
// it. Main thread.
void setGuiScriptImage(ScriptImage image);

// What the next AudioPluginEditor::initScript loads: the supplied image, else the built-in one.
ScriptImage guiScriptImage();

// Supplies an image for a scope and restores the previous choice afterwards.
class ScopedGuiScriptImage {
public:
    explicit ScopedGuiScriptImage(ScriptImage image);
    ~ScopedGuiScriptImage();
    ScopedGuiScriptImage(const ScopedGuiScriptImage&) = delete;
    ScopedGuiScriptImage& operator=(const ScopedGuiScriptImage&) = delete;

private:
    ScriptImage previous_;
};

}  // namespace vexo

// The GUI script built into the bundle (toolkit/): inflated once per process, normally by the
// bundle's static initialiser, and handed to the loader with its stored length.
#include "vexo/GuiScript.h"
#include "vexo/GuiScriptImage.h"

namespace vexo {

ScriptImage embeddedGuiScript() {
    try {
        unpackGuiScript();
    } catch (const char*) {
        // No image: this editor's load fails and reports "script error". The flag stays set, so
        // the next editor's load inflates again.
        return {};
    }
    return {guiScriptBuffer(), guiScriptInflatedLength};
}

}  // namespace vexo

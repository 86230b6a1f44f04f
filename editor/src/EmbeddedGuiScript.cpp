// The GUI script built into the bundle. None is built in yet: editors load the image their
// caller supplies (setGuiScriptImage), and without one the load fails as an empty image does.
#include "vexo/GuiScriptImage.h"

namespace vexo {

ScriptImage embeddedGuiScript() { return {}; }

}  // namespace vexo

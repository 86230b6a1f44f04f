// The VST2 module's editor: the VST2 view over the toolkit's editor objects.
#include "VST2EditorSeam.h"

#include "VST2WrapperView.h"
#include "vexo/PluginGuiInterface.h"

namespace vexo::vst2 {

AEffEditor* makeVst2Editor(VST2WrapperEffect& effect) { return new VST2WrapperView(&effect, newPluginGui); }

}  // namespace vexo::vst2

// The VST2 editor while no native view layer is built: none.
#include "VST2EditorSeam.h"

namespace vexo::vst2 {

AEffEditor* makeVst2Editor(VST2WrapperEffect&) { return nullptr; }

}  // namespace vexo::vst2

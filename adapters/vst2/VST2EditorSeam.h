// Where the VST2 adapter gets its editor: the one place the native view layer plugs in.
#pragma once

class AEffEditor;

namespace vexo::vst2 {

class VST2WrapperEffect;

// The editor of a new effect, owned by the effect from then on; null while the product builds no
// editor for VST2, in which case the effect answers the editor opcodes as a plug-in without one
// (no effFlagsHasEditor). Called once, from the effect's constructor, on the host's main thread.
AEffEditor* makeVst2Editor(VST2WrapperEffect& effect);

}  // namespace vexo::vst2

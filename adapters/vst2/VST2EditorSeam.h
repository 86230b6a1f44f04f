// Where the VST2 module gets its editor: the one place the native view layer plugs in.
#pragma once

class AEffEditor;

namespace vexo::vst2 {

class VST2WrapperEffect;

// The module's editor factory, which the entry point hands to every effect it makes: a closed
// VST2WrapperView over the toolkit's editor (newPluginGui), owned by the effect from then on.
// Called once, from the effect's constructor, on the host's main thread. Whatever calls it links
// the editor library and the platform stand-ins after the adapter.
AEffEditor* makeVst2Editor(VST2WrapperEffect& effect);

}  // namespace vexo::vst2

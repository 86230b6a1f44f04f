// The choice between the built-in GUI script and one the caller supplies.
#include "vexo/GuiScriptImage.h"

namespace vexo {
namespace {

ScriptImage gSupplied;  // main thread only, like every editor

}  // namespace

void setGuiScriptImage(ScriptImage image) { gSupplied = image; }

ScriptImage guiScriptImage() { return gSupplied.data ? gSupplied : embeddedGuiScript(); }

ScopedGuiScriptImage::ScopedGuiScriptImage(ScriptImage image) : previous_(gSupplied) { gSupplied = image; }

ScopedGuiScriptImage::~ScopedGuiScriptImage() { gSupplied = previous_; }

}  // namespace vexo

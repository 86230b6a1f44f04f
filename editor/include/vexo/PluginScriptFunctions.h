// The engine side of the plug-in's own script functions (see vexo/ScriptFunctions.h): the step of
// an editor VM's build that lets the plug-in add its natives.
#pragma once

#include "squirrel.h"

namespace vexo {

class PluginInterface;

// Finds the plug-in that owns a VM when one of its natives is called; the editor passes
// getPluginFromVM, so a native always reaches the editor's current plug-in.
using PluginOfVM = PluginInterface* (*)(HSQUIRRELVM vm);

// Asks plugin for its registerSquirrel method and calls it with vm inside a registration scope,
// so that its functions become native globals of vm's root table: one parameter (`this`, any
// type; more arguments are a script error), no result. A native finds its plug-in through
// pluginOf at every call and does nothing without one. A plug-in without the method gets the
// "registerSquirrel" extension call instead, with the VM handle as its buffer. Nothing happens
// for a null plug-in or one that takes no method queries. Leaves vm's stack as it found it.
void registerPluginScriptFunctions(HSQUIRRELVM vm, PluginInterface* plugin, PluginOfVM pluginOf);

}  // namespace vexo

// What the editor's script host promises the GUI script, the plug-in and the natives: the
// threading rule, the VM's owner, the plug-in handshake and the root functions it calls.
//
// Threads: every script VM, and everything the script reaches (the drawing binding, the font
// store, the natives), runs on the one UI thread that owns the host window. The engine takes no
// locks; the host holds the plug-in's parameter lock (PluginInterfaceExt::lockParameters) around
// every call of a script function, never around the one run of the script's main body.
//
// GUI-script contract: root functions looked up by name and called with the root table as
// `this`; one that is missing or not a function yields the default, and the VM's stack height is
// the same after every call. Those marked * are followed by a redraw check (the script asked for
// one with `update()`: one windowUpdate however often it asked).
//   init()                        once, after the main body ran
//   paint() -> surface handle     the frame to show (default: none, a white or empty bitmap)
//   tick()*, updateParams()*, updateSingleParam(index)*
//   mouseDown(x, y, buttons)*, mouseUp(x, y, buttons)*, mouseMove(x, y)*
//   mouseWheel(x, y, axis, delta)* -> bool    axis 1 vertical, 0 horizontal; default false
//   keyDown(name)*, keyUp(name)* -> bool      key names from virtual key codes; default false
//   textInput(utf8)*, setModifiers(mask)* -> bool                           default false
//   paramAt(x, y) -> integer                  the parameter under the point; default -1
//   dragEnter(x, y, kind, text)*, dragMove(x, y)*, dragLeave()*, dragDrop(x, y)* -> bool
#pragma once

#include "squirrel.h"

namespace vexo {

class PluginInterface;

// Initial stack of every editor VM, in slots.
constexpr SQInteger kEditorStackSize = 1024;

// The plug-in handshake: the editor asks PluginInterface::getMethod for these, by name and by
// the mangled type of a member function of the contract class. registerSquirrel takes the VM
// and installs the plug-in's own script functions; customGuiScript returns a second script.
constexpr const char* kRegisterSquirrelMethod = "registerSquirrel";
constexpr const char* kRegisterSquirrelMethodType = "M15PluginInterfaceFvPvE";  // void (void*)
constexpr const char* kCustomGuiScriptMethod = "customGuiScript";
constexpr const char* kCustomGuiScriptMethodType = "M15PluginInterfaceFSsvE";  // std::string ()

// The plug-in of the editor that owns a script VM (through the VM's foreign pointer, which is
// that editor); null for a null VM. Defined with the editor's script host.
PluginInterface* getPluginFromVM(HSQUIRRELVM vm);

}  // namespace vexo

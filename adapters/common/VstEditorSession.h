// The open editor of a VST view (VST2 and VST3): the toolkit's editor object and its Cocoa view
// layer inside the host's NSView, and the host's key and wheel calls turned into editor input.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/VstKeys.h"

namespace vexo {
class PluginGuiInterface;
class PluginInterface;
class ToolkitViewCocoa;
}  // namespace vexo

namespace vexo::adapters {

// Where the two formats' views differ in how they pass input on.
struct VstInputRules {
    NamedKeyText namedKeys;     // what a named key without a character of its own types
    bool repaintOnInput;        // every key and wheel event asks the layer for a new frame (VST3)
    bool redrawUnhandledWheel;  // a wheel event the editor did not take still redraws (VST2)
};

// Main thread only, like the layer. Drawing, mouse input, the timer and the parameter refresh
// belong to the layer; the session owns the editor object and the layer while open.
class VstEditorSession {
public:
    explicit VstEditorSession(VstInputRules rules) : rules(rules) {}
    ~VstEditorSession() { close(); }
    VstEditorSession(const VstEditorSession&) = delete;
    VstEditorSession& operator=(const VstEditorSession&) = delete;

    // Closes what is open, then takes `gui` (not null) and opens it on the plug-in in a new view
    // layer that refreshes it when *guiDirty is set. The layer is the editor's window services;
    // the session destroys the editor itself, after the layer. The next key or wheel event
    // redraws at once.
    void open(PluginGuiInterface* gui, PluginInterface* plugin, std::atomic<bool>* guiDirty);
    // Puts the layer's NSView into the host's parent view and keeps a reference of its own.
    // false, and closed, when nothing is open any more or the layer refuses the parent.
    bool attach(void* parent);
    // Deletes the layer (which takes its NSView out of the parent), then destroys the editor.
    // Safe when closed.
    void close();

    bool isOpen() const { return gui != nullptr; }
    PluginGuiInterface* editor() const { return gui; }
    ToolkitViewCocoa* layer() const { return cocoaView; }

    // The open editor's bitmap size; false without an editor or bitmap, or when either side is
    // below 1.
    bool size(int32_t& width, int32_t& height) const;

    // Input from the host, each answering whether the editor handled it (false when closed),
    // then redrawing. Keys come as VST virtual keys; the character is the host's (0 for none).
    bool keyDown(int32_t vstKey, uint32_t character);
    bool keyUp(int32_t vstKey);
    bool wheel(float distance);

    // The window services a view passes on to the layer, for code that has the view as its
    // OSInterface (the VST2 view's measuring editor); nothing without a layer but the flag.
    void windowUpdate();
    void setModal(bool modal);
    void setCursor(int32_t kind);
    void setCursorImage(const char* pixels, int32_t width, int32_t height, int32_t offsetX, int32_t offsetY);

private:
    // After a key or wheel event: the first time after opening (or after windowUpdate) the
    // layer's NSView is marked for display at once instead of at the timer's next flush.
    void redraw();

    const VstInputRules rules;
    PluginGuiInterface* gui = nullptr;      // owned while open
    ToolkitViewCocoa* cocoaView = nullptr;  // owned while open; cleared by the layer's destructor
    bool pendingFlush = false;
    int32_t wheelX = 0, wheelY = 0;  // where wheel events reach the editor; never moved
};

}  // namespace vexo::adapters

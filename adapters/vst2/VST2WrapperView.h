// The VST2 editor: the toolkit's editor and its Cocoa view layer inside the NSView the host
// passes to effEditOpen, the size the host asks for, and the host's key and wheel calls.
#pragma once

#include "VST2WrapperEffect.h"
#include "common/VstEditorSession.h"
#include "vexo/OSInterface.h"
#include "vst2/AEffEditor.h"

namespace vexo {
class PluginGuiInterface;
}

namespace vexo::vst2 {

// Makes the editor objects the view shows and measures (newPluginGui in the module).
using GuiFactory = PluginGuiInterface* (*)();

// Made with its effect, which owns it; closed until the host opens it. Drawing, mouse input, the
// timer and the parameter refresh belong to the Cocoa view layer. Host's main (editor) thread.
class VST2WrapperView : public AEffEditor, public OSInterface {
public:
    VST2WrapperView(VST2WrapperEffect* effect, GuiFactory makeGui);
    ~VST2WrapperView() override;

    // Points *rect at the editor's size (top 0, left 0, bottom height, right width): the open
    // editor's, or while closed one measured on a temporary editor; the last size read (at
    // first 400 x 300) when none can be read. A null rect still updates the size, answering false.
    bool getRect(ERect** rect) override;
    // Opens the editor in the parent, which must be a live NSView of this process: a Linux host
    // passes an X11 window id, which is refused (false, nothing opened, nothing closed). An open
    // editor is closed first.
    bool open(void* parent) override;
    // Takes the view layer out of the parent and destroys the editor; safe when closed.
    void close() override;
    bool isOpen() override { return systemWindow != nullptr && session.isOpen(); }
    // The layer has its own timer.
    void idle() override {}
    bool onKeyDown(VstKeyCode& key) override;
    bool onKeyUp(VstKeyCode& key) override;
    bool onWheel(float distance) override;
    bool setKnobMode(VstInt32) override { return false; }

    // OSInterface, for the temporary editor that getRect measures; the open editor has the view
    // layer as its window services.
    void windowUpdate() override { session.windowUpdate(); }
    void setCursor(int32_t kind) override { session.setCursor(kind); }
    void setCursorImage(const char* pixels, int32_t width, int32_t height, int32_t offsetX,
                        int32_t offsetY) override {
        session.setCursorImage(pixels, width, height, offsetX, offsetY);
    }

    PluginGuiInterface* getGui() const { return session.editor(); }
    ToolkitViewCocoa* getCocoaView() const { return session.layer(); }

private:
    VST2WrapperEffect& owner() const { return *static_cast<VST2WrapperEffect*>(effect); }
    // The size of a temporary editor opened on the plug-in with this view as its window services.
    bool measureClosed(int32_t& width, int32_t& height);

    ERect rect{0, 0, 300, 400};
    GuiFactory makeGui;
    // A named key without a character of its own types nothing; every wheel event redraws.
    adapters::VstEditorSession session{{adapters::NamedKeyText::None, false, true}};
};

}  // namespace vexo::vst2

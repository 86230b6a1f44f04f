// The AAX GUI object of one instance. The native editor view comes from the view layer through
// a factory seam; this object owns it, reports its size and takes its mouse gestures over
// parameters to the host first.
#pragma once

#include <atomic>
#include <cstdint>

#include "aax/EffectGUI.h"
#include "vexo/PluginInterface.h"

namespace vexo::aax {

class AaxWrapperGui;

// What the GUI needs of the native view that shows the editor (the view layer's ToolkitView).
class AaxEditorView {
public:
    virtual ~AaxEditorView() = default;  // detaches from the host's view and destroys the editor
    virtual int32_t getWidth() = 0;
    virtual int32_t getHeight() = 0;
    // The editor's parameter under a point (PluginGuiInterface::paramAt); -1 for none.
    virtual int32_t paramAt(int32_t x, int32_t y) = 0;
};

// Everything the view layer needs to make a view for one host container.
struct AaxEditorViewRequest {
    PluginInterface* plugin;       // the instance's plug-in, for the editor
    std::atomic<bool>* guiDirty;   // the instance's editor-refresh flag
    void* parentView;              // the host's NSView
    AaxWrapperGui* mouseDelegate;  // offered every mouse press, drag and release first
    AaxEditorView** ownerRef;      // where the GUI keeps the view; a view deleting itself clears it
};

// The view layer installs its factory; until then (and for non-NSView containers) no view exists.
using AaxEditorViewFactory = AaxEditorView* (*)(const AaxEditorViewRequest& request);
void setEditorViewFactory(AaxEditorViewFactory factory);

// The mouse gestures a view offers the host (MouseInputKind values).
enum AaxMouseInput : int32_t { kMouseInputDown = 0, kMouseInputDrag = 1, kMouseInputUp = 2 };

class AaxWrapperGui : public AAX_CEffectGUI {
public:
    AAX_Result GetViewSize(AAX_Point* oEffectViewSize) const override;
    ~AaxWrapperGui() override;

    // True when the host took the gesture (the editor then does not see it).
    bool handleMouseInput(int32_t kind, int32_t x, int32_t y);

    // The view while a container exists, else null.
    AaxEditorView* cocoaView = nullptr;

protected:
    void CreateViewContents() override {}
    void CreateViewContainer() override;
    void DeleteViewContainer() override;
};

// The GUI factory registered as procedure 1.
AAX_CEffectGUI* newAaxWrapperGui();

}  // namespace vexo::aax

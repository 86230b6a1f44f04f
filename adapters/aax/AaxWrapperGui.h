// The AAX GUI object of one instance. The native editor view comes from the view layer through
// a factory seam; this object owns it, reports its size and, as the view's mouse delegate, offers
// its presses, drags and releases over parameters to the host first.
#pragma once

#include <atomic>
#include <cstdint>

#include "aax/EffectGUI.h"
#include "vexo/PluginInterface.h"
#include "vexo/ToolkitView.h"

namespace vexo::aax {

// What the GUI needs of the native view that shows the editor. Deleting it detaches it from the
// host's view and destroys its editor.
class AaxEditorView {
public:
    virtual ~AaxEditorView() = default;
    virtual int32_t getWidth() = 0;
    virtual int32_t getHeight() = 0;
    // The editor's parameter under a point (PluginGuiInterface::paramAt); -1 for none.
    virtual int32_t paramAt(int32_t x, int32_t y) = 0;
};

// Everything the view layer needs to make a view for one host container.
struct AaxEditorViewRequest {
    PluginInterface* plugin;                         // the instance's plug-in, for the editor
    std::atomic<bool>* guiDirty;                     // the instance's editor-refresh flag
    void* parentView;                                // the host's NSView
    ToolkitView::MouseInputDelegate* mouseDelegate;  // offered every press, drag and release first
    AaxEditorView** ownerRef;  // where the GUI keeps the view; the view clears it when deleted
};

// The view layer installs its factory (the bundle does, see AaxCocoaEditorView.h); until then no
// view exists. The factory answers null when it cannot make a view. Main thread.
using AaxEditorViewFactory = AaxEditorView* (*)(const AaxEditorViewRequest& request);
void setEditorViewFactory(AaxEditorViewFactory factory);

class AaxWrapperGui : public AAX_CEffectGUI, public ToolkitView::MouseInputDelegate {
public:
    // The editor's size while a view exists, else 0 x 0.
    AAX_Result GetViewSize(AAX_Point* oEffectViewSize) const override;
    ~AaxWrapperGui() override;

    // A gesture (MouseInputKind) at editor coordinates over one of the plug-in's parameters goes
    // to the container's parameter mouse handlers; true when the host took it (the editor then
    // does not see it). The view calls this from its event handlers, main thread.
    bool handleMouseInput(int32_t kind, int32_t x, int32_t y) override;

    // The view while an NSView container exists, else null.
    AaxEditorView* cocoaView = nullptr;

protected:
    void CreateViewContents() override {}
    // Replaces any earlier view with one in the container's NSView; other container types, an
    // instance without a plug-in, or no installed view layer get none.
    void CreateViewContainer() override;
    void DeleteViewContainer() override;
};

// The GUI factory registered as procedure 1.
AAX_CEffectGUI* newAaxWrapperGui();

}  // namespace vexo::aax

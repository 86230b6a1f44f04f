// The AAX editor's view on the shared Cocoa view layer: an editor object and its ToolkitViewCocoa
// inside the host's NSView, behind the GUI object's view seam. This is the one AAX file that
// links the editor; the bundle installs its factory, so the data model's side never needs it.
#pragma once

#include "AaxWrapperGui.h"

namespace vexo {
class PluginGuiInterface;
class ToolkitViewCocoa;
}  // namespace vexo

namespace vexo::aax {

// Makes an editor object (newPluginGui in the bundle).
using AaxEditorFactory = PluginGuiInterface* (*)();

// Owns the layer, which owns the editor (ownsGui stays set): deleting this view detaches the
// NSView, destroys the editor and clears the GUI object's pointer. Main thread.
class AaxCocoaEditorView final : public AaxEditorView {
public:
    // The layer (constructed on the editor and the plug-in) now belongs to this view.
    AaxCocoaEditorView(ToolkitViewCocoa* layer, AaxEditorView** ownerRef) noexcept;
    ~AaxCocoaEditorView() override;
    AaxCocoaEditorView(const AaxCocoaEditorView&) = delete;
    AaxCocoaEditorView& operator=(const AaxCocoaEditorView&) = delete;

    // The layer's size: the editor's bitmap, or the layer's fallback when it has none.
    int32_t getWidth() override;
    int32_t getHeight() override;
    int32_t paramAt(int32_t x, int32_t y) override;

    // Hands the layer the refresh flag and the delegate, attaches it to the request's parent and
    // keeps the owner's reference to its NSView.
    void attach(const AaxEditorViewRequest& request);

    ToolkitViewCocoa* layer() const { return cocoaView; }

private:
    ToolkitViewCocoa* cocoaView;  // cleared by the layer's destructor
    AaxEditorView** ownerRef;
};

// A view on an editor from `newGui` opened on the request's plug-in; null when no editor or
// layer could be made. The layer keeps its editor even when the parent cannot take the NSView,
// so the host still learns the editor's size.
AaxEditorView* makeCocoaEditorView(const AaxEditorViewRequest& request, AaxEditorFactory newGui);

// The factory the bundle installs with setEditorViewFactory: editors from newPluginGui.
AaxEditorView* createCocoaEditorView(const AaxEditorViewRequest& request);

}  // namespace vexo::aax

// The platform view of an editor window: an OSInterface that can be attached to a host's view,
// sized, redrawn and ticked, and the hook through which an adapter may take mouse input first.
#pragma once

#include <cstdint>

#include "vexo/OSInterface.h"

namespace vexo {

// The kind argument of ToolkitView::MouseInputDelegate::handleMouseInput.
enum MouseInputKind : int32_t {
    MOUSE_INPUT_DOWN = 0,
    MOUSE_INPUT_DRAG = 1,
    MOUSE_INPUT_UP = 2,
};

// Slot order: the five OSInterface operations (windowUpdate and setCursor pure again), the
// destructor, then the seven view operations. Main thread only.
class ToolkitView : public OSInterface {
public:
    // Offered every mouse press, drag and release before the editor (the AAX editor hands
    // parameter gestures to its host this way). x and y are the editor coordinates.
    class MouseInputDelegate {
    public:
        virtual ~MouseInputDelegate() {}
        // true: the delegate took the event and the editor does not see it.
        virtual bool handleMouseInput(int32_t kind, int32_t x, int32_t y) {
            return (void)kind, (void)x, (void)y, false;
        }
    };

    void windowUpdate() override = 0;
    void setCursor(int32_t kind) override = 0;

    virtual ~ToolkitView() {}

    // parentView is the host's native view (an NSView); false for a null parent.
    virtual bool attach(void* parentView) = 0;
    virtual void setPosition(int32_t x, int32_t y) = 0;
    virtual void detach() = 0;
    virtual int32_t getWidth() = 0;
    virtual int32_t getHeight() = 0;
    virtual void flushRedraw() = 0;
    // Advances the editor's idle clock; the number of steps run.
    virtual int32_t idleTick() = 0;
};

}  // namespace vexo

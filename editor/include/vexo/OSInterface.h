// The window services that the editor and its natives ask of the native view that shows them.
#pragma once

#include <cstdint>

namespace vexo {

// Implemented by every native view (or a bridge) and handed to PluginGuiInterface::open; the
// editor keeps it without owning it. Five operations in this slot order, each with a harmless
// default. Main thread, from inside editor calls.
class OSInterface {
public:
    virtual int32_t setModal(bool modal) {
        return (void)modal, 0;
    }                                                     // the view enters or leaves a modal state
    virtual void windowUpdate() {}                        // redraw the window from getBitmap
    virtual void setCursor(int32_t kind) { (void)kind; }  // a standard cursor, 0..21
    // A cursor from 32-bit pixels (width x height) with its hot spot at the offsets.
    virtual void setCursorImage(const char* pixels, int32_t width, int32_t height, int32_t offsetX,
                                int32_t offsetY) {
        (void)pixels, (void)width, (void)height, (void)offsetX, (void)offsetY;
    }
    virtual void setDragDropEnabled(bool enabled) { (void)enabled; }  // whether drops reach the editor

protected:
    // Nobody deletes a view through this interface.
    ~OSInterface() = default;
};

}  // namespace vexo

// The Audio Unit editor view and its factory: the NSView that shows one unit's editor in the
// host's window, driving the editor object directly from its own 1/60 s timer (without the view
// layer the other formats use), and the class the host makes by name to get one.
#pragma once

#include <cstdint>
#include <mutex>

#include "AUViewCore.h"
#include "appkit/AppKit.h"
#include "audiotoolbox/AudioUnitProperties.h"
#include "audiounit/AUCocoaUIView.h"
#include "vexo/CocoaCursorCache.h"
#include "vexo/CocoaViewTimer.h"
#include "vexo/OSInterface.h"

namespace vexo {
class PluginGuiInterface;
class PluginInterface;
class PluginInterfaceExt;
}  // namespace vexo

namespace vexo::au {
class AUWrapper;
}

class VexoLimiterCocoaView;

namespace vexo::au {

// The view layer (kCocoaViewLayer) in three parts: the list of open views ...
void viewsAdapterCreated();
void viewsAdapterDestroyed(AUWrapper& adapter);
// ... and the factory that kAudioUnitProperty_CocoaUI names, with the bundle that holds it.
bool cocoaViewInfo(AudioUnitCocoaViewInfo* out);

// The editor's window services, each passed to the view as the message of the same name.
class OSInterfaceBridge final : public OSInterface {
public:
    explicit OSInterfaceBridge(VexoLimiterCocoaView* view) : view_(view) {}
    int32_t setModal(bool modal) override;
    void windowUpdate() override;
    void setCursor(int32_t kind) override;
    void setCursorImage(const char* pixels, int32_t width, int32_t height, int32_t offsetX,
                        int32_t offsetY) override;

private:
    VexoLimiterCocoaView* view_;  // not retained: the view owns the bridge
};

}  // namespace vexo::au

// The answer to kAudioUnitProperty_CocoaUI: made by name, it finds a unit's plug-in and adapter
// through the two private properties and makes the view of that unit.
class VexoLimiterCocoaViewFactory : public NSObject, public AUCocoaUIBase {
public:
    unsigned interfaceVersion() override { return 0; }
    // "Vexo Limiter (Cocoa)".
    NSString description() override;
    // Autoreleased; NULL when the unit does not give its plug-in and adapter. The size is ignored:
    // the view has the editor's size.
    NSView* uiViewForAudioUnit(AudioUnit unit, NSSize preferredSize) override;

    // This bundle's class of that name.
    static Class factoryClass();
};

// Selectors are the member functions of the same names. The timer step, drawing and every event
// handler run under the view's recursive mutex, and do nothing once wrapperDeleted: has cut the
// link to the adapter. Main thread only.
class VexoLimiterCocoaView : public NSView {
public:
    // initWithPlugin:withWrapper: makes the editor (the adapter's view layer's makeGui), opens it
    // on the plug-in with this view's bridge as its window services, paints it once and frames the
    // view at the editor's size, 0 x 0 when it gives none. Joins the list of open views.
    VexoLimiterCocoaView* initWithPlugin(vexo::PluginInterface* plugin, vexo::au::AUWrapper* wrapper);
    // The adapter is being destroyed: when it is this view's, the view closes its editor (while
    // the plug-in still lives), stops its timer and does nothing from then on.
    void wrapperDeleted(vexo::au::AUWrapper* adapter);

    // The bridge's targets. Neither setModal nor windowUpdate takes the mutex.
    int32_t setModal(BOOL modal);  // the view (YES) or nothing (NO) becomes first responder; 0
    void windowUpdate();           // repaint and redraw at the next timer call
    void setCursor(int32_t kind);  // a system cursor; a kind outside 0 to 21 changes nothing
    void setCursorImage(const char* pixels, int32_t width, int32_t height, int32_t offsetX, int32_t offsetY);

    // The 1/60 s timer: at most one editor step per call, then the redraw asked for.
    void tick(NSTimer* timer);

    // NSView
    void viewDidMoveToWindow() override;
    void drawRect(NSRect dirtyRect) override;
    void dealloc() override;
    BOOL acceptsFirstMouse(NSEvent*) override { return YES; }
    BOOL mouseDownCanMoveWindow() const override { return NO; }
    BOOL isOpaque() const override { return YES; }
    BOOL isFlipped() const override { return YES; }  // y grows downwards
    // Clicking into the editor gives it the keyboard, so its edit boxes take typing.
    BOOL acceptsFirstResponder() const override { return YES; }

    // NSResponder. Each key, mouse and wheel handler first sends flagsChanged: with its event.
    void flagsChanged(NSEvent* event) override;
    void keyDown(NSEvent* event) override;
    void keyUp(NSEvent* event) override;
    void mouseDown(NSEvent* event) override;
    void mouseUp(NSEvent* event) override;
    void rightMouseDown(NSEvent* event) override;
    void rightMouseUp(NSEvent* event) override;
    void otherMouseDown(NSEvent* event) override;
    void otherMouseUp(NSEvent* event) override;
    void mouseMoved(NSEvent* event) override;
    void mouseDragged(NSEvent* event) override;
    void rightMouseDragged(NSEvent* event) override;
    void otherMouseDragged(NSEvent* event) override;
    void scrollWheel(NSEvent* event) override;

    // Inspection for tests.
    vexo::au::AUWrapper* adapter() const { return wrapper; }
    vexo::PluginGuiInterface* editor() const { return gui; }
    NSTimer* timer() const { return tickTimer.get(); }
    const vexo::au::FrameClock& frameClock() const { return clock; }
    vexo::au::FrameClock& frameClock() { return clock; }
    const vexo::CocoaCursorCache& cursorCache() const { return cursorCache_; }

private:
    // How a mouse event ended: no editor, or the editor's answer (non-zero: it received it).
    enum class Outcome { NoEditor, Received, NotReceived };
    template <class EditorCall>
    Outcome sendMouse(NSEvent* event, EditorCall call);
    bool live() const { return wrapper != nullptr && gui != nullptr; }
    void step();
    // Destroys the editor and forgets the plug-in and the cursor built from the editor's pixels.
    void closeEditor();

    vexo::au::AUWrapper* wrapper = nullptr;       // null after wrapperDeleted:
    vexo::PluginGuiInterface* gui = nullptr;      // owned
    vexo::PluginInterface* thisdsp = nullptr;     // the adapter's; null once the editor is closed
    vexo::PluginInterfaceExt* changed = nullptr;  // its changed-parameter queue, when it has one
    vexo::au::OSInterfaceBridge* osi = nullptr;   // owned
    bool needsUpdate = false;
    bool needsRepaint = false;
    vexo::CocoaViewTimer tickTimer;  // while the view is in a window and has its adapter
    vexo::au::FrameClock clock;      // the time of the last timer call and the frame carried
    bool leftMouseIsRightMouse = false;
    std::recursive_mutex mutex;
    vexo::CocoaCursorCache cursorCache_;
};

// The Cocoa editor view's mouse, wheel and key handlers: modifiers first, then the delegate and
// the editor under the mutex, then (by the rules of each handler) NSView's own handler.
#include <string>

#include "vexo/CocoaEditorView.h"
#include "vexo/CocoaKeepAlive.h"
#include "vexo/CocoaEvents.h"
#include "vexo/EditorInput.h"
#include "vexo/PluginGuiInterface.h"
#include "vexo/ToolkitView.h"
#include "vexo/ToolkitViewCocoa.h"

using vexo::EditorPoint;
using vexo::PluginGuiInterface;

template <class EditorCall>
VexoLimiterCocoaViewViewClass::Outcome VexoLimiterCocoaViewViewClass::sendMouse(NSEvent* event, int kind,
                                                                                EditorCall call) {
    checkUpdateModifiers(event);
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (pview == nullptr || pview->gui == nullptr) return Outcome::NoLayer;
    const EditorPoint p = vexo::editorPoint(this, *event);
    if (kind >= 0 && pview->mouseDelegate != nullptr &&
        pview->mouseDelegate->handleMouseInput(kind, p.x, p.y))
        return Outcome::Taken;
    // The delegate may have closed the editor.
    if (pview == nullptr || pview->gui == nullptr) return Outcome::NoLayer;
    return call(pview->gui, p) != 0 ? Outcome::Received : Outcome::NotReceived;
}

// With an open editor a left press ends here; every other press, release or move that the
// editor received also goes up the responder chain, and what it did not receive stops here.
void VexoLimiterCocoaViewViewClass::mouseDown(NSEvent* event) {
    vexo::KeepAlive alive(this);
    ctrlLeftMouse = (event->modifierFlags() & NSEventModifierFlagControl) != 0;
    const int buttons = ctrlLeftMouse ? vexo::MOUSE_BUTTON_RIGHT : vexo::MOUSE_BUTTON_LEFT;
    const Outcome outcome = sendMouse(
        event, vexo::MOUSE_INPUT_DOWN,
        [buttons](PluginGuiInterface* gui, EditorPoint p) { return gui->mouseDown(p.x, p.y, buttons); });
    if (outcome != Outcome::Received) NSView::mouseDown(event);
}

void VexoLimiterCocoaViewViewClass::rightMouseDown(NSEvent* event) {
    vexo::KeepAlive alive(this);
    if (sendMouse(event, vexo::MOUSE_INPUT_DOWN, [](PluginGuiInterface* gui, EditorPoint p) {
            return gui->mouseDown(p.x, p.y, vexo::MOUSE_BUTTON_RIGHT);
        }) == Outcome::Received)
        NSView::rightMouseDown(event);
}

void VexoLimiterCocoaViewViewClass::otherMouseDown(NSEvent* event) {
    vexo::KeepAlive alive(this);
    if (sendMouse(event, vexo::MOUSE_INPUT_DOWN, [](PluginGuiInterface* gui, EditorPoint p) {
            return gui->mouseDown(p.x, p.y, vexo::MOUSE_BUTTON_OTHER);
        }) == Outcome::Received)
        NSView::otherMouseDown(event);
}

// A press that began with Control held is a right press through its release, whatever Control
// does in between.
void VexoLimiterCocoaViewViewClass::mouseUp(NSEvent* event) {
    vexo::KeepAlive alive(this);
    const int buttons = ctrlLeftMouse ? vexo::MOUSE_BUTTON_RIGHT : vexo::MOUSE_BUTTON_LEFT;
    const Outcome outcome = sendMouse(
        event, vexo::MOUSE_INPUT_UP,
        [buttons](PluginGuiInterface* gui, EditorPoint p) { return gui->mouseUp(p.x, p.y, buttons); });
    ctrlLeftMouse = false;
    if (outcome == Outcome::Received) NSView::mouseUp(event);
}

void VexoLimiterCocoaViewViewClass::rightMouseUp(NSEvent* event) {
    vexo::KeepAlive alive(this);
    if (sendMouse(event, vexo::MOUSE_INPUT_UP, [](PluginGuiInterface* gui, EditorPoint p) {
            return gui->mouseUp(p.x, p.y, vexo::MOUSE_BUTTON_RIGHT);
        }) == Outcome::Received)
        NSView::rightMouseUp(event);
}

void VexoLimiterCocoaViewViewClass::otherMouseUp(NSEvent* event) {
    vexo::KeepAlive alive(this);
    if (sendMouse(event, vexo::MOUSE_INPUT_UP, [](PluginGuiInterface* gui, EditorPoint p) {
            return gui->mouseUp(p.x, p.y, vexo::MOUSE_BUTTON_OTHER);
        }) == Outcome::Received)
        NSView::otherMouseUp(event);
}

// Drags reach the editor as moves; only they are offered to the delegate.
void VexoLimiterCocoaViewViewClass::mouseMoved(NSEvent* event) {
    vexo::KeepAlive alive(this);
    const int kind = vexo::isMouseDragEvent(event->type()) ? vexo::MOUSE_INPUT_DRAG : -1;
    if (sendMouse(event, kind, [](PluginGuiInterface* gui, EditorPoint p) {
            return gui->mouseMove(p.x, p.y);
        }) == Outcome::Received)
        NSView::mouseMoved(event);
}

void VexoLimiterCocoaViewViewClass::mouseDragged(NSEvent* event) { mouseMoved(event); }
void VexoLimiterCocoaViewViewClass::rightMouseDragged(NSEvent* event) { mouseMoved(event); }
void VexoLimiterCocoaViewViewClass::otherMouseDragged(NSEvent* event) { mouseMoved(event); }

// The wheel ends here: it is never passed on and the delegate is not asked.
void VexoLimiterCocoaViewViewClass::scrollWheel(NSEvent* event) {
    vexo::KeepAlive alive(this);
    checkUpdateModifiers(event);
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (pview == nullptr || pview->gui == nullptr) return;
    const vexo::EditorPoint p = vexo::editorPoint(this, *event);
    pview->gui->mouseWheel(p.x, p.y, static_cast<float>(event->deltaX()),
                           static_cast<float>(event->deltaY()));
}

// Every key down sends its virtual key, and the text it types: Delete (0x7F) types none, and
// neither do control characters or AppKit's function-key characters.
void VexoLimiterCocoaViewViewClass::keyDown(NSEvent* event) {
    vexo::KeepAlive alive(this);
    checkUpdateModifiers(event);
    bool handled = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (pview != nullptr && pview->gui != nullptr) {
            const unichar character = vexo::singleKeyCharacter(*event);
            handled = pview->gui->keyDown(vexo::macKeyToVirtualKey(event->keyCode(), character));
            if (character != 0x7F) {
                const std::string text = vexo::typedText(event->characters());
                if (!text.empty() && pview != nullptr && pview->gui != nullptr)
                    handled = pview->gui->textInput(text.c_str()) || handled;
            }
        }
    }
    if (!handled) NSView::keyDown(event);
}

void VexoLimiterCocoaViewViewClass::keyUp(NSEvent* event) {
    vexo::KeepAlive alive(this);
    checkUpdateModifiers(event);
    bool handled = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (pview != nullptr && pview->gui != nullptr)
            handled = pview->gui->keyUp(
                vexo::macKeyToVirtualKey(event->keyCode(), vexo::singleKeyCharacter(*event)));
    }
    if (!handled) NSView::keyUp(event);
}

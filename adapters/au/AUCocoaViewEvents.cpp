// The Audio Unit editor view's modifier, key, mouse and wheel handlers: modifiers first, then the
// editor under the mutex, then, by the generic Cocoa view's rules, NSView's own handler.
#include <string>

#include "AUCocoaView.h"
#include "vexo/CocoaEvents.h"
#include "vexo/CocoaKeepAlive.h"
#include "vexo/EditorInput.h"
#include "vexo/PluginGuiInterface.h"

using vexo::EditorPoint;
using vexo::PluginGuiInterface;

// Sent by every key, mouse and wheel handler with its own event, before it takes the mutex.
void VexoLimiterCocoaView::flagsChanged(NSEvent* event) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!live() || event == nullptr) return;
    gui->setModifiers(vexo::modifierMaskFromFlags(event->modifierFlags()));
}

template <class EditorCall>
VexoLimiterCocoaView::Outcome VexoLimiterCocoaView::sendMouse(NSEvent* event, EditorCall call) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!live()) return Outcome::NoEditor;
    const EditorPoint p = vexo::editorPoint(this, *event);
    return call(gui, p) != 0 ? Outcome::Received : Outcome::NotReceived;
}

// A left press the editor received ends here; every other press, release or move it received
// also goes up the responder chain, and what it did not receive stops here, as in the generic
// view. A press that began with Control held is a right press through its release, whatever
// Control does in between.
void VexoLimiterCocoaView::mouseDown(NSEvent* event) {
    vexo::KeepAlive alive(this);
    flagsChanged(event);
    leftMouseIsRightMouse = (event->modifierFlags() & NSEventModifierFlagControl) != 0;
    const int buttons = leftMouseIsRightMouse ? vexo::MOUSE_BUTTON_RIGHT : vexo::MOUSE_BUTTON_LEFT;
    if (sendMouse(event, [buttons](PluginGuiInterface* editor, EditorPoint p) {
            return editor->mouseDown(p.x, p.y, buttons);
        }) != Outcome::Received)
        NSView::mouseDown(event);
}

void VexoLimiterCocoaView::mouseUp(NSEvent* event) {
    vexo::KeepAlive alive(this);
    flagsChanged(event);
    const int buttons = leftMouseIsRightMouse ? vexo::MOUSE_BUTTON_RIGHT : vexo::MOUSE_BUTTON_LEFT;
    const Outcome outcome = sendMouse(event, [buttons](PluginGuiInterface* editor, EditorPoint p) {
        return editor->mouseUp(p.x, p.y, buttons);
    });
    leftMouseIsRightMouse = false;
    if (outcome == Outcome::Received) NSView::mouseUp(event);
}

void VexoLimiterCocoaView::rightMouseDown(NSEvent* event) {
    vexo::KeepAlive alive(this);
    flagsChanged(event);
    if (sendMouse(event, [](PluginGuiInterface* editor, EditorPoint p) {
            return editor->mouseDown(p.x, p.y, vexo::MOUSE_BUTTON_RIGHT);
        }) == Outcome::Received)
        NSView::rightMouseDown(event);
}

void VexoLimiterCocoaView::rightMouseUp(NSEvent* event) {
    vexo::KeepAlive alive(this);
    flagsChanged(event);
    if (sendMouse(event, [](PluginGuiInterface* editor, EditorPoint p) {
            return editor->mouseUp(p.x, p.y, vexo::MOUSE_BUTTON_RIGHT);
        }) == Outcome::Received)
        NSView::rightMouseUp(event);
}

void VexoLimiterCocoaView::otherMouseDown(NSEvent* event) {
    vexo::KeepAlive alive(this);
    flagsChanged(event);
    if (sendMouse(event, [](PluginGuiInterface* editor, EditorPoint p) {
            return editor->mouseDown(p.x, p.y, vexo::MOUSE_BUTTON_OTHER);
        }) == Outcome::Received)
        NSView::otherMouseDown(event);
}

void VexoLimiterCocoaView::otherMouseUp(NSEvent* event) {
    vexo::KeepAlive alive(this);
    flagsChanged(event);
    if (sendMouse(event, [](PluginGuiInterface* editor, EditorPoint p) {
            return editor->mouseUp(p.x, p.y, vexo::MOUSE_BUTTON_OTHER);
        }) == Outcome::Received)
        NSView::otherMouseUp(event);
}

// Drags reach the editor as moves.
void VexoLimiterCocoaView::mouseMoved(NSEvent* event) {
    vexo::KeepAlive alive(this);
    flagsChanged(event);
    if (sendMouse(event, [](PluginGuiInterface* editor, EditorPoint p) {
            return editor->mouseMove(p.x, p.y);
        }) == Outcome::Received)
        NSView::mouseMoved(event);
}

void VexoLimiterCocoaView::mouseDragged(NSEvent* event) { mouseMoved(event); }
void VexoLimiterCocoaView::rightMouseDragged(NSEvent* event) { mouseMoved(event); }
void VexoLimiterCocoaView::otherMouseDragged(NSEvent* event) { mouseMoved(event); }

// One editor call per event, never passed on.
void VexoLimiterCocoaView::scrollWheel(NSEvent* event) {
    vexo::KeepAlive alive(this);
    flagsChanged(event);
    sendMouse(event, [event](PluginGuiInterface* editor, EditorPoint p) {
        return editor->mouseWheel(p.x, p.y, static_cast<float>(event->deltaX()),
                                  static_cast<float>(event->deltaY()));
    });
}

// A key of the view's table goes to the editor as its virtual key; any other key as the text it
// types (none for control characters and AppKit's function-key characters). A key the editor
// does not handle goes on to the host.
void VexoLimiterCocoaView::keyDown(NSEvent* event) {
    vexo::KeepAlive alive(this);
    flagsChanged(event);
    bool handled = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (live()) {
            if (const int32_t key = vexo::au::auKeyToVirtualKey(event->keyCode()); key != 0) {
                handled = gui->keyDown(key);
            } else {
                const std::string text = vexo::typedText(event->characters());
                if (!text.empty()) handled = gui->textInput(text.c_str());
            }
        }
    }
    if (!handled) NSView::keyDown(event);
}

// Only keys of the table have a key up for the editor.
void VexoLimiterCocoaView::keyUp(NSEvent* event) {
    vexo::KeepAlive alive(this);
    flagsChanged(event);
    bool handled = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (const int32_t key = vexo::au::auKeyToVirtualKey(event->keyCode()); key != 0 && live())
            handled = gui->keyUp(key);
    }
    if (!handled) NSView::keyUp(event);
}

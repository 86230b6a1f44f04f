// The VST3 editor view: the toolkit's editor and its Cocoa view layer inside the host's NSView,
// with the host's key and wheel calls turned into editor input.
#pragma once

#include "PluginView.h"
#include "VST3WrapperEffect.h"
#include "common/VstEditorSession.h"
#include "vexo/OSInterface.h"

namespace vexo::vst3 {

// The view factory the bundle gives its components: a new view of the component (its reference
// the caller's), or null when none could be made.
vst::IPlugView* createVst3EditorView(VST3WrapperEffect& component);

// Made by VST3WrapperEffect::createView("editor"); the caller owns the first reference. Drawing,
// mouse input, the timer and the parameter refresh belong to the Cocoa view layer. Main thread.
class VST3WrapperView : public CPluginView, public OSInterface, public ComponentView {
public:
    explicit VST3WrapperView(VST3WrapperEffect* component);
    ~VST3WrapperView() override;

    // "NSView" is supported, "HIView" is not, anything else (Linux hosts ask for
    // "X11EmbedWindowID") is not implemented, so such hosts keep their generic editor.
    sb::tresult isPlatformTypeSupported(sb::FIDString type) override;
    // Builds the editor and its view layer in the parent NSView and tells the host the editor's
    // size (400 x 300 when it has none); kResultFalse for an unsupported type, a null parent or
    // a component without a plug-in.
    sb::tresult attached(void* parent, sb::FIDString type) override;
    // Tears the editor and the view layer down; safe when nothing is attached.
    sb::tresult removed() override;
    sb::tresult onWheel(float distance) override;
    sb::tresult onKeyDown(sb::char16 key, sb::int16 keyCode, sb::int16 modifiers) override;
    sb::tresult onKeyUp(sb::char16 key, sb::int16 keyCode, sb::int16 modifiers) override;
    sb::tresult onFocus(sb::TBool state) override;

    // OSInterface, for code that has this object as its window services; the editor itself
    // gets the view layer.
    int32_t setModal(bool modal) override;
    void windowUpdate() override;
    void setCursor(int32_t kind) override;
    void setCursorImage(const char* pixels, int32_t width, int32_t height, int32_t offsetX,
                        int32_t offsetY) override;

    // ComponentView: the plug-in or the component is going away; the editor closes (and the
    // view forgets the component), so nothing reaches what is about to be destroyed.
    void closeEditor() override { removed(); }
    void componentGone() override;

    PluginGuiInterface* getGui() const { return session.editor(); }
    ToolkitViewCocoa* getCocoaView() const { return session.layer(); }

private:
    VST3WrapperEffect* component;  // not owned; null once it has gone
    // The editor and its view layer while attached. Every key and wheel event asks for a new
    // frame; a named key without its own character types the host's.
    adapters::VstEditorSession session{{adapters::NamedKeyText::HostCharacter, true, false}};
};

}  // namespace vexo::vst3

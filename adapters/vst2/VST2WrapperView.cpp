// The VST2 editor: measuring, opening in the host's NSView and closing the editor, and the
// host's key and wheel opcodes.
#include "VST2WrapperView.h"

#include <algorithm>

#include "appkit/LiveViews.h"
#include "vexo/PluginGuiInterface.h"

namespace vexo::vst2 {

namespace {

// ERect holds 16-bit sides.
VstInt16 side(int32_t pixels) { return static_cast<VstInt16>(std::min<int32_t>(pixels, INT16_MAX)); }

}  // namespace

VST2WrapperView::VST2WrapperView(VST2WrapperEffect* effect, GuiFactory makeGui)
    : AEffEditor(effect), makeGui(makeGui) {}

VST2WrapperView::~VST2WrapperView() { close(); }

bool VST2WrapperView::getRect(ERect** out) {
    int32_t width = 0, height = 0;
    const bool read = isOpen() ? session.size(width, height) : measureClosed(width, height);
    if (read) rect = ERect{0, 0, side(height), side(width)};
    if (out == nullptr) return false;
    *out = &rect;
    return true;
}

// Hosts ask for the size before they open the editor (JUCE hosts, pluginval): the whole editor,
// script engine included, is built to learn it, and destroyed again.
bool VST2WrapperView::measureClosed(int32_t& width, int32_t& height) {
    PluginInterface* plugin = owner().getPlugin();
    PluginGuiInterface* gui = makeGui != nullptr && plugin != nullptr ? makeGui() : nullptr;
    if (gui == nullptr) return false;
    int w = 0, h = 0;
    bool read = false;
    try {
        gui->open(plugin, this);
        gui->paint();
        read = gui->getBitmap(nullptr, &w, &h, nullptr) && w > 0 && h > 0;
    } catch (...) {
        gui->destroy();
        throw;
    }
    gui->destroy();
    width = w;
    height = h;
    return read;
}

bool VST2WrapperView::open(void* parent) {
    // Only an NSView can take the editor's view; anything else (a Linux host's X11 window id) is
    // never touched.
    if (!standin::isLiveView(parent)) return false;
    if (isOpen()) close();
    PluginInterface* plugin = owner().getPlugin();
    PluginGuiInterface* gui = makeGui != nullptr && plugin != nullptr ? makeGui() : nullptr;
    if (gui == nullptr) return false;
    session.open(gui, plugin, &owner().guiDirtyFlag());
    systemWindow = parent;
    getRect(nullptr);  // the size follows the open editor
    if (!session.attach(parent)) {
        close();
        return false;
    }
    return true;
}

void VST2WrapperView::close() {
    session.close();
    systemWindow = nullptr;
}

bool VST2WrapperView::onKeyDown(VstKeyCode& key) {
    if (!isOpen()) return false;
    // Hosts send ASCII characters; the text is the low byte's character.
    return session.keyDown(key.virt, static_cast<uint32_t>(key.character) & 0xFF);
}

bool VST2WrapperView::onKeyUp(VstKeyCode& key) { return isOpen() && session.keyUp(key.virt); }

bool VST2WrapperView::onWheel(float distance) { return isOpen() && session.wheel(distance); }

}  // namespace vexo::vst2

// The editor object: forwards the views' operations to its editor, with fixed results while none
// is open; and its factories.
#include "vexo/PluginGui.h"

#include <cmath>
#include <new>

#include "vexo/AudioPluginEditor.h"

namespace vexo {

bool PluginGui::live() const { return editor_ && editor_->getVM(); }

void PluginGui::closeEditor() {
    if (!editor_) return;
    editor_->closeVM();
    delete editor_;
    editor_ = nullptr;
}

void PluginGui::destroy() {
    closeEditor();
    plugin_ = nullptr;
    os_ = nullptr;
    delete this;
}

int PluginGui::open(PluginInterface* plugin, OSInterface* os) {
    os_ = os;
    plugin_ = plugin;
    closeEditor();  // the old VM is closed before the new one is built
    editor_ = new AudioPluginEditor(plugin);
    editor_->setOSInterface(os);
    editor_->initScript();
    return 1;
}

bool PluginGui::getBitmap(void** pixels, int* width, int* height, int* stride) {
    if (!live()) return false;
    // The sizes describe the frame cached when the call began, as the views expect.
    if (width) *width = editor_->getWidth();
    if (height) *height = editor_->getHeight();
    if (stride) *stride = editor_->getStride();
    if (pixels) *pixels = editor_->getPixels();
    return true;
}

void PluginGui::paint() {
    if (live()) editor_->paint();
}

int PluginGui::mouseDown(int x, int y, int buttons) {
    if (!live()) return 0;
    editor_->mouseDown(x, y, buttons);
    return 1;
}

int PluginGui::mouseUp(int x, int y, int buttons) {
    if (!live()) return 0;
    editor_->mouseUp(x, y, buttons);
    return 1;
}

int PluginGui::mouseMove(int x, int y) {
    if (!live()) return 0;
    editor_->mouseMove(x, y);
    return 1;
}

int PluginGui::mouseWheel(int x, int y, float deltaX, float deltaY) {
    if (!live()) return 0;
    // Vertical first; a zero or NaN delta fails the test and makes no call.
    if (std::fabs(deltaY) > 0.0f) editor_->mouseWheel(x, y, 1, deltaY);
    if (std::fabs(deltaX) > 0.0f) editor_->mouseWheel(x, y, 0, deltaX);
    return 1;
}

bool PluginGui::keyDown(int virtualKey) { return live() && editor_->keyDown(virtualKey); }

bool PluginGui::keyUp(int virtualKey) { return live() && editor_->keyUp(virtualKey); }

bool PluginGui::textInput(const char* utf8) { return live() && utf8 && editor_->textInput(utf8); }

int PluginGui::setModifiers(int mask) {
    modifiers_ = mask;
    if (!live()) return 0;
    editor_->setModifiers(mask);  // the script's answer is not passed on
    return 1;
}

void PluginGui::tick() {
    if (live()) editor_->tick();
}

void PluginGui::updateParams() {
    if (live()) editor_->updateParams();
}

void PluginGui::updateSingleParam(int index) {
    if (live()) editor_->updateSingleParam(index);
}

int PluginGui::paramAt(int x, int y) { return live() ? editor_->paramAt(x, y) : -1; }

bool PluginGui::dragEnter(int x, int y, int kind, const char* text) {
    return live() && editor_->dragEnter(x, y, kind, text);
}

bool PluginGui::dragMove(int x, int y) { return live() && editor_->dragMove(x, y); }

bool PluginGui::dragLeave() { return live() && editor_->dragLeave(); }

bool PluginGui::dragDrop(int x, int y) { return live() && editor_->dragDrop(x, y); }

OSInterface* PluginGui::getOSInterface() const { return editor_ ? editor_->getOSInterface() : nullptr; }

void PluginGui::setPlugin(PluginInterface* plugin) {
    if (!editor_) return;
    plugin_ = plugin;
    editor_->setPlugin(plugin);
}

void PluginGui::setOSInterface(OSInterface* os) {
    if (editor_) editor_->setOSInterface(os);
}

void PluginGui::callScript(const char* name) {
    if (editor_) editor_->callScript(name);
}

PluginGuiInterface* newPluginGui() { return new PluginGui(); }

}  // namespace vexo

extern "C" vexo::PluginGuiInterface* createToolkitPluginGui() {
    // Nothing may leave the bundle as an exception.
    return new (std::nothrow) vexo::PluginGui();
}

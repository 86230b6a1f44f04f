// The script host of one editor window: builds the GUI script's VM, sends it every window event
// by the call protocol and keeps the frame it painted for the views.
#pragma once

#include <cstdint>
#include <string>

#include "squirrel.h"

struct _cairo_surface;  // cairo_surface_t

namespace vexo {

class PluginInterface;
class PluginInterfaceExt;
class OSInterface;

struct EditorRect {
    int32_t x, y, width, height;
};

// One editor window's GUI script. PluginGui owns it; everything runs on the main thread (see
// ScriptHost.h for the contract with the script). The VM is closed by closeVM (PluginGui calls it
// on destroy and on a repeated open), by a repeated initScript and at destruction.
//
// Edit gestures: the script opens and closes the host's edit of a parameter (automateStart,
// automateEnd); the editor counts, per parameter index, the gestures opened and not yet closed,
// and ends those still open when its VM closes or its plug-in changes, so that no host edit
// outlives the script that opened it.
//
// The frame: the pixels of the cairo image surface that the script's paint() returned, shown in
// place. The editor holds a cairo reference on that surface for as long as it shows it, so the
// frame stays valid even when the script lets go of the surface; the reference is dropped when
// another frame replaces it, when the VM closes and at destruction.
class AudioPluginEditor {
public:
    explicit AudioPluginEditor(PluginInterface* plugin);
    virtual ~AudioPluginEditor();
    AudioPluginEditor(const AudioPluginEditor&) = delete;
    AudioPluginEditor& operator=(const AudioPluginEditor&) = delete;

    // Asks the view to redraw (OSInterface::windowUpdate) when the script called update() since
    // the last flush; clears the request in every case.
    virtual void flushRedraw();
    // Calls the script's paint() and takes its surface as the frame. Without a surface: on the
    // first paint a 0 x 0 frame, later the current frame filled with opaque white.
    virtual void paint();
    // Script calls followed by flushRedraw.
    virtual void tick();
    virtual void updateParams();
    virtual void updateSingleParam(int32_t index);

    // Builds a new VM (closing the old one): libraries, drawing binding, editor natives, the
    // plug-in's script functions; loads and runs the GUI script image (guiScriptImage()), calls
    // init(), paints the first frame and runs the plug-in's custom script. A script that fails
    // to load leaves a VM without script functions: every call then gives its default.
    void initScript();
    // Ends the edit gestures still open, closes the VM, forgets the frame and drops its surface.
    void closeVM();

    // The natives automateStart and automateEnd: the host callbacks CALLBACK_BEGIN_EDIT and
    // CALLBACK_END_EDIT for a parameter index. A begin is counted; an end is sent only for a
    // gesture that is open. Indices outside 0..kGestureIndices-1 name no parameter and send
    // nothing; neither does an editor without a plug-in.
    static constexpr int32_t kGestureIndices = 32;  // the contract's parameter limit
    void beginEdit(int32_t index);
    void endEdit(int32_t index);
    // Ends every gesture still open, lowest index first, one end for each begin.
    void endOpenEdits();

    // Window events: each calls the script function of the same name, then flushRedraw (paramAt
    // does not flush). Results are the script's answer, or the default when the function is
    // missing, is no function, raises or answers with another type.
    void mouseDown(int32_t x, int32_t y, int32_t buttons);
    void mouseUp(int32_t x, int32_t y, int32_t buttons);
    void mouseMove(int32_t x, int32_t y);
    bool mouseWheel(int32_t x, int32_t y, int32_t axis, float delta);  // axis 1 vertical, 0 horizontal
    bool keyDown(int32_t virtualKey);  // the script gets the key's name (virtualKeyName)
    bool keyUp(int32_t virtualKey);
    bool textInput(const char* utf8);
    bool setModifiers(int32_t mask);
    int32_t paramAt(int32_t x, int32_t y);  // -1 for none
    bool dragEnter(int32_t x, int32_t y, int32_t kind, const char* text);
    bool dragMove(int32_t x, int32_t y);
    bool dragLeave();
    bool dragDrop(int32_t x, int32_t y);
    void callScript(const char* name);  // a root function without arguments, result ignored

    // Evaluates a script expression with the root table as `this`, under the parameter lock like
    // every script call, and gives its value as one line of text (strings as they are, newlines
    // escaped). False when it does not compile or raises; the error handler has printed why.
    // For checks (the command-line host's editor harness); no redraw follows.
    bool evaluate(const std::string& expression, std::string* text);

    // The frame, as PluginGuiInterface::getBitmap gives it.
    void* getPixels();  // paints first when no frame is cached
    int32_t getWidth() const { return width_; }
    int32_t getHeight() const { return height_; }
    int32_t getStride() const { return stride_; }
    void* cachedPixels() const { return pixels_; }
    // The frame's rectangle after a paint; without a VM one is built for it and closed again.
    EditorRect measure();

    // The window services, forwarded when the editor has an OSInterface.
    bool setModal(bool modal);  // false without one
    void setCursor(int32_t kind);
    void setCursorImage(const char* pixels, int32_t width, int32_t height, int32_t offsetX, int32_t offsetY);
    void setDragDropEnabled(bool enabled);

    HSQUIRRELVM getVM() const { return vm_; }
    PluginInterface* getPlugin() const { return plugin_; }
    // The plug-in as its extended interface, null when it has none; the parameter lock lives there.
    PluginInterfaceExt* getPluginExt() const { return pluginExt_; }
    // A different plug-in first gets the ends of the gestures still open on the current one.
    void setPlugin(PluginInterface* plugin);
    OSInterface* getOSInterface() const { return os_; }
    void setOSInterface(OSInterface* os) { os_ = os; }
    void requestRedraw() { dirty_ = true; }  // the native update()
    bool redrawRequested() const { return dirty_; }

private:
    // Makes the surface the frame, holding a reference on it; the previous frame is let go.
    void showSurface(_cairo_surface* surface);
    void forgetFrame();
    void runCustomScript(HSQUIRRELVM vm);
    void sendEdit(int32_t callbackIndex, int32_t index);

    HSQUIRRELVM vm_ = nullptr;  // null while initScript builds it
    bool dirty_ = true;
    PluginInterface* plugin_ = nullptr;  // not owned
    OSInterface* os_ = nullptr;          // not owned
    int32_t width_ = 0, height_ = 0, stride_ = 0;
    void* pixels_ = nullptr;
    bool ownsPixels_ = false;  // pixels_ is the fallback buffer
    PluginInterfaceExt* pluginExt_ = nullptr;
    _cairo_surface* surface_ = nullptr;         // the surface behind pixels_, referenced
    uint32_t openEdits_[kGestureIndices] = {};  // begins sent to plugin_ and not yet ended
};

// The editor that owns a VM (its foreign pointer); null for a null VM.
AudioPluginEditor* editorOfVM(HSQUIRRELVM vm);

// The VM's print function: formats under the "C" locale to standard output, adding nothing.
void scriptPrint(HSQUIRRELVM vm, const SQChar* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace vexo

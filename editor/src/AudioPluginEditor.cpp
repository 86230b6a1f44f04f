// The editor's VM build, its frame and the window services it forwards.
#include "vexo/AudioPluginEditor.h"

#include <cairo.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "EditorNatives.h"
#include "ScriptCall.h"
#include "sqclocale.h"
#include "sqstdaux.h"
#include "vexo/CairoBinding.h"
#include "vexo/GuiScriptImage.h"
#include "vexo/OSInterface.h"
#include "vexo/PluginInterface.h"
#include "vexo/PluginPresets.h"
#include "vexo/PluginScriptFunctions.h"
#include "vexo/ScriptHost.h"
#include "vexo/ScriptLoader.h"
#include "vexo/StandardLibraries.h"

namespace vexo {
namespace {

// The frame is shown as 32-bit premultiplied pixels in place: only image surfaces of the two
// 32-bit formats qualify, and a surface in an error state has no pixels to show.
cairo_surface_t* displayableSurface(void* pointer) {
    auto* surface = static_cast<cairo_surface_t*>(pointer);
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return nullptr;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return nullptr;
    cairo_surface_flush(surface);  // drawing still pending in cairo reaches the pixels first
    return cairo_image_surface_get_data(surface) ? surface : nullptr;
}

// Runs the closure on top of the stack with the root table as `this`, not under the parameter
// lock (a script body, not a contract call); the closure is removed either way.
bool runMainClosure(HSQUIRRELVM vm) {
    sq_pushroottable(vm);
    const bool ok = SQ_SUCCEEDED(sq_call(vm, 1, SQFalse, SQTrue));
    sq_pop(vm, 1);
    return ok;
}

// A member function of the contract class that returns a second script; reached through the
// PluginMethod that getMethod gives for kCustomGuiScriptMethodType.
using CustomScriptMethod = std::string (PluginInterface::*)();

}  // namespace

AudioPluginEditor::AudioPluginEditor(PluginInterface* plugin) { setPlugin(plugin); }

AudioPluginEditor::~AudioPluginEditor() {
    // PluginGui closes the VM before deleting the editor; one still open here would leak.
    closeVM();
}

void AudioPluginEditor::setPlugin(PluginInterface* plugin) {
    // The open gestures are the current plug-in's: its host hears their ends, the new one's host
    // never heard their begins.
    if (plugin != plugin_) endOpenEdits();
    plugin_ = plugin;
    pluginExt_ = dynamic_cast<PluginInterfaceExt*>(plugin);
}

void AudioPluginEditor::closeVM() {
    // A drag still running when the window closes never sees its release: the host's edit ends
    // here, or it would stay open (the AU touch state, a VST3 beginEdit without endEdit).
    endOpenEdits();
    // The frame may be pixels of a surface the script owns: it goes with the VM.
    forgetFrame();
    if (vm_) sq_close(vm_);
    vm_ = nullptr;
}

void AudioPluginEditor::forgetFrame() {
    if (ownsPixels_) std::free(pixels_);
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = nullptr;
    pixels_ = nullptr;
    ownsPixels_ = false;
    width_ = height_ = stride_ = 0;
}

void AudioPluginEditor::initScript() {
    dirty_ = true;
    closeVM();

    HSQUIRRELVM vm = sq_open(kEditorStackSize);
    sq_setprintfunc(vm, scriptPrint);
    // The root table stays at the bottom of the stack for the VM's life.
    sq_pushroottable(vm);
    vexo::registerStandardLibraries(vm);
    registerCairoBinding(vm);
    sq_setforeignptr(vm, this);  // how natives find this editor, its plug-in and its window
    registerEditorNatives(vm);
    registerPluginScriptFunctions(vm, plugin_, getPluginFromVM);
    registerLateEditorNatives(vm);
    registerPluginPresets(vm);
    sqstd_seterrorhandlers(vm);

    const ScriptImage image = guiScriptImage();
    if (SQ_FAILED(loadScriptImage(vm, image.data, image.size))) {
        std::fputs("script error\n", stderr);
    } else if (!runMainClosure(vm)) {
        std::fputs("script error\n", stderr);
    }
    {
        ScriptCall call(vm, "init");
        call.invoke(pluginExt_, false);
    }
    vm_ = vm;
    paint();
    runCustomScript(vm);
}

void AudioPluginEditor::runCustomScript(HSQUIRRELVM vm) {
    if (!plugin_ || !plugin_->supportsMethodQuery()) return;
    const PluginMethod method = plugin_->getMethod(kCustomGuiScriptMethod, kCustomGuiScriptMethodType);
    if (method.empty()) return;
    // PluginMethod carries every method under one member-pointer type (code address and
    // this-adjustment); the bits go back to the type the method was asked for.
    static_assert(sizeof(CustomScriptMethod) == sizeof(method.method));
    CustomScriptMethod custom;
    std::memcpy(&custom, &method.method, sizeof custom);
    const std::string script = (plugin_->*custom)();
    if (script.empty()) return;
    const SQInteger top = sq_gettop(vm);
    if (SQ_FAILED(loadScriptImage(vm, script.data(), static_cast<int32_t>(script.size()))) ||
        !runMainClosure(vm))
        std::fputs("custom script error\n", stderr);
    sq_settop(vm, top);
}

void AudioPluginEditor::beginEdit(int32_t index) {
    // An untracked gesture could not be ended at close.
    if (index < 0 || index >= kGestureIndices || !plugin_) return;
    ++openEdits_[index];
    sendEdit(CALLBACK_BEGIN_EDIT, index);
}

void AudioPluginEditor::endEdit(int32_t index) {
    // An end without its begin is a script fault; the host must not see an unbalanced end.
    if (index < 0 || index >= kGestureIndices || openEdits_[index] == 0) return;
    --openEdits_[index];
    sendEdit(CALLBACK_END_EDIT, index);
}

void AudioPluginEditor::endOpenEdits() {
    for (int32_t index = 0; index < kGestureIndices; ++index) {
        // Counted down before each call, so a host that re-enters the editor sees the truth.
        while (openEdits_[index] > 0) {
            --openEdits_[index];
            sendEdit(CALLBACK_END_EDIT, index);
        }
    }
}

void AudioPluginEditor::sendEdit(int32_t callbackIndex, int32_t index) {
    if (plugin_) plugin_->callCallback(callbackIndex, "", &index, sizeof index, EXT_READ | EXT_NOTIFY);
}

void AudioPluginEditor::flushRedraw() {
    if (dirty_ && os_) os_->windowUpdate();
    dirty_ = false;
}

void AudioPluginEditor::paint() {
    if (vm_) {
        ScriptCall call(vm_, "paint");
        // Taken while the result is still on the stack: a surface that only the returned handle
        // keeps alive is referenced before the handle can go.
        if (call.invoke(pluginExt_, true)) {
            if (cairo_surface_t* surface = displayableSurface(call.resultPointer())) {
                showSurface(surface);
                return;
            }
        }
    }
    if (!pixels_) {
        // The first frame without a surface: 0 x 0, so the views fall back to their own size.
        // One byte, since a request for none may give no pointer.
        pixels_ = std::malloc(1);
        ownsPixels_ = pixels_ != nullptr;
        width_ = height_ = stride_ = 0;
        return;
    }
    // A later paint without a surface shows opaque white over the current frame.
    std::memset(pixels_, 0xFF, static_cast<size_t>(stride_) * static_cast<size_t>(height_));
    if (surface_) cairo_surface_mark_dirty(surface_);
}

void AudioPluginEditor::showSurface(cairo_surface_t* surface) {
    cairo_surface_reference(surface);  // before the old one goes: it may be the same surface
    if (surface_) cairo_surface_destroy(surface_);
    if (ownsPixels_) std::free(pixels_);
    ownsPixels_ = false;
    surface_ = surface;
    pixels_ = cairo_image_surface_get_data(surface);
    width_ = cairo_image_surface_get_width(surface);
    height_ = cairo_image_surface_get_height(surface);
    stride_ = cairo_image_surface_get_stride(surface);
}

void* AudioPluginEditor::getPixels() {
    if (!pixels_) paint();
    return pixels_;
}

EditorRect AudioPluginEditor::measure() {
    if (vm_) {
        paint();
        return {0, 0, width_, height_};
    }
    initScript();  // paints the first frame
    const EditorRect r{0, 0, width_, height_};
    closeVM();
    return r;
}

bool AudioPluginEditor::setModal(bool modal) { return os_ && os_->setModal(modal) != 0; }

void AudioPluginEditor::setCursor(int32_t kind) {
    if (os_) os_->setCursor(kind);
}

void AudioPluginEditor::setCursorImage(const char* pixels, int32_t width, int32_t height, int32_t offsetX,
                                       int32_t offsetY) {
    if (os_) os_->setCursorImage(pixels, width, height, offsetX, offsetY);
}

void AudioPluginEditor::setDragDropEnabled(bool enabled) {
    if (os_) os_->setDragDropEnabled(enabled);
}

AudioPluginEditor* editorOfVM(HSQUIRRELVM vm) {
    return vm ? static_cast<AudioPluginEditor*>(sq_getforeignptr(vm)) : nullptr;
}

PluginInterface* getPluginFromVM(HSQUIRRELVM vm) {
    AudioPluginEditor* editor = editorOfVM(vm);
    return editor ? editor->getPlugin() : nullptr;
}

void scriptPrint(HSQUIRRELVM, const SQChar* format, ...) {
    va_list args;
    va_start(args, format);
    // Numbers print the same in every host locale.
    const locale_t previous = g_cLocale != (locale_t)0 ? uselocale(g_cLocale) : (locale_t)0;
    std::vfprintf(stdout, format, args);
    if (previous != (locale_t)0) uselocale(previous);
    va_end(args);
}

}  // namespace vexo

// The Cocoa view layer of the VST3, VST2 and AAX editors: one editor object shown in one NSView
// inside the host's view, advanced on an idle clock of 16 ms steps.
#pragma once

#include <atomic>
#include <cstdint>

#include "vexo/ToolkitView.h"

class VexoLimiterCocoaViewViewClass;

namespace vexo {

class PluginGuiInterface;
class PluginInterface;
class PluginInterfaceExt;

// Milliseconds of system uptime (Carbon's Microseconds / 1000), truncated to 32 bits: it wraps
// every 49.7 days, so differences of two readings are taken in unsigned 32-bit arithmetic.
uint32_t millisecondClock();

// One step of an editor view's timer. When the adapter's refresh flag is set, it is taken, the
// editor refreshes all its parameters and then each one in the plug-in's changed-parameter queue,
// oldest first, and the queue is emptied; the queue stays as it is in a step without the flag.
// Every step then ticks the editor. The flag and the queue (a plug-in without one) may be null.
void stepEditor(PluginGuiInterface& gui, PluginInterfaceExt* queue, std::atomic<bool>* refreshFlag);

// The owner's contract: make the editor with newPluginGui, construct the layer with it and the
// plug-in, set ownerRef and guiDirty (and clear ownsGui when the owner destroys the editor
// itself, or set mouseDelegate), attach to the host's view, then retainView. To close, delete
// the layer (and destroy the editor when ownsGui was cleared). Main thread only; the NSView
// locks its own mutex around what it calls here, the owner's calls are not locked.
class ToolkitViewCocoa : public ToolkitView {
public:
    // Opens the editor on the plug-in with this layer as its window services, paints once and
    // learns the bitmap's size (0 x 0 when the editor gives none).
    ToolkitViewCocoa(PluginGuiInterface* gui, PluginInterface* plugin);
    ToolkitViewCocoa(const ToolkitViewCocoa&) = delete;
    ToolkitViewCocoa& operator=(const ToolkitViewCocoa&) = delete;

    // OSInterface
    int32_t setModal(bool modal) override;
    void windowUpdate() override;
    void setCursor(int32_t kind) override;
    void setCursorImage(const char* pixels, int32_t width, int32_t height, int32_t offsetX,
                        int32_t offsetY) override;

    // Detaches, destroys the editor when ownsGui is set, and clears the owner's pointer.
    ~ToolkitViewCocoa() override;

    // ToolkitView
    bool attach(void* parentView) override;
    void setPosition(int32_t x, int32_t y) override;
    void detach() override;
    int32_t getWidth() override;   // the bitmap's width, 640 when none was learned
    int32_t getHeight() override;  // the bitmap's height, 360 when none was learned
    void flushRedraw() override;
    int32_t idleTick() override;

    virtual void focus();
    virtual void unfocus();
    virtual void pushModal();
    virtual int32_t popModal();  // the depth after the pop; never below 0
    virtual void emptyHook() {}

    // The owner's reference to the NSView: attach leaves the view to the parent's reference,
    // and the owner adds its own. Each retainView is balanced by releaseView or by detach.
    void retainView();
    void releaseView();

    // Fields the owner writes right after construction.
    bool deleteWithView = false;            // the NSView's deallocation deletes the layer
    bool ownsGui = true;                    // the destructor destroys the editor
    ToolkitViewCocoa** ownerRef = nullptr;  // the owner's pointer to this layer, nulled on delete
    // The adapter's editor-refresh flag, set from any thread (the VST3 audio thread included)
    // and taken here with an exchange.
    std::atomic<bool>* guiDirty = nullptr;
    MouseInputDelegate* mouseDelegate = nullptr;

    // Read and written by the NSView.
    PluginGuiInterface* gui;
    PluginInterface* plugin;
    VexoLimiterCocoaViewViewClass* view = nullptr;  // null while detached
    int32_t width = 0;                              // the bitmap's size learned at construction, else 0
    int32_t height = 0;
    int32_t modalDepth = 0;
    bool needsRepaint = true;  // paint before the next draw
    bool needsUpdate = true;   // mark the NSView for display at the next flush
    uint32_t lastTickMs;       // millisecondClock time up to which the editor has been ticked

private:
    void step();

    PluginInterfaceExt* pluginExt;  // the plug-in's changed-parameter queue, when it has one
    int32_t viewRetains = 0;        // retainView calls not yet balanced
};

}  // namespace vexo

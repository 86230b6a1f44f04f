// The one interface through which every host view drives an editor window, and its factories.
#pragma once

#include <cstdint>

namespace vexo {

class PluginInterface;
class OSInterface;

// The editor window as the views see it. The slot order is part of the contract (outside loaders
// get one from createToolkitPluginGui): two destructor slots, then the 22 operations in order.
//
// Everything runs on the thread that owns the host window (the main thread); the views serialise
// their calls, the editor takes no lock of its own and holds the plug-in's parameter lock around
// every script call. Before open, and while the editor has no script VM, every operation has the
// harmless result given with it. Coordinates are window pixels, origin top left.
class PluginGuiInterface {
public:
    virtual ~PluginGuiInterface() {}  // releases nothing: end an editor with destroy()

    // Closes the script VM, deletes the editor, then this object; the pointer is dead afterwards.
    virtual void destroy() = 0;
    virtual void setUserData(void* data) = 0;  // an opaque pointer for the owner
    virtual void* getUserData() = 0;
    // Builds the editor for plugin, with os as its window services (neither owned), runs the GUI
    // script and paints the first frame; replaces an editor that is already open. Always 1, even
    // when the script failed to load.
    virtual int open(PluginInterface* plugin, OSInterface* os) = 0;
    // The frame to show: 32-bit premultiplied ARGB words (bytes B, G, R, A in memory), rows of
    // stride = 4 * width bytes, top row first. Each output may be null; the pixels stay valid
    // until the next paint or destroy. Paints first when no frame is cached. False before open.
    virtual bool getBitmap(void** pixels, int* width, int* height, int* stride) = 0;
    virtual void paint() = 0;  // asks the script for a new frame
    // Mouse events; 1 when the editor received the event, 0 before open. buttons is a mask.
    virtual int mouseDown(int x, int y, int buttons) = 0;
    virtual int mouseUp(int x, int y, int buttons) = 0;
    virtual int mouseMove(int x, int y) = 0;
    // Vertical delta first, then horizontal; a zero or NaN delta makes no call.
    virtual int mouseWheel(int x, int y, float deltaX, float deltaY) = 0;
    // Keyboard and text: true when the script handled the event, false before open.
    virtual bool keyDown(int virtualKey) = 0;
    virtual bool keyUp(int virtualKey) = 0;
    virtual bool textInput(const char* utf8) = 0;  // a null text makes no call
    // Records the modifier mask (also before open) and passes it on; 1, or 0 before open.
    virtual int setModifiers(int mask) = 0;
    virtual void tick() = 0;                        // one 1/60 s idle step of the view's timer
    virtual void updateParams() = 0;                // the adapter flagged a parameter or state change
    virtual void updateSingleParam(int index) = 0;  // one changed parameter
    virtual int paramAt(int x, int y) = 0;          // the parameter under the point, -1 for none
    // Drag and drop: true when the script accepts, false before open.
    virtual bool dragEnter(int x, int y, int kind, const char* text) = 0;
    virtual bool dragMove(int x, int y) = 0;
    virtual bool dragLeave() = 0;
    virtual bool dragDrop(int x, int y) = 0;
};

// A new, unopened editor; the only way the system makes one. Its owner ends it with destroy().
PluginGuiInterface* newPluginGui();

}  // namespace vexo

// The bundle's export for outside loaders: a new, independent editor, as newPluginGui makes it.
extern "C" __attribute__((visibility("default"))) vexo::PluginGuiInterface* createToolkitPluginGui();

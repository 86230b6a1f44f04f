// The editor object: the one implementation of PluginGuiInterface, a shell that forwards every
// operation to its AudioPluginEditor once opened.
#pragma once

#include <cstdint>

#include "vexo/PluginGuiInterface.h"

namespace vexo {

class AudioPluginEditor;

// Made only by newPluginGui (or createToolkitPluginGui) and ended only with destroy(). Live while
// it has an editor whose VM exists; until then every operation gives its harmless result.
class PluginGui final : public PluginGuiInterface {
public:
    PluginGui() = default;
    ~PluginGui() override {}  // releases nothing: destroy() closes the VM and deletes the editor

    void destroy() override;
    void setUserData(void* data) override { userData_ = data; }
    void* getUserData() override { return userData_; }
    int open(PluginInterface* plugin, OSInterface* os) override;
    bool getBitmap(void** pixels, int* width, int* height, int* stride) override;
    void paint() override;
    int mouseDown(int x, int y, int buttons) override;
    int mouseUp(int x, int y, int buttons) override;
    int mouseMove(int x, int y) override;
    int mouseWheel(int x, int y, float deltaX, float deltaY) override;
    bool keyDown(int virtualKey) override;
    bool keyUp(int virtualKey) override;
    bool textInput(const char* utf8) override;
    int setModifiers(int mask) override;
    void tick() override;
    void updateParams() override;
    void updateSingleParam(int index) override;
    int paramAt(int x, int y) override;
    bool dragEnter(int x, int y, int kind, const char* text) override;
    bool dragMove(int x, int y) override;
    bool dragLeave() override;
    bool dragDrop(int x, int y) override;

    // For owners that hold the PluginGui itself.
    PluginInterface* getPlugin() const { return plugin_; }
    OSInterface* getOSInterface() const;      // the editor's, null without an editor
    void setPlugin(PluginInterface* plugin);  // nothing at all while there is no editor
    void setOSInterface(OSInterface* os);     // the editor's only, when there is one
    void callScript(const char* name);
    int32_t getModifiers() const { return modifiers_; }
    // The editor, null before open; for checks that reach into the script (the editor harness).
    AudioPluginEditor* getEditor() const { return editor_; }

private:
    bool live() const;
    void closeEditor();

    void* userData_ = nullptr;
    PluginInterface* plugin_ = nullptr;
    OSInterface* os_ = nullptr;
    AudioPluginEditor* editor_ = nullptr;
    int32_t modifiers_ = 0;
};

}  // namespace vexo

// A recording editor object behind PluginGuiInterface, and a factory of them, for the tests of
// the views that drive one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "vexo/OSInterface.h"
#include "vexo/PluginGuiInterface.h"

namespace vexo::testing {

// Records every call but setModifiers (which every event sends) as text, "mouseDown 100 50 1";
// the masks go to `modifiers`. Answers and the bitmap are set by the test.
class FakeGui : public PluginGuiInterface {
public:
    // Pixels as 32-bit words, rows of stride bytes; an empty bitmap is 0 x 0 with a valid pointer.
    void setBitmap(int w, int h, int strideBytes, std::vector<uint8_t> bytes) {
        width = w;
        height = h;
        stride = strideBytes;
        pixels = std::move(bytes);
    }
    void setBlankBitmap(int w, int h) {
        setBitmap(w, h, w * 4, std::vector<uint8_t>(size_t(w) * h * 4 + 4, 0));
    }

    // Not counted as deleted until destroy; `alive` is cleared then.
    void destroy() override {
        log("destroy");
        if (alive != nullptr) *alive = false;
        delete this;
    }
    void setUserData(void* data) override { userData = data; }
    void* getUserData() override { return userData; }
    int open(PluginInterface* p, OSInterface* windowServices) override {
        plugin = p;
        os = windowServices;
        log("open");
        return 1;
    }
    bool getBitmap(void** px, int* w, int* h, int* s) override {
        if (!bitmapOk) return false;
        if (px != nullptr) *px = pixels.data();
        if (w != nullptr) *w = width;
        if (h != nullptr) *h = height;
        if (s != nullptr) *s = stride;
        return true;
    }
    void paint() override {
        log("paint");
        ++paints;
        if (onPaint) onPaint();
    }
    int mouseDown(int x, int y, int buttons) override { return log("mouseDown", x, y, buttons), mouseResult; }
    int mouseUp(int x, int y, int buttons) override { return log("mouseUp", x, y, buttons), mouseResult; }
    int mouseMove(int x, int y) override { return log("mouseMove", x, y), mouseResult; }
    int mouseWheel(int x, int y, float dx, float dy) override {
        char line[96];
        std::snprintf(line, sizeof line, "mouseWheel %d %d %g %g", x, y, static_cast<double>(dx),
                      static_cast<double>(dy));
        log(std::string(line));
        return mouseResult;
    }
    bool keyDown(int key) override { return log("keyDown", key), keyResult; }
    bool keyUp(int key) override { return log("keyUp", key), keyResult; }
    bool textInput(const char* utf8) override {
        std::string line = "textInput ";
        line.append(utf8 != nullptr ? utf8 : "(null)");
        log(line);
        return textResult;
    }
    int setModifiers(int mask) override {
        modifiers.push_back(mask);
        return 1;
    }
    void tick() override {
        ++ticks;
        if (logTicks) log("tick");
        if (onTick) onTick();
    }
    void updateParams() override { log("updateParams"); }
    void updateSingleParam(int index) override { log("updateSingleParam", index); }
    int paramAt(int, int) override { return -1; }
    bool dragEnter(int, int, int, const char*) override { return false; }
    bool dragMove(int, int) override { return false; }
    bool dragLeave() override { return false; }
    bool dragDrop(int, int) override { return false; }

    // Calls since the last take.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

    std::vector<std::string> calls;
    std::vector<int> modifiers;
    int mouseResult = 1;
    bool keyResult = false;
    bool textResult = false;
    bool bitmapOk = true;
    bool logTicks = true;
    int ticks = 0;
    int paints = 0;
    bool* alive = nullptr;
    std::function<void()> onPaint;
    std::function<void()> onTick;
    PluginInterface* plugin = nullptr;
    OSInterface* os = nullptr;
    void* userData = nullptr;
    int width = 0, height = 0, stride = 0;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(4, 0);

private:
    void log(const std::string& what) { calls.push_back(what); }
    template <class... A>
    void log(const char* what, A... args) {
        std::string line = what;
        char number[16];
        ((std::snprintf(number, sizeof number, " %d", args), line.append(number)), ...);
        calls.push_back(line);
    }
};

// Hands out recording editors (the factory the views are given): their bitmap size, the last
// one made and whether it is still alive, and a hook on each new one.
struct FakeGuiFactory {
    static inline int width = 478;
    static inline int height = 235;
    static inline int made = 0;
    static inline FakeGui* last = nullptr;
    static inline bool lastAlive = false;
    static inline std::function<void(FakeGui&)> onMake;
    static PluginGuiInterface* make() {
        auto* gui = new FakeGui();
        gui->setBlankBitmap(width, height);
        gui->alive = &lastAlive;
        lastAlive = true;
        last = gui;
        ++made;
        if (onMake) onMake(*gui);
        return gui;
    }
    static void reset() {
        width = 478;
        height = 235;
        made = 0;
        last = nullptr;
        lastAlive = false;
        onMake = nullptr;
    }
};

}  // namespace vexo::testing

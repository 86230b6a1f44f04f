// What the VST3 editor view tests share: a recording IPlugFrame, an editor factory handing out
// recording editors, and a host window on the stand-ins.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "FakeGui.h"
#include "appkit/AppKit.h"
#include "vst3/Interfaces.h"
#include "vst3host/HostObjects.h"

namespace vexo::testing {

namespace sb = Steinberg;
namespace vst = Steinberg::Vst;

class RecordingFrame : public vst::IPlugFrame {
public:
    sb::tresult queryInterface(const sb::TUID iid, void** obj) override {
        if (obj == nullptr) return sb::kInvalidArgument;
        *obj = nullptr;
        if (!sb::iidEqual(iid, vst::IPlugFrame::iid) && !sb::iidEqual(iid, sb::FUnknown::iid))
            return sb::kNoInterface;
        *obj = this;
        addRef();
        return sb::kResultOk;
    }
    sb::uint32 addRef() override { return refs.add(); }
    sb::uint32 release() override { return refs.drop(); }
    sb::tresult resizeView(vst::IPlugView* view, vst::ViewRect* rect) override {
        resized.push_back(*rect);
        if (view != nullptr) view->onSize(rect);
        return sb::kResultOk;
    }
    std::vector<vst::ViewRect> resized;

private:
    vst3host::HostRefCount refs;
};

// The editors the factory below hands out: their bitmap size and the last one made.
struct FakeGuiFactory {
    static inline int width = 478;
    static inline int height = 235;
    static inline int made = 0;
    static inline FakeGui* last = nullptr;
    static inline bool lastAlive = false;
    static PluginGuiInterface* make() {
        auto* gui = new FakeGui();
        gui->setBlankBitmap(width, height);
        gui->alive = &lastAlive;
        lastAlive = true;
        last = gui;
        ++made;
        return gui;
    }
    static void reset() {
        width = 478;
        height = 235;
        made = 0;
        last = nullptr;
        lastAlive = false;
    }
};

// A host window whose content view is the parent the host hands to attached.
struct HostWindow {
    explicit HostWindow(CGFloat width = 800, CGFloat height = 600) {
        window = new NSWindow();
        window->initWithContentRect(NSMakeRect(0, 0, width, height), NSWindowStyleMaskTitled,
                                    NSBackingStoreBuffered, NO);
    }
    ~HostWindow() { window->close(); }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;
    NSView* parent() const { return window->contentView(); }
    NSWindow* window;
};

inline bool sameRect(const vst::ViewRect& r, sb::int32 width, sb::int32 height) {
    return r.left == 0 && r.top == 0 && r.right == width && r.bottom == height;
}

}  // namespace vexo::testing

// What the Audio Unit view tests share: recording editors made by the view layer, the view layer
// with them, and a unit with its view in a host window.
#pragma once

#include <memory>
#include <string>

#include "AUCocoaView.h"
#include "AUFakes.h"
#include "AUTestUnit.h"
#include "ViewTestSupport.h"  // tests/editor: HostWindow, events at view points, ViewTest
#include "corefoundation/CFString.h"

namespace vexo::testing {

// A recording editor that, when destroyed, reads its plug-in (as the real editor's release
// hooks may) and notes whether the plug-in still lived then.
class ViewGui : public FakeGui {
public:
    ViewGui() : pluginsGoneAtMaking(FakePlugin::destroyedCount()) {}
    void destroy() override {
        pluginLivedAtDestroy = FakePlugin::destroyedCount() == pluginsGoneAtMaking;
        if (plugin != nullptr) (void)plugin->getParameterCount();
        FakeGui::destroy();
    }
    static inline bool pluginLivedAtDestroy = false;

private:
    int pluginsGoneAtMaking;
};

// The editors the test view layer makes: their bitmap and the last one made.
struct ViewGuis {
    static inline int width = 478;
    static inline int height = 235;
    static inline bool bitmapOk = true;
    static inline int made = 0;
    static inline ViewGui* last = nullptr;
    static inline bool lastAlive = false;
    static PluginGuiInterface* make() {
        auto* gui = new ViewGui();
        gui->setBlankBitmap(width, height);
        gui->bitmapOk = bitmapOk;
        gui->alive = &lastAlive;
        lastAlive = true;
        last = gui;
        ++made;
        return gui;
    }
    static void reset() {
        width = 478;
        height = 235;
        bitmapOk = true;
        made = 0;
        last = nullptr;
        lastAlive = false;
        ViewGui::pluginLivedAtDestroy = false;
    }
};

// The Cocoa view layer with recording editors.
inline const au::AUViewLayer& testViewLayer() {
    static const au::AUViewLayer layer{&au::viewsAdapterCreated, &au::viewsAdapterDestroyed,
                                       &au::cocoaViewInfo, &ViewGuis::make};
    return layer;
}

inline std::string utf8(CFStringRef text) {
    char buffer[1024] = {};
    if (text == nullptr || !CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8)) return {};
    return buffer;
}

// A unit over a fake plug-in (or the limiter) with the test view layer, and a host window; the
// view is made through the factory as a host makes it, retained by the test and shown.
class AUViewTest : public ViewTest {
protected:
    using Made = Fakes<>;

    void SetUp() override {
        ViewTest::SetUp();
        ViewGuis::reset();
        Made::reset();
        host = std::make_unique<HostWindow>(640, 400);
    }
    void TearDown() override {
        closeView();
        unit.reset();
        host.reset();
        ViewTest::TearDown();
    }
    void openUnit(au::PluginMaker make = Made::make) {
        unit = std::make_unique<AdapterUnit>(make, &testViewLayer());
        ASSERT_EQ(unit->openResult(), noErr);
    }
    // The factory's view of `u`, retained here, or null.
    VexoLimiterCocoaView* makeView(AudioUnit u) {
        auto* factory = new VexoLimiterCocoaViewFactory();
        auto* pool = new NSAutoreleasePool();
        NSView* made = factory->uiViewForAudioUnit(u, NSMakeSize(100, 100));
        objc_retain(made);
        pool->release();
        factory->release();
        return dynamic_cast<VexoLimiterCocoaView*>(made);
    }
    // The unit's view in the host's window, with the editor's calls so far taken.
    void showView() {
        view = makeView(unit->get());
        ASSERT_NE(view, nullptr);
        host->parent->addSubview(view);
        editor = ViewGuis::last;
        ASSERT_NE(editor, nullptr);
        editor->take();
        host->parent->take();
    }
    void closeView() {
        if (view == nullptr) return;
        view->removeFromSuperview();
        view->release();
        view = nullptr;
    }
    NSEvent at(NSEventType type, CGFloat x, CGFloat y, NSEventModifierFlags flags = 0) const {
        return mouseEventAt(view, type, NSMakePoint(x, y), flags);
    }

    std::unique_ptr<HostWindow> host;
    std::unique_ptr<AdapterUnit> unit;
    VexoLimiterCocoaView* view = nullptr;
    ViewGui* editor = nullptr;  // the view's
};

}  // namespace vexo::testing

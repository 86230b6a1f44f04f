// What the Audio Unit view tests share: the view layer with recording editors, a fake plug-in that
// checks it outlives its editor, and a unit with its view in a host window.
#pragma once

#include <memory>
#include <string>

#include "AUCocoaView.h"
#include "AUFakes.h"
#include "AUTestUnit.h"
#include "ViewTestSupport.h"  // tests/editor: HostWindow, events at view points, ViewTest
#include "corefoundation/CFString.h"

namespace vexo::testing {

// A fake plug-in that notes, when it goes, whether the last editor made had gone before it.
class OutlivingFake : public FakePlugin {
public:
    using FakePlugin::FakePlugin;
    ~OutlivingFake() override { editorGoneFirst = !FakeGuiFactory::lastAlive; }
    static inline bool editorGoneFirst = false;
};

// The Cocoa view layer with recording editors.
inline const au::AUViewLayer& testViewLayer() {
    static const au::AUViewLayer layer{&au::viewsAdapterCreated, &au::viewsAdapterDestroyed,
                                       &au::cocoaViewInfo, &FakeGuiFactory::make};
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
    using Made = Fakes<OutlivingFake>;

    void SetUp() override {
        ViewTest::SetUp();
        FakeGuiFactory::reset();
        Made::reset();
        OutlivingFake::editorGoneFirst = false;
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
        editor = FakeGuiFactory::last;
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
    FakeGui* editor = nullptr;  // the view's
};

}  // namespace vexo::testing

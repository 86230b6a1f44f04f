// The AAX editor on the Cocoa view layer, in stand-in windows: the product's editor in an NSView
// container, and recording editors whose parameter under the mouse is set by the test, for the
// gestures the host takes first, the refresh after automation and the host closing the window.
#include <memory>
#include <string>
#include <vector>

#include "AaxCocoaEditorView.h"
#include "AaxDescription.h"
#include "AaxWrapperParameters.h"
#include "ViewTestSupport.h"
#include "aaxhost/Collection.h"
#include "aaxhost/Instance.h"

namespace vexo::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using V = VexoLimiterCocoaViewViewClass;

// A recording editor that reports `param` under every point and remembers the last point asked.
class SpyGui : public FakeGui {
public:
    int paramAt(int x, int y) override {
        asked = std::to_string(x) + " " + std::to_string(y);
        return param;
    }
    int param = -1;
    std::string asked;
};

struct Spies {
    static inline SpyGui* last = nullptr;
    static inline bool lastAlive = false;
    static inline int made = 0;
    static PluginGuiInterface* make() {
        ++made;
        last = new SpyGui();
        last->setBlankBitmap(300, 200);
        last->alive = &lastAlive;
        lastAlive = true;
        return last;
    }
    static aax::AaxEditorView* view(const aax::AaxEditorViewRequest& request) {
        return aax::makeCocoaEditorView(request, &make);
    }
};

class AaxEditorView : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        Spies::last = nullptr;
        Spies::made = 0;
        ASSERT_EQ(aax::describeEffect(&collection, aax::newAaxWrapperGui), AAX_SUCCESS);
        const aaxhost::EffectDescriptor& effect = *collection.effects()[0].second;
        std::string error;
        instance = aaxhost::Instance::open(effect, *effect.components()[2], 48000.0f, &error);
        ASSERT_TRUE(instance) << error;
        gui = static_cast<aax::AaxWrapperGui*>(instance->openGui(&error));
        ASSERT_NE(gui, nullptr) << error;
        container.nativeView = host->parent;
        container.modifiers = 0x12;
    }
    void TearDown() override {
        instance.reset();
        host.reset();
        aax::setEditorViewFactory(nullptr);
        ViewTest::TearDown();
    }
    // Opens the window with recording editors; the calls of opening are dropped.
    void openSpy() {
        aax::setEditorViewFactory(&Spies::view);
        ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
        ASSERT_NE(Spies::last, nullptr);
        spy = Spies::last;
        spy->logTicks = false;
        spy->take();
        view = layer()->view;
    }
    // The editor's calls since the last look, without the paints of drawing.
    std::vector<std::string> refreshCalls() {
        std::vector<std::string> calls = spy->take();
        std::erase(calls, "paint");
        return calls;
    }
    ToolkitViewCocoa* layer() const {
        auto* v = static_cast<aax::AaxCocoaEditorView*>(gui->cocoaView);
        return v != nullptr ? v->layer() : nullptr;
    }
    std::pair<float, float> size() const {
        AAX_Point p(-1.0f, -1.0f);
        EXPECT_EQ(gui->GetViewSize(&p), AAX_SUCCESS);
        return {p.horz, p.vert};
    }
    aax::AaxWrapperParameters& model() {
        return *static_cast<aax::AaxWrapperParameters*>(instance->parameters());
    }
    void runFor(double seconds) {
        NSRunLoop::currentRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(seconds));
    }

    std::unique_ptr<HostWindow> host = std::make_unique<HostWindow>(800, 600);
    aaxhost::Collection collection;
    std::unique_ptr<aaxhost::Instance> instance;
    aax::AaxWrapperGui* gui = nullptr;
    aaxhost::ViewContainer container;
    SpyGui* spy = nullptr;
    V* view = nullptr;
};

TEST_F(AaxEditorView, TheProductsEditorOpensInTheContainersNSViewAndClosesWithIt) {
    EXPECT_EQ(size(), std::make_pair(0.0f, 0.0f));
    aax::setEditorViewFactory(&aax::createCocoaEditorView);
    ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
    ASSERT_NE(layer(), nullptr);
    EXPECT_EQ(size(), std::make_pair(478.0f, 235.0f));
    EXPECT_TRUE(layer()->ownsGui);
    EXPECT_EQ(layer()->plugin, model().plugin);
    ASSERT_EQ(host->parent->subviews().size(), 1u);

    // It runs on the host's run loop, takes the fresh instance's refresh and draws.
    const NSUInteger displays = host->window->standinDisplayCount();
    runFor(0.1);
    EXPECT_GT(host->window->standinDisplayCount(), displays);
    EXPECT_FALSE(model().guiDirty.load());
    // The panel reports no parameter anywhere: its clicks are the editor's alone.
    for (NSEventType type : {NSEventTypeLeftMouseDown, NSEventTypeLeftMouseUp}) {
        NSEvent event = mouseEventAt(layer()->view, type, NSMakePoint(5.5, 5.5));
        NSApplication::sharedApplication()->sendEvent(&event);
    }
    EXPECT_THAT(container.mouseCalls, IsEmpty());

    ASSERT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
    EXPECT_EQ(gui->cocoaView, nullptr);
    EXPECT_THAT(host->parent->subviews(), IsEmpty());
    EXPECT_EQ(NSRunLoop::currentRunLoop()->standinTimerCount(), 0u);
    EXPECT_EQ(size(), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
}

TEST_F(AaxEditorView, ASecondContainerReplacesTheEditorAndClosingTheInstanceClosesIt) {
    openSpy();
    ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
    EXPECT_EQ(Spies::made, 2);
    EXPECT_EQ(host->parent->subviews().size(), 1u);
    EXPECT_EQ(size(), std::make_pair(300.0f, 200.0f));
    instance.reset();  // the host uninitialises the GUI with the window open
    EXPECT_FALSE(Spies::lastAlive);
    EXPECT_THAT(host->parent->subviews(), IsEmpty());
}

// A container without a native view: the editor is made (the host still learns its size), there
// is nothing to show it in, and closing destroys it.
TEST_F(AaxEditorView, AContainerWithoutANativeViewStillGivesTheEditorsSize) {
    container.nativeView = nullptr;
    openSpy();
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(size(), std::make_pair(300.0f, 200.0f));
    gui->SetViewContainer(nullptr);
    EXPECT_FALSE(Spies::lastAlive);
}

TEST_F(AaxEditorView, AutomationWhileOpenRefreshesTheEditorAtTheNextStep) {
    openSpy();
    runFor(0.1);
    EXPECT_THAT(refreshCalls(), ElementsAre("updateParams"));  // the fresh instance's refresh
    runFor(0.1);
    EXPECT_THAT(refreshCalls(), IsEmpty());
    const char* thresh = model().parameterId(0);
    ASSERT_EQ(instance->setParameter(thresh, 0.25), AAX_SUCCESS);
    EXPECT_TRUE(model().guiDirty.load());
    runFor(0.02);
    EXPECT_THAT(refreshCalls(), ElementsAre("updateParams", "updateSingleParam 0"));
    EXPECT_FALSE(model().guiDirty.load());
}

struct GestureCase {
    const char* name;
    NSEventType type;
    void (V::*handler)(NSEvent*);
    int param;               // what the editor reports under the point
    AAX_Result hostResult;   // what the container's handler answers
    const char* hostCall;    // "" when the host must not be asked
    const char* editorCall;  // "" when the editor must not see the event
    const char* passedOn;    // what the host's view sees, "" for nothing
};

void PrintTo(const GestureCase& c, std::ostream* os) { *os << c.name; }

class Gestures : public AaxEditorView, public ::testing::WithParamInterface<GestureCase> {};

TEST_P(Gestures, AreOfferedToTheHostBeforeTheEditor) {
    const GestureCase& c = GetParam();
    openSpy();
    ASSERT_NE(view, nullptr);
    host->parent->take();
    spy->param = c.param;
    container.mouseResult = c.hostResult;
    NSEvent event = mouseEventAt(view, c.type, NSMakePoint(101.7, 52.9));
    (view->*c.handler)(&event);
    EXPECT_EQ(spy->asked, "100 50");  // the point the editor gets
    if (*c.hostCall != 0) {
        ASSERT_EQ(container.mouseCalls.size(), 1u);
        EXPECT_EQ(container.mouseCalls[0].kind, c.hostCall);
        EXPECT_EQ(container.mouseCalls[0].id, model().parameterId(c.param));
        EXPECT_EQ(container.mouseCalls[0].modifiers, 0x12u);
    } else {
        EXPECT_THAT(container.mouseCalls, IsEmpty());
    }
    if (*c.editorCall != 0)
        EXPECT_THAT(spy->take(), ElementsAre(c.editorCall));
    else
        EXPECT_THAT(spy->take(), IsEmpty());
    if (*c.passedOn != 0)
        EXPECT_THAT(host->parent->take(), ElementsAre(c.passedOn));
    else
        EXPECT_THAT(host->parent->take(), IsEmpty());
}

constexpr AAX_Result kTaken = AAX_SUCCESS;
constexpr AAX_Result kRefused = AAX_ERROR_UNIMPLEMENTED;

INSTANTIATE_TEST_SUITE_P(
    OverTheEditor, Gestures,
    ::testing::Values(
        // A press the host takes still goes up the responder chain; the editor never sees it.
        GestureCase{"PressTaken", NSEventTypeLeftMouseDown, &V::mouseDown, 2, kTaken, "down", "",
                    "mouseDown"},
        GestureCase{"PressRefused", NSEventTypeLeftMouseDown, &V::mouseDown, 2, kRefused, "down",
                    "mouseDown 100 50 1", ""},
        GestureCase{"PressOverNoParameter", NSEventTypeLeftMouseDown, &V::mouseDown, -1, kTaken, "",
                    "mouseDown 100 50 1", ""},
        // An index outside the plug-in's parameters has no identifier to give the host.
        GestureCase{"PressOverAnUnknownIndex", NSEventTypeLeftMouseDown, &V::mouseDown, 4, kTaken, "",
                    "mouseDown 100 50 1", ""},
        GestureCase{"RightPressTaken", NSEventTypeRightMouseDown, &V::rightMouseDown, 1, kTaken, "down", "",
                    ""},
        // A drag or a release the host takes goes nowhere else.
        GestureCase{"DragTaken", NSEventTypeLeftMouseDragged, &V::mouseDragged, 2, kTaken, "drag", "", ""},
        GestureCase{"DragRefused", NSEventTypeLeftMouseDragged, &V::mouseDragged, 2, kRefused, "drag",
                    "mouseMove 100 50", "mouseMoved"},
        GestureCase{"ReleaseTaken", NSEventTypeLeftMouseUp, &V::mouseUp, 3, kTaken, "up", "", ""},
        GestureCase{"ReleaseRefused", NSEventTypeLeftMouseUp, &V::mouseUp, 3, kRefused, "up",
                    "mouseUp 100 50 1", "mouseUp"}),
    [](const auto& info) { return std::string(info.param.name); });

// The host may close the window while it handles a gesture: the editor and its layer go at
// once, and the event that was being dispatched touches neither afterwards.
TEST_F(AaxEditorView, TheHostClosingTheWindowInsideAGestureEndsTheEditorSafely) {
    container.onMouseCall = [this] { gui->SetViewContainer(nullptr); };
    for (AAX_Result result : {kTaken, kRefused}) {
        openSpy();
        ASSERT_NE(view, nullptr);
        spy->param = 2;
        container.mouseResult = result;
        NSEvent event = mouseEventAt(view, NSEventTypeLeftMouseDown, NSMakePoint(20.5, 20.5));
        view->mouseDown(&event);
        EXPECT_EQ(gui->cocoaView, nullptr);
        EXPECT_FALSE(Spies::lastAlive);
        EXPECT_THAT(host->parent->subviews(), IsEmpty());
    }
    EXPECT_EQ(container.mouseCalls.size(), 2u);
}

}  // namespace
}  // namespace vexo::testing

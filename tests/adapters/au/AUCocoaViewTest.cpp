// The Audio Unit editor view in-process, over recording editors in stand-in windows: the factory
// and the Cocoa UI property, the view's making, its timer on a test clock, the refresh of the
// changed-parameter queue, mouse, wheel, keys and modifiers, cursors, drawing, and the adapter
// going away under an open view.
#include <map>

#include "AUViewTestSupport.h"
#include "Fixture3x2.h"
#include "corefoundation/CFDate.h"
#include "corefoundation/CFURL.h"

namespace vexo::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Factory and property ---------------------------------------------------------------------

TEST_F(AUViewTest, TheFactoryIsFoundByNameAndDescribesItself) {
    Class cls = NSClassFromString("VexoLimiterCocoaViewFactory");
    ASSERT_NE(cls, nullptr);
    NSObject* object = class_createInstance(cls, 0)->init();
    auto* factory = dynamic_cast<AUCocoaUIBase*>(object);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->interfaceVersion(), 0u);
    EXPECT_STREQ(factory->description().UTF8String(), "Vexo Limiter (Cocoa)");
    object->release();
}

// The property names the factory and the bundle that holds it (for a test program, its folder).
TEST_F(AUViewTest, CocoaUIPropertyNamesTheFactoryAndItsBundle) {
    openUnit();
    UInt32 size = 0;
    Boolean writable = false;
    ASSERT_EQ(AudioUnitGetPropertyInfo(unit->get(), kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0,
                                       &size, &writable),
              noErr);
    EXPECT_EQ(size, sizeof(AudioUnitCocoaViewInfo));
    EXPECT_TRUE(writable);
    AudioUnitCocoaViewInfo info{};
    ASSERT_EQ(unit->get(kAudioUnitProperty_CocoaUI, &info), noErr);
    EXPECT_EQ(utf8(info.mCocoaAUViewClass[0]), "VexoLimiterCocoaViewFactory");
    CFStringRef path = CFURLCopyFileSystemPath(info.mCocoaAUViewBundleLocation, kCFURLPOSIXPathStyle);
    EXPECT_EQ(utf8(path), NSBundle::mainBundle()->bundlePath().UTF8String());
    CFRelease(path);
    // The host owns both.
    CFRelease(info.mCocoaAUViewBundleLocation);
    CFRelease(info.mCocoaAUViewClass[0]);
}

// Without both private pointers there is no view, and no editor is made.
TEST_F(AUViewTest, AUnitWithoutThePrivatePropertiesGetsNoView) {
    EXPECT_EQ(makeView(nullptr), nullptr);
    AdapterUnit closed;
    AudioUnit gone = closed.get();
    closed.dispose();
    EXPECT_EQ(makeView(gone), nullptr);
    EXPECT_EQ(FakeGuiFactory::made, 0);
}

TEST_F(AUViewTest, TheViewOpensItsEditorOnThePluginAndTakesItsSize) {
    openUnit();
    view = makeView(unit->get());
    ASSERT_NE(view, nullptr);
    FakeGui* made = FakeGuiFactory::last;
    ASSERT_NE(made, nullptr);
    EXPECT_THAT(made->take(), ElementsAre("open", "paint"));
    EXPECT_EQ(made->plugin, Made::last);
    EXPECT_NE(made->os, nullptr);
    EXPECT_EQ(view->adapter(), unit->wrapper());
    EXPECT_TRUE(NSEqualRects(view->frame(), NSMakeRect(0, 0, 478, 235)));
    ASSERT_EQ(view->trackingAreas().size(), 1u);
    EXPECT_EQ(view->trackingAreas()[0]->options(), 0x23u);
    EXPECT_TRUE(view->isFlipped() && view->isOpaque() && view->acceptsFirstMouse(nullptr));
    EXPECT_FALSE(view->mouseDownCanMoveWindow());
    EXPECT_EQ(view->timer(), nullptr);  // in no window yet
}

TEST_F(AUViewTest, AnEditorWithoutABitmapGivesAnEmptyFrame) {
    FakeGuiFactory::onMake = [](FakeGui& gui) { gui.bitmapOk = false; };
    openUnit();
    view = makeView(unit->get());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(NSEqualSizes(view->frame().size, NSZeroSize));
}

// NSApplicationLoad while no view of the bundle is open.
TEST_F(AUViewTest, AnAdapterLoadsTheApplicationWhileNoViewIsOpen) {
    NSApplication* app = NSApplication::sharedApplication();
    const NSUInteger loads = app->standinLoadCount();
    openUnit();
    EXPECT_EQ(app->standinLoadCount(), loads + 1);
    showView();
    AdapterUnit second(Made::make, &testViewLayer());
    EXPECT_EQ(app->standinLoadCount(), loads + 1);
}

// Timer ------------------------------------------------------------------------------------

TEST_F(AUViewTest, TheTimerStepsByFramesOfTheSystemClock) {
    openUnit();
    showView();
    ASSERT_NE(view->timer(), nullptr);
    // The first call after entering the window steps once and keeps a frame.
    view->tick(nullptr);
    EXPECT_EQ(editor->ticks, 1);
    EXPECT_DOUBLE_EQ(view->frameClock().remainder(), 1.0);
    // From a call that left nothing: 10 ms is no step, 10 ms more one step with 0.2 left.
    view->frameClock().set(CFAbsoluteTimeGetCurrent(), 0.0);
    clock.advanceMilliseconds(10);
    view->tick(nullptr);
    EXPECT_EQ(editor->ticks, 1);
    clock.advanceMilliseconds(10);
    view->tick(nullptr);
    EXPECT_EQ(editor->ticks, 2);
    EXPECT_NEAR(view->frameClock().remainder(), 0.2, 1e-4);
}

TEST_F(AUViewTest, OneSecondOfRunLoopIsAboutSixtyStepsOneAtMostPerTimerCall) {
    openUnit();
    showView();
    editor->logTicks = false;
    std::map<uint64_t, int> stepsAt;
    editor->onTick = [&] { ++stepsAt[standin::uptimeMicroseconds()]; };
    NSRunLoop::currentRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(1.0));
    EXPECT_GE(stepsAt.size(), 58u);
    EXPECT_LE(stepsAt.size(), 61u);
    for (const auto& [time, steps] : stepsAt) EXPECT_EQ(steps, 1) << time;
}

TEST_F(AUViewTest, LeavingTheWindowStopsTheTimerAndEnteringStartsItAfresh) {
    openUnit();
    showView();
    view->retain();
    view->removeFromSuperview();
    EXPECT_EQ(view->timer(), nullptr);
    EXPECT_EQ(NSRunLoop::currentRunLoop()->standinTimerCount(), 0u);
    host->parent->addSubview(view);
    view->release();
    EXPECT_NE(view->timer(), nullptr);
    EXPECT_EQ(view->frameClock().previous(), 0.0);
}

// The host's parameter changes flag the refresh; the next step refreshes the editor, then each
// queued parameter in order, and empties the queue. Without the flag the queue is left alone.
TEST_F(AUViewTest, AFlaggedStepRefreshesTheQueuedParametersInOrder) {
    openUnit(createPluginInstance);
    auto* queue = dynamic_cast<PluginInterfaceExt*>(unit->plugin());
    ASSERT_NE(queue, nullptr);
    showView();
    view->tick(nullptr);  // the first step
    queue->clearChangedParameters();
    unit->wrapper()->editorRefreshFlag() = false;
    editor->take();

    ASSERT_EQ(AudioUnitSetParameter(unit->get(), 3, kAudioUnitScope_Global, 0, 0.25f, 0), noErr);
    ASSERT_EQ(AudioUnitSetParameter(unit->get(), 1, kAudioUnitScope_Global, 0, 0.75f, 0), noErr);
    ASSERT_EQ(queue->getChangedParameterCount(), 2);
    unit->wrapper()->editorRefreshFlag() = false;
    clock.advanceMilliseconds(10);
    view->tick(nullptr);
    EXPECT_THAT(editor->take(), ElementsAre("tick"));
    EXPECT_EQ(queue->getChangedParameterCount(), 2);

    unit->wrapper()->editorRefreshFlag() = true;
    clock.advanceMilliseconds(20);
    view->tick(nullptr);
    EXPECT_THAT(editor->take(),
                ElementsAre("updateParams", "updateSingleParam 3", "updateSingleParam 1", "tick"));
    EXPECT_EQ(queue->getChangedParameterCount(), 0);
    EXPECT_FALSE(unit->wrapper()->editorRefreshFlag());
}

// A state load flags the refresh as well.
TEST_F(AUViewTest, RestoringStateRefreshesTheEditor) {
    openUnit();
    showView();
    view->tick(nullptr);
    editor->take();
    CFPropertyListRef state = nullptr;
    ASSERT_EQ(unit->get(kAudioUnitProperty_ClassInfo, &state), noErr);
    ASSERT_EQ(unit->set(kAudioUnitProperty_ClassInfo, state), noErr);
    CFRelease(state);
    clock.advanceMilliseconds(10);
    view->tick(nullptr);
    EXPECT_THAT(editor->take(), ElementsAre("updateParams", "tick"));
}

// Mouse, wheel, keys -----------------------------------------------------------------------

TEST_F(AUViewTest, AControlClickStaysARightClickThroughItsRelease) {
    openUnit();
    showView();
    NSEvent down = at(NSEventTypeLeftMouseDown, 101.7, 52.9, NSEventModifierFlagControl);
    view->mouseDown(&down);
    NSEvent up = at(NSEventTypeLeftMouseUp, 101.7, 52.9);  // Control let go in between
    view->mouseUp(&up);
    NSEvent plain = at(NSEventTypeLeftMouseDown, 0.5, 1.5);
    view->mouseDown(&plain);
    EXPECT_THAT(editor->take(), ElementsAre("mouseDown 100 50 2", "mouseUp 100 50 2", "mouseDown 0 0 1"));
    // Each handler sent the event's modifiers first: Control is MODIFIER_COMMAND.
    EXPECT_THAT(editor->modifiers, ElementsAre(4, 0, 0));
}

struct MouseCase {
    const char* name;
    NSEventType type;
    void (VexoLimiterCocoaView::*handler)(NSEvent*);
    int result;          // the editor's answer; -1: the adapter has gone
    const char* call;    // what the editor gets, "" for nothing
    const char* passed;  // what the host's view gets, "" for nothing
};

void PrintTo(const MouseCase& c, std::ostream* os) { *os << c.name; }

class AUViewMouse : public AUViewTest, public ::testing::WithParamInterface<MouseCase> {};

// As in the generic view: a left press the editor took ends here, its other presses, releases
// and moves go on to the host; what it did not take stops (a left press goes on).
TEST_P(AUViewMouse, ReachesTheEditorAndThenTheHostByTheGenericRules) {
    const MouseCase& c = GetParam();
    openUnit();
    showView();
    editor->mouseResult = c.result;
    if (c.result < 0) unit->dispose();
    NSEvent event = at(c.type, 101.7, 52.9);
    (view->*c.handler)(&event);
    if (*c.call != 0) {
        EXPECT_THAT(editor->take(), ElementsAre(c.call));
    } else if (c.result >= 0) {
        EXPECT_THAT(editor->take(), IsEmpty());
    }
    if (*c.passed != 0)
        EXPECT_THAT(host->parent->take(), ElementsAre(c.passed));
    else
        EXPECT_THAT(host->parent->take(), IsEmpty());
}

using V = VexoLimiterCocoaView;
INSTANTIATE_TEST_SUITE_P(
    Handlers, AUViewMouse,
    ::testing::Values(
        MouseCase{"LeftPressTaken", NSEventTypeLeftMouseDown, &V::mouseDown, 1, "mouseDown 100 50 1", ""},
        MouseCase{"LeftPressRefused", NSEventTypeLeftMouseDown, &V::mouseDown, 0, "mouseDown 100 50 1",
                  "mouseDown"},
        MouseCase{"LeftPressNoAdapter", NSEventTypeLeftMouseDown, &V::mouseDown, -1, "", "mouseDown"},
        MouseCase{"RightPressTaken", NSEventTypeRightMouseDown, &V::rightMouseDown, 1, "mouseDown 100 50 2",
                  "rightMouseDown"},
        MouseCase{"RightPressRefused", NSEventTypeRightMouseDown, &V::rightMouseDown, 0, "mouseDown 100 50 2",
                  ""},
        MouseCase{"OtherPressTaken", NSEventTypeOtherMouseDown, &V::otherMouseDown, 1, "mouseDown 100 50 4",
                  "otherMouseDown"},
        MouseCase{"LeftReleaseTaken", NSEventTypeLeftMouseUp, &V::mouseUp, 1, "mouseUp 100 50 1", "mouseUp"},
        MouseCase{"LeftReleaseNoAdapter", NSEventTypeLeftMouseUp, &V::mouseUp, -1, "", ""},
        MouseCase{"RightReleaseTaken", NSEventTypeRightMouseUp, &V::rightMouseUp, 1, "mouseUp 100 50 2",
                  "rightMouseUp"},
        MouseCase{"OtherReleaseRefused", NSEventTypeOtherMouseUp, &V::otherMouseUp, 0, "mouseUp 100 50 4",
                  ""},
        MouseCase{"MoveTaken", NSEventTypeMouseMoved, &V::mouseMoved, 1, "mouseMove 100 50", "mouseMoved"},
        MouseCase{"DragIsAMove", NSEventTypeLeftMouseDragged, &V::mouseDragged, 0, "mouseMove 100 50", ""},
        MouseCase{"RightDragIsAMove", NSEventTypeRightMouseDragged, &V::rightMouseDragged, 0,
                  "mouseMove 100 50", ""}),
    [](const ::testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

TEST_F(AUViewTest, AWheelEventIsOneEditorCallAndStopsHere) {
    openUnit();
    showView();
    const NSPoint inWindow = view->convertPointToView(NSMakePoint(101.7, 52.9), nullptr);
    NSEvent wheel = standin::scrollWheelEvent(inWindow, host->window->windowNumber(), 0.0, 1.5,
                                              NSEventModifierFlagShift | NSEventModifierFlagCommand, NO);
    view->scrollWheel(&wheel);
    EXPECT_THAT(editor->take(), ElementsAre("mouseWheel 100 50 0 1.5"));
    EXPECT_THAT(editor->modifiers, ElementsAre(9));
    EXPECT_THAT(host->parent->take(), IsEmpty());
}

TEST_F(AUViewTest, ReturnAndKeypadEnterAreBothVirtualKey13) {
    openUnit();
    showView();
    for (unsigned short code : {36, 76}) {
        NSEvent down = keyEvent(NSEventTypeKeyDown, code, "\r", "\r");
        view->keyDown(&down);
        NSEvent up = keyEvent(NSEventTypeKeyUp, code, "\r", "\r");
        view->keyUp(&up);
    }
    EXPECT_THAT(editor->take(), ElementsAre("keyDown 13", "keyUp 13", "keyDown 13", "keyUp 13"));
}

// A key outside the table types its text on key down and has no key up for the editor; what
// the editor does not handle goes on to the host.
TEST_F(AUViewTest, OtherKeysTypeTheirTextAndUnhandledKeysGoToTheHost) {
    openUnit();
    showView();
    editor->textResult = true;
    NSEvent down = keyEvent(NSEventTypeKeyDown, 0, "a", "a", NSEventModifierFlagOption);
    view->keyDown(&down);
    NSEvent up = keyEvent(NSEventTypeKeyUp, 0, "a", "a");
    view->keyUp(&up);
    EXPECT_THAT(editor->take(), ElementsAre("textInput a"));
    EXPECT_THAT(editor->modifiers, ElementsAre(2, 0));
    EXPECT_THAT(host->parent->take(), ElementsAre("keyUp"));
    // F1 types no text: nothing reaches the editor, and the host gets the key.
    const NSString f1(std::u16string(1, char16_t{NSF1FunctionKey}));
    NSEvent function = keyEvent(NSEventTypeKeyDown, 122, f1, f1);
    view->keyDown(&function);
    EXPECT_THAT(editor->take(), IsEmpty());
    EXPECT_THAT(host->parent->take(), ElementsAre("keyDown"));
}

TEST_F(AUViewTest, FlagsChangedSendsTheModifierMask) {
    openUnit();
    showView();
    NSEvent flags = NSEvent::keyEventWithType(NSEventTypeFlagsChanged, NSZeroPoint,
                                              NSEventModifierFlagShift | NSEventModifierFlagCommand, 0, 0,
                                              nullptr, "", "", NO, 56);
    view->flagsChanged(&flags);
    EXPECT_THAT(editor->modifiers, ElementsAre(9));
}

// Window services --------------------------------------------------------------------------

TEST_F(AUViewTest, SystemCursorsByKindAndNoneOutsideTheTable) {
    openUnit();
    showView();
    editor->os->setCursor(14);
    EXPECT_EQ(NSCursor::currentCursor(), NSCursor::operationNotAllowedCursor());
    for (int kind : {22, -1}) {
        editor->os->setCursor(kind);
        EXPECT_EQ(NSCursor::currentCursor(), NSCursor::operationNotAllowedCursor()) << kind;
    }
    NSCursor::arrowCursor()->set();
}

TEST_F(AUViewTest, ACursorImageIsBuiltOncePerPixelPointer) {
    openUnit();
    showView();
    const std::vector<uint8_t> pixels(4 * 4 * 4, 0x80);
    const char* p = reinterpret_cast<const char*>(pixels.data());
    editor->os->setCursorImage(p, 4, 4, 1, 2);
    NSCursor* built = view->cursorCache().cursor;
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(NSCursor::currentCursor(), built);
    EXPECT_TRUE(NSEqualPoints(built->hotSpot(), NSMakePoint(1, 2)));
    NSCursor::arrowCursor()->set();
    editor->os->setCursorImage(p, 4, 4, 1, 2);
    EXPECT_EQ(view->cursorCache().cursor, built);
    EXPECT_EQ(NSCursor::currentCursor(), built);
    NSCursor::arrowCursor()->set();
}

TEST_F(AUViewTest, SetModalMovesTheFirstResponder) {
    openUnit();
    showView();
    EXPECT_EQ(editor->os->setModal(true), 0);
    EXPECT_EQ(host->window->firstResponder(), view);
    EXPECT_EQ(editor->os->setModal(false), 0);
    EXPECT_EQ(host->window->firstResponder(), host->window);
}

// The window draws the editor's bitmap at the view's top left (an asymmetric 3 x 2 fixture with
// a padded stride shows a flip, a wrong stride or swapped channels), painting only when asked.
TEST_F(AUViewTest, DrawShowsTheEditorsBitmapAndPaintsOnlyWhenAsked) {
    host = std::make_unique<HostWindow>(8, 6);
    openUnit();
    showView();
    editor->setBitmap(fixture::kWidth, fixture::kHeight, 16, fixture::encode("BGRA", 16));
    editor->paints = 0;
    host->window->display();
    EXPECT_EQ(editor->paints, 1);  // the repaint asked for when the view was made
    host->window->display();
    EXPECT_EQ(editor->paints, 1);
    constexpr uint32_t kBackground = 0xFFECECEC;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inBitmap = x < fixture::kWidth && y < fixture::kHeight;
            EXPECT_EQ(standin::canvasPixel(host->window, x, y),
                      inBitmap ? fixture::over(fixture::pixel(x, y), kBackground) : kBackground)
                << x << "," << y;
        }
    EXPECT_TRUE(NSEqualSizes(view->frame().size, NSMakeSize(478, 235)));  // the size it was made with
    // windowUpdate asks for one paint and a redraw at the next timer call.
    editor->os->windowUpdate();
    view->tick(nullptr);
    EXPECT_TRUE(view->needsDisplay());
    host->window->display();
    EXPECT_EQ(editor->paints, 2);
}

// The adapter going away ------------------------------------------------------------------

TEST_F(AUViewTest, AnotherAdaptersDeletionLeavesTheViewWorking) {
    openUnit();
    showView();
    AdapterUnit other(Made::make, &testViewLayer());
    view->wrapperDeleted(other.wrapper());
    other.dispose();
    EXPECT_EQ(view->adapter(), unit->wrapper());
    EXPECT_TRUE(FakeGuiFactory::lastAlive);
    NSEvent down = at(NSEventTypeLeftMouseDown, 101.7, 52.9);
    view->mouseDown(&down);
    EXPECT_THAT(editor->take(), ElementsAre("mouseDown 100 50 1"));
}

// Disposing the unit closes the view's editor while the plug-in still lives; the view then draws
// and handles nothing, and its own destruction touches neither the editor nor the plug-in.
TEST_F(AUViewTest, ItsAdaptersDeletionClosesTheEditorBeforeThePluginGoes) {
    openUnit();
    showView();
    const std::vector<uint8_t> pixels(4 * 4 * 4, 0x80);
    editor->os->setCursorImage(reinterpret_cast<const char*>(pixels.data()), 4, 4, 0, 0);
    NSCursor::arrowCursor()->set();
    unit->dispose();
    EXPECT_FALSE(FakeGuiFactory::lastAlive);
    EXPECT_TRUE(OutlivingFake::editorGoneFirst);
    EXPECT_EQ(view->adapter(), nullptr);
    EXPECT_EQ(view->editor(), nullptr);
    EXPECT_EQ(view->timer(), nullptr);
    // The cursor built from the editor's pixels went with the editor.
    EXPECT_EQ(view->cursorCache().cursorImageData, nullptr);
    EXPECT_EQ(view->cursorCache().cursor, nullptr);
    host->window->display();
    EXPECT_EQ(standin::canvasPixel(host->window, 0, 0), 0xFFECECECu);
    NSEvent key = keyEvent(NSEventTypeKeyDown, 36, "\r", "\r");
    view->keyDown(&key);
    EXPECT_THAT(host->parent->take(), ElementsAre("keyDown"));
    host->parent->addSubview(view);  // entering a window again starts no timer
    EXPECT_EQ(view->timer(), nullptr);
    closeView();  // deallocates: the sanitizer build catches any touch of what is gone
    EXPECT_EQ(FakeGuiFactory::made, 1);
}

// Every open view of the adapter is cut off, in order; the views of other units are not.
TEST_F(AUViewTest, DisposingAUnitCutsOffEachOfItsViewsOnly) {
    openUnit();
    showView();
    VexoLimiterCocoaView* second = makeView(unit->get());
    AdapterUnit other(Made::make, &testViewLayer());
    VexoLimiterCocoaView* third = makeView(other.get());
    unit->dispose();
    EXPECT_EQ(view->adapter(), nullptr);
    EXPECT_EQ(second->adapter(), nullptr);
    EXPECT_EQ(second->editor(), nullptr);
    EXPECT_EQ(third->adapter(), other.wrapper());
    EXPECT_NE(third->editor(), nullptr);
    second->release();
    third->release();
}

}  // namespace
}  // namespace vexo::testing

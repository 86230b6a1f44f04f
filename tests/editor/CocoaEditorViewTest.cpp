// The Cocoa editor view: mouse pass-on rules, Control-click, wheel, keys and text, cursors,
// drawing onto a stand-in window, the timer, and the view's life after the layer lets go.
#include "Fixture3x2.h"
#include "ViewTestSupport.h"
#include "vexo/CocoaEvents.h"
#include "vexo/EditorInput.h"

namespace vexo::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A layer attached to a host window, with a recording delegate ready to be installed.
class EditorView : public ViewTest {
protected:
    // The order matters: the layer needs a window to attach to, and the view exists only through
    // the layer. The two take calls at the end throw away what attaching recorded, so a test sees
    // only what its own events cause.
    void SetUp() override {
        ViewTest::SetUp();
        host = new HostWindow(640, 400);
        layer = attachLayer(host->parent);
        layer->ownerRef = &layer;
        view = layer->view;
        gui->take();
        host->parent->take();
    }
    // The layer goes first, while the window and parent view it is attached to still exist.
    void TearDown() override {
        delete layer;
        delete host;
        ViewTest::TearDown();
    }
    // x and y are in the view's own coordinates, with no offset for the editor applied.
    NSEvent at(NSEventType type, CGFloat x, CGFloat y, NSEventModifierFlags flags = 0) const {
        return mouseEventAt(view, type, NSMakePoint(x, y), flags);
    }

    HostWindow* host = nullptr;
    ToolkitViewCocoa* layer = nullptr;
    VexoLimiterCocoaViewViewClass* view = nullptr;
    // SetUp does not install it; a test that wants a delegate sets layer->mouseDelegate itself.
    RecordingDelegate delegate;
};

// What happens to an event: the editor answers 1, the editor answers 0, the view has lost its
// layer, or the delegate takes the event before the editor sees it.
enum class State { Received, NotReceived, NoLayer, Taken };

struct PassOnCase {
    const char* name;
    NSEventType type;
    void (VexoLimiterCocoaViewViewClass::*handler)(NSEvent*);
    State state;
    const char* editorCall;   // "" when the editor must not be called
    const char* delegateAsk;  // "" when the delegate must not be asked
    const char* passedOn;     // what the parent sees, "" for nothing
};

class PassOn : public EditorView, public ::testing::WithParamInterface<PassOnCase> {};

// One event is sent to the handler in the given state, and the recordings of the editor, the
// delegate and the parent view are each compared with the table. Empty strings in the table stand
// for an empty recording.
TEST_P(PassOn, FollowsTheHandlersRule) {
    const PassOnCase& c = GetParam();
    // The editor would answer 1 in the Taken state as well. So when nothing is passed on in a
    // Taken row, that comes from the delegate, and MoveWithGreedyDelegate can still show a move
    // that the editor received.
    gui->mouseResult = c.state == State::NotReceived ? 0 : 1;
    layer->mouseDelegate = &delegate;
    delegate.take = c.state == State::Taken;
    VexoLimiterCocoaViewViewClass* target = view;
    if (c.state == State::NoLayer) {
        // A view whose layer has gone, still in the parent.
        target = new VexoLimiterCocoaViewViewClass();
        target->initWithPView(layer);
        host->parent->addSubview(target);
        // The parent view has to hold the new view before this reference is dropped, or the view
        // would be freed at once. After that the parent alone keeps it alive.
        target->release();
        // Telling the view that its layer is gone leaves the fixture's real layer and view
        // untouched, so TearDown works as usual.
        target->pviewDeleted(layer);
    }
    // The fractions are chosen to show truncation: 101.7 - 1 is 100.7 and becomes 100, 52.9 - 2 is
    // 50.9 and becomes 50. Rounding would give 101 and 51.
    NSEvent event = mouseEventAt(target, c.type, NSMakePoint(101.7, 52.9));
    (target->*c.handler)(&event);
    const std::vector<std::string> calls = gui->take();
    if (*c.editorCall != 0)
        EXPECT_THAT(calls, ElementsAre(c.editorCall));
    else
        EXPECT_THAT(calls, IsEmpty());
    if (*c.delegateAsk != 0)
        EXPECT_THAT(delegate.asked, ElementsAre(c.delegateAsk));
    else
        EXPECT_THAT(delegate.asked, IsEmpty());
    if (*c.passedOn != 0)
        EXPECT_THAT(host->parent->take(), ElementsAre(c.passedOn));
    else
        EXPECT_THAT(host->parent->take(), IsEmpty());
}

using V = VexoLimiterCocoaViewViewClass;
constexpr auto kDown = NSEventTypeLeftMouseDown;
constexpr auto kUp = NSEventTypeLeftMouseUp;

// In the editor strings the last number is the button: 1 left, 2 right, 4 any other. In the
// delegate strings the first number is the kind of event: 0 press, 1 drag, 2 release. The
// coordinates are editor coordinates in both. A drag reaches the parent as mouseMoved, not as
// mouseDragged.
INSTANTIATE_TEST_SUITE_P(
    Handlers, PassOn,
    ::testing::Values(
        // A left press the editor received ends here; any other outcome goes on.
        PassOnCase{"DownReceived", kDown, &V::mouseDown, State::Received, "mouseDown 100 50 1", "0 100 50",
                   ""},
        PassOnCase{"DownNotReceived", kDown, &V::mouseDown, State::NotReceived, "mouseDown 100 50 1",
                   "0 100 50", "mouseDown"},
        PassOnCase{"DownNoLayer", kDown, &V::mouseDown, State::NoLayer, "", "", "mouseDown"},
        PassOnCase{"DownTaken", kDown, &V::mouseDown, State::Taken, "", "0 100 50", "mouseDown"},
        // Everything else goes on only when the editor received it.
        PassOnCase{"RightDownReceived", NSEventTypeRightMouseDown, &V::rightMouseDown, State::Received,
                   "mouseDown 100 50 2", "0 100 50", "rightMouseDown"},
        PassOnCase{"RightDownNotReceived", NSEventTypeRightMouseDown, &V::rightMouseDown, State::NotReceived,
                   "mouseDown 100 50 2", "0 100 50", ""},
        PassOnCase{"RightDownNoLayer", NSEventTypeRightMouseDown, &V::rightMouseDown, State::NoLayer, "", "",
                   ""},
        PassOnCase{"RightDownTaken", NSEventTypeRightMouseDown, &V::rightMouseDown, State::Taken, "",
                   "0 100 50", ""},
        PassOnCase{"OtherDownReceived", NSEventTypeOtherMouseDown, &V::otherMouseDown, State::Received,
                   "mouseDown 100 50 4", "0 100 50", "otherMouseDown"},
        PassOnCase{"OtherDownTaken", NSEventTypeOtherMouseDown, &V::otherMouseDown, State::Taken, "",
                   "0 100 50", ""},
        PassOnCase{"UpReceived", kUp, &V::mouseUp, State::Received, "mouseUp 100 50 1", "2 100 50",
                   "mouseUp"},
        PassOnCase{"UpNotReceived", kUp, &V::mouseUp, State::NotReceived, "mouseUp 100 50 1", "2 100 50", ""},
        PassOnCase{"UpNoLayer", kUp, &V::mouseUp, State::NoLayer, "", "", ""},
        PassOnCase{"UpTaken", kUp, &V::mouseUp, State::Taken, "", "2 100 50", ""},
        PassOnCase{"RightUpReceived", NSEventTypeRightMouseUp, &V::rightMouseUp, State::Received,
                   "mouseUp 100 50 2", "2 100 50", "rightMouseUp"},
        PassOnCase{"OtherUpNotReceived", NSEventTypeOtherMouseUp, &V::otherMouseUp, State::NotReceived,
                   "mouseUp 100 50 4", "2 100 50", ""},
        // Plain moves are never offered to the delegate; drags are, and arrive as moves.
        PassOnCase{"MoveReceived", NSEventTypeMouseMoved, &V::mouseMoved, State::Received, "mouseMove 100 50",
                   "", "mouseMoved"},
        PassOnCase{"MoveNotReceived", NSEventTypeMouseMoved, &V::mouseMoved, State::NotReceived,
                   "mouseMove 100 50", "", ""},
        PassOnCase{"MoveWithGreedyDelegate", NSEventTypeMouseMoved, &V::mouseMoved, State::Taken,
                   "mouseMove 100 50", "", "mouseMoved"},
        PassOnCase{"DragReceived", NSEventTypeLeftMouseDragged, &V::mouseDragged, State::Received,
                   "mouseMove 100 50", "1 100 50", "mouseMoved"},
        PassOnCase{"DragTaken", NSEventTypeLeftMouseDragged, &V::mouseDragged, State::Taken, "", "1 100 50",
                   ""},
        PassOnCase{"RightDragNoLayer", NSEventTypeRightMouseDragged, &V::rightMouseDragged, State::NoLayer,
                   "", "", ""},
        PassOnCase{"OtherDragNotReceived", NSEventTypeOtherMouseDragged, &V::otherMouseDragged,
                   State::NotReceived, "mouseMove 100 50", "1 100 50", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct PointCase {
    double x, y;
    int32_t editorX, editorY;
};

// Truncation goes towards zero, not down. A view point of 0.5, 0.5 gives -0.5 and -1.5, which
// become 0 and -1; rounding down would give -1 and -2. So points slightly above or left of the
// editor's origin still land on 0.
TEST_F(EditorView, EditorCoordinatesAreTheViewPointLessOneAndTwoTruncated) {
    const PointCase cases[] = {{101.7, 52.9, 100, 50},
                               {0.5, 1.5, 0, 0},
                               {0.5, 0.5, 0, -1},
                               {1.0, 2.0, 0, 0},
                               {477.9, 234.9, 476, 232}};
    for (const PointCase& c : cases) {
        NSEvent event = at(NSEventTypeLeftMouseDown, c.x, c.y);
        const EditorPoint p = editorPoint(view, event);
        EXPECT_EQ(p.x, c.editorX) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.editorY) << c.x << "," << c.y;
    }
}

// The view has to remember that the press was turned into a right click, since the release carries
// no Control flag and must still report button 2, or the editor would see an unmatched pair. The
// plain press afterwards shows that the memory ends with the release.
TEST_F(EditorView, ControlClickIsARightClickThroughItsRelease) {
    NSEvent down = at(NSEventTypeLeftMouseDown, 11, 12, NSEventModifierFlagControl);
    NSEvent up = at(NSEventTypeLeftMouseUp, 11, 12);  // Control already let go
    NSEvent plain = at(NSEventTypeLeftMouseDown, 11, 12);
    view->mouseDown(&down);
    view->mouseUp(&up);
    view->mouseDown(&plain);
    EXPECT_THAT(gui->take(), ElementsAre("mouseDown 10 10 2", "mouseUp 10 10 2", "mouseDown 10 10 1"));
}

// Command is sent to the editor as MODIFIER_CONTROL and Control as MODIFIER_COMMAND, so the two
// are swapped on purpose in the expected masks. Caps Lock adds nothing.
TEST_F(EditorView, EveryEventSendsItsModifiersFirst) {
    const struct {
        NSEventModifierFlags flags;
        int mask;
    } cases[] = {{NSEventModifierFlagShift | NSEventModifierFlagCommand, MODIFIER_SHIFT | MODIFIER_CONTROL},
                 {NSEventModifierFlagOption, MODIFIER_ALT},
                 {NSEventModifierFlagControl, MODIFIER_COMMAND},
                 {NSEventModifierFlagCapsLock, 0},
                 {0, 0}};
    for (const auto& c : cases) {
        // Cleared for each case, so the check demands exactly one modifier call per event. A mask
        // of 0 must be sent too, or the editor would go on believing a released key is held.
        gui->modifiers.clear();
        NSEvent move = at(NSEventTypeMouseMoved, 5, 5, c.flags);
        view->mouseMoved(&move);
        EXPECT_THAT(gui->modifiers, ElementsAre(c.mask)) << c.flags;
    }
}

TEST_F(EditorView, WheelGoesToTheEditorAndNeverOn) {
    // A scroll event carries its place in window coordinates, hence the conversion from the view
    // point 21, 32, which the editor sees as 20, 30.
    NSEvent wheel = standin::scrollWheelEvent(view->convertPointToView(NSMakePoint(21, 32), nullptr),
                                              host->window->windowNumber(), 0.0, 1.5, 0, NO);
    view->scrollWheel(&wheel);
    // The second wheel event is declined by the editor and still must not reach the parent, unlike
    // an unhandled key.
    gui->mouseResult = 0;
    view->scrollWheel(&wheel);
    EXPECT_THAT(gui->take(), ElementsAre("mouseWheel 20 30 0 1.5", "mouseWheel 20 30 0 1.5"));
    EXPECT_THAT(host->parent->take(), IsEmpty());
}

// characters is the typed text with the modifiers applied, bare the same key with them ignored.
// editorCalls lists the calls in order, the virtual key before the text.
struct KeyCase {
    const char* name;
    unsigned short keyCode;
    const char* characters;
    const char* bare;
    std::vector<std::string> editorCalls;
};

// Uses the plain view fixture with no delegate installed.
class Keys : public EditorView, public ::testing::WithParamInterface<KeyCase> {};

// The virtual key and the text come from different sources. Option-E types an accented letter, yet
// its key is 69, the code of E. ShiftedOne has "!" in both strings and still gives 49, the code of
// the digit 1, so there the physical key decides.
TEST_P(Keys, KeyDownSendsTheVirtualKeyAndTheTypedText) {
    const KeyCase& c = GetParam();
    NSEvent down = keyEvent(NSEventTypeKeyDown, c.keyCode, NSString(c.characters), NSString(c.bare));
    view->keyDown(&down);
    EXPECT_EQ(gui->take(), c.editorCalls);
}

// Takes UTF-16 units directly, which lets a test put a private-use character into an NSString
// without encoding it as UTF-8 first.
NSString utf16(std::u16string text) { return NSString(std::move(text)); }

// Keypad keys have codes of their own: keypad 5 is 101, not the 53 of the digit row. Control
// characters such as Return and Delete send a key but no text. Key code 50 with no character, or
// with two, gives virtual key 0, and two characters still arrive as a single text input.
INSTANTIATE_TEST_SUITE_P(
    Table, Keys,
    ::testing::Values(KeyCase{"LetterA", 0, "a", "a", {"keyDown 65", "textInput a"}},
                      KeyCase{"ShiftedA", 0, "A", "a", {"keyDown 65", "textInput A"}},
                      KeyCase{"Keypad5", 87, "5", "5", {"keyDown 101", "textInput 5"}},
                      KeyCase{"KeypadDecimal", 65, ",", ",", {"keyDown 110", "textInput ,"}},
                      KeyCase{"Delete", 51, "\x7f", "\x7f", {"keyDown 8"}},
                      KeyCase{"Return", 36, "\r", "\r", {"keyDown 13"}},
                      KeyCase{"Tab", 48, "\t", "\t", {"keyDown 9"}},
                      KeyCase{"Escape", 53, "\x1b", "\x1b", {"keyDown 27"}},
                      KeyCase{"Space", 49, " ", " ", {"keyDown 32", "textInput  "}},
                      KeyCase{"ShiftedOne", 18, "!", "!", {"keyDown 49", "textInput !"}},
                      KeyCase{"Semicolon", 41, ";", ";", {"keyDown 186", "textInput ;"}},
                      KeyCase{"OptionE", 14, "\xc3\xa9", "e", {"keyDown 69", "textInput \xc3\xa9"}},
                      KeyCase{"Empty", 50, "", "", {"keyDown 0"}},
                      KeyCase{"TwoCharacters", 50, "ab", "ab", {"keyDown 0", "textInput ab"}}),
    [](const auto& info) { return std::string(info.param.name); });

// AppKit reports arrows and function keys with private-use characters: keys, not text.
TEST_F(EditorView, FunctionKeysSendTheirCodeAndNoText) {
    // The function keys run in step with their characters: 0xF704 is 112, and 0xF710, twelve
    // further on, is 124.
    const struct {
        unsigned short keyCode;
        char16_t character;
        int virtualKey;
    } cases[] = {{126, 0xF700, 38},  {125, 0xF701, 40},  {123, 0xF702, 37}, {124, 0xF703, 39},
                 {122, 0xF704, 112}, {105, 0xF710, 124}, {114, 0xF746, 45}, {117, 0xF728, 46},
                 {115, 0xF729, 36},  {119, 0xF72B, 35},  {116, 0xF72C, 33}, {121, 0xF72D, 34}};
    for (const auto& c : cases) {
        const NSString text = utf16(std::u16string(1, c.character));
        NSEvent down = keyEvent(NSEventTypeKeyDown, c.keyCode, text, text);
        view->keyDown(&down);
        // ElementsAre with a single entry also proves that no textInput call followed the key.
        EXPECT_THAT(gui->take(), ElementsAre("keyDown " + std::to_string(c.virtualKey))) << c.keyCode;
    }
}

// An event goes on to the parent when the editor handles neither the key nor its text. The editor
// is asked for both before that is decided, so the first half records a key, a text and a key-up
// call although nothing was handled.
TEST_F(EditorView, KeysTheEditorDidNotHandleGoOn) {
    NSEvent down = keyEvent(NSEventTypeKeyDown, 0, "a", "a");
    NSEvent up = keyEvent(NSEventTypeKeyUp, 0, "a", "a");
    view->keyDown(&down);
    view->keyUp(&up);
    EXPECT_THAT(host->parent->take(), ElementsAre("keyDown", "keyUp"));
    EXPECT_THAT(gui->take(), ElementsAre("keyDown 65", "textInput a", "keyUp 65"));

    // keyResult is still false here, so the key down stops on the strength of the text. A key up
    // sends no text, so it needs keyResult to be stopped.
    gui->textResult = true;  // text alone handles the key down
    view->keyDown(&down);
    gui->keyResult = true;
    view->keyUp(&up);
    EXPECT_THAT(host->parent->take(), IsEmpty());
}

// The event claims the character x, whose code would be 88, so these results can come only from
// the key code. Left and right keys share a value, and Command gives 17 while Control gives 91,
// the same swap as in the modifier masks.
TEST_F(EditorView, ModifierKeysWinOverTheirCharacter) {
    const struct {
        unsigned short keyCode;
        int virtualKey;
    } cases[] = {{54, 17}, {55, 17}, {56, 16}, {60, 16}, {57, 20}, {58, 18}, {61, 18}, {59, 91}, {62, 91}};
    for (const auto& c : cases) {
        NSEvent up = keyEvent(NSEventTypeKeyUp, c.keyCode, "x", "x");
        view->keyUp(&up);
        EXPECT_THAT(gui->take(), ElementsAre("keyUp " + std::to_string(c.virtualKey))) << c.keyCode;
    }
}

TEST_F(EditorView, SystemCursorsFollowTheTableAndOthersLeaveTheCursor) {
    const struct {
        int kind;
        const char* cursor;
    } cases[] = {{0, "arrowCursor"},         {1, "resizeUpCursor"},         {2, "crosshairCursor"},
                 {4, "IBeamCursor"},         {5, "resizeUpDownCursor"},     {6, "resizeLeftRightCursor"},
                 {9, "crosshairCursor"},     {12, "resizeLeftRightCursor"}, {13, "pointingHandCursor"},
                 {15, "pointingHandCursor"}, {17, "openHandCursor"},        {18, "closedHandCursor"},
                 {20, "arrowCursor"}};
    for (const auto& c : cases) {
        // Another cursor is set first, so a setCursor call that did nothing would fail the check.
        // Kind 4 expects the I-beam itself and therefore starts from the arrow.
        NSCursor::IBeamCursor()->set();
        if (c.kind == 4) NSCursor::arrowCursor()->set();
        layer->setCursor(c.kind);
        ASSERT_NE(NSCursor::currentCursor(), nullptr);
        EXPECT_STREQ(NSCursor::currentCursor()->standinName(), c.cursor) << c.kind;
    }
    // These kinds have no system cursor, and -1 and 22 lie outside the range of the table. The
    // I-beam set beforehand must survive the call.
    for (int kind : {14, 19, 21, -1, 22}) {
        NSCursor::IBeamCursor()->set();
        layer->setCursor(kind);
        EXPECT_STREQ(NSCursor::currentCursor()->standinName(), "IBeamCursor") << kind;
    }
}

// The cache is keyed on the address of the pixels, not on their content. Code that changes the
// image must hand over a different buffer, or the old cursor stays.
TEST_F(EditorView, CursorImageIsRebuiltOnlyForANewPointer) {
    std::vector<uint8_t> first = fixture::encode("BGRA", fixture::kWidth * 4);
    // A copy has the same bytes at another address, so only the pointer can make the cache
    // rebuild.
    std::vector<uint8_t> second = first;
    layer->setCursorImage(reinterpret_cast<const char*>(first.data()), fixture::kWidth, fixture::kHeight, 1,
                          0);
    NSCursor* built = view->cursorCache().cursor;
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(NSCursor::currentCursor(), built);
    // The last two arguments of setCursorImage are the hot spot, x then y.
    EXPECT_TRUE(NSEqualPoints(built->hotSpot(), NSMakePoint(1, 0)));
    // The representation holds R, G, B, A.
    const uint8_t* rgba = view->cursorCache().cursorImageRep->bitmapData();
    EXPECT_EQ(rgba[0], 0x10);
    EXPECT_EQ(rgba[1], 0x20);
    EXPECT_EQ(rgba[2], 0x30);
    EXPECT_EQ(rgba[3], 0xFF);

    // The arrow is made current so that the later check proves that a cached cursor is set again,
    // not just kept.
    NSCursor::arrowCursor()->set();
    first[0] = 0x99;  // new content behind the same pointer reuses the cursor
    layer->setCursorImage(reinterpret_cast<const char*>(first.data()), fixture::kWidth, fixture::kHeight, 1,
                          0);
    EXPECT_EQ(view->cursorCache().cursor, built);
    EXPECT_EQ(NSCursor::currentCursor(), built);

    layer->setCursorImage(reinterpret_cast<const char*>(second.data()), fixture::kWidth, fixture::kHeight, 0,
                          0);
    // The new cursor is not to be compared with built: if the old one was freed, the new object
    // may have been given the same address.
    EXPECT_NE(view->cursorCache().cursor, nullptr);
    EXPECT_EQ(view->cursorCache().cursorImageData, reinterpret_cast<const char*>(second.data()));
    EXPECT_EQ(NSCursor::currentCursor(), view->cursorCache().cursor);
}

// Zero width and null pixels are two separate cases, and either one must leave both the cache and
// the current cursor as they were.
TEST_F(EditorView, CursorImageOfNoSizeBuildsNothing) {
    std::vector<uint8_t> pixels(16, 0);
    NSCursor::arrowCursor()->set();
    layer->setCursorImage(reinterpret_cast<const char*>(pixels.data()), 0, 4, 0, 0);
    layer->setCursorImage(nullptr, 2, 2, 0, 0);
    EXPECT_EQ(view->cursorCache().cursor, nullptr);
    EXPECT_STREQ(NSCursor::currentCursor()->standinName(), "arrowCursor");
}

// The helper object holds the same cache on its own.
TEST_F(ViewTest, HelperObjectCachesTheCursorByPointer) {
    NSCursor::arrowCursor();  // a shared object, made on first use
    // The shared arrow cursor has to exist before this count is taken; made later, it would look
    // like a leaked object at the end.
    const int64_t before = standin::liveObjects();
    auto* helper = new VexoLimiterCocoaViewHelperViewClass();
    helper->init();
    std::vector<uint8_t> pixels = fixture::encode("BGRA", fixture::kWidth * 4);
    helper->setCursorImage(reinterpret_cast<const char*>(pixels.data()), fixture::kWidth, fixture::kHeight, 0,
                           0);
    NSCursor* current = NSCursor::currentCursor();
    helper->setCursorImage(reinterpret_cast<const char*>(pixels.data()), fixture::kWidth, fixture::kHeight, 0,
                           0);
    EXPECT_EQ(NSCursor::currentCursor(), current);
    // With the arrow current again, the helper's cursor is no longer in use, so releasing the
    // helper must bring the count back to where it started.
    NSCursor::arrowCursor()->set();
    helper->release();
    EXPECT_EQ(standin::liveObjects(), before);
}

// The window draws the view: the canvas shows the editor's bitmap exactly (an asymmetric 3 x 2
// fixture with a padded stride catches a flip, a mirrored row, a wrong stride or swapped
// channels), and the frame follows the bitmap's size.
TEST_F(ViewTest, DrawShowsTheEditorsBitmapAtTheTopLeftAndFollowsItsSize) {
    HostWindow host(8, 6);
    ToolkitViewCocoa* layer = makeLayer(0, 0);  // no size yet: framed at the fallback
    ASSERT_TRUE(layer->attach(host.parent));
    // Gives the layer the owner's reference to its view, on top of the one the parent took when
    // attaching.
    layer->retainView();
    EXPECT_TRUE(NSEqualSizes(layer->view->frame().size, NSMakeSize(640, 360)));
    // Each row is 16 bytes, 12 of pixels and 4 of padding. Code that took the width times 4 as the
    // stride would read the second row from the wrong place.
    gui->setBitmap(fixture::kWidth, fixture::kHeight, 16, fixture::encode("BGRA", 16));
    // The first display finds the bitmap's size and shrinks the frame from 640 x 360 to 3 x 2. The
    // pixels are checked after the second one, which draws with the new frame.
    host.window->display();
    EXPECT_TRUE(NSEqualSizes(layer->view->frame().size, NSMakeSize(fixture::kWidth, fixture::kHeight)));
    host.window->display();
    constexpr uint32_t kBackground = 0xFFECECEC;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Of the 48 canvas pixels, 6 belong to the bitmap and 42 must show the window's
            // background, so drawing outside the new frame is caught too.
            const bool inBitmap = x < fixture::kWidth && y < fixture::kHeight;
            // The bitmap is blended over the background, so a pixel that is not fully opaque lets
            // some of it through.
            const uint32_t expected =
                inBitmap ? fixture::over(fixture::pixel(x, y), kBackground) : kBackground;
            EXPECT_EQ(standin::canvasPixel(host.window, x, y), expected) << x << "," << y;
        }
    }
    delete layer;
}

// With no size from the editor the frame stays at the fallback of 640 x 360, and the background
// shows where the bitmap would start.
TEST_F(ViewTest, EmptyBitmapDrawsNothingAndKeepsTheFrame) {
    HostWindow host(8, 6);
    ToolkitViewCocoa* layer = attachLayer(host.parent, 0, 0);
    host.window->display();
    EXPECT_TRUE(NSEqualSizes(layer->view->frame().size, NSMakeSize(640, 360)));
    EXPECT_EQ(standin::canvasPixel(host.window, 0, 0), 0xFFECECECu);
    delete layer;
}

TEST_F(ViewTest, DrawPaintsAtMostTwiceAndLeavesARepeatedRequestForTheNextDraw) {
    HostWindow host(640, 400);
    ToolkitViewCocoa* layer = attachLayer(host.parent, 10, 10);
    host.window->display();     // needsRepaint came from attach
    EXPECT_EQ(gui->paints, 2);  // the constructor's and the draw's
    EXPECT_FALSE(layer->needsRepaint);
    // Every paint asks for another one, so a draw that repeated until no request was left would
    // never end. The limit of two paints breaks that loop, and the request from the second paint
    // stays pending in needsRepaint.
    gui->onPaint = [this] { gui->os->windowUpdate(); };
    layer->windowUpdate();
    // Reset after the request and before the draw, so the count covers this one display alone.
    gui->paints = 0;
    host.window->display();
    EXPECT_EQ(gui->paints, 2);
    EXPECT_TRUE(layer->needsRepaint);
    delete layer;
}

// Detach releases the view exactly as often as it was retained: nothing stays alive, nothing
// is released twice (which the sanitizer build would catch).
TEST_F(ViewTest, DetachFreesTheViewOnce) {
    HostWindow host(640, 400);
    ToolkitViewCocoa* layer = makeLayer();
    NSRunLoop::currentRunLoop();  // a shared object, made on first use
    // Taken after the layer and the shared run loop exist, so the difference is only what
    // attaching creates.
    const int64_t before = standin::liveObjects();
    ASSERT_TRUE(layer->attach(host.parent));
    layer->retainView();
    EXPECT_GT(standin::liveObjects(), before);
    EXPECT_EQ(layer->view->retainCount(), 3u);  // the parent, the owner and the timer
    // All three references must go here: the parent drops the view as a subview, the owner gives
    // up its retain and the timer is stopped. A timer left running would keep the view alive,
    // which the run loop check below would also show.
    layer->detach();
    EXPECT_EQ(layer->view, nullptr);
    EXPECT_THAT(host.parent->subviews(), IsEmpty());
    EXPECT_EQ(standin::liveObjects(), before);
    EXPECT_EQ(NSRunLoop::currentRunLoop()->standinTimerCount(), 0u);
    delete layer;
}

// A view someone else still holds after the layer let go touches neither layer nor editor.
TEST_F(ViewTest, ViewOutlivingItsLayerLeavesTheEditorAlone) {
    HostWindow host(640, 400);
    ToolkitViewCocoa* layer = attachLayer(host.parent);
    // This extra reference keeps the view alive after the layer is deleted, and the test has to
    // give it back itself.
    VexoLimiterCocoaViewViewClass* view = objc_retain(layer->view);
    delete layer;  // destroys the editor too
    EXPECT_FALSE(guiAlive);
    EXPECT_EQ(view->layer(), nullptr);
    EXPECT_EQ(view->timer(), nullptr);
    // Being in a window is what starts the timer for a view that has a layer. This one has none,
    // so no timer may appear, which is checked further down.
    host.window->contentView()->addSubview(view);  // even back in a window
    NSEvent down = mouseEventAt(view, NSEventTypeLeftMouseDown, NSMakePoint(3, 3));
    view->mouseDown(&down);
    NSEvent key = keyEvent(NSEventTypeKeyDown, 0, "a", "a");
    view->keyDown(&key);
    NSTimer* timer = view->timer();
    EXPECT_EQ(timer, nullptr);
    // The tick is called by hand because no timer exists, and the display after it forces a draw.
    // Both would reach a destroyed editor if the view still used its old layer.
    view->tick(nullptr);
    view->setNeedsDisplay(YES);
    host.window->display();
    // The window's content view gives up its reference first, then the release drops the one taken
    // at the top.
    view->removeFromSuperview();
    view->release();
}

TEST_F(ViewTest, TimerRunsOnlyWhileTheViewIsInAWindow) {
    // This parent is not in any window yet, so attaching the layer to it must not start the timer.
    auto* loose = new RecordingView();
    loose->initWithFrame(NSMakeRect(0, 0, 640, 400));
    ToolkitViewCocoa* layer = attachLayer(loose);
    EXPECT_EQ(layer->view->timer(), nullptr);
    {
        HostWindow host(640, 400);
        // Half a second passes while the view is out of a window. If lastTickMs were not set anew
        // on entering, the first tick would count that time as elapsed.
        clock.advanceMilliseconds(500);
        host.parent->addSubview(loose);
        ASSERT_NE(layer->view->timer(), nullptr);
        EXPECT_EQ(layer->lastTickMs, millisecondClock());  // entering a window restarts the clock
        const int ticksBefore = gui->ticks;
        // One second of run loop time. Between 60 and 63 ticks means an interval of about 16 ms,
        // as 1000 / 16 is 62.5, with some room for the first and last tick.
        NSRunLoop::currentRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(1.0));
        EXPECT_GE(gui->ticks - ticksBefore, 60);
        EXPECT_LE(gui->ticks - ticksBefore, 63);
        // The view leaves the window before the window is destroyed at the end of this block, and
        // leaving alone must stop the timer.
        loose->removeFromSuperview();
        EXPECT_EQ(layer->view->timer(), nullptr);
    }
    delete layer;
    // Gives back the reference from new, once the layer has been deleted and no longer needs its
    // parent.
    loose->release();
}

TEST_F(ViewTest, TickSendsTheCurrentModifiersThenStepsAndFlushes) {
    HostWindow host(640, 400);
    ToolkitViewCocoa* layer = attachLayer(host.parent);
    NSEvent shift = keyEvent(NSEventTypeFlagsChanged, 56, "", "", NSEventModifierFlagShift);
    // A tick has no event of its own, so the modifiers come from the application's current event,
    // here a change of the Shift key.
    NSApplication::sharedApplication()->standinSetCurrentEvent(&shift);
    // Uses up the repaint request left over from attaching, so the needsDisplay check at the end
    // can be met only by the request made below.
    host.window->display();
    gui->take();
    gui->modifiers.clear();
    layer->windowUpdate();
    clock.advanceMilliseconds(16);
    layer->view->tick(layer->view->timer());
    EXPECT_THAT(gui->modifiers, ElementsAre(MODIFIER_SHIFT));
    // The editor gets just the tick. The pending repaint is passed to the window system as
    // needsDisplay and painted in a later draw, not inside the tick.
    EXPECT_THAT(gui->take(), ElementsAre("tick"));
    EXPECT_TRUE(layer->view->needsDisplay());
    // The application object is shared between tests and holds a pointer to the local event, so it
    // must be cleared before that event goes out of scope.
    NSApplication::sharedApplication()->standinSetCurrentEvent(nullptr);
    delete layer;
}

}  // namespace
}  // namespace vexo::testing

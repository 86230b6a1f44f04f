// End to end on the stand-ins: a host window with the VST3 editor view attached, the real editor
// object running the product's panel (or, while the built-in panel has no Threshold slider yet, a
// stand-in panel with the same slider), the run loop's 60 Hz timer, and a mouse drag that moves
// the plug-in's parameter and shows up on the window's canvas.
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VST3WrapperEffect.h"
#include "VST3WrapperView.h"
#include "ViewTestSupport.h"
#include "carbon/SystemClock.h"
#include "vexo/AudioPluginEditor.h"
#include "vexo/GuiScriptImage.h"
#include "vexo/PluginGui.h"
#include "vexo/ToolkitViewCocoa.h"

namespace vexo::testing {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using vst3::VST3WrapperEffect;
using vst3host::HostApplication;

// A panel of the product's size with its Threshold slider where the product's panel has it
// (154, 92, 152 x 33): a 12-pixel handle over 140 pixels of travel, dragged as the product's
// sliders are (the value follows the pointer's travel from the press) and polled every frame.
constexpr char kSliderPanel[] = R"(
surface := cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 478, 235)
autodelete(surface, "cairo_surface_t")
thresh := -1
pressPoint := null
shown := -1.0

function init() {
    thresh = getParamIndexFromId("thresh")
}

function paint() {
    var cr = cairo_create(surface)
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.15)
    cairo_paint(cr)
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.4)
    cairo_rectangle(cr, 154, 105, 152, 7)
    cairo_fill(cr)
    cairo_set_source_rgb(cr, 1, 1, 1)
    cairo_rectangle(cr, 154 + (140 * getParameter(thresh)).tointeger(), 92, 12, 33)
    cairo_fill(cr)
    cairo_destroy(cr)
    return surface
}

function mouseDown(x, y, buttons) {
    if (x >= 154 && x < 306 && y >= 92 && y < 125) pressPoint = [x, getParameter(thresh)]
}

function mouseMove(x, y) {
    if (pressPoint == null) return
    var v = pressPoint[1] - (pressPoint[0] - x) / 140.0
    if (v < 0.0) v = 0.0
    if (v > 1.0) v = 1.0
    if (v != getParameter(thresh)) {
        setParameter(thresh, v)
        update()
    }
}

function mouseUp(x, y, buttons) {
    pressPoint = null
}

function tick() {
    var v = getParameter(thresh)
    if (v != shown) {
        shown = v
        update()
    }
}
)";

// The real editor object with the clock time of every idle step it is given, so the steps of
// one timer call (which all happen at one instant of the test clock) can be counted.
class StepRecordingGui : public PluginGuiInterface {
public:
    static inline StepRecordingGui* last = nullptr;
    static PluginGuiInterface* make() { return last = new StepRecordingGui(newPluginGui()); }

    explicit StepRecordingGui(PluginGuiInterface* editor) : inner(editor) {}
    void destroy() override {
        inner->destroy();
        if (last == this) last = nullptr;
        delete this;
    }
    void setUserData(void* data) override { inner->setUserData(data); }
    void* getUserData() override { return inner->getUserData(); }
    int open(PluginInterface* plugin, OSInterface* os) override { return inner->open(plugin, os); }
    bool getBitmap(void** p, int* w, int* h, int* s) override { return inner->getBitmap(p, w, h, s); }
    void paint() override { inner->paint(); }
    int mouseDown(int x, int y, int b) override { return inner->mouseDown(x, y, b); }
    int mouseUp(int x, int y, int b) override { return inner->mouseUp(x, y, b); }
    int mouseMove(int x, int y) override { return inner->mouseMove(x, y); }
    int mouseWheel(int x, int y, float dx, float dy) override { return inner->mouseWheel(x, y, dx, dy); }
    bool keyDown(int key) override { return inner->keyDown(key); }
    bool keyUp(int key) override { return inner->keyUp(key); }
    bool textInput(const char* text) override { return inner->textInput(text); }
    int setModifiers(int mask) override { return inner->setModifiers(mask); }
    void tick() override {
        ++stepsAt[standin::uptimeMicroseconds()];
        inner->tick();
    }
    void updateParams() override { inner->updateParams(); }
    void updateSingleParam(int index) override { inner->updateSingleParam(index); }
    int paramAt(int x, int y) override { return inner->paramAt(x, y); }
    bool dragEnter(int x, int y, int kind, const char* text) override {
        return inner->dragEnter(x, y, kind, text);
    }
    bool dragMove(int x, int y) override { return inner->dragMove(x, y); }
    bool dragLeave() override { return inner->dragLeave(); }
    bool dragDrop(int x, int y) override { return inner->dragDrop(x, y); }

    std::map<uint64_t, int> stepsAt;  // clock time -> idle steps run then

private:
    PluginGuiInterface* inner;
};

// Whether the built-in GUI script is the product's panel with its Threshold slider `slThresh`.
bool builtInPanelHasThresholdSlider() {
    PluginInterface* plugin = createPluginInstance();
    auto* gui = static_cast<PluginGui*>(newPluginGui());
    gui->open(plugin, nullptr);
    bool found = false;
    if (AudioPluginEditor* editor = gui->getEditor(); editor != nullptr && editor->getVM() != nullptr) {
        HSQUIRRELVM vm = editor->getVM();
        const SQInteger top = sq_gettop(vm);
        sq_pushroottable(vm);
        sq_pushstring(vm, "slThresh", -1);
        found = SQ_SUCCEEDED(sq_get(vm, -2));
        sq_settop(vm, top);
    }
    gui->destroy();
    plugin->destroy();
    return found;
}

class EditorEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        pool = new NSAutoreleasePool();
        fx = new VST3WrapperEffect(createPluginInstance, vst3::createVst3EditorView, &StepRecordingGui::make);
        ASSERT_EQ(fx->initialize(&app), kResultOk);
        ext = dynamic_cast<PluginInterfaceExt*>(fx->getPlugin());
        ASSERT_NE(ext, nullptr);
        IEditController* controller = fx;
        view = controller->createView("editor");
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->setFrame(&frame), kResultTrue);
        ASSERT_EQ(view->attached(host.parent(), "NSView"), kResultOk);
        ASSERT_EQ(host.parent()->subviews().size(), 1u);
        editorView = host.parent()->subviews()[0];
        gui = StepRecordingGui::last;
        ASSERT_NE(gui, nullptr);
    }
    void TearDown() override {
        if (view != nullptr) {
            view->removed();
            view->release();
        }
        if (fx != nullptr) {
            fx->terminate();
            fx->release();
        }
        pool->release();
    }
    void runFor(double seconds) {
        NSRunLoop::currentRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(seconds));
    }
    // A mouse event at a point of the editor's panel, sent as the host's event loop sends it.
    void send(NSEventType type, int panelX, int panelY) {
        // The view hands the editor its own point less (1, 2).
        const NSPoint local = NSMakePoint(panelX + 1.5, panelY + 2.5);
        NSEvent event = NSEvent::mouseEventWithType(type, editorView->convertPointToView(local, nullptr), 0,
                                                    0, host.window->windowNumber(), nullptr, 0, 1, 1.0f);
        NSApplication::sharedApplication()->sendEvent(&event);
    }
    // The canvas under the editor's view, as 0xAARRGGBB, top row first.
    std::vector<uint32_t> canvas() const {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 235; ++y)
            for (int x = 0; x < 478; ++x) pixels.push_back(standin::canvasPixel(host.window, x, y));
        return pixels;
    }
    std::vector<uint32_t> editorBitmap() const {
        void* pixels = nullptr;
        int w = 0, h = 0, stride = 0;
        EXPECT_TRUE(gui->getBitmap(&pixels, &w, &h, &stride));
        EXPECT_EQ(w, 478);
        EXPECT_EQ(h, 235);
        std::vector<uint32_t> out;
        for (int y = 0; y < h; ++y) {
            const auto* row =
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pixels) + y * stride);
            out.insert(out.end(), row, row + w);
        }
        return out;
    }

    // The built-in panel once it has the slider, else the stand-in panel above.
    const bool builtInPanel = builtInPanelHasThresholdSlider();
    std::unique_ptr<ScopedGuiScriptImage> script =
        builtInPanel ? nullptr
                     : std::make_unique<ScopedGuiScriptImage>(
                           ScriptImage{kSliderPanel, static_cast<int32_t>(sizeof kSliderPanel - 1)});
    standin::TestClock clock;
    NSAutoreleasePool* pool = nullptr;
    HostWindow host{478, 235};
    HostApplication app;
    RecordingFrame frame;
    VST3WrapperEffect* fx = nullptr;
    PluginInterfaceExt* ext = nullptr;
    IPlugView* view = nullptr;
    NSView* editorView = nullptr;
    StepRecordingGui* gui = nullptr;
};

TEST_F(EditorEndToEnd, OneSecondOfRunLoopIsSixtyTimerCallsOfAtMostTwoSteps) {
    ASSERT_EQ(frame.resized.size(), 1u);
    EXPECT_TRUE(sameRect(frame.resized[0], 478, 235));
    gui->stepsAt.clear();
    runFor(1.0);
    // Every timer call of 1/60 s runs one step of 16 ms or, when the clock has gained a whole
    // step, two; drawing in between runs none.
    EXPECT_GE(gui->stepsAt.size(), 58u);
    EXPECT_LE(gui->stepsAt.size(), 61u);
    int steps = 0;
    for (const auto& [time, n] : gui->stepsAt) {
        EXPECT_LE(n, 2) << time;
        steps += n;
    }
    EXPECT_GE(steps, 61);
    EXPECT_LE(steps, 63);
}

TEST_F(EditorEndToEnd, DraggingTheThresholdSliderMovesTheParameterAndTheCanvasShowsIt) {
    const int32_t thresh = ext->findParameterById("thresh");
    ASSERT_GE(thresh, 0);
    runFor(0.1);
    const float before = fx->getPlugin()->getParameter(thresh);
    const std::vector<uint32_t> shownBefore = canvas();
    ASSERT_EQ(shownBefore, editorBitmap());  // the panel is opaque: the canvas is its bitmap

    // Toward the middle of the range by 35 of the 140 pixels of travel.
    const int dx = before > 0.5f ? -35 : 35;
    send(NSEventTypeLeftMouseDown, 250, 110);
    send(NSEventTypeLeftMouseDragged, 250 + dx / 2, 110);
    send(NSEventTypeLeftMouseDragged, 250 + dx, 112);
    send(NSEventTypeLeftMouseUp, 250 + dx, 112);
    const float after = fx->getPlugin()->getParameter(thresh);
    EXPECT_NEAR(after - before, dx / 140.0f, 1e-4f);

    runFor(0.1);
    const std::vector<uint32_t> shownAfter = canvas();
    EXPECT_EQ(shownAfter, editorBitmap());
    // The slider's part of the canvas changed.
    auto sliderArea = [](const std::vector<uint32_t>& pixels) {
        std::vector<uint32_t> area;
        for (int y = 92; y < 125; ++y)
            area.insert(area.end(), pixels.begin() + y * 478 + 154, pixels.begin() + y * 478 + 306);
        return area;
    };
    EXPECT_NE(sliderArea(shownBefore), sliderArea(shownAfter));
    if (builtInPanel) return;
    // The stand-in panel's white handle left its old place and shows at the new one.
    auto handleAt = [](const std::vector<uint32_t>& pixels, float value) {
        const int x = 154 + static_cast<int>(140 * value) + 6;
        return pixels[static_cast<size_t>(100 * 478 + x)] == 0xFFFFFFFFu;
    };
    EXPECT_TRUE(handleAt(shownBefore, before));
    EXPECT_FALSE(handleAt(shownAfter, before));
    EXPECT_TRUE(handleAt(shownAfter, after));
}

}  // namespace
}  // namespace vexo::testing

// End to end through the built Audio Unit bundle, as a host reaches its editor on the stand-ins:
// the Cocoa UI property names the bundle and the factory class, the class made by name gives the
// view of the unit, and the view shows the product's panel in the host's window on the run loop.
// A drag on the Threshold slider moves the unit's parameter and the canvas follows; a change the
// host makes shows at the editor's next step.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AUHost.h"
#include "appkit/AppKit.h"
#include "audiounit/AUCocoaUIView.h"
#include "carbon/SystemClock.h"
#include "corefoundation/CFString.h"
#include "corefoundation/CFURL.h"
#include "vexo/PluginGuiInterface.h"
#include "vexo/PluginInterface.h"

namespace vexo::testing {
namespace {

using host::AUBundle;
using host::AUHostUnit;

constexpr int kWidth = 478;
constexpr int kHeight = 235;

std::string utf8(CFStringRef text) {
    char buffer[PATH_MAX] = {};
    if (text == nullptr || !CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8)) return {};
    return buffer;
}

std::string realPath(const char* path) {
    char* real = realpath(path, nullptr);
    std::string out = real != nullptr ? real : "";
    std::free(real);
    return out;
}

class AUViewBundle : public ::testing::Test {
protected:
    void SetUp() override {
        pool = new NSAutoreleasePool();
        std::string error;
        bundle = AUBundle::open(VEXO_AU_BUNDLE, &error);
        ASSERT_NE(bundle, nullptr) << error;
        OSStatus result = noErr;
        unit = AUHostUnit::open(bundle->component(), &result);
        ASSERT_NE(unit, nullptr) << result;
        window = new NSWindow();
        window->initWithContentRect(NSMakeRect(0, 0, kWidth, kHeight), NSWindowStyleMaskTitled,
                                    NSBackingStoreBuffered, NO);
    }
    void TearDown() override {
        if (view != nullptr) {
            view->removeFromSuperview();
            view->release();
        }
        if (window != nullptr) window->close();
        unit.reset();
        bundle.reset();
        pool->release();
    }

    // What a host does: the Cocoa UI property, the named class made and asked for the unit's
    // view, and the view put into the window.
    void openEditor() {
        AudioUnitCocoaViewInfo info{};
        UInt32 size = sizeof info;
        ASSERT_EQ(AudioUnitGetProperty(unit->get(), kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0,
                                       &info, &size),
                  noErr);
        CFStringRef path = CFURLCopyFileSystemPath(info.mCocoaAUViewBundleLocation, kCFURLPOSIXPathStyle);
        bundlePath = utf8(path);
        className = utf8(info.mCocoaAUViewClass[0]);
        CFRelease(path);
        CFRelease(info.mCocoaAUViewBundleLocation);
        CFRelease(info.mCocoaAUViewClass[0]);

        Class cls = NSClassFromString(className.c_str());
        ASSERT_NE(cls, nullptr) << className;
        NSObject* object = class_createInstance(cls, 0)->init();
        auto* factory = dynamic_cast<AUCocoaUIBase*>(object);
        ASSERT_NE(factory, nullptr);
        description = factory->description().UTF8String();
        view = objc_retain(factory->uiViewForAudioUnit(unit->get(), NSMakeSize(800, 600)));
        object->release();
        ASSERT_NE(view, nullptr);
        window->contentView()->addSubview(view);
        // The host's content view is not flipped: the view sits at its top left.
        view->setFrameOrigin(NSMakePoint(0, kHeight - view->frame().size.height));
    }
    void runFor(double seconds) {
        NSRunLoop::currentRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(seconds));
    }
    // A mouse event at a point of the panel, sent as the host's event loop sends it.
    void send(NSEventType type, int panelX, int panelY) {
        const NSPoint local = NSMakePoint(panelX + 1.5, panelY + 2.5);
        NSEvent event = NSEvent::mouseEventWithType(type, view->convertPointToView(local, nullptr), 0, 0,
                                                    window->windowNumber(), nullptr, 0, 1, 1.0f);
        NSApplication::sharedApplication()->sendEvent(&event);
    }
    std::vector<uint32_t> canvas() const {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) pixels.push_back(standin::canvasPixel(window, x, y));
        return pixels;
    }
    // The panel as the bundle's own editor paints it for a new plug-in (with its Threshold at
    // `threshold` when that is not negative), through the toolkit exports.
    std::vector<uint32_t> panel(float threshold = -1.0f) const {
        auto makePlugin = reinterpret_cast<PluginInterface* (*)()>(bundle->symbol("createToolkitPlugin"));
        auto makeGui = reinterpret_cast<PluginGuiInterface* (*)()>(bundle->symbol("createToolkitPluginGui"));
        std::vector<uint32_t> out;
        if (makePlugin == nullptr || makeGui == nullptr) return out;
        PluginInterface* plugin = makePlugin();
        if (threshold >= 0.0f) plugin->setParameter(thresholdId, threshold);
        PluginGuiInterface* gui = makeGui();
        gui->open(plugin, nullptr);
        gui->paint();
        void* pixels = nullptr;
        int w = 0, h = 0, stride = 0;
        if (gui->getBitmap(&pixels, &w, &h, &stride) && w == kWidth && h == kHeight)
            for (int y = 0; y < h; ++y) {
                const auto* row =
                    reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pixels) + y * stride);
                out.insert(out.end(), row, row + w);
            }
        gui->destroy();
        plugin->destroy();
        return out;
    }

    // The id of the parameter the host lists by that name.
    AudioUnitParameterID parameterNamed(const char* name) const {
        for (AudioUnitParameterID id = 0; id < 32; ++id) {
            AudioUnitParameterInfo info{};
            UInt32 size = sizeof info;
            if (AudioUnitGetProperty(unit->get(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global,
                                     id, &info, &size) != noErr)
                break;
            const std::string found = utf8(info.cfNameString);
            if ((info.flags & kAudioUnitParameterFlag_CFNameRelease) != 0 && info.cfNameString != nullptr)
                CFRelease(info.cfNameString);
            if (found == name) return id;
        }
        return kNoParameter;
    }
    float parameter(AudioUnitParameterID id) const {
        AudioUnitParameterValue value = -1;
        AudioUnitGetParameter(unit->get(), id, kAudioUnitScope_Global, 0, &value);
        return value;
    }

    static constexpr AudioUnitParameterID kNoParameter = 0xFFFFFFFFu;
    standin::TestClock clock;
    NSAutoreleasePool* pool = nullptr;
    std::unique_ptr<AUBundle> bundle;
    std::unique_ptr<AUHostUnit> unit;
    NSWindow* window = nullptr;
    NSView* view = nullptr;
    std::string bundlePath, className, description;
    AudioUnitParameterID thresholdId = kNoParameter;
};

TEST_F(AUViewBundle, TheFactoryNamedByTheBundleShowsThePanel) {
    openEditor();
    EXPECT_EQ(bundlePath, realPath(VEXO_AU_BUNDLE));
    EXPECT_EQ(className, "VexoLimiterCocoaViewFactory");
    EXPECT_EQ(description, "Vexo Limiter (Cocoa)");
    EXPECT_TRUE(NSEqualSizes(view->frame().size, NSMakeSize(kWidth, kHeight)));
    const NSUInteger displays = window->standinDisplayCount();
    runFor(0.1);
    EXPECT_GT(window->standinDisplayCount(), displays);
    const std::vector<uint32_t> expected = panel();
    ASSERT_EQ(expected.size(), size_t{kWidth} * kHeight);
    EXPECT_TRUE(canvas() == expected);  // the panel is opaque: the canvas is its bitmap
}

TEST_F(AUViewBundle, DraggingTheThresholdSliderMovesTheUnitsParameterAndTheHostsChangesShow) {
    thresholdId = parameterNamed("Threshold");
    ASSERT_NE(thresholdId, kNoParameter);
    openEditor();
    runFor(0.1);
    const float before = parameter(thresholdId);
    const std::vector<uint32_t> shownBefore = canvas();

    // Toward the middle of the range by 35 of the slider's 140 pixels of travel (the slider at
    // 154, 92, 152 x 33).
    const int dx = before > 0.5f ? -35 : 35;
    send(NSEventTypeLeftMouseDown, 250, 110);
    send(NSEventTypeLeftMouseDragged, 250 + dx / 2, 110);
    send(NSEventTypeLeftMouseDragged, 250 + dx, 112);
    send(NSEventTypeLeftMouseUp, 250 + dx, 112);
    send(NSEventTypeMouseMoved, 20, 20);  // off the slider, which then shows no hover
    const float after = parameter(thresholdId);
    EXPECT_NEAR(after - before, dx / 140.0f, 1e-4f);
    runFor(0.1);
    EXPECT_TRUE(canvas() != shownBefore);
    EXPECT_TRUE(canvas() == panel(after));

    ASSERT_EQ(AudioUnitSetParameter(unit->get(), thresholdId, kAudioUnitScope_Global, 0, 0.2f, 0), noErr);
    runFor(0.1);
    EXPECT_TRUE(canvas() == panel(0.2f));
}

// A host that disposes the unit before closing its editor: the view stays in the window showing
// nothing, and goes later without touching what has gone.
TEST_F(AUViewBundle, DisposingTheUnitUnderAnOpenEditor) {
    openEditor();
    runFor(0.1);
    unit.reset();
    runFor(0.1);
    EXPECT_EQ(NSRunLoop::currentRunLoop()->standinTimerCount(), 0u);
    send(NSEventTypeLeftMouseDown, 250, 110);
    send(NSEventTypeLeftMouseUp, 250, 110);
    window->display();
    EXPECT_EQ(standin::canvasPixel(window, 10, 10), 0xFFECECECu);
}

}  // namespace
}  // namespace vexo::testing

// The GUI object over a fake view from the view layer's seam: size, ownership of the view, and
// mouse gestures over parameters offered to the host first.
#include <gtest/gtest.h>

#include <string>

#include "AaxDriver.h"
#include "AaxWrapperGui.h"

namespace vexo::testing {
namespace {

// Stands in for the editor view: it has a fixed size, keeps the request it was made from so that a
// test can compare its fields, and counts living objects so that a leaked or doubled view shows up
// as a wrong count.
struct FakeView : aax::AaxEditorView {
    explicit FakeView(const aax::AaxEditorViewRequest& r) : request(r) { ++live; }
    ~FakeView() override { --live; }
    int32_t getWidth() override { return 478; }
    int32_t getHeight() override { return 235; }
    int32_t paramAt(int32_t, int32_t) override { return param; }
    aax::AaxEditorViewRequest request;
    // The answer for every point, since paramAt ignores its coordinates. At -1 no parameter lies
    // under the mouse; an index turns the whole view into that parameter's control.
    int32_t param = -1;
    static int live;
};
int FakeView::live = 0;
// Points to the newest view without owning it. The GUI object deletes the view when the window
// closes, so this may be read only while a view is open.
FakeView* gView = nullptr;
aax::AaxEditorView* makeView(const aax::AaxEditorViewRequest& request) {
    return gView = new FakeView(request);
}

class AaxGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Describing the effect with newAaxWrapperGui as the GUI maker is what makes the
        // static_cast after openGui valid.
        ASSERT_EQ(aax::describeEffect(&collection, aax::newAaxWrapperGui), AAX_SUCCESS);
        std::string error;
        instance =
            aaxhost::Instance::open(*collection.effects()[0].second,
                                    *collection.effects()[0].second->components()[2], 48000.0f, &error);
        ASSERT_TRUE(instance) << error;
        gui = static_cast<aax::AaxWrapperGui*>(instance->openGui(&error));
        ASSERT_NE(gui, nullptr) << error;
        // The parent is just the address of an int: the fake view never uses it, and the test
        // compares only the pointer.
        container.nativeView = &parentView;
        container.modifiers = 0x12;
    }
    void TearDown() override {
        // The instance has to go before the count is checked, because a test may end with its view
        // still open. Clearing the factory matters for the next test, which may expect that no
        // view can be made.
        instance.reset();
        aax::setEditorViewFactory(nullptr);
        EXPECT_EQ(FakeView::live, 0);
    }
    AAX_Point size() {
        // Starting from -1 shows that a size of 0 was really written and not left over.
        AAX_Point p(-1.0f, -1.0f);
        EXPECT_EQ(gui->GetViewSize(&p), AAX_SUCCESS);
        return p;
    }
    aax::AaxWrapperParameters& model() {
        return *static_cast<aax::AaxWrapperParameters*>(instance->parameters());
    }

    aaxhost::Collection collection;
    std::unique_ptr<aaxhost::Instance> instance;
    aax::AaxWrapperGui* gui = nullptr;
    aaxhost::ViewContainer container;
    int parentView = 0;
};

TEST_F(AaxGuiTest, TheViewComesFromTheViewLayerOnAnNSViewContainer) {
    EXPECT_EQ(size().horz, 0.0f);
    EXPECT_EQ(size().vert, 0.0f);
    ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
    EXPECT_EQ(gui->cocoaView, nullptr);  // no view layer installed: no view, no crash
    aax::setEditorViewFactory(makeView);
    ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
    ASSERT_NE(gui->cocoaView, nullptr);
    EXPECT_EQ(size().horz, 478.0f);
    EXPECT_EQ(size().vert, 235.0f);
    EXPECT_EQ(gView->request.plugin, model().plugin);
    EXPECT_EQ(gView->request.guiDirty, &model().guiDirty);
    EXPECT_EQ(gView->request.parentView, &parentView);
    EXPECT_EQ(gView->request.mouseDelegate, gui);
    EXPECT_EQ(gView->request.ownerRef, &gui->cocoaView);
    // A second container replaces the view; closing the window deletes it, twice is harmless.
    ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
    EXPECT_EQ(FakeView::live, 1);
    gui->SetViewContainer(nullptr);
    gui->SetViewContainer(nullptr);
    EXPECT_EQ(FakeView::live, 0);
    EXPECT_EQ(size().horz, 0.0f);
    // The factory is still installed here, so the missing view can only come from the container
    // type.
    container.type = AAX_eViewContainer_Type_HWND;
    gui->SetViewContainer(&container);
    EXPECT_EQ(gui->cocoaView, nullptr);
}

TEST_F(AaxGuiTest, GesturesOverAParameterAreOfferedToTheHostFirst) {
    aax::setEditorViewFactory(makeView);
    ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
    EXPECT_FALSE(gui->handleMouseInput(MOUSE_INPUT_DOWN, 10, 10));  // no parameter there
    EXPECT_TRUE(container.mouseCalls.empty());
    gView->param = 2;
    EXPECT_TRUE(gui->handleMouseInput(MOUSE_INPUT_DOWN, 10, 10));
    EXPECT_TRUE(gui->handleMouseInput(MOUSE_INPUT_DRAG, 11, 10));
    // The host is still called for the release, but any result other than success makes
    // handleMouseInput return false, which leaves the gesture to the editor.
    container.mouseResult = AAX_ERROR_UNIMPLEMENTED;  // the host leaves the release to the editor
    EXPECT_FALSE(gui->handleMouseInput(MOUSE_INPUT_UP, 11, 10));
    // The value 7 is none of the three mouse kinds, so it is refused before the host hears of it
    // and the count below stays at 3.
    EXPECT_FALSE(gui->handleMouseInput(7, 11, 10));
    ASSERT_EQ(container.mouseCalls.size(), 3u);
    const char* kinds[] = {"down", "drag", "up"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(container.mouseCalls[i].kind, kinds[i]);
        // Index 2 counts the plug-in's own parameters from zero, without the bypass: thresh,
        // ceiling, release.
        EXPECT_EQ(container.mouseCalls[i].id, "release");
        EXPECT_EQ(container.mouseCalls[i].modifiers, 0x12u);
    }
}

}  // namespace
}  // namespace vexo::testing

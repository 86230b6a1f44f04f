// The editor of the built AAX bundle, reached only through the bundle's own procedures and put
// into a host window of the stand-ins the test shares with it.
#include <memory>
#include <string>

#include "ViewTestSupport.h"
#include "aaxhost/Instance.h"
#include "aaxhost/Module.h"

namespace vexo::testing {
namespace {

using ::testing::IsEmpty;

class AaxBundleView : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        std::string error;
        module = aaxhost::Module::open(VEXO_AAX_BUNDLE, &error);
        ASSERT_NE(module, nullptr) << error;
        const aaxhost::EffectDescriptor& effect = *module->collection().effects()[0].second;
        ASSERT_EQ(effect.components().size(), 3u);
        instance = aaxhost::Instance::open(effect, *effect.components()[2], 48000.0f, &error);
        ASSERT_NE(instance, nullptr) << error;
        gui = instance->openGui(&error);
        ASSERT_NE(gui, nullptr) << error;
        container.nativeView = host->parent;
    }
    void TearDown() override {
        instance.reset();
        module.reset();
        host.reset();
        ViewTest::TearDown();
    }
    std::pair<float, float> size() const {
        AAX_Point p(-1.0f, -1.0f);
        EXPECT_EQ(gui->GetViewSize(&p), AAX_SUCCESS);
        return {p.horz, p.vert};
    }

    std::unique_ptr<HostWindow> host = std::make_unique<HostWindow>(800, 600);
    std::unique_ptr<aaxhost::Module> module;
    std::unique_ptr<aaxhost::Instance> instance;
    AAX_IEffectGUI* gui = nullptr;
    aaxhost::ViewContainer container;
};

TEST_F(AaxBundleView, TheEditorOpensInAnNSViewContainerAtThePanelsSize) {
    EXPECT_EQ(size(), std::make_pair(0.0f, 0.0f));
    ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
    EXPECT_EQ(size(), std::make_pair(478.0f, 235.0f));
    ASSERT_EQ(host->parent->subviews().size(), 1u);
    // The editor runs on the host's run loop and draws into the host's window.
    const NSUInteger displays = host->window->standinDisplayCount();
    NSRunLoop::currentRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.1));
    EXPECT_GT(host->window->standinDisplayCount(), displays);

    ASSERT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
    EXPECT_THAT(host->parent->subviews(), IsEmpty());
    EXPECT_EQ(NSRunLoop::currentRunLoop()->standinTimerCount(), 0u);
    EXPECT_EQ(size(), std::make_pair(0.0f, 0.0f));
}

TEST_F(AaxBundleView, OtherContainerTypesGetNoEditor) {
    for (int32_t type :
         {AAX_eViewContainer_Type_NULL, AAX_eViewContainer_Type_UIView, AAX_eViewContainer_Type_HWND}) {
        container.type = type;
        ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
        EXPECT_EQ(size(), std::make_pair(0.0f, 0.0f)) << type;
        EXPECT_THAT(host->parent->subviews(), IsEmpty()) << type;
    }
}

// A host that ends the instance with its window open: the GUI closes the editor first.
TEST_F(AaxBundleView, EndingTheInstanceWithTheWindowOpenClosesTheEditor) {
    ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
    NSRunLoop::currentRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.05));
    instance.reset();
    EXPECT_THAT(host->parent->subviews(), IsEmpty());
    EXPECT_EQ(NSRunLoop::currentRunLoop()->standinTimerCount(), 0u);
}

}  // namespace
}  // namespace vexo::testing

// The editor view's timer on the main thread while the audio thread applies the host's parameter
// changes, which set the editor-refresh flag and queue the changed parameters. Also run under
// ThreadSanitizer.
#include <atomic>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "VST3WrapperEffect.h"
#include "VST3WrapperView.h"
#include "ViewTestSupport.h"
#include "carbon/SystemClock.h"

namespace vexo::testing {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using vst3::VST3WrapperEffect;
using vst3host::HostApplication;
using vst3host::ParameterChanges;

// Attaches an editor view to a host window, then lets a second thread process 2000 blocks, each
// carrying one parameter change, while the main thread keeps its run loop turning and counts the
// updateParams calls the fake editor recorded. The effect is initialised, set up and activated
// before the view is created, and the view is removed and released before the effect shuts down.
TEST(Vst3ViewThreads, AudioThreadFlagsTheEditorWhileTheViewTicks) {
    FakeGuiFactory::reset();
    standin::TestClock clock;
    auto* pool = new NSAutoreleasePool();
    HostApplication app;
    auto* fx = new VST3WrapperEffect(createPluginInstance, vst3::createVst3EditorView, &FakeGuiFactory::make);
    ASSERT_EQ(fx->initialize(&app), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, 256, 48000.0};
    ASSERT_EQ(fx->setupProcessing(&setup), kResultOk);
    ASSERT_EQ(fx->setActive(true), kResultOk);
    {
        HostWindow host;
        IEditController* controller = fx;
        IPlugView* view = controller->createView("editor");
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->attached(host.parent(), "NSView"), kResultOk);
        FakeGui* gui = FakeGuiFactory::last;
        gui->logTicks = false;
        int refreshes = 0;
        gui->calls.reserve(1024);

        std::atomic<bool> done{false};
        std::thread audio([&] {
            StereoBlock io(256);
            for (int block = 0; block < 2000; ++block) {
                ParameterChanges changes;
                // Block 13 sets parameter 1 to 0.3. A parameter comes round every 4 blocks, by
                // which time the value has moved on by 0.4 (modulo 1), so each change differs from
                // the one before it.
                changes.add(block % 4, 0, (block % 10) / 10.0);
                if (io.process(*fx, &changes) != kResultOk) {
                    ADD_FAILURE() << "block " << block;
                    break;
                }
            }
            // Reached after the break as well, so a failed block still ends the main thread's
            // loop.
            done = true;
        });
        while (!done) {
            NSRunLoop::currentRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.05));
            for (const std::string& call : gui->take()) refreshes += call == "updateParams";
            std::this_thread::yield();
        }
        audio.join();
        // One more step picks up whatever the last blocks flagged.
        NSRunLoop::currentRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.05));
        for (const std::string& call : gui->take()) refreshes += call == "updateParams";
        EXPECT_GT(refreshes, 0);
        // Read after the join and one more run of the loop, so no later block can raise the flag
        // again.
        EXPECT_FALSE(fx->guiDirtyFlag().load());
        view->removed();
        view->release();
    }
    fx->setActive(false);
    fx->terminate();
    fx->release();
    pool->release();
}

}  // namespace
}  // namespace vexo::testing

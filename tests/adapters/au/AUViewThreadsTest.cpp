// The Audio Unit view's timer on the main thread while another host thread automates the unit:
// its parameter changes set the editor-refresh flag and queue the changed parameters, which the
// view's steps take. Also run under ThreadSanitizer.
#include <atomic>
#include <thread>

#include "AUViewTestSupport.h"

namespace vexo::testing {
namespace {

TEST_F(AUViewTest, AutomationThreadFlagsTheEditorWhileTheViewTicks) {
    openUnit(createPluginInstance);
    showView();
    editor->logTicks = false;
    editor->calls.reserve(4096);
    int refreshes = 0;
    auto countRefreshes = [&] {
        for (const std::string& call : editor->take()) refreshes += call == "updateParams";
    };

    std::atomic<bool> done{false};
    std::thread automation([&] {
        for (int change = 0; change < 20000; ++change)
            AudioUnitSetParameter(unit->get(), change % 4, kAudioUnitScope_Global, 0, (change % 10) / 10.0f,
                                  0);
        done = true;
    });
    while (!done) {
        NSRunLoop::currentRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.05));
        countRefreshes();
        std::this_thread::yield();
    }
    automation.join();
    // One more step takes whatever the last changes flagged.
    NSRunLoop::currentRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.05));
    countRefreshes();
    EXPECT_GT(refreshes, 0);
    EXPECT_FALSE(unit->wrapper()->editorRefreshFlag().load());
    EXPECT_EQ(dynamic_cast<PluginInterfaceExt*>(unit->plugin())->getChangedParameterCount(), 0);
}

}  // namespace
}  // namespace vexo::testing

// The render on an audio thread beside time requests from another thread and the host's
// parameter changes and saves on the main thread; run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "AaxDriver.h"

namespace vexo::testing {
namespace {

TEST(AaxThreads, TimeRequestsAndHostChangesRunBesideTheRender) {
    aaxhost::Collection collection;
    ASSERT_EQ(aax::describeEffect(&collection), AAX_SUCCESS);
    std::string error;
    auto instance = aaxhost::Instance::open(
        *collection.effects()[0].second, *collection.effects()[0].second->components()[2], 48000.0f, &error);
    ASSERT_TRUE(instance) << error;
    PluginInterface* plugin = static_cast<aax::AaxWrapperParameters*>(instance->parameters())->plugin;
    instance->transport().playing = true;

    std::atomic<bool> done{false};
    std::atomic<int> answered{0};
    std::thread audio([&] {
        std::vector<float> l(256, 0.25f), r(256, -0.25f);
        float* io[] = {l.data(), r.data()};
        // Until the other threads have had their turn too, however the scheduler runs them.
        for (int block = 0; block < 400 || (answered < 50 && block < 400000); ++block)
            instance->render(io, io, 256, block * 256);
        done = true;
    });
    std::thread requests([&] {
        while (!done) {
            TimeInfo info{};
            answered += plugin->callCallback(CALLBACK_TIME_INFO, "", &info, sizeof info, EXT_WRITE);
        }
    });
    for (int i = 0; !done; ++i) {
        instance->setParameter("release", (i % 10) / 10.0);
        std::vector<uint8_t> saved;
        ASSERT_TRUE(aaxhost::saveSession(*instance, &saved, &error)) << error;
    }
    audio.join();
    requests.join();
    EXPECT_GT(answered.load(), 0);
}

}  // namespace
}  // namespace vexo::testing

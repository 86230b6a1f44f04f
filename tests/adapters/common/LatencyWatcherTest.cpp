// The latency watcher and the table of hosts that want latency polled by a timer.
#include <gtest/gtest.h>

#include "FakePlugin.h"
#include "common/LatencyWatcher.h"

namespace {

using vexo::adapters::hostWantsLatencyTimer;
using vexo::adapters::LatencyWatcher;
using vexo::testing::FakeConfig;
using vexo::testing::FakePlugin;

// Checks two things the watcher decides: whether a host, judged by its name, should have latency
// polled by a timer, and whether the plug-in's latency differs from the one last reported. The
// name cases show that letter case and surrounding words do not matter, and that an empty or null
// name means no timer.
TEST(LatencyWatcher, TimerHostsByName) {
    struct Case {
        const char* name;
        bool timer;
    } cases[] = {{"Cubase 13", true},       {"STEINBERG host", true}, {"NuEndo", true},  {"Ableton", true},
                 {"Ableton Live 11", true}, {"Bitwig Studio", false}, {"REAPER", false}, {"", false},
                 {nullptr, false}};
    for (const Case& c : cases)
        EXPECT_EQ(hostWantsLatencyTimer(c.name), c.timer) << (c.name ? c.name : "<null>");
    LatencyWatcher w;
    w.setHost("my cubase");
    EXPECT_TRUE(w.polledByTimer());
    w.forget();
    EXPECT_FALSE(w.polledByTimer());
}

TEST(LatencyWatcher, EachChangeIsFoundOnce) {
    FakePlugin plugin{FakeConfig{}};  // latency 64
    LatencyWatcher w;
    EXPECT_TRUE(w.changed(plugin));  // nothing reported yet: 0 -> 64
    EXPECT_FALSE(w.changed(plugin));
    EXPECT_EQ(w.reported(), 64);
    plugin.config.latency = -5;  // not a latency: ignored
    EXPECT_FALSE(w.changed(plugin));
    EXPECT_EQ(w.reported(), 64);
    // Zero is a real latency, unlike -5, so going from 64 to 0 counts as a change.
    plugin.config.latency = 0;
    EXPECT_TRUE(w.changed(plugin));
    w.forget();
    plugin.config.latency = 64;
    EXPECT_TRUE(w.changed(plugin));
}

}  // namespace

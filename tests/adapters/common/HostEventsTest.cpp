// Typed forwarding of the plug-in's host callbacks: order, record checks and the time request;
// and the host times cut to integers.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "FakePlugin.h"
#include "common/HostEvents.h"

namespace {

using namespace vexo;
using vexo::testing::FakeConfig;
using vexo::testing::FakePlugin;

// Checks the path from a plug-in's raw callback to a typed handler. The recorder turns each
// handler call into a line of text, so a single comparison covers which handlers ran, in what
// order and with what values. The fake plug-in raises the callbacks, either through its own
// actions or by calling a slot directly with a chosen record size.
class Recorder final : public adapters::HostEvents {
public:
    void parameterChanged(int32_t index, float value) override {
        calls.push_back("changed " + std::to_string(index) + " " + std::to_string(value));
    }
    void editBegan(int32_t index) override { calls.push_back("begin " + std::to_string(index)); }
    void editEnded(int32_t index) override { calls.push_back("end " + std::to_string(index)); }
    void stateLoaded() override { calls.push_back("loaded"); }
    bool timeRequested(TimeInfo& info) override {
        calls.push_back("time");
        // Sets one field and leaves the others, so a test can tell a handler's change from a value
        // that was merely kept.
        info.tempo = 99.0;
        return answer;
    }
    std::vector<std::string> calls;
    bool answer = true;
};

TEST(HostEvents, RegisteredInOrderAndForwardedTyped) {
    FakePlugin plugin{FakeConfig{}};
    Recorder events;
    adapters::connectHostEvents(plugin, events);
    // The exact order is compared, so adding or moving a registration in connectHostEvents means
    // changing this list.
    EXPECT_EQ(plugin.callbackOrder, (std::vector<int32_t>{5, 6, 1, 2, 8}));

    plugin.gestureBegin(2);
    // The value must differ from the fake's initial 0.25, or no change would be sent.
    plugin.setParameter(2, 0.5f);
    plugin.gestureEnd(2);
    plugin.loadState("x", 1);
    EXPECT_EQ(events.calls, (std::vector<std::string>{"begin 2", "changed 2 0.500000", "end 2", "loaded"}));
}

TEST(HostEvents, RecordsTooSmallReachNoHandler) {
    FakePlugin plugin{FakeConfig{}};
    Recorder events;
    adapters::connectHostEvents(plugin, events);
    int32_t index = 1;
    ParameterChange change{1, 0.5f};
    EXPECT_EQ(plugin.callCallback(CALLBACK_BEGIN_EDIT, "", &index, 2, 0), 0);
    EXPECT_EQ(plugin.callCallback(CALLBACK_END_EDIT, "", nullptr, 4, 0), 0);
    // Four bytes cover the index but not the value after it, so the record is incomplete.
    EXPECT_EQ(plugin.callCallback(CALLBACK_PARAMETER_CHANGED, nullptr, &change, 4, 0), 0);
    unsigned char small[112];
    // A known pattern shows whether a rejected request wrote into the buffer.
    std::memset(small, 0xAB, sizeof small);
    EXPECT_EQ(plugin.callCallback(CALLBACK_TIME_INFO, "", small, 100, EXT_WRITE), 0);
    EXPECT_EQ(small[0], 0xAB);
    EXPECT_TRUE(events.calls.empty());
}

TEST(HostEvents, TimeRequestKeepsWhatTheHandlerLeaves) {
    FakePlugin plugin{FakeConfig{}};
    Recorder events;
    adapters::connectHostEvents(plugin, events);
    TimeInfo info{};
    info.sampleRate = 44100.0;
    EXPECT_EQ(plugin.callCallback(CALLBACK_TIME_INFO, "", &info, sizeof info, EXT_WRITE), 1);
    EXPECT_EQ(info.tempo, 99.0);
    EXPECT_EQ(info.sampleRate, 44100.0);  // a field the handler did not touch
    events.answer = false;
    // Cleared so that the 99 below can only come from the second request.
    info.tempo = 0.0;
    EXPECT_EQ(plugin.callCallback(CALLBACK_TIME_INFO, "", &info, sizeof info, EXT_WRITE), 0);
    EXPECT_EQ(info.tempo, 99.0);  // written back even when not filled (defaults stay)
}

TEST(HostEvents, HostTimesCutTowardZeroAndUnrepresentableOnesFallBack) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int64_t expected;
    } cases[] = {{1234.99, 1234}, {-2.5, -2},    {0.0, 0},  {8.0e18, 8000000000000000000},
                 {9.3e18, -7},    {-9.3e18, -7}, {nan, -7}, {inf, -7},
                 {-inf, -7}};
    // The fallback -7 matches no valid result in the table, so it marks a rejected value. 9.3e18
    // lies just beyond the int64_t limit of about 9.22e18, and -2.5 gives -2 where rounding down
    // would give -3.
    for (const auto& c : cases) EXPECT_EQ(adapters::integerFromHost(c.value, -7), c.expected) << c.value;
}

}  // namespace

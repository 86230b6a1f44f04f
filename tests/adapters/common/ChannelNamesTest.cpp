// Bus, pin and channel-set names of the common layer.
#include <gtest/gtest.h>

#include <string>

#include "common/ChannelNames.h"

namespace {

using namespace vexo::adapters;

TEST(ChannelNames, RangesBusesAndPins) {
    char text[kChannelNameSize];
    // Returns a copy, since each call overwrites the one shared buffer.
    auto range = [&](const char* prefix, int first, int count) {
        channelRangeName(text, sizeof text, prefix, first, count);
        return std::string(text);
    };
    // One channel gives a bare number, two are joined by a slash, and more become first-last,
    // where last is first + count - 1: 5 and 3 give 5-7.
    EXPECT_EQ(range("In ", 1, 1), "In 1");
    EXPECT_EQ(range("In ", 1, 2), "In 1/2");
    EXPECT_EQ(range("In ", 1, 6), "In 1-6");
    EXPECT_EQ(range("O", 2, 2), "O2/3");  // a VST2 short pin label: numbers follow the pin
    EXPECT_EQ(range("Out ", 5, 3), "Out 5-7");

    // Buses count from 1 and are numbered as if all had the same width, so bus 2 of 6 channels
    // starts at (2 - 1) * 6 + 1 = 7.
    struct Case {
        int bus, channels;
        const char* name;
    } outputs[] = {
        {1, 1, "Out 1"}, {2, 1, "Out 2"}, {1, 2, "Out 1/2"}, {2, 2, "Out 3/4"}, {2, 6, "Out 7-12"}};
    for (const Case& c : outputs) {
        outputBusName(text, sizeof text, c.bus, c.channels);
        EXPECT_STREQ(text, c.name);
    }
    inputBusName(text, sizeof text, 6);
    EXPECT_STREQ(text, "In 1-6");
    sideChainBusName(text, sizeof text, 2, vexo::kSpeakerStereo);
    EXPECT_STREQ(text, "S/C 2 (Stereo)");

    // Filled with non-zero characters, so the terminator must come from the call; four bytes hold
    // three characters of "Out 1/2" plus it.
    char tiny[4] = {'x', 'x', 'x', 'x'};
    channelRangeName(tiny, sizeof tiny, "Out ", 1, 2);
    EXPECT_STREQ(tiny, "Out");  // cut, always terminated
}

TEST(ChannelNames, ArrangementNames) {
    EXPECT_STREQ(speakerArrangementName(0), "Empty");
    EXPECT_STREQ(speakerArrangementName(4), "Mono");
    EXPECT_STREQ(speakerArrangementName(0x3F), "5.1");
    EXPECT_STREQ(speakerArrangementName(0x6000137), "8.0 Back");
    // A mask without a name still yields printable text.
    EXPECT_STREQ(speakerArrangementName(0x12345), "Unknown");
}

}  // namespace

// The effect's host services: which audioMaster call each helper makes and how it reads the answer.
#include <gtest/gtest.h>

#include <functional>

#include "Vst2TestSupport.h"

namespace {

using vst2test::FakeHost;
using vst2test::HostCall;
using vst2test::RecordingEffect;

// FakeHost is static, so calls and answers left by an earlier test would leak into this one
// without the reset. fx gets the fake callback through its constructor's default argument.
class Vst2HostCallback : public ::testing::Test {
protected:
    void SetUp() override { FakeHost::reset(); }
    RecordingEffect fx;
};

// Only the address matters: it goes out as the host's integer answer and must come back from
// getTimeInfo as the same pointer.
VstTimeInfo hostTime{};

// One row ties a helper to its host call. opcode, index, value and opt are what the host must
// receive; answer and result differ where the helper interprets the reply, as canHostDo does when
// it turns -1 into 0.
struct Helper {
    const char* name;
    std::function<VstIntPtr(RecordingEffect&)> call;
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
    VstIntPtr answer;  // what the fake host returns
    VstIntPtr result;  // what the helper gives its caller
};

// The lambdas widen bool, integer and pointer results to VstIntPtr, so one loop can compare them
// all. automate(2, 0.25f), for example, must arrive as opcode 0 with index 2 and opt 0.25.
TEST_F(Vst2HostCallback, HelpersMakeTheirCallAndReadTheAnswer) {
    const auto time = reinterpret_cast<VstIntPtr>(&hostTime);
    const Helper helpers[] = {
        {"version", [](RecordingEffect& e) { return e.getMasterVersion(); }, 1, 0, 0, 0, 2400, 2400},
        {"automate", [](RecordingEffect& e) { return VstIntPtr{e.automate(2, 0.25f)}; }, 0, 2, 0, 0.25f, 0,
         0},
        {"wantEvents", [](RecordingEffect& e) { return VstIntPtr{e.wantEvents()}; }, 6, 0, 1, 0, 0, 0},
        {"getTime", [](RecordingEffect& e) { return reinterpret_cast<VstIntPtr>(e.getTimeInfo(0xFE00)); }, 7,
         0, 0xFE00, 0, time, time},
        {"getTime none", [](RecordingEffect& e) { return reinterpret_cast<VstIntPtr>(e.getTimeInfo(0x402)); },
         7, 0, 0x402, 0, 0, 0},
        {"ioChanged", [](RecordingEffect& e) { return VstIntPtr{e.ioChanged()}; }, 13, 0, 0, 0, 1, 1},
        {"ioChanged ignored", [](RecordingEffect& e) { return VstIntPtr{e.ioChanged()}; }, 13, 0, 0, 0, 0, 0},
        {"processLevel", [](RecordingEffect& e) { return VstIntPtr{e.getCurrentProcessLevel()}; }, 23, 0, 0,
         0, 4, 4},
        {"beginEdit", [](RecordingEffect& e) { return VstIntPtr{e.beginEdit(3)}; }, 43, 3, 0, 0, 1, 1},
        {"endEdit", [](RecordingEffect& e) { return VstIntPtr{e.endEdit(3)}; }, 44, 3, 0, 0, 0, 0},
        {"canHostDo yes", [](RecordingEffect& e) { return VstIntPtr{e.canHostDo("sizeWindow")}; }, 37, 0, 0,
         0, 1, 1},
        {"canHostDo no", [](RecordingEffect& e) { return VstIntPtr{e.canHostDo("sizeWindow")}; }, 37, 0, 0, 0,
         -1, 0},
        {"canHostDo unknown", [](RecordingEffect& e) { return VstIntPtr{e.canHostDo("sizeWindow")}; }, 37, 0,
         0, 0, 0, 0},
    };
    for (const Helper& h : helpers) {
        // Clearing per row makes the call count below belong to this helper alone, and keeps a
        // previous row's answer for the same opcode from being reused.
        FakeHost::reset();
        FakeHost::answers[h.opcode] = h.answer;
        EXPECT_EQ(h.call(fx), h.result) << h.name;
        // This has to be fatal, because the next line reads element 0. It also rules out helpers
        // that ask the host twice.
        ASSERT_EQ(FakeHost::calls.size(), 1u) << h.name;
        const HostCall& c = FakeHost::calls[0];
        EXPECT_EQ(c.effect, fx.getAeffect()) << h.name;
        EXPECT_EQ(c.opcode, h.opcode) << h.name;
        EXPECT_EQ(c.index, h.index) << h.name;
        EXPECT_EQ(c.value, h.value) << h.name;
        EXPECT_EQ(c.opt, h.opt) << h.name;
    }
    // After the loop the record still holds the last row's call, so a canHostDo row has to stay at
    // the end of the table.
    EXPECT_EQ(FakeHost::calls[0].text, "sizeWindow");
    EXPECT_FALSE(fx.canHostDo(nullptr));
}

// The delay is stored in the AEffect record, where the host reads it directly; the setter must not
// notify the host by itself.
TEST_F(Vst2HostCallback, InitialDelayIsAFieldNotACall) {
    fx.setInitialDelay(64);
    EXPECT_EQ(fx.getAeffect()->initialDelay, 64);
    EXPECT_EQ(fx.getInitialDelay(), 64);
    EXPECT_TRUE(FakeHost::calls.empty());
}

// A null expected text stands for the truncated long name, 63 times 'v'. answer is the host's
// return value, result the helper's.
struct HostString {
    const char* hostText;
    VstIntPtr answer;
    const char* expected;
    bool result;
};

// Hosts copy their strings without a length; the caller's 64-byte buffer still gets at most
// 63 characters and a NUL, and nothing when the host declines.
TEST_F(Vst2HostCallback, HostStringsFitTheCallersBuffer) {
    // With its NUL this text takes 201 bytes, far more than the caller's 64, so the helper cannot
    // simply hand the caller's buffer to the host.
    const std::string longName(200, 'v');
    const HostString cases[] = {
        {"Linux Audio Systems", 1, "Linux Audio Systems", true},
        {longName.c_str(), 1, nullptr, true},
        {"Stale", 0, "", false},
        {"", 1, "", false},
    };
    for (VstInt32 opcode : {audioMasterGetVendorString, audioMasterGetProductString}) {
        for (const HostString& c : cases) {
            FakeHost::reset();
            FakeHost::strings[opcode] = c.hostText;
            FakeHost::answers[opcode] = c.answer;
            // The first 64 bytes are the caller's buffer and the last 16 are guard bytes. The 0xA5
            // fill makes a stray write visible, and also a missing terminator.
            unsigned char text[80];
            std::memset(text, 0xA5, sizeof text);
            char* out = reinterpret_cast<char*>(text);
            const bool given = opcode == audioMasterGetVendorString ? fx.getHostVendorString(out)
                                                                    : fx.getHostProductString(out);
            EXPECT_EQ(given, c.result) << c.hostText;
            const std::string expected = c.expected ? c.expected : std::string(63, 'v');
            // In the "Stale" row the host writes text but answers 0, and the caller must still
            // find an empty string rather than the fill pattern or the stale text.
            EXPECT_EQ(std::string(out), expected);
            // Byte 64 is the first one past the caller's buffer. The assertion is fatal, so an
            // overrun is reported once instead of up to 16 times.
            for (std::size_t i = 64; i < sizeof text; ++i) ASSERT_EQ(text[i], 0xA5) << i;
            ASSERT_EQ(FakeHost::calls.size(), 1u);
            EXPECT_EQ(FakeHost::calls[0].opcode, opcode);
        }
    }
}

// With a null callback each helper must return its zero value instead of calling through the
// pointer. The text starts as "x" so that the check on its first byte proves the helper cleared
// it.
TEST(Vst2NoHost, HelpersAnswerNothingWithoutACallback) {
    RecordingEffect fx(nullptr);
    char text[64] = "x";
    EXPECT_EQ(fx.getMasterVersion(), 0);
    EXPECT_FALSE(fx.automate(0, 1.0f));
    EXPECT_EQ(fx.getTimeInfo(0xFE00), nullptr);
    EXPECT_FALSE(fx.ioChanged());
    EXPECT_FALSE(fx.canHostDo("sizeWindow"));
    EXPECT_EQ(fx.getCurrentProcessLevel(), 0);
    EXPECT_FALSE(fx.getHostVendorString(text));
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(fx.getHostCallback(), nullptr);
}

}  // namespace

// The panel over the Audio Unit adapter in-process, as a host's event listener hears it: the
// adapter announces a change only inside an open edit gesture, so the panel's edits reach the
// host only because they sit in one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "AUTestUnit.h"
#include "PanelTestSupport.h"

using namespace vexo;
using namespace vexo::test;

namespace {

// The parameter events of one unit, as "begin 0, value 0 0.750, end 0".
class HostListener {
public:
    explicit HostListener(AudioUnit unit) {
        AUEventListenerCreate(heard, this, nullptr, nullptr, 0, 0, &listener_);
        for (AudioUnitEventType type :
             {kAudioUnitEvent_ParameterValueChange, kAudioUnitEvent_BeginParameterChangeGesture,
              kAudioUnitEvent_EndParameterChangeGesture}) {
            AudioUnitEvent e{};
            e.mEventType = type;
            e.mArgument.mParameter = {unit, kAUParameterListener_AnyParameter, kAudioUnitScope_Global, 0};
            AUEventListenerAddEventType(listener_, nullptr, &e);
        }
    }
    ~HostListener() { AUListenerDispose(listener_); }
    HostListener(const HostListener&) = delete;
    HostListener& operator=(const HostListener&) = delete;

    std::string take() {
        std::string log;
        log.swap(log_);
        return log;
    }

private:
    static void heard(void* self, void*, const AudioUnitEvent* e, UInt64, AudioUnitParameterValue value) {
        const unsigned id = e->mArgument.mParameter.mParameterID;
        char entry[48];
        switch (e->mEventType) {
            case kAudioUnitEvent_BeginParameterChangeGesture:
                std::snprintf(entry, sizeof entry, "begin %u", id);
                break;
            case kAudioUnitEvent_EndParameterChangeGesture:
                std::snprintf(entry, sizeof entry, "end %u", id);
                break;
            default: std::snprintf(entry, sizeof entry, "value %u %.3f", id, value); break;
        }
        std::string& log = static_cast<HostListener*>(self)->log_;
        if (!log.empty()) log += ", ";
        log += entry;
    }
    AUEventListenerRef listener_ = nullptr;
    std::string log_;
};

TEST(PanelAudioUnit, ADragAndACheckBoxClickReachTheHostAsBeginChangesEnd) {
    ::testing::internal::CaptureStdout();
    {
        vexo::testing::AdapterUnit unit;
        ASSERT_EQ(unit.openResult(), noErr);
        HostListener host(unit.get());
        Panel panel(unit.plugin());

        panel.press(300, 100);  // Threshold, at 0 dB: 140 pixels per range
        panel.move(265, 100);
        panel.move(230, 100);
        panel.release(230, 100);
        EXPECT_EQ(host.take(), "begin 0, value 0 0.750, value 0 0.500, end 0");
        AudioUnitParameterValue shown = -1;
        EXPECT_EQ(AudioUnitGetParameter(unit.get(), 0, kAudioUnitScope_Global, 0, &shown), noErr);
        EXPECT_EQ(shown, 0.5f);

        panel.click(290, 180);  // adaptive release on, and Release to 250 ms with it
        EXPECT_EQ(host.take(), "begin 3, value 3 1.000, end 3, begin 2, value 2 0.648, end 2");
        EXPECT_EQ(unit.wrapper()->openGestures(), 0u);
        EXPECT_TRUE(unit.wrapper()->editorRefreshFlag().load());
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "the script printed or raised";
}

TEST(PanelAudioUnit, ADragCutShortByClosingTheEditorLeavesNoGestureOpen) {
    ::testing::internal::CaptureStdout();
    {
        vexo::testing::AdapterUnit unit;
        ASSERT_EQ(unit.openResult(), noErr);
        HostListener host(unit.get());
        Panel panel(unit.plugin());

        panel.press(300, 100);
        panel.move(265, 100);
        EXPECT_NE(unit.wrapper()->openGestures(), 0u);
        panel.editor->closeVM();  // the window goes before the release
        EXPECT_EQ(host.take(), "begin 0, value 0 0.750, end 0");
        EXPECT_EQ(unit.wrapper()->openGestures(), 0u);
        // A later change from the host is the host's own again: not announced back.
        EXPECT_EQ(AudioUnitSetParameter(unit.get(), 0, kAudioUnitScope_Global, 0, 0.25f, 0), noErr);
        EXPECT_EQ(host.take(), "");
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "the script printed or raised";
}

}  // namespace

// The VST2 audio path allocates nothing while blocks keep to the announced size: global operator
// new is counted around processReplacing (the first one resuming the plug-in), the accumulating
// entry and event delivery.
#include <gtest/gtest.h>

#include <vector>

#include "AllocationCounter.h"
#include "VST2WrapperEffect.h"

namespace {

VstTimeInfo gTime{};

// A host that allocates nothing itself: version, transport and a realtime process level.
VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    switch (opcode) {
        case audioMasterVersion: return 2400;
        case audioMasterGetTime: return reinterpret_cast<VstIntPtr>(&gTime);
        case audioMasterGetCurrentProcessLevel: return kVstProcessLevelRealtime;
        default: return 0;
    }
}

TEST(Vst2AudioPath, ProcessAllocatesNothingWithinTheBlockSize) {
    auto* fx = new vexo::vst2::VST2WrapperEffect(quietHost, vexo::createPluginInstance());
    AEffect* e = fx->getAeffect();
    gTime.sampleRate = 48000.0;
    gTime.tempo = 128.0;
    gTime.flags = kVstTempoValid | kVstTransportPlaying;
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    e->dispatcher(e, effSetBlockSize, 0, 2048, nullptr, 0.0f);
    std::vector<float> l(2048, 0.5f), r(2048, -0.7f), o0(2048), o1(2048);
    float* in[] = {l.data(), r.data()};
    float* out[] = {o0.data(), o1.data()};
    VstMidiEvent note{};
    note.type = kVstMidiType;
    VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<VstEvent*>(&note);

    const long before = vexo::test::allocationCount();
    // No effMainsChanged: the first block resumes the plug-in on the audio thread. The block size
    // is above the default, so the scratch must have been sized by effSetBlockSize.
    for (int frames : {2048, 1, 64, 2047, 2048, 0, 300}) {
        e->dispatcher(e, effProcessEvents, 0, 0, &events, 0.0f);
        e->processReplacing(e, in, out, frames);
        e->process(e, in, out, frames);
        e->setParameter(e, 0, frames / 2048.0f);
    }
    EXPECT_EQ(vexo::test::allocationCount() - before, 0);
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
}

}  // namespace

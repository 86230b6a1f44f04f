// VST2 audio side of the adapter: lifecycle, the two process entries, events and the answer to
// the plug-in's time-information request.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "VST2WrapperEffect.h"

namespace vexo::vst2 {

namespace {

// What processReplacing asks the host for, and what the time-information answer asks for.
constexpr VstInt32 kTransportRequest = kVstTempoValid | kVstTransportPlaying;
constexpr VstInt32 kTimeInfoRequest = kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstCyclePosValid |
                                      kVstTimeSigValid | kVstSmpteValid | kVstClockValid;
static_assert(kTransportRequest == 0x402 && kTimeInfoRequest == 0xFE00);

struct FrameRate {
    VstInt32 code;
    uint32_t framesPerSecond;
    uint32_t flags;
};

constexpr FrameRate kFrameRates[] = {
    {kVstSmpte24fps, 24, 0},
    {kVstSmpte25fps, 25, 0},
    {kVstSmpte2997fps, 30, FRAME_RATE_PULL_DOWN},
    {kVstSmpte30fps, 30, 0},
    {kVstSmpte2997dfps, 30, FRAME_RATE_PULL_DOWN | FRAME_RATE_DROP},
    {kVstSmpte30dfps, 30, FRAME_RATE_DROP},
    {kVstSmpteFilm16mm, 24, 0},
    {kVstSmpteFilm35mm, 24, 0},
    {kVstSmpte239fps, 24, FRAME_RATE_PULL_DOWN},
    {kVstSmpte249fps, 25, FRAME_RATE_PULL_DOWN},
    {kVstSmpte599fps, 60, FRAME_RATE_PULL_DOWN},
    {kVstSmpte60fps, 60, 0},
};

}  // namespace

// ---- lifecycle -------------------------------------------------------------------------------

void VST2WrapperEffect::suspend() { plugin->suspend(); }

void VST2WrapperEffect::resume() {
    plugin->setOffline(offlineLevel());
    plugin->setSampleRate(getSampleRate());
    plugin->setBlockSize(getBlockSize());
    plugin->resume();
    if (!latency.polledByTimer()) checkLatencyChange();
    // Sized by setBlockSize and the arrangement calls already, so a resume that the first block
    // triggers on the audio thread finds them large enough and allocates nothing.
    prepareBuffers(getBlockSize());
    AudioEffectX::resume();
    if (plugin->hasMidiInput()) wantEvents(1);
}

void VST2WrapperEffect::setSampleRate(float rate) {
    plugin->setSampleRate(rate);
    if (!latency.polledByTimer()) checkLatencyChange();
    AudioEffectX::setSampleRate(rate);
}

void VST2WrapperEffect::setBlockSize(VstInt32 frames) {
    plugin->setBlockSize(frames);
    if (!latency.polledByTimer()) checkLatencyChange();
    prepareBuffers(frames);
    AudioEffectX::setBlockSize(frames);
}

bool VST2WrapperEffect::offlineLevel() {
    const VstInt32 level = getCurrentProcessLevel();
    return level != kVstProcessLevelUnknown && level != kVstProcessLevelRealtime;
}

// A failed allocation leaves the buffers as they were; a larger block then grows them itself.
void VST2WrapperEffect::prepareBuffers(VstInt32 frames) {
    const int32_t n = std::max(frames, 0);
    router.prepare(n, plugin->getInputCount());
    try {
        const std::size_t outputs = static_cast<std::size_t>(std::max(getAeffect()->numOutputs, 0));
        if (accumulateBuffers.size() < outputs) accumulateBuffers.resize(outputs);
        for (auto& buffer : accumulateBuffers)
            if (buffer.size() < static_cast<std::size_t>(n)) buffer.resize(static_cast<std::size_t>(n), 0.0f);
    } catch (...) {}
}

// ---- audio ---------------------------------------------------------------------------------------

void VST2WrapperEffect::processReplacing(float** inputs, float** outputs, VstInt32 frames) {
    const AEffect& record = *getAeffect();
    int64_t samplePosition = -1;
    if (const VstTimeInfo* time = getTimeInfo(kTransportRequest)) {
        if ((time->flags & kVstTempoValid) != 0) plugin->setTempo(time->tempo);
        samplePosition = adapters::integerFromHost(time->samplePos, -1);
        plugin->setPlaying((time->flags & kVstTransportPlaying) != 0);
    }
    plugin->setOffline(offlineLevel());
    if (!plugin->isResumed()) resume();

    if (!router.begin(frames, plugin->getInputCount(), plugin->getOutputCount())) {
        // No room for the tables of an oversized block: silence rather than stale samples.
        for (VstInt32 j = 0; j < record.numOutputs; ++j)
            if (outputs != nullptr && outputs[j] != nullptr)
                std::memset(outputs[j], 0, sizeof(float) * static_cast<std::size_t>(frames));
        return;
    }
    if (inputArrangement != nullptr && inputArrangement->numChannels == 1) {
        if (record.numInputs > 0 && inputs != nullptr) router.fanOutInput(inputs[0]);
    } else {
        router.addInputs(inputs, record.numInputs);
    }
    router.addOutputs(outputs, record.numOutputs);
    router.finish();
    plugin->process(samplePosition, router.inputs(), router.outputs(), 1, frames);
    fillUntakenOutputs(outputs, frames);

    if (!latency.polledByTimer()) checkLatencyChange();
}

// Host outputs beyond the plug-in's would keep whatever the host's buffers held: a mono
// configuration's single output is copied to them (as its single input is read from the host's
// first), any other configuration leaves them silent.
void VST2WrapperEffect::fillUntakenOutputs(float** outputs, VstInt32 frames) {
    const VstInt32 hostOutputs = getAeffect()->numOutputs;
    const int32_t pluginOutputs = plugin->getOutputCount();
    if (outputs == nullptr || pluginOutputs >= hostOutputs || frames <= 0) return;
    // The plug-in's own output buffer: the host's first, or the discard buffer when it gave none.
    const float* mono = pluginOutputs == 1 ? router.outputs()[0] : nullptr;
    const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(frames);
    for (VstInt32 j = std::max(pluginOutputs, 0); j < hostOutputs; ++j) {
        float* out = outputs[j];
        if (out == nullptr || out == mono) continue;
        if (mono != nullptr)
            std::memcpy(out, mono, bytes);
        else
            std::memset(out, 0, bytes);
    }
}

// Accumulating hosts expect the output added to what their buffers hold.
void VST2WrapperEffect::process(float** inputs, float** outputs, VstInt32 frames) {
    if (frames <= 0) return processReplacing(inputs, outputs, frames);
    const VstInt32 hostOutputs = std::min(getAeffect()->numOutputs, adapters::ChannelRouter::kMaxChannels);
    const std::size_t n = static_cast<std::size_t>(frames);
    try {
        if (accumulateBuffers.size() < static_cast<std::size_t>(hostOutputs))
            accumulateBuffers.resize(static_cast<std::size_t>(hostOutputs));
        for (VstInt32 j = 0; j < hostOutputs; ++j)
            if (accumulateBuffers[j].size() < n) accumulateBuffers[j].resize(n);
    } catch (...) {
        return;  // nothing added: the host's buffers keep what they had
    }
    for (VstInt32 j = 0; j < hostOutputs; ++j) {
        std::fill_n(accumulateBuffers[j].begin(), n, 0.0f);
        accumulatePointers[j] = accumulateBuffers[j].data();
    }
    processReplacing(inputs, accumulatePointers, frames);
    if (outputs == nullptr) return;
    for (VstInt32 j = 0; j < hostOutputs; ++j) {
        float* out = outputs[j];
        if (out == nullptr) continue;
        const float* sum = accumulateBuffers[j].data();
        for (std::size_t k = 0; k < n; ++k) out[k] += sum[k];
    }
}

// The list and its payloads live only during this call; each event is handed over at once.
VstInt32 VST2WrapperEffect::processEvents(VstEvents* events) {
    if (events == nullptr) return 0;
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = vstEventAt(events, i);
        if (event == nullptr) continue;
        if (event->type == kVstMidiType) {
            const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
            MidiEvent out{};
            out.sampleOffset = midi->deltaFrames;
            out.port = 0;
            std::memcpy(out.data, midi->midiData, sizeof midi->midiData);
            plugin->addMidiEvents(&out, 1);
        } else if (event->type == kVstSysExType) {
            const auto* sysex = reinterpret_cast<const VstMidiSysexEvent*>(event);
            if (sysex->sysexDump != nullptr && sysex->dumpBytes > 0)
                plugin->addSysExEvent(sysex->deltaFrames, 0, sysex->sysexDump, sysex->dumpBytes);
        }
    }
    return 1;
}

// ---- time information ----------------------------------------------------------------------------

bool VST2WrapperEffect::timeRequested(TimeInfo& info) {
    const int64_t continuous = info.continuousTimeSamples;  // not the host's to give here
    info = TimeInfo{};
    info.continuousTimeSamples = continuous;
    info.sampleRate = 44100.0;
    info.tempo = 120.0;
    info.timeSigNumerator = 4;
    info.timeSigDenominator = 4;
    info.frameRateFramesPerSecond = 25;

    const VstTimeInfo* time = getTimeInfo(kTimeInfoRequest);
    if (time == nullptr || !(time->sampleRate > 0.0)) return false;
    const VstInt32 flags = time->flags;
    info.state = static_cast<uint32_t>(flags) & (TIME_PLAYING | TIME_CYCLE_ACTIVE | TIME_RECORDING);
    info.sampleRate = time->sampleRate;
    info.projectTimeSamples = adapters::integerFromHost(time->samplePos, 0);
    if ((flags & kVstClockValid) != 0) {
        info.samplesToNextClock = time->samplesToNextClock;
        info.state |= TIME_CLOCK_VALID;
    }
    if ((flags & kVstNanosValid) != 0) {
        info.systemTime = adapters::integerFromHost(time->nanoSeconds, 0);
        info.state |= TIME_SYSTEM_TIME_VALID;
    }
    if ((flags & kVstCyclePosValid) != 0) {
        info.cycleStartMusic = time->cycleStartPos;
        info.cycleEndMusic = time->cycleEndPos;
        info.state |= TIME_CYCLE_VALID;
    }
    if ((flags & kVstTempoValid) != 0) {
        info.tempo = time->tempo;
        info.state |= TIME_TEMPO_VALID;
    }
    if ((flags & kVstTimeSigValid) != 0) {
        info.timeSigNumerator = time->timeSigNumerator;
        info.timeSigDenominator = time->timeSigDenominator;
        info.state |= TIME_TIME_SIG_VALID;
    }
    if ((flags & kVstPpqPosValid) != 0) {
        info.projectTimeMusic = time->ppqPos;
        info.state |= TIME_PROJECT_TIME_MUSIC_VALID;
    }
    if ((flags & kVstBarsValid) != 0) {
        info.barPositionMusic = time->barStartPos;
        info.state |= TIME_BAR_POSITION_VALID;
    }
    if ((flags & kVstSmpteValid) != 0) {
        info.state |= TIME_SMPTE_VALID;
        info.smpteOffsetSubframes = time->smpteOffset;
        for (const FrameRate& rate : kFrameRates)
            if (rate.code == time->smpteFrameRate) {
                info.frameRateFramesPerSecond = rate.framesPerSecond;
                info.frameRateFlags = rate.flags;
            }
    }
    return true;
}

}  // namespace vexo::vst2

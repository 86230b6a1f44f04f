// Rendering of the Audio Unit adapter: side chain, tempo and transport, the host's buffers mapped
// onto the plug-in's channels, the latency-aligned bypass, MIDI, and the time information the
// plug-in asks for. Everything here runs on the host's render thread and allocates nothing.
#include <cmath>
#include <cstdint>

#include "AUWrapper.h"

namespace vexo::au {

namespace {

float* bufferData(const AudioBufferList& list, UInt32 index) {
    return static_cast<float*>(list.mBuffers[index].mData);
}

struct FrameRate {
    uint32_t framesPerSecond;
    uint32_t flags;
};

// By SMPTE type, kSMPTETimeType24 to kSMPTETimeType2398.
constexpr FrameRate kFrameRates[] = {
    {24, 0},
    {25, 0},
    {30, FRAME_RATE_DROP},
    {30, 0},
    {30, FRAME_RATE_PULL_DOWN},
    {30, FRAME_RATE_PULL_DOWN | FRAME_RATE_DROP},
    {60, 0},
    {60, FRAME_RATE_PULL_DOWN},
    {60, FRAME_RATE_DROP},
    {60, FRAME_RATE_PULL_DOWN | FRAME_RATE_DROP},
    {50, 0},
    {24, FRAME_RATE_PULL_DOWN},
};

}  // namespace

OSStatus AUWrapper::Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                           UInt32 inNumberFrames) {
    samplePosition_ = adapters::integerFromHost(inTimeStamp.mSampleTime, -1);
    lastSmpte_ = inTimeStamp.mSMPTETime;
    if (plugin_->isSynth()) {
        AudioBufferList none{};
        return ProcessBufferLists(ioActionFlags, none, GetOutput(0)->GetBufferList(), inNumberFrames);
    }
    sideChainBuffers_ = nullptr;
    if (plugin_->getSideChainCount() > 0 && Inputs().GetNumberOfElements() > 1 && HasInput(1)) {
        AUInputElement* side = GetInput(1);
        if (side->PullInput(ioActionFlags, inTimeStamp, 1, inNumberFrames) == noErr)
            sideChainBuffers_ = &side->GetBufferList();
    }
    plugin_->setSideChainConnected(sideChainBuffers_ != nullptr);
    const OSStatus result = AUMIDIEffectBase::Render(ioActionFlags, inTimeStamp, inNumberFrames);
    sideChainBuffers_ = nullptr;
    return result;
}

// Plug-in input k reads host buffer map[k]; one host buffer feeds every main input (a mono track
// on a plug-in running in stereo). Side-chain channels follow the main inputs. Map entries that
// name no buffer the host gave read silence.
void AUWrapper::routeInputs(const AudioBufferList& in) {
    const UInt32 n = in.mNumberBuffers;
    const int32_t mainInputs = plugin_->getInputCount();
    for (int32_t k = 0; k < mainInputs; ++k) {
        if (n == 1) {
            router_.addInput(bufferData(in, 0));
            continue;
        }
        const auto host = static_cast<UInt32>(k < kChannelMapSize ? inputMap_[static_cast<size_t>(k)] : k);
        router_.addInput(static_cast<UInt32>(k) < n && host < n ? bufferData(in, host) : nullptr);
    }
    if (sideChainBuffers_ != nullptr)
        for (UInt32 j = 0; j < sideChainBuffers_->mNumberBuffers; ++j)
            router_.addInput(bufferData(*sideChainBuffers_, j));
}

void AUWrapper::routeOutputs(AudioBufferList& out) {
    const UInt32 m = out.mNumberBuffers;
    const int32_t outputs = plugin_->getOutputCount();
    for (int32_t k = 0; k < outputs; ++k) {
        const auto host = static_cast<UInt32>(k < kChannelMapSize ? outputMap_[static_cast<size_t>(k)] : k);
        router_.addOutput(static_cast<UInt32>(k) < m && host < m ? bufferData(out, host) : nullptr);
    }
}

OSStatus AUWrapper::ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags,
                                       const AudioBufferList& inBuffer, AudioBufferList& outBuffer,
                                       UInt32 inFramesToProcess) {
    const auto frames = static_cast<int32_t>(inFramesToProcess);
    const UInt32 sideChannels = sideChainBuffers_ != nullptr ? sideChainBuffers_->mNumberBuffers : 0;
    if (frames < 0 || !router_.begin(frames, plugin_->getInputCount() + static_cast<int32_t>(sideChannels),
                                     plugin_->getOutputCount()))
        return kAudio_MemFullError;

    Float64 tempo = 0.0;
    if (CallHostBeatAndTempo(nullptr, &tempo) == noErr) plugin_->setTempo(tempo);
    Boolean playing = false;
    Float64 sample = 0.0;
    if (CallHostTransportState(&playing, nullptr, &sample, nullptr, nullptr, nullptr) == noErr) {
        plugin_->setPlaying(playing != 0);
        samplePosition_ = adapters::integerFromHost(sample, -1);
    }

    routeInputs(inBuffer);
    routeOutputs(outBuffer);
    router_.finish();
    // Read first: a reset is rare, and the exchange is a locked write on every render.
    if (clearBypassDelay_.load(std::memory_order_acquire) &&
        clearBypassDelay_.exchange(false, std::memory_order_acq_rel))
        bypass_.clear();
    // The plug-in runs in bypass too, so its state is current when bypass ends; the bypass then
    // replaces its output with the input delayed by the latency.
    plugin_->process(samplePosition_, router_.inputs(), router_.outputs(), 1, frames);
    bypass_.run(router_.inputs(), router_.inputCount(), router_.outputs(), router_.outputCount(), frames,
                IsBypassEffect());
    checkLatency();
    ioActionFlags &= ~kAudioUnitRenderAction_OutputIsSilence;
    return noErr;
}

OSStatus AUWrapper::HandleMidiEvent(UInt8 inStatus, UInt8 inChannel, UInt8 inData1, UInt8 inData2,
                                    UInt32 inStartFrame) {
    if (!plugin_->hasMidiInput()) return noErr;
    MidiEvent event{};
    event.sampleOffset = static_cast<int32_t>(inStartFrame);
    event.port = 0;
    event.data[0] = static_cast<uint8_t>(inStatus | inChannel);
    event.data[1] = inData1;
    event.data[2] = inData2;
    plugin_->addMidiEvents(&event, 1);
    return noErr;
}

OSStatus AUWrapper::HandleSysEx(const UInt8* inData, UInt32 inLength) {
    if (inLength <= static_cast<UInt32>(INT32_MAX))
        plugin_->addSysExEvent(-1, 0, inData, static_cast<int32_t>(inLength));
    return noErr;
}

// The host's transport from its call-backs, field by field; what it does not answer keeps the
// defaults. Called from inside the plug-in's process, so nothing here may throw.
bool AUWrapper::timeRequested(TimeInfo& info) {
    info.state = 0;
    info.sampleRate = outputSampleRate();
    info.projectTimeSamples = 0;
    info.systemTime = 0;
    info.projectTimeMusic = 0.0;
    info.barPositionMusic = 0.0;
    info.cycleStartMusic = info.cycleEndMusic = 0.0;
    info.tempo = 120.0;
    info.timeSigNumerator = 4;
    info.timeSigDenominator = 4;
    info.chordKeyNote = info.chordRootNote = 0;
    info.chordMask = 0;
    info.smpteOffsetSubframes = 0;
    info.frameRateFramesPerSecond = 25;
    info.frameRateFlags = 0;
    info.samplesToNextClock = 0;

    Float64 beat = 0.0, tempo = 0.0;
    if (CallHostBeatAndTempo(&beat, &tempo) == noErr) {
        info.projectTimeMusic = beat;
        info.tempo = tempo;
        info.state |= TIME_PROJECT_TIME_MUSIC_VALID | TIME_TEMPO_VALID;
    }
    UInt32 toNextBeat = 0, denominator = 0;
    Float32 numerator = 0.0f;
    Float64 downBeat = 0.0;
    if (CallHostMusicalTimeLocation(&toNextBeat, &numerator, &denominator, &downBeat) == noErr) {
        info.timeSigNumerator =
            std::isfinite(numerator) && std::fabs(numerator) < 2.0e9f ? static_cast<int32_t>(numerator) : 0;
        info.timeSigDenominator = static_cast<int32_t>(denominator);
        info.barPositionMusic = downBeat;
        info.state |= TIME_BAR_POSITION_VALID | TIME_TIME_SIG_VALID;
    }
    Boolean playing = false, changed = false, cycling = false;
    Float64 sample = 0.0, cycleStart = 0.0, cycleEnd = 0.0;
    if (CallHostTransportState(&playing, &changed, &sample, &cycling, &cycleStart, &cycleEnd) == noErr) {
        info.projectTimeSamples = adapters::integerFromHost(sample, 0);
        info.cycleStartMusic = cycleStart;
        info.cycleEndMusic = cycleEnd;
        info.state |= TIME_CYCLE_VALID;
        if (playing) info.state |= TIME_PLAYING;
        if (cycling) info.state |= TIME_CYCLE_ACTIVE;
    }
    if (lastSmpte_.mType < std::size(kFrameRates)) {
        info.frameRateFramesPerSecond = kFrameRates[lastSmpte_.mType].framesPerSecond;
        info.frameRateFlags = kFrameRates[lastSmpte_.mType].flags;
    }
    info.state |= TIME_SMPTE_VALID;
    return true;
}

}  // namespace vexo::au

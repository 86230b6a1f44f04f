// The native render: one block per instance context, with transport, MIDI, channel maps,
// latency-aligned bypass and latency reports; and the time information the plug-in asks for.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "AaxWrapperParameters.h"
#include "aax/HostInterfaces.h"

namespace vexo::aax {
namespace {

template <typename T>
T fieldValue(void* const* context, AAX_CFieldIndex field, T fallback) {
    const void* p = context[field];
    if (p == nullptr) return fallback;
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

AAX_ITransport* transportOf(void* const* context) {
    auto* node = static_cast<AAX_IMIDINode*>(context[kFieldTransport]);
    return node != nullptr ? node->GetTransport() : nullptr;
}

// Where each MIDI input's packets were left, so a block split into pieces hands every packet
// over exactly once.
struct MidiCursor {
    uint32_t next[kMaxMidiInputs] = {};
};

int32_t indexOfEnd(const AAX_CMidiPacket& packet) {
    for (int32_t i = 0; i < 4; ++i)
        if (packet.mData[i] == 0xF7) return i;
    return -1;
}

// Packets of the piece [start, end) (the last piece also takes a time stamp equal to the block's
// frame count); packets stamped beyond the block are skipped. System exclusive messages are
// gathered across packets, bounded by the block's packets and the gathering buffer; one that
// does not end within them is dropped.
void deliverMidi(AaxWrapperParameters& object, void* const* context, MidiCursor& cursor, uint32_t start,
                 uint32_t end, uint32_t frames, bool lastPiece) {
    PluginInterface& plugin = *object.plugin;
    const int32_t inputs = std::clamp(plugin.getMidiInputCount(), 0, static_cast<int32_t>(kMaxMidiInputs));
    for (int32_t p = 0; p < inputs; ++p) {
        auto* node = static_cast<AAX_IMIDINode*>(context[kFieldFirstMidiInput + p]);
        if (node == nullptr) return;  // the later inputs get nothing either
        const AAX_CMidiStream* stream = node->GetNodeBuffer();
        if (stream == nullptr || stream->mBuffer == nullptr) continue;
        uint32_t& i = cursor.next[p];
        while (i < stream->mBufferSize) {
            const AAX_CMidiPacket& packet = stream->mBuffer[i];
            const uint32_t stamp = packet.mTimestamp;
            if (stamp > frames) {
                ++i;
                continue;
            }
            if (stamp >= end && !lastPiece) break;
            const int32_t offset = static_cast<int32_t>(stamp > start ? stamp - start : 0);
            if (packet.mData[0] != 0xF0) {
                MidiEvent event{};
                event.sampleOffset = offset;
                event.port = p;
                std::memcpy(event.data, packet.mData, std::min<uint32_t>(packet.mLength, 4));
                plugin.addMidiEvents(&event, 1);
                ++i;
                continue;
            }
            int32_t length = 0;
            bool complete = false, fits = true;
            uint32_t j = i;
            for (; j < stream->mBufferSize; ++j) {
                const AAX_CMidiPacket& part = stream->mBuffer[j];
                const int32_t endAt = indexOfEnd(part);
                const int32_t take = endAt >= 0 ? endAt + 1 : 4;
                if (fits && length + take <= kSysexBufferSize) {
                    std::memcpy(object.sysexBuffer + length, part.mData, static_cast<std::size_t>(take));
                    length += take;
                } else {
                    fits = false;
                }
                if (endAt >= 0) {
                    complete = true;
                    break;
                }
            }
            if (complete && fits) plugin.addSysExEvent(offset, p, object.sysexBuffer, length);
            i = j < stream->mBufferSize ? j + 1 : j;
        }
    }
}

// One piece of at most kMaxBlockFrames frames through the router and the plug-in.
void renderPiece(AaxWrapperParameters& object, float* const* hostIn, float* const* hostOut, int32_t sideChain,
                 int64_t position, int32_t offset, int32_t frames, bool bypassed) {
    PluginInterface& plugin = *object.plugin;
    adapters::ChannelRouter& router = object.router;
    const int32_t pluginIn = plugin.getInputCount(), pluginOut = plugin.getOutputCount();
    const int32_t inChannels = object.inputChannels, outChannels = object.outputChannels;
    auto in = [&](int32_t c) {
        return hostIn != nullptr && hostIn[c] != nullptr ? hostIn[c] + offset : nullptr;
    };
    auto out = [&](int32_t c) { return hostOut[c] != nullptr ? hostOut[c] + offset : nullptr; };
    const int32_t hostOutputs = outChannels * object.outputBuses;
    adapters::ChannelRouter& hostOrder = object.bypassChannels;
    if (!router.begin(frames, pluginIn, pluginOut) || !hostOrder.begin(frames, inChannels, hostOutputs)) {
        for (int32_t c = 0; c < hostOutputs; ++c)
            if (float* o = out(c)) std::memset(o, 0, sizeof(float) * static_cast<std::size_t>(frames));
        return;
    }
    // The bypass's tables, set aside from in-place outputs before the plug-in writes them.
    for (int32_t c = 0; c < inChannels; ++c) hostOrder.addInput(in(c));
    for (int32_t c = 0; c < hostOutputs; ++c) hostOrder.addOutput(out(c));
    hostOrder.finish();
    // The plug-in reads the same set-aside inputs, so an in-place host's block is copied once.
    auto input = [&](int32_t c) {
        return c >= 0 && c < hostOrder.inputCount() ? hostOrder.inputs()[c] : in(c);
    };

    if (pluginOut == 2) {
        if (inChannels == 1) {
            router.fanOutInput(input(0));
        } else {
            for (int32_t j = 0; j < std::min(inChannels, kChannelMapSize); ++j)
                router.addInput(input(object.inputChannelMap[j]));
        }
        for (int32_t j = 0; j < std::min(outChannels, kChannelMapSize); ++j)
            router.addOutput(out(object.outputChannelMap[j]));
    } else {
        // The host has one input stem and an output stem per bus; an empty stem maps nothing.
        if (inChannels > 0)
            for (int32_t k = 0; k < std::min({inChannels, kChannelMapSize, pluginIn}); ++k)
                router.addInput(input(object.inputChannelMap[k]));
        if (outChannels > 0)
            for (int32_t base = 0, bus = 0; base < pluginOut && bus < object.outputBuses;
                 base += outChannels, ++bus)
                for (int32_t k = 0; k < std::min(outChannels, kChannelMapSize) && base + k < pluginOut; ++k)
                    router.addOutput(out(base + object.outputChannelMap[k]));
    }
    router.finish();
    // The side chain follows the plug-in's inputs.
    if (sideChain > 0 && pluginIn >= 0 && pluginIn < adapters::ChannelRouter::kMaxChannels)
        router.inputs()[pluginIn] = in(sideChain);
    plugin.process(position >= 0 ? position + offset : position, router.inputs(), router.outputs(), 1,
                   frames);
    // Host input i to host output i, delayed by the latency; a mono input feeds both outputs of a
    // mono-to-stereo instance, as it feeds both of the plug-in's inputs.
    object.bypass.run(hostOrder.inputs(), hostOrder.inputCount(), hostOrder.outputs(),
                      hostOrder.outputCount(), frames, bypassed);
}

}  // namespace

void processProc(void* const inInstancesBegin[], const void* inInstancesEnd) {
    auto* const* end = static_cast<void* const*>(inInstancesEnd);
    for (void* const* c = inInstancesBegin; c != nullptr && c < end; ++c) {
        auto* const* context = static_cast<void* const*>(*c);
        if (context == nullptr) continue;
        auto* const* owner = static_cast<AaxWrapperParameters* const*>(context[kFieldOwner]);
        if (owner != nullptr && *owner != nullptr) renderAudio(**owner, context);
    }
}

void renderAudio(AaxWrapperParameters& object, void* const* context) {
    auto* hostIn = static_cast<float* const*>(context[kFieldAudioIn]);
    auto* hostOut = static_cast<float* const*>(context[kFieldAudioOut]);
    const int32_t frames = fieldValue<int32_t>(context, kFieldBufferLength, 0);
    if (hostOut == nullptr || frames <= 0) return;
    const bool bypassed = fieldValue<int32_t>(context, kFieldBypass, 0) != 0;
    const int64_t clock = fieldValue<int64_t>(context, kFieldClock, 0);
    PluginInterface* plugin = object.plugin;
    if (plugin == nullptr) {
        for (int32_t c = 0; c < object.outputChannels * object.outputBuses; ++c)
            if (hostOut[c] != nullptr)
                std::memset(hostOut[c], 0, sizeof(float) * static_cast<std::size_t>(frames));
        return;
    }
    if (!bypassed) object.lastContext.store(context, std::memory_order_release);

    double tempo = 120.0;
    bool playing = false;
    int64_t position = clock;
    if (AAX_ITransport* transport = transportOf(context)) {
        transport->GetCurrentTempo(&tempo);
        transport->IsTransportPlaying(&playing);
        if (playing) transport->GetCurrentNativeSampleLocation(&position);
    }
    plugin->setTempo(tempo);
    plugin->setPlaying(playing);

    // The side chain is the host input the index names; connected only when that buffer exists.
    int32_t sideChain =
        plugin->getSideChainCount() > 0 ? fieldValue<int32_t>(context, kFieldSideChain, 0) : 0;
    if (sideChain > 0 && (hostIn == nullptr || hostIn[sideChain] == nullptr)) sideChain = 0;
    plugin->setSideChainConnected(sideChain > 0);

    // The plug-in runs in bypass too, so leaving bypass plays no stale audio; the bypass then
    // replaces its output. Blocks longer than the plug-in's block size go in pieces.
    MidiCursor cursor;
    for (int32_t offset = 0; offset < frames; offset += kMaxBlockFrames) {
        const int32_t n = std::min(kMaxBlockFrames, frames - offset);
        const bool last = offset + n >= frames;
        deliverMidi(object, context, cursor, static_cast<uint32_t>(offset), static_cast<uint32_t>(offset + n),
                    static_cast<uint32_t>(frames), last);
        renderPiece(object, hostIn, hostOut, sideChain, position, offset, n, bypassed);
    }

    // A bypassed block tells the host nothing.
    if (bypassed) return;
    if (AAX_IController* controller = object.Controller()) {
        int32_t hostLatency = 0;
        if (controller->GetSignalLatency(&hostLatency) != AAX_SUCCESS) hostLatency = 0;
        const int32_t latency = plugin->getLatency();
        if (latency != hostLatency) controller->SetSignalLatency(latency);
    }
}

bool fillTimeInfo(AaxWrapperParameters& object, TimeInfo& info) {
    int64_t sample = 0, tick = 0, loopStart = 0, loopEnd = 0, barTicks = 0;
    bool playing = false, looping = false;
    double tempo = 120.0;
    int32_t numerator = 4, denominator = 4;
    uint32_t ticksPerQuarter = 960000;
    const float sampleRate = object.plugin != nullptr ? object.plugin->getSampleRate() : 44100.0f;
    void* const* context = object.lastContext.load(std::memory_order_acquire);
    if (AAX_ITransport* transport = context != nullptr ? transportOf(context) : nullptr) {
        transport->GetCurrentNativeSampleLocation(&sample);
        transport->GetCustomTickPosition(&tick, sample);
        transport->IsTransportPlaying(&playing);
        transport->GetCurrentLoopPosition(&looping, &loopStart, &loopEnd);
        transport->GetCurrentTempo(&tempo);
        transport->GetCurrentMeter(&numerator, &denominator);
        transport->GetCurrentTicksPerBeat(&ticksPerQuarter);
        int32_t bars = 1, beats = 1;
        int64_t displayTicks = 0;
        transport->GetBarBeatPosition(&bars, &beats, &displayTicks, sample);
        // Samples per beat from the tempo; without a usable tempo or rate the bar starts at 0.
        const double beatsPerSample = tempo * 0.016666666666666666 / static_cast<double>(sampleRate);
        if (std::isfinite(beatsPerSample) && beatsPerSample > 0.0) {
            const double barStart =
                std::floor(1.0 / beatsPerSample * numerator * (static_cast<double>(bars) - 1.0));
            // 64-bit: sessions run past 2^31 samples (12 hours at 48 kHz).
            constexpr double kLimit = 9.0e18;
            if (std::isfinite(barStart)) {
                const int64_t barSample = static_cast<int64_t>(std::clamp(barStart, -kLimit, kLimit));
                transport->GetCustomTickPosition(&barTicks, barSample);
            }
        }
    }
    const double perQuarter = ticksPerQuarter > 0 ? static_cast<double>(ticksPerQuarter) : 960000.0;
    info.state = (playing ? TIME_PLAYING : 0u) | (looping ? TIME_CYCLE_ACTIVE : 0u) |
                 TIME_PROJECT_TIME_MUSIC_VALID | TIME_TEMPO_VALID | TIME_BAR_POSITION_VALID |
                 TIME_CYCLE_VALID | TIME_TIME_SIG_VALID;
    info.sampleRate = sampleRate;
    info.projectTimeSamples = sample;
    info.projectTimeMusic = static_cast<double>(tick) / perQuarter;
    info.barPositionMusic = static_cast<double>(barTicks) / perQuarter;
    info.cycleStartMusic = static_cast<double>(loopStart) / perQuarter;
    info.cycleEndMusic = static_cast<double>(loopEnd) / perQuarter;
    info.tempo = tempo;
    info.timeSigNumerator = numerator;
    info.timeSigDenominator = denominator;
    return true;
}

}  // namespace vexo::aax

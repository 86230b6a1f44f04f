// VST3 audio side of the adapter: setup, parameter queues, events, transport, buffers and bypass.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "VST3WrapperEffect.h"
#include "common/EchoGuard.h"
#include "common/HostParameters.h"

namespace vexo::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;
using adapters::EchoGuard;

// applyTransport copies sizeof(TimeInfo) bytes out of the host's ProcessContext, so a size
// difference would read too far or leave part out. The check covers the size alone, so the fields
// must also be kept in the same order.
static_assert(sizeof(TimeInfo) == sizeof(ProcessContext),
              "the host's context is copied as the plug-in's record");

namespace {

// Upper limit, 1048576 frames, for the block size passed to the plug-in, so that a huge value from
// the host does not decide the buffer size.
constexpr int32 kMaxSetupFrames = 1 << 20;

// 0..1 to 0..scale, nearest with halves upward; out-of-range and NaN host values are clamped first.
int scaled(double value, double scale) {
    // Written as a negated comparison because comparisons with NaN are false, so NaN ends up at 0
    // too. For example 0.5 on a scale of 127 gives 63.5 + 0.5 = 64.
    if (!(value > 0.0)) return 0;
    if (value > 1.0) value = 1.0;
    return static_cast<int>(scale * value + 0.5);
}

// int(127 * velocity) cut toward zero, for a velocity clamped to 0..1.
uint8 velocityByte(float velocity) {
    if (!(velocity > 0.0f)) return 0;
    if (velocity > 1.0f) velocity = 1.0f;
    // Cuts where scaled rounds: a velocity of 0.5 gives 63.5 and so 63, not 64. Full velocity
    // gives 127.
    return static_cast<uint8>(static_cast<int>(127.0f * velocity));
}

}  // namespace

tresult VST3WrapperEffect::setupProcessing(ProcessSetup* setup) {
    if (setup == nullptr) return kInvalidArgument;
    if (plugin == nullptr) return kNotInitialized;
    // Refused before the plug-in sees it: only 32-bit samples are processed.
    if (canProcessSampleSize(setup->symbolicSampleSize) != kResultTrue) return kResultFalse;
    // The negated test rejects NaN along with zero and negative rates, and isfinite rejects
    // infinity. Nothing has been passed to the plug-in yet, so a bad setup leaves it unchanged.
    if (!(setup->sampleRate > 0.0) || !std::isfinite(setup->sampleRate) || setup->maxSamplesPerBlock < 1)
        return kInvalidArgument;
    // The plug-in gets the new block size, rate and mode first, so that the latency check and the
    // buffers below work from the new setup. The buffers use the block size read back from the
    // plug-in, not the host's number.
    plugin->setBlockSize(std::min(setup->maxSamplesPerBlock, kMaxSetupFrames));
    plugin->setSampleRate(static_cast<float>(setup->sampleRate));
    plugin->setOffline(setup->processMode == kOffline);
    if (latencyCheckedOnMainThread()) checkLatencyChange();
    if (!prepareBuffers(plugin->getBlockSize())) return kOutOfMemory;
    // The base stores the setup last, so currentSetup does not show one whose buffers could not be
    // prepared.
    return SingleComponentEffect::setupProcessing(setup);
}

tresult VST3WrapperEffect::process(ProcessData* data) {
    if (data == nullptr) return kInvalidArgument;
    if (plugin == nullptr) return kNotInitialized;
    if (data->symbolicSampleSize != kSample32) return kResultFalse;  // 64-bit buffers are never read as float
    if (data->numSamples < 0) return kInvalidArgument;

    plugin->setOffline(data->processMode == kOffline);
    // Parameters, events and transport reach the plug-in before the audio, so the block is
    // rendered with them. They are also applied when numSamples is 0, where the audio step is
    // skipped.
    applyParameterChanges(data->inputParameterChanges);
    applyEvents(data->inputEvents);
    int64_t samplePosition = applyTransport(data->processContext);

    // Counted wide and stopped at the limit: a host's claimed counts must not overflow the sum.
    auto tooManyChannels = [](const AudioBusBuffers* buses, int32 count) {
        if (buses == nullptr) return false;
        int64_t channels = 0;
        for (int32 b = 0; b < count; ++b) {
            // A negative count adds nothing, so it cannot hide a large one: counts of -5 and 10
            // add up to 10, not 5.
            channels += std::max(buses[b].numChannels, 0);
            if (channels > kMaxHostChannels) return true;
        }
        return false;
    };
    // Checked before the audio step, so the router is not given more than kMaxHostChannels on
    // either side.
    if (tooManyChannels(data->inputs, data->numInputs) || tooManyChannels(data->outputs, data->numOutputs))
        return kResultFalse;

    // A block of zero frames only flushes parameter changes.
    if (data->numSamples > 0 && !processAudio(*data, samplePosition)) return kOutOfMemory;
    if (latencyCheckedInAudio()) checkLatencyChange();
    return kResultOk;
}

void VST3WrapperEffect::applyParameterChanges(IParameterChanges* changes) {
    if (changes == nullptr) return;
    int32 count = changes->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        IParamValueQueue* queue = changes->getParameterData(i);
        if (queue == nullptr) continue;
        ParamID id = queue->getParameterId();
        int32 points = queue->getPointCount();
        if (id == bypassParamId || isPluginParameter(id)) {
            // Only the last point of a block counts.
            int32 offset = 0;
            ParamValue value = 0.0;
            float normalized = 0.0f;
            // The count is tested first, as an empty queue would otherwise ask for point -1. A
            // point that cannot be read or converted leaves the parameter at its old value, and
            // the loop goes on with the next queue.
            if (points <= 0 || queue->getPoint(points - 1, &offset, &value) != kResultOk ||
                !adapters::normalizedFromHost(value, &normalized))
                continue;
            if (id == bypassParamId) {
                // Bypass is a switch: every accepted value above 0 turns it on, so 0.01 does and
                // 0.0 does not. processAudio reads the flag later in the same block.
                bypassed.store(value > 0.0, std::memory_order_relaxed);
            } else {
                EchoGuard guard(hostSetDepth);
                plugin->setParameter(static_cast<int32_t>(id), normalized);
            }
        } else if (isControllerParameter(id)) {
            // Controller ids follow the plug-in's parameters, so subtracting the count gives an
            // index from 0: with 10 parameters, id 12 is controller index 2.
            applyControllerQueue(queue, id - static_cast<ParamID>(parameterCount));
        }
    }
}

// Splits the index k into port, channel and controller, with the controller running fastest. An
// index of kControllersPerChannel + 1 is channel 1, controller 1. The modulo 16 keeps the channel
// in 0..15, so adding it to a status byte cannot spill into the message type.
void VST3WrapperEffect::applyControllerQueue(IParamValueQueue* queue, uint32 k) {
    int32 port = static_cast<int32>(k / kControllersPerMidiInput);
    uint8 channel = static_cast<uint8>((k / kControllersPerChannel) % 16);
    uint32 controller = k % kControllersPerChannel;
    int32 points = queue->getPointCount();
    // Unlike a plug-in parameter, a controller sends every readable point as its own MIDI event
    // with its own sample offset, so a sweep within the block is kept.
    for (int32 p = 0; p < points; ++p) {
        int32 offset = 0;
        ParamValue value = 0.0;
        if (queue->getPoint(p, &offset, &value) != kResultOk) continue;
        MidiEvent event{};
        event.sampleOffset = offset;
        event.port = port;
        // Numbers below 128 are MIDI control changes and are sent under their own number; channel
        // 2 gives the status byte 0xB2.
        if (controller < 128) {
            event.data[0] = static_cast<uint8>(0xB0 + channel);
            event.data[1] = static_cast<uint8>(controller);
            event.data[2] = static_cast<uint8>(scaled(value, 127.0));
        } else if (controller == kAfterTouch) {
            // Channel pressure has a single data byte, so the third byte stays 0 from the
            // initialization.
            event.data[0] = static_cast<uint8>(0xD0 + channel);
            event.data[1] = static_cast<uint8>(scaled(value, 127.0));
        } else {
            // Pitch bend has 14 bits, sent low 7 bits first. A value of 0.5 gives 8192, sent as 0
            // and 64, which is the MIDI centre; 1.0 gives 16383, sent as 127 and 127. This branch
            // takes all controllers that the two above do not.
            int bend = scaled(value, 16383.0);
            event.data[0] = static_cast<uint8>(0xE0 + channel);
            event.data[1] = static_cast<uint8>(bend & 0x7F);
            event.data[2] = static_cast<uint8>(bend >> 7);
        }
        plugin->addMidiEvents(&event, 1);
    }
}

void VST3WrapperEffect::applyEvents(IEventList* events) {
    if (events == nullptr) return;
    int32 count = events->getEventCount();
    for (int32 i = 0; i < count; ++i) {
        // A fresh record for each event, and a failed read is skipped, so no data from the
        // previous event is sent again.
        Event e{};
        if (events->getEvent(i, &e) != kResultOk) continue;
        MidiEvent event{};
        event.sampleOffset = e.sampleOffset;
        // The event bus index becomes the MIDI port, the same numbering that applyControllerQueue
        // derives from k.
        event.port = e.busIndex;
        switch (e.type) {
            case Event::kNoteOnEvent:
                // The mask keeps the channel within the low four bits: channel 3 gives 0x93.
                event.data[0] = static_cast<uint8>(0x90 + (e.noteOn.channel & 0xF));
                event.data[1] = static_cast<uint8>(e.noteOn.pitch & 0xFF);
                event.data[2] = velocityByte(e.noteOn.velocity);
                plugin->addMidiEvents(&event, 1);
                break;
            case Event::kNoteOffEvent:
                event.data[0] = static_cast<uint8>(0x80 + (e.noteOff.channel & 0xF));
                event.data[1] = static_cast<uint8>(e.noteOff.pitch & 0xFF);
                event.data[2] = velocityByte(e.noteOff.velocity);
                plugin->addMidiEvents(&event, 1);
                break;
            case Event::kDataEvent:
                // The size is unsigned but is passed on as int32_t, so sizes above INT32_MAX are
                // dropped before the cast could make them negative.
                if (e.data.bytes != nullptr && e.data.size <= static_cast<uint32>(INT32_MAX))
                    plugin->addSysExEvent(e.sampleOffset, e.busIndex, e.data.bytes,
                                          static_cast<int32_t>(e.data.size));
                break;
            // Other event types are ignored.
            default: break;
        }
    }
}

int64_t VST3WrapperEffect::applyTransport(const ProcessContext* context) {
    // Without a context there is no position, which -1 stands for; timeInfo, tempo and playing
    // state keep their values from the last block that had one.
    if (context == nullptr) return -1;
    std::memcpy(&timeInfo, context, sizeof(TimeInfo));
    // The tempo field counts only when the host flags it as valid; otherwise the plug-in keeps its
    // last tempo.
    if ((context->state & ProcessContext::kTempoValid) != 0) plugin->setTempo(context->tempo);
    plugin->setPlaying((context->state & ProcessContext::kPlaying) != 0);
    return context->projectTimeSamples;
}

// False only when the channel tables could not grow for a block larger than announced.
bool VST3WrapperEffect::processAudio(ProcessData& data, int64_t samplePosition) {
    const int32 frames = data.numSamples;
    // The router must be started before channels are added and finished before inputs() and
    // outputs() are used for the plug-in.
    if (!router.begin(frames, plugin->getInputCount(), plugin->getOutputCount())) return false;

    // Inputs: one mono host channel feeds every plug-in input; otherwise bus by bus.
    if (data.inputs != nullptr && data.numInputs == 1 && data.inputs[0].numChannels == 1 &&
        data.inputs[0].channelBuffers32 != nullptr && data.inputs[0].channelBuffers32[0] != nullptr) {
        // Applies only to a single bus with a single channel. With a second bus, even a mono one,
        // the channels are added in bus order instead.
        router.fanOutInput(data.inputs[0].channelBuffers32[0]);
    } else if (data.inputs != nullptr) {
        for (int32 b = 0; b < data.numInputs; ++b)
            router.addInputs(data.inputs[b].channelBuffers32, data.inputs[b].numChannels);
    }
    if (data.outputs != nullptr) {
        for (int32 b = 0; b < data.numOutputs; ++b) {
            AudioBusBuffers& bus = data.outputs[b];
            router.addOutputs(bus.channelBuffers32, bus.numChannels);
            // A set bit would tell the host that the channel is silent and may be skipped, so the
            // flags are cleared for outputs that are about to be written.
            bus.silenceFlags = 0;
        }
    }
    router.finish();

    // The plug-in runs in bypass too, so its state is current when bypass ends; the bypass then
    // replaces its output with the input delayed by the latency.
    if (plugin->getSideChainCount() > 0) {
        const auto& buses = audioInputBuses();
        // Needs both sides: the host must deliver a second input bus in this block and have
        // activated it. The size test must come before buses[1] is read.
        plugin->setSideChainConnected(data.numInputs >= 2 && buses.size() >= 2 && buses[1].active);
    }
    plugin->process(samplePosition, router.inputs(), router.outputs(), 1, frames);
    // Must follow the plug-in's process, whose output it may overwrite. The flag is read once
    // here, so a block is handled with one bypass state throughout.
    bypassDelay.run(router.inputs(), router.inputCount(), router.outputs(), router.outputCount(), frames,
                    bypassed.load(std::memory_order_relaxed));
    return true;
}

}  // namespace vexo::vst3

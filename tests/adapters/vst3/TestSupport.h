// Shared helpers of the VST3 adapter tests: a recording component handler and a fake run loop.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "vst3/Interfaces.h"
#include "vst3host/HostObjects.h"

namespace vexo::testing {

namespace sb = Steinberg;
namespace vst = Steinberg::Vst;

// Plays the host's side for the adapter tests: RecordingHandler logs edit and restart calls as
// HandlerCall records until take() empties the log, FakeRunLoop holds one timer for the test to
// fire, and StereoBlock feeds audio. The handler and the run loop count references but do not
// delete themselves at zero, so the test owns them, must keep them alive while the plug-in holds a
// pointer, and can read references() to see whether they were given back.
struct HandlerCall {
    std::string what;  // "begin", "perform", "end", "restart"
    sb::uint32 id;     // parameter id, or the restart flags
    double value;
    bool operator==(const HandlerCall&) const = default;
};

class RecordingHandler : public vst::IComponentHandler {
public:
    sb::tresult queryInterface(const sb::TUID iid, void** obj) override {
        if (obj == nullptr) return sb::kInvalidArgument;
        *obj = nullptr;
        // Only these two identifiers are answered. A refused query leaves *obj null, and a granted
        // one adds a reference that the caller must release.
        if (!sb::iidEqual(iid, vst::IComponentHandler::iid) && !sb::iidEqual(iid, sb::FUnknown::iid))
            return sb::kNoInterface;
        *obj = this;
        addRef();
        return sb::kResultOk;
    }
    sb::uint32 addRef() override { return refs.add(); }
    sb::uint32 release() override { return refs.drop(); }
    sb::tresult beginEdit(vst::ParamID id) override { return record("begin", id, 0.0); }
    sb::tresult performEdit(vst::ParamID id, vst::ParamValue v) override { return record("perform", id, v); }
    sb::tresult endEdit(vst::ParamID id) override { return record("end", id, 0.0); }
    sb::tresult restartComponent(sb::int32 flags) override {
        // The flags travel in the id field, so a restart is compared like any other call.
        return record("restart", static_cast<sb::uint32>(flags), 0.0);
    }

    std::vector<HandlerCall> take() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<HandlerCall> out;
        // Swapping under the lock puts a call from another thread either in this batch or in the
        // next one, so none is lost or returned twice.
        out.swap(calls);
        return out;
    }
    int count(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const auto& c : calls) n += c.what == what;
        return n;
    }
    sb::uint32 references() const { return refs.value(); }

private:
    sb::tresult record(const char* what, sb::uint32 id, double v) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({what, id, v});
        return sb::kResultOk;
    }
    std::mutex mutex;
    std::vector<HandlerCall> calls;
    vst3host::HostRefCount refs;
};

class FakeRunLoop : public sb::Linux::IRunLoop {
public:
    sb::tresult queryInterface(const sb::TUID, void** obj) override {
        if (obj) *obj = nullptr;
        return sb::kNoInterface;
    }
    sb::uint32 addRef() override { return refs.add(); }
    sb::uint32 release() override { return refs.drop(); }
    sb::tresult registerEventHandler(sb::Linux::IEventHandler*, sb::Linux::FileDescriptor) override {
        return sb::kNotImplemented;
    }
    sb::tresult unregisterEventHandler(sb::Linux::IEventHandler*) override { return sb::kNotImplemented; }
    // Holds one timer at a time, with a reference on its handler. Nothing fires by itself: the
    // test calls the handler through the public timer field.
    sb::tresult registerTimer(sb::Linux::ITimerHandler* handler, sb::Linux::TimerInterval ms) override {
        timer = handler;
        interval = ms;
        if (handler) handler->addRef();
        return sb::kResultOk;
    }
    sb::tresult unregisterTimer(sb::Linux::ITimerHandler* handler) override {
        // Once a handler is unregistered, timer is null, so giving the same handler a second time
        // is refused and its reference is not dropped twice.
        if (handler != timer) return sb::kInvalidArgument;
        timer->release();
        timer = nullptr;
        return sb::kResultOk;
    }
    sb::Linux::ITimerHandler* timer = nullptr;
    sb::Linux::TimerInterval interval = 0;
    sb::uint32 references() const { return refs.value(); }

private:
    vst3host::HostRefCount refs;
};

// A stereo block of constant input through the first buses, processed in place, as the audio
// thread of a host runs it again and again.
class StereoBlock {
public:
    explicit StereoBlock(sb::int32 frames) : left(size_t(frames), 0.5f), right(size_t(frames), -0.5f) {
        channels[0] = left.data();
        channels[1] = right.data();
        bus.numChannels = 2;
        bus.channelBuffers32 = channels;
        data.numSamples = frames;
        data.numInputs = data.numOutputs = 1;
        // Input and output are the same bus, so the result of one call is the input of the next.
        // The records point into this object's own members, so it must stay where it was built.
        data.inputs = data.outputs = &bus;
    }
    sb::tresult process(vst::IAudioProcessor& processor, vst::IParameterChanges* changes) {
        data.inputParameterChanges = changes;
        return processor.process(&data);
    }

private:
    std::vector<float> left, right;
    float* channels[2] = {};
    vst::AudioBusBuffers bus{};
    vst::ProcessData data{};
};

}  // namespace vexo::testing

// The host side of the VST2 adapter tests: a C host callback that records every call and
// answers from a script, and an effect handle driven only through the AEffect record.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vst2/AEffect.h"
#include "vst2/Records.h"

namespace vst2test {

// The published opcode numbers, spelled out so the tests check them instead of our names.
namespace op {
constexpr VstInt32 Open = 0, Close = 1, SetProgram = 2, GetProgram = 3, SetProgramName = 4,
                   GetProgramName = 5, GetParamLabel = 6, GetParamDisplay = 7, GetParamName = 8,
                   SetSampleRate = 10, SetBlockSize = 11, MainsChanged = 12, EditGetRect = 13, EditOpen = 14,
                   EditClose = 15, EditIdle = 19, Identify = 22, GetChunk = 23, SetChunk = 24,
                   ProcessEvents = 25, CanBeAutomated = 26, String2Parameter = 27, GetProgramNameIndexed = 29,
                   GetInputProperties = 33, GetOutputProperties = 34, GetPlugCategory = 35,
                   SetSpeakerArrangement = 42, SetBypass = 44, GetEffectName = 45, GetVendorString = 47,
                   GetProductString = 48, GetVendorVersion = 49, CanDo = 51, GetTailSize = 52, Idle = 53,
                   GetVstVersion = 58, EditKeyDown = 59, EditKeyUp = 60, SetEditKnobMode = 61,
                   GetSpeakerArrangement = 69, StartProcess = 71, StopProcess = 72;
}  // namespace op
namespace master {
constexpr VstInt32 Automate = 0, Version = 1, WantMidi = 6, GetTime = 7, IOChanged = 13,
                   GetCurrentProcessLevel = 23, GetVendorString = 32, GetProductString = 33, BeginEdit = 43,
                   EndEdit = 44;
}  // namespace master

struct HostCall {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
    bool withEffect;
    std::thread::id thread;
};

// One scripted host at a time (the callback has no context of its own); safe to call from
// several threads at once.
class ScriptedHost {
public:
    ScriptedHost() { current() = this; }
    ~ScriptedHost() { current() = nullptr; }
    ScriptedHost(const ScriptedHost&) = delete;
    ScriptedHost& operator=(const ScriptedHost&) = delete;

    // The script. Answers per opcode (audioMasterVersion answers 2400 unless told otherwise).
    std::map<VstInt32, VstIntPtr> answers{{master::Version, 2400}};
    std::string vendor, product;        // written for audioMasterGetVendorString / GetProductString
    const VstTimeInfo* time = nullptr;  // answered to audioMasterGetTime when set

    static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                              float opt) {
        ScriptedHost* host = current();
        if (host == nullptr) return 0;
        std::lock_guard<std::mutex> lock(host->mutex);
        host->log.push_back({opcode, index, value, opt, effect != nullptr, std::this_thread::get_id()});
        // Hosts answer 1 for a string they wrote.
        const std::string* text = opcode == master::GetVendorString    ? &host->vendor
                                  : opcode == master::GetProductString ? &host->product
                                                                       : nullptr;
        if (text != nullptr && ptr != nullptr && !text->empty()) {
            std::memcpy(ptr, text->c_str(), text->size() + 1);
            return 1;
        }
        if (opcode == master::GetTime) return reinterpret_cast<VstIntPtr>(host->time);
        auto a = host->answers.find(opcode);
        return a != host->answers.end() ? a->second : 0;
    }

    std::vector<HostCall> calls() {
        std::lock_guard<std::mutex> lock(mutex);
        return log;
    }
    std::vector<HostCall> callsOf(VstInt32 opcode) {
        std::vector<HostCall> of;
        for (const HostCall& c : calls())
            if (c.opcode == opcode) of.push_back(c);
        return of;
    }
    int count(VstInt32 opcode) { return static_cast<int>(callsOf(opcode).size()); }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        log.clear();
    }

private:
    static ScriptedHost*& current() {
        static ScriptedHost* host = nullptr;
        return host;
    }
    std::mutex mutex;
    std::vector<HostCall> log;
};

// An effect as a host holds it: the record, its dispatcher and process entries.
class Effect {
public:
    explicit Effect(AEffect* effect) : e(effect) {}
    ~Effect() { close(); }
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    AEffect* operator->() const { return e; }
    AEffect* get() const { return e; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) const {
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }
    void close() {
        if (e != nullptr) dispatch(op::Close);
        e = nullptr;
    }
    // Opens the effect and sets it up as Linux hosts do before processing.
    void start(float rate = 44100.0f, VstInt32 block = 512, bool resume = true) const {
        dispatch(op::Open);
        dispatch(op::SetSampleRate, 0, 0, nullptr, rate);
        dispatch(op::SetBlockSize, 0, block);
        if (resume) dispatch(op::MainsChanged, 0, 1);
    }
    void replacing(std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out,
                   VstInt32 frames) const {
        std::vector<float*> ip, opn;
        for (auto& c : in) ip.push_back(c.data());
        for (auto& c : out) opn.push_back(c.data());
        e->processReplacing(e, ip.data(), opn.data(), frames);
    }
    float parameter(VstInt32 index) const { return e->getParameter(e, index); }
    std::string text(VstInt32 opcode, VstInt32 index = 0) const {
        char buffer[512] = {};
        dispatch(opcode, index, 0, buffer);
        return buffer;
    }

private:
    AEffect* e;
};

using Channels = std::vector<std::vector<float>>;

// A signal below full scale, different in every sample and channel.
inline Channels testSignal(int channels, int frames, float scale = 0.4f) {
    Channels s(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames)));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            s[c][i] = scale * static_cast<float>((i * 37 + c * 11) % 199 - 99) / 99.0f;
    return s;
}

}  // namespace vst2test

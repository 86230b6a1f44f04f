// Engine that drives the plug-in through its VST2 module: dlopen, VSTPluginMain with a host
// callback, the dispatcher's lifecycle, parameter and chunk opcodes, and processReplacing.
#include "VST2Engine.h"

#include <dlfcn.h>

#include <cstring>

#include "BundleLocation.h"
#include "vexo/PluginInterface.h"
#include "vst2/AEffect.h"
#include "vst2/Records.h"

namespace vexo::host {
namespace {

// Loads a shared library, obtains its effect structure and turns each engine call into a
// dispatcher opcode or a direct call through that structure. The flow is open, then optional
// parameter and state calls, then start, then process for each block, with the destructor
// unwinding whatever was reached. A second plug-in object, meta_, made from the host's own
// toolkit, supplies ids and unit-aware texts and judges states, but never processes audio. The
// time record is shared by the whole process: process writes it and the callback hands out its
// address.
constexpr char kHostName[] = "vexo-host";

// The transport the host reports: stopped, offline, at the block's position.
struct HostState {
    VstTimeInfo time{};
};
// Kept outside the engine because the callback is a plain function with no engine pointer, and
// static so that the address it returns stays valid. All engines of this kind in the process share
// it.
HostState hostState;

// Answers what a rendering host knows; everything else is "not supported".
VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
    switch (opcode) {
        case audioMasterVersion: return kVstVersion;
        case audioMasterGetTime: return reinterpret_cast<VstIntPtr>(&hostState.time);
        case audioMasterGetCurrentProcessLevel: return kVstProcessLevelOffline;
        case audioMasterGetVendorString:
        case audioMasterGetProductString:
            if (ptr == nullptr) return 0;
            // Copies the terminating zero as well, 10 bytes in all.
            std::memcpy(ptr, kHostName, sizeof kHostName);
            return 1;
        default: return 0;
    }
}

class Vst2Engine final : public HostEngine {
public:
    bool open(const std::string& path, std::string* error) {
        // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a render;
        // RTLD_LOCAL keeps the module's symbols from resolving those of libraries loaded later.
        module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module_ == nullptr) {
            // dlerror may return null, and a std::string must not be assigned from a null pointer.
            const char* why = dlerror();
            *error = why != nullptr ? why : "dlopen failed";
            return false;
        }
        using Entry = AEffect* (*)(audioMasterCallback);
        auto entry = reinterpret_cast<Entry>(dlsym(module_, "VSTPluginMain"));
        // Falls back to the older entry point name, which some VST2 modules export instead.
        if (entry == nullptr) entry = reinterpret_cast<Entry>(dlsym(module_, "main"));
        if (entry == nullptr) {
            *error = "the module has no VSTPluginMain";
            return false;
        }
        // The module may call hostCallback during this call, before effect_ is set, so the
        // callback must not depend on the engine.
        effect_ = entry(hostCallback);
        if (effect_ == nullptr || effect_->magic != kEffectMagic) {
            // Cleared so that the destructor does not send effClose through a structure that
            // failed the magic check.
            effect_ = nullptr;
            *error = "the module made no VST2 effect";
            return false;
        }
        dispatch(effOpen);
        // A VST2 module carries neither parameter ids nor texts without unit; the host's own copy
        // of the toolkit answers those, and only those.
        meta_ = dynamic_cast<PluginInterfaceExt*>(createToolkitPlugin());
        return true;
    }

    // Works from any point at which open or start stopped: each step tests what was reached.
    // Processing stops before the mains go off, and the effect closes before its library is
    // unloaded, since the dispatcher's code lives in that library.
    ~Vst2Engine() override {
        if (effect_ != nullptr) {
            if (started_) {
                dispatch(effStopProcess);
                dispatch(effMainsChanged, 0, 0);
            }
            dispatch(effClose);
        }
        if (meta_ != nullptr) meta_->destroy();
        if (module_ != nullptr) dlclose(module_);
    }

    std::string name() override { return text(effGetEffectName, 0); }
    int parameterCount() override { return effect_->numParams; }
    std::string parameterName(int index) override { return valid(index) ? text(effGetParamName, index) : ""; }
    // The index is passed to meta_ unchanged, so the module and the host's toolkit must number
    // their parameters alike.
    std::string parameterId(int index) override {
        const char* id = valid(index) && meta_ != nullptr ? meta_->getParameterId(index) : nullptr;
        return id != nullptr ? id : "";
    }
    std::string parameterText(int index) override {
        return valid(index) ? text(effGetParamDisplay, index) : "";
    }
    std::string parameterEditText(int index) override {
        if (!valid(index) || meta_ == nullptr) return parameterText(index);
        char edit[256] = "";
        // The value comes from the loaded effect and only the formatting from meta_, whose own
        // parameter values are not kept in step.
        meta_->getParameterEditText(index, effect_->getParameter(effect_, index), edit);
        return edit;
    }
    bool setParameterFromText(int index, const std::string& value) override {
        // A zero answer means the text was refused. The cast is needed because the dispatcher
        // takes a plain void pointer.
        return valid(index) && dispatch(effString2Parameter, index, 0, const_cast<char*>(value.c_str())) != 0;
    }

    // VST 2.4 has no host bypass of its own: the adapter offers none.
    bool setBypass(bool, std::string* error) override {
        *error = "the vst2 loader has no bypass (use --loader vst3)";
        return false;
    }

    bool start(double sampleRate, int channels, int maxBlock, std::string* error) override {
        VstSpeakerArrangement arrangement{};
        // Any count but 1 is labelled stereo here, which does no harm: the test below refuses
        // counts other than 1 and 2 before the arrangement is sent.
        arrangement.type = channels == 1 ? kSpeakerArrMono : kSpeakerArrStereo;
        arrangement.numChannels = channels;
        if ((channels != 1 && channels != 2) ||
            dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&arrangement), &arrangement) ==
                0) {
            *error = "unsupported channel count " + std::to_string(channels) + " (the plug-in takes 1 or 2)";
            return false;
        }
        channels_ = channels;
        // Rate and block size are sent while the effect is still switched off; effMainsChanged
        // with value 1 comes after them.
        dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
        dispatch(effSetBlockSize, 0, maxBlock);
        // The module's pins beyond the file's channels read silence and write into a discard buffer.
        silence_.assign(static_cast<size_t>(maxBlock), 0.0f);
        // The pointer tables below hold the addresses of these two buffers, so neither may be
        // resized without refilling the tables.
        discard_.assign(static_cast<size_t>(maxBlock), 0.0f);
        // For a mono file and a module with two inputs, the table has two entries: process
        // replaces entry 0 with each block's channel, and entry 1 keeps pointing at silence. The
        // larger of the two counts is used so that process can also write channels_ entries when
        // the module has fewer pins.
        inputs_.assign(static_cast<size_t>(std::max(effect_->numInputs, channels)), silence_.data());
        outputs_.assign(static_cast<size_t>(std::max(effect_->numOutputs, channels)), discard_.data());
        dispatch(effMainsChanged, 0, 1);
        dispatch(effStartProcess);
        // From here on the destructor must send the stop and mains-off pair before effClose.
        started_ = true;
        return true;
    }
    int latency() override { return effect_->initialDelay; }
    void process(float** inputs, float** outputs, int frames) override {
        for (int c = 0; c < channels_; ++c) {
            inputs_[static_cast<size_t>(c)] = inputs[c];
            outputs_[static_cast<size_t>(c)] = outputs[c];
        }
        // Set before the audio call, because the effect may ask for the time from inside it.
        hostState.time.samplePos = static_cast<double>(position_);
        effect_->processReplacing(effect_, inputs_.data(), outputs_.data(), frames);
        position_ += frames;
    }

    // The bare chunk, as a VST2 host keeps it in a project or preset.
    bool saveState(std::vector<uint8_t>* out, std::string* error) override {
        void* data = nullptr;
        const VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
        // Unlike a plain byte copy, an empty chunk counts as a failure here.
        if (size <= 0 || data == nullptr) {
            *error = "the plug-in did not save its state";
            return false;
        }
        const auto* bytes = static_cast<const uint8_t*>(data);
        // The chunk's memory belongs to the effect, so it is copied and not freed.
        out->assign(bytes, bytes + size);
        return true;
    }
    // Also takes a VST3 component state: the chunk behind its 'Size' header.
    bool loadState(const std::vector<uint8_t>& in, std::string* error) override {
        // A copy, because effSetChunk takes a writable pointer while the caller's bytes are const.
        std::vector<uint8_t> chunk = in;
        // The header is the four letters and a 4-byte little-endian length: bytes 64, 0, 0, 0
        // announce a 64-byte chunk. Anything without it is taken as a bare chunk.
        if (chunk.size() >= 8 && std::memcmp(chunk.data(), "Size", 4) == 0) {
            uint32_t length = 0;
            for (int i = 0; i < 4; ++i)
                length |= static_cast<uint32_t>(chunk[4 + static_cast<size_t>(i)]) << (8 * i);
            // The size is at least 8 here, so the subtraction cannot wrap. A 72-byte input allows
            // a length of up to 64; bytes after the announced length are ignored.
            if (length > chunk.size() - 8) return refuse(error);
            chunk.assign(in.begin() + 8, in.begin() + 8 + length);
        }
        // effSetChunk has no answer; the same product's reader tells whether the chunk is taken.
        if (meta_ != nullptr && !meta_->loadState(chunk.data(), static_cast<int32_t>(chunk.size())))
            return refuse(error);
        // Reached only when meta_ took the same bytes or there is no meta_; in the latter case a
        // refusal by the module goes unnoticed and the result is still true.
        dispatch(effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), chunk.data());
        return true;
    }

private:
    static bool refuse(std::string* error) {
        *error = "the plug-in refused the state";
        return false;
    }
    // Needs a non-null effect_, so it may be called only after open has obtained the effect.
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) {
        return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
    }
    std::string text(VstInt32 opcode, VstInt32 index) {
        char buffer[kVstTextScratchBytes] = {};
        dispatch(opcode, index, 0, buffer);
        // Ends the text even if the effect filled the buffer to its last byte.
        buffer[sizeof buffer - 1] = 0;
        return buffer;
    }
    // Guards the calls that take an index, since the effect itself may not check its range.
    bool valid(int index) const { return index >= 0 && index < effect_->numParams; }

    void* module_ = nullptr;
    AEffect* effect_ = nullptr;
    PluginInterfaceExt* meta_ = nullptr;
    std::vector<float> silence_, discard_;
    std::vector<float*> inputs_, outputs_;
    int channels_ = 0;
    int64_t position_ = 0;
    bool started_ = false;
};

}  // namespace

std::unique_ptr<HostEngine> createVst2Engine(const std::string& modulePath, std::string* error) {
#ifdef VEXO_BUILT_VST2_MODULE
    const char* built = VEXO_BUILT_VST2_MODULE;
#else
    // With no module path compiled in, there is no built module to fall back on.
    const char* built = nullptr;
#endif
    return openBundleEngine<Vst2Engine>(modulePath, "Vexo Limiter.so", built, "VST2", error,
                                        BundleForm::File);
}

}  // namespace vexo::host

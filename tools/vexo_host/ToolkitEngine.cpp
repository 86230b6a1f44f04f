// Engine that makes the plug-in through its exported toolkit factory, createToolkitPlugin.
#include "ToolkitEngine.h"

#include <cstring>

#include "vexo/PluginInterface.h"

namespace vexo::host {
namespace {

// Drives a plug-in object directly through its C++ interface, with no module or format adapter
// between. Construction takes ownership of the plug-in, start configures and resumes it, and
// process then feeds it blocks while position_ counts the frames passed so far. Parameter and
// state calls go straight to the same object. The destructor undoes start if needed and destroys
// the plug-in, so a raw pointer handed out by the factory function is valid only while the engine
// lives.
class ToolkitEngine final : public HostEngine {
public:
    explicit ToolkitEngine(PluginInterface* plugin) : plugin_(plugin) {}
    ~ToolkitEngine() override {
        // An engine that was never started, or whose start failed, may not be resumed, so the
        // plug-in itself is asked before it is suspended.
        if (plugin_->isResumed()) plugin_->suspend();
        destroyPlugin(plugin_);
    }

    std::string name() override {
        const char* n = plugin_->getName();
        return n ? n : "";
    }
    int parameterCount() override { return plugin_->getParameterCount(); }
    std::string parameterName(int index) override {
        const char* n = plugin_->getParameterName(index);
        return n ? n : "";
    }
    std::string parameterId(int index) override {
        // Ids belong to the extended interface; a plug-in without it yields an empty id rather
        // than an error.
        auto* ext = dynamic_cast<PluginInterfaceExt*>(plugin_);
        const char* id = ext ? ext->getParameterId(index) : nullptr;
        return id ? id : "";
    }
    std::string parameterText(int index) override {
        // Starts as an empty string, so the result is empty if the plug-in writes nothing.
        char text[256] = "";
        plugin_->getParameterText(index, plugin_->getParameter(index), text);
        return text;
    }
    std::string parameterEditText(int index) override {
        char text[256] = "";
        plugin_->getParameterEditText(index, plugin_->getParameter(index), text);
        return text;
    }
    bool setParameterFromText(int index, const std::string& text) override {
        const float value = plugin_->parseParameterText(index, text.c_str());
        // Exactly -1 is the parser's refusal; returning before setParameter keeps the old value.
        if (value == -1.0f) return false;
        plugin_->setParameter(index, value);
        return true;
    }
    // The plug-in contract has no bypass of its own: bypass belongs to a format's adapter.
    bool setBypass(bool, std::string* error) override {
        *error = "the toolkit loader has no bypass (use --loader vst3)";
        return false;
    }
    bool start(double sampleRate, int channels, int maxBlock, std::string* error) override {
        // Counts other than 1 and 2 give mask 0, which is refused before the plug-in is asked.
        const SpeakerMask mask = channels == 1 ? kSpeakerMono : channels == 2 ? kSpeakerStereo : 0;
        if (!mask || !plugin_->isChannelConfigSupported(mask, mask, 1)) {
            *error = "unsupported channel count " + std::to_string(channels) + " (the plug-in takes 1 or 2)";
            return false;
        }
        // Channels, rate, block size and offline mode are all set before resume, so the plug-in
        // starts with its final configuration.
        plugin_->setChannelConfig(mask, mask, 1);
        plugin_->setSampleRate(static_cast<float>(sampleRate));
        plugin_->setBlockSize(maxBlock);
        plugin_->setOffline(true);
        return plugin_->resume();
    }
    int latency() override { return plugin_->getLatency(); }
    void process(float** inputs, float** outputs, int frames) override {
        plugin_->process(position_, inputs, outputs, 1, frames);
        position_ += frames;
    }

    bool saveState(std::vector<uint8_t>* out, std::string* error) override {
        void* chunk = nullptr;
        const int32_t size = plugin_->saveState(&chunk);
        // Size 0 without a buffer is accepted and gives an empty state; a negative size, or a
        // positive one without a buffer, is a failure.
        if (size < 0 || (size > 0 && !chunk)) {
            plugin_->freeBuffer(chunk);
            *error = "the plug-in gave no state";
            return false;
        }
        const auto* bytes = static_cast<const uint8_t*>(chunk);
        out->assign(bytes, bytes + size);
        // The buffer came from the plug-in, so it goes back through freeBuffer, after the bytes
        // are copied out; the failure path returns it as well.
        plugin_->freeBuffer(chunk);
        return true;
    }
    bool loadState(const std::vector<uint8_t>& in, std::string* error) override {
        if (!plugin_->loadState(in.data(), static_cast<int32_t>(in.size()))) {
            *error = "the plug-in refused the state";
            return false;
        }
        return true;
    }

private:
    PluginInterface* plugin_;
    int64_t position_ = 0;
};

}  // namespace

std::unique_ptr<HostEngine> createToolkitEngine(std::string* error, PluginInterface** pluginOut) {
    PluginInterface* plugin = createToolkitPlugin();
    if (!plugin) {
        *error = "the plug-in factory returned no plug-in";
        return nullptr;
    }
    // The caller gets a second, non-owning pointer; the engine returned below destroys the
    // plug-in.
    if (pluginOut) *pluginOut = plugin;
    return std::make_unique<ToolkitEngine>(plugin);
}

}  // namespace vexo::host

// The seam between the command-line host and the plug-in it drives: one engine per way of loading.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexo::host {

// What the host needs of a loaded effect, independent of how it was loaded.
class HostEngine {
public:
    virtual ~HostEngine() = default;

    virtual std::string name() = 0;
    virtual int parameterCount() = 0;
    virtual std::string parameterName(int index) = 0;
    virtual std::string parameterId(int index) = 0;
    // Display text with unit, and without unit, of the parameter's current value.
    virtual std::string parameterText(int index) = 0;
    virtual std::string parameterEditText(int index) = 0;
    // Sets the parameter from its own display text; false when the text does not parse.
    virtual bool setParameterFromText(int index, const std::string& text) = 0;
    // Bypasses the plug-in through the loader's own bypass path, from the first block on; false
    // (with a message) when the loader has none.
    virtual bool setBypass(bool on, std::string* error) = 0;
    // Configures channels and rate and starts processing; false (with a message) when refused.
    virtual bool start(double sampleRate, int channels, int maxBlock, std::string* error) = 0;
    virtual int latency() = 0;
    // One block of separate channel buffers, at most maxBlock frames.
    virtual void process(float** inputs, float** outputs, int frames) = 0;
    // The plug-in's state in the loader's own container; false with a message when refused.
    virtual bool saveState(std::vector<uint8_t>* out, std::string* error) = 0;
    virtual bool loadState(const std::vector<uint8_t>& in, std::string* error) = 0;
};

struct EngineOptions {
    std::string kind = "vst3";  // which loader
    std::string path;           // what to load, for loaders that load a file
};

// Creates the engine the options name; null with a message when it cannot.
std::unique_ptr<HostEngine> createEngine(const EngineOptions& options, std::string* error);

// Names of the available loaders, for the usage text.
std::vector<std::string> engineKinds();

}  // namespace vexo::host

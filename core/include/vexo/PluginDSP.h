// The 64-sample look-ahead brick-wall limiter, as the DSP class of the plug-in.
#pragma once

#include <cstdint>

#include "vexo/AudioPluginBase.h"
#include "vexo/Limiter.h"

namespace vexo {

class PluginDSP;

// Installs the editor's script functions into a script VM; set by the layer that owns the script
// engine so that the core does not depend on it.
using ScriptFunctionRegistrar = void (*)(PluginDSP* plugin, void* vm);
void setScriptFunctionRegistrar(ScriptFunctionRegistrar registrar);

constexpr float kLevelMin = 0.031622778624296188f;  // -30 dB, bits 0x3D0186E3
constexpr float kReleaseMin = 0.001f;
constexpr float kReleaseMax = 5.0f;
constexpr int32_t kVstUniqueId = ('B' << 24) | ('r' << 16) | ('V' << 8) | 'x';
constexpr const char* kVendorName = "Orlen Brask";
constexpr const char* kProductIdentifier = "brask-vexolimiter-1";

// Parameter indices of the limiter.
enum : int32_t { PARAM_THRESHOLD = 0, PARAM_CEILING = 1, PARAM_RELEASE = 2, PARAM_ADAPTIVE_RELEASE = 3 };

class PluginDSP : public AudioPluginBase {
public:
    ~PluginDSP() override {}

    bool extension(const char* name, void* buffer, int32_t size, uint32_t flags) override;
    void reset() override;
    bool resume() override;
    void process(int64_t samplePosition, float** inputs, float** outputs, int32_t stride,
                 int32_t frames) override;
    bool loadState(const void* data, int32_t size) override;
    bool isChannelConfigSupported(SpeakerMask in, SpeakerMask out, int32_t outputBuses) override;
    PluginMethod getMethod(const char* name, const char* typeName) override;
    void init() override;
    const char* getInfoTable(int32_t block) override;

    // Script functions reached through getMethod.
    void registerSquirrel(void* vm);
    void openProductPage();
    void noAction() {}

    const LimiterState& limiterState() const { return state_; }

    // Parameter variables, plain values, updated by applyParameterChanges.
    float threshold = 1.0f;
    float ceiling = 1.0f;
    float release = 0.2f;
    float adaptiveRelease = 0.0f;

protected:
    // Reads the older block format; false when it is damaged or names another product.
    bool readLegacyState(const uint8_t* data, int32_t size);

    LimiterState state_{};
};

// The compiled-in description table of the limiter (entries "key^value", ended by an empty one).
extern const char kDescriptionTable[];

}  // namespace vexo

// The 64-sample look-ahead brick-wall limiter, as the DSP class of the plug-in.
#pragma once

#include <cstdint>

#include "vexo/AudioPluginBase.h"
#include "vexo/Limiter.h"
#include "vexo/ProductIdentity.h"
#include "vexo/ScriptFunctions.h"

namespace vexo {

constexpr float kLevelMin = 0.031622778624296188f;  // -30 dB, bits 0x3D0186E3
constexpr float kReleaseMin = 0.001f;
constexpr float kReleaseMax = 5.0f;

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

    // The mangled type of registerSquirrel, which getMethod matches the caller's type name against.
    static constexpr const char* kRegisterSquirrelType = "M9PluginDSPFvPvE";
    // Hands the plug-in's script functions to the installer that the calling editor bound to vm
    // (see ScriptFunctions.h); installs nothing outside such a binding. Reached only through the
    // PluginMethod that getMethod returns. Main.
    void registerSquirrel(void* vm);
    void openProductPage();  // opens the vendor's product page in the user's browser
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

}  // namespace vexo

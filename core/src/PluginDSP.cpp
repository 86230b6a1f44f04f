// The limiter DSP class: parameters, description table, extension answers, legacy state, and the
// block set-up that hands each block to the limiter loop (Limiter.cpp).
#include "vexo/PluginDSP.h"

#include "vexo/UrlLauncher.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace vexo {

namespace {

static_assert(std::is_same_v<decltype(&PluginDSP::registerSquirrel), void (PluginDSP::*)(void*)>,
              "kRegisterSquirrelType spells this signature");

bool startsWith(const char* s, const char* prefix) {
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// Skips the longest prefix of s that is also a prefix of word.
const char* skipPrefixOf(const char* s, const char* word) {
    while (*s && *word && *s == *word) {
        ++s;
        ++word;
    }
    return s;
}

int32_t le32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

float clampTo(float x, float lo, float hi, float fallback) {
    if (std::isnan(x)) return fallback;
    return x < lo ? lo : x > hi ? hi : x;
}

}  // namespace

bool methodTypeNameMatches(const char* given, const char* own) {
    if (!given || !own) return false;
    while (*given && *own && *given == *own && !startsWith(given, "PluginInterface")) {
        ++given;
        ++own;
    }
    if (*given >= '0' && *given <= '9')
        while (*given >= '0' && *given <= '9') ++given;
    while (*own >= '0' && *own <= '9') ++own;
    if (*given == 'P') given = skipPrefixOf(given, "PluginInterface");
    if (*own == 'P') own = skipPrefixOf(own, "PluginDSP");
    return std::strcmp(given, own) == 0;
}

void PluginDSP::init() {
    threshold = 1.0f;
    ceiling = 1.0f;
    release = 0.2f;
    adaptiveRelease = 0.0f;
    addParameter(&threshold, "thresh", "Threshold", decibelParameterKind, kLevelMin, 1.0f, 1.0f);
    addParameter(&ceiling, "ceiling", "Ceiling", decibelParameterKind, kLevelMin, 1.0f, 1.0f);
    addParameter(&release, "release", "Release", timeParameterKind, kReleaseMin, kReleaseMax, 1.0f);
    addParameter(&adaptiveRelease, "adaptRelease", "A.Release", switchParameterKind, 0.0f, 1.0f, 1.0f);
    setChannelConfig(kSpeakerStereo, kSpeakerStereo, 1);
}

const char* PluginDSP::getInfoTable(int32_t block) { return block == 0 ? descriptionTable() : nullptr; }

bool PluginDSP::extension(const char* name, void* buffer, int32_t size, uint32_t flags) {
    if (!name) return false;
    // Answers are written only into a buffer the caller declared writable and big enough: a
    // named-data record in a state chunk arrives here with a read-only buffer.
    const bool writable = buffer && (flags & EXT_WRITE);
    if (std::strcmp(name, "vstuid") == 0) {
        if (!writable || size < 4) return false;
        const int32_t id = kVstUniqueId;
        std::memcpy(buffer, &id, 4);
        return true;
    }
    if (std::strcmp(name, "vendor") == 0) {
        const int32_t need = static_cast<int32_t>(std::strlen(kVendorName)) + 1;
        if (!writable || size < need) return false;
        std::memcpy(buffer, kVendorName, static_cast<size_t>(need));
        return true;
    }
    return false;
}

void PluginDSP::reset() { state_.clear(); }

bool PluginDSP::resume() {
    reset();
    return true;
}

bool PluginDSP::isChannelConfigSupported(SpeakerMask in, SpeakerMask out, int32_t outputBuses) {
    const int32_t n = speakerCount(in);
    return outputBuses == 1 && in != 0 && n == speakerCount(out) && n <= 2;
}

PluginMethod PluginDSP::getMethod(const char* name, const char* typeName) {
    PluginMethod method;
    std::memset(&method, 0, sizeof(method));
    if (name && std::strcmp(name, "registerSquirrel") == 0 &&
        methodTypeNameMatches(typeName, kRegisterSquirrelType))
        method.method = static_cast<void (PluginInterface::*)(void*)>(&PluginDSP::registerSquirrel);
    return method;
}

namespace {

// The script functions reach the plug-in that owns the calling VM; one that is not a limiter
// (an editor opened on another plug-in) is left alone.
template <void (PluginDSP::*kAction)()>
void callOnLimiter(PluginInterface& plugin) {
    if (PluginDSP* dsp = dynamic_cast<PluginDSP*>(&plugin)) (dsp->*kAction)();
}

// The names are opaque identifiers that the compiled GUI script calls: the logo's web link calls
// the first one.
constexpr ScriptFunction kScriptFunctions[] = {
    {"__fnf0543736bdab449c341461d96c98e726", callOnLimiter<&PluginDSP::openProductPage>},
    {"__fn45a6372516610969373ad8a0ef81a4c7", callOnLimiter<&PluginDSP::noAction>},
};

}  // namespace

void PluginDSP::registerSquirrel(void* vm) {
    ScriptFunctionInstaller* installer = ScriptRegistrationScope::installerFor(vm);
    if (!installer) return;
    for (const ScriptFunction& function : kScriptFunctions) installer->install(function);
}

void PluginDSP::openProductPage() {
    // The address is the product's own constant; nothing the script passes reaches the opener.
    openUrl(kVendorUrl);
}

bool PluginDSP::loadState(const void* data, int32_t size) {
    if (!data || size <= 4) return true;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (bytes[0] == 0x15) return readLegacyState(bytes, size);
    if (bytes[0] != 0 && bytes[3] == CHUNK_PARAM) return readState(data, size) != 0;
    return false;
}

bool PluginDSP::readLegacyState(const uint8_t* data, int32_t size) {
    static const size_t idLength = std::strlen(kProductIdentifier);
    int64_t remaining = size;
    const uint8_t* p = data;
    while (true) {
        const int32_t c = le32(p);
        if (static_cast<uint32_t>(c) > 256u) return false;
        remaining = remaining - 4 - c;
        if (remaining < 0) return false;
        const uint8_t* block = p + 4;
        if (c >= 12) {
            const int32_t type = le32(block + 8);
            if (type == 12 && static_cast<size_t>(c) >= 20 + idLength) {
                if (std::memcmp(block + 20, kProductIdentifier, idLength) != 0) return false;
            } else if (type == 6 && c >= 28) {
                const int32_t number = le32(block + 20);
                uint32_t bits = static_cast<uint32_t>(le32(block + 24));
                float plain;
                std::memcpy(&plain, &bits, 4);
                float* variable = number == 0   ? &threshold
                                  : number == 1 ? &ceiling
                                  : number == 2 ? &release
                                                : nullptr;
                const int32_t index = variable ? findParameterByValuePointer(variable) : -1;
                if (index >= 0 && std::isfinite(plain)) {
                    const float norm = number == 2 ? timeToNorm(plain, kReleaseMin, kReleaseMax, 1.0f)
                                                   : decibelToNorm(plain, kLevelMin, 1.0f, 1.0f);
                    setParameter(index, norm);
                }
            }
        }
        p = block + c;
        if (remaining < 4) return true;
    }
}

void PluginDSP::process(int64_t, float** inputs, float** outputs, int32_t stride, int32_t frames) {
    if (frames <= 0) return;
    // Out-of-range values (a host may send normalised values above 1) are held to the ranges, so
    // no gain can become infinite.
    const float thr = clampTo(threshold, kLevelMin, 1.0f, 1.0f);
    const float ceil = clampTo(ceiling, kLevelMin, 1.0f, 1.0f);
    const float rel = clampTo(release, kReleaseMin, kReleaseMax, 0.2f);

    // The release factors take a difference to a tenth in the release time (twice that for the
    // adaptive mode's slow rise; the doubling is float32, as the parameter is).
    LimiterSettings settings;
    settings.inverseThreshold = 1.0 / static_cast<double>(thr);
    settings.makeUp = static_cast<double>(ceil) / (static_cast<double>(thr) * kFilterWeight);
    const double rate = static_cast<double>(getSampleRate());
    settings.release = std::pow(0.1, 1.0 / (rate * static_cast<double>(rel)));
    settings.adaptive = adaptiveRelease >= 0.5f;
    settings.slowRelease =
        settings.adaptive ? std::pow(0.1, 1.0 / (rate * static_cast<double>(rel + rel))) : 0.0;
    const bool stereo = !(getInputCount() == 1 || getOutputCount() == 1);

    // Missing buffers read as silence and write nowhere, so the state still advances.
    static const float silence = 0.0f;
    float sink[2];
    auto input = [&](int i) -> LimiterInput {
        const float* p = inputs ? inputs[i] : nullptr;
        return p ? LimiterInput{p, stride} : LimiterInput{&silence, 0};
    };
    auto output = [&](int i) -> LimiterOutput {
        float* p = outputs ? outputs[i] : nullptr;
        return p ? LimiterOutput{p, stride} : LimiterOutput{&sink[i], 0};
    };
    const LimiterInput none{&silence, 0};
    const LimiterOutput nowhere{&sink[1], 0};
    runLimiter(state_, settings, stereo, input(0), stereo ? input(1) : none, output(0),
               stereo ? output(1) : nowhere, frames);
}

}  // namespace vexo

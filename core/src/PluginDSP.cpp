// The limiter DSP class: parameters, description table, extension answers, legacy state and the
// per-sample look-ahead limiter, whose arithmetic order is fixed to the bit.
#include "vexo/PluginDSP.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vexo {

const char kDescriptionTable[] =
    "version^2.0\0"
    "name^Vexo Limiter\0"
    "vendor^Orlen Brask\0"
    "desc^Brick-wall look-ahead peak limiter\0"
    "url^https://www.orlenbrask.com/vexolimiter\0"
    "email^mailto:support@orlenbrask.com\0"
    "synth^false\0"
    "inputs^2\0"
    "outputs^2\0"
    "latency^64\0"
    "presetdir^Vexo Limiter\0"
    "vstid^BrVx\0"
    "manuf^Brsk\0"
    "auexport^VexoLimiter\0"
    "cfbundleid^com.orlenbrask.vexolimiter\0"
    "vst3cat^kPlugCategEffect\0"
    "vst3subcat^Fx|Dynamics\0"
    "vst3uuid^5A1C7E40-3B9D-4F62-8E17-C0DE0B7A5E11\0"
    "rtascat^ePlugInCategory_Dynamics\0"
    "shortername^VexoLimiter\0"
    "shortestname^Vexo\0";  // the literal's own NUL ends the table with an empty entry

namespace {

ScriptFunctionRegistrar gScriptRegistrar = nullptr;

constexpr const char* kOwnMethodType = "M9PluginDSPFvPvE";
constexpr const char* kProductPage = "https://www.orlenbrask.com/vexolimiter";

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

// max and min where a NaN operand never wins over a number.
inline double maxOf(double a, double b) { return a < b ? b : a; }
inline double minOf(double a, double b) { return b < a ? b : a; }

}  // namespace

void setScriptFunctionRegistrar(ScriptFunctionRegistrar registrar) { gScriptRegistrar = registrar; }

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

void LimiterState::clear() {
    for (double& p : peak) p = 0.001;
    for (int i = 0; i < 64; ++i) ringA[i] = ringB[i] = delayL[i] = delayR[i] = 0.0;
    v = m = f = g = 0.0;
    t = 0;
    u = fPrev = k = 1.0;
    l = h = -1.0;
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

const char* PluginDSP::getInfoTable(int32_t block) { return block == 0 ? kDescriptionTable : nullptr; }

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
    if (name && std::strcmp(name, "registerSquirrel") == 0 && methodTypeNameMatches(typeName, kOwnMethodType))
        method.method = static_cast<void (PluginInterface::*)(void*)>(&PluginDSP::registerSquirrel);
    return method;
}

void PluginDSP::registerSquirrel(void* vm) {
    if (gScriptRegistrar && vm) gScriptRegistrar(this, vm);
}

void PluginDSP::openProductPage() {
#if defined(__APPLE__)
    const std::string command = std::string("open ") + kProductPage;
#else
    const std::string command = std::string("xdg-open ") + kProductPage + " >/dev/null 2>&1 &";
#endif
    int ignored = std::system(command.c_str());
    (void)ignored;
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

namespace {

struct BlockCoefficients {
    double L0, H0, R1, R2;
};

// One block of the limiter; the template arguments remove the mode tests from the loop.
template <bool kAdaptive, bool kStereo>
void runLimiter(LimiterState& s, const BlockCoefficients& c, const float* inL, const float* inR,
                ptrdiff_t inStrideL, ptrdiff_t inStrideR, float* outL, float* outR, ptrdiff_t outStrideL,
                ptrdiff_t outStrideR, int32_t frames) {
    double* const P = s.peak;
    double* const A = s.ringA;
    double* const B = s.ringB;
    double* const DL = s.delayL;
    double* const DR = s.delayR;
    const double L0 = c.L0, H0 = c.H0, R1 = c.R1, R2 = c.R2;
    double v = s.v, m = s.m, u = s.u, fPrev = s.fPrev, k = s.k, f = s.f, g = s.g, l = s.l, h = s.h;
    int32_t t = s.t;

    for (int32_t n = 0; n < frames; ++n) {
        l = l + (L0 - l) * 0.001;
        h = h + (H0 - h) * 0.001;

        const double xl = static_cast<double>(*inL);
        const double xr = kStereo ? static_cast<double>(*inR) : 0.0;
        double x = kStereo ? maxOf(std::fabs(xr), std::fabs(xl)) : std::fabs(xl);
        if (x != x) x = 0.0;  // a NaN sample never enters the running maximum

        double y = maxOf(P[0], x);
        P[0] = x;
        double y2 = maxOf(P[1 + (t & 1)], y);
        P[1 + (t & 1)] = y;
        y = maxOf(P[3 + (t & 3)], y2);
        P[3 + (t & 3)] = y2;
        y2 = maxOf(P[7 + (t & 7)], y);
        P[7 + (t & 7)] = y;
        y = maxOf(P[15 + (t & 15)], y2);
        P[15 + (t & 15)] = y2;
        const double peak = maxOf(P[31 + (t & 31)], y);
        P[31 + (t & 31)] = y;

        const double E = 1.0 / maxOf(peak * l, 1.0);
        double F;
        if (!kAdaptive) {
            if (E > u) {
                u = (u - E) * R1 + E;
                F = minOf(E, u);
            } else {
                u = E;
                F = E;
            }
        } else {
            if (E > u)
                u = (u - E) * R2 + E;
            else
                u = (u - E) * R1 + E;
            const double Fn = minOf(E, u);
            F = Fn > fPrev ? (fPrev - Fn) * k + Fn : Fn;
            fPrev = F;
            double G = (0.004 - F) + (u + u);
            if (!(G >= 0.0))
                G = 0.0;
            else if (G > 1.0)
                G = 1.0;
            double J;
            if (F > 0.917936912701174) {
                J = 0.36787944117144233;
            } else {
                const double D = (F - 0.996) * (F - 0.996);
                J = std::exp(-4.5351473922902495e-05 / (D * D));
            }
            double Pk;
            if (G >= 0.7)
                Pk = G * -0.31103182593749973 + 1.2168060951562498;
            else
                Pk = ((-0.004407023651479457 * G + 0.0013662739998615394) * G - 0.00010578306782094322) * G +
                     1.0;
            k = Pk * J;
        }

        if (t == 0) {
            if (kAdaptive) {
                v = v + (F - A[26]);
                m = (m + v) - B[37];
            } else {
                v = (v - A[26]) + F;
                m = (m - B[37]) + v;
            }
            A[0] = F;
            B[0] = v;
            f = F;
            g = v;
        } else if (t == 37) {
            A[37] = F;
            f = f + F;
            m = (m - B[10]) + f;
            g = g + f;
            B[37] = f;
            v = f;
        } else {
            const double a = A[(t - 38) & 63];
            A[t] = F;
            f = f + F;
            if (kAdaptive)
                v = (v + F) - a;
            else
                v = (v - a) + F;
            const double b = B[(t - 27) & 63];
            g = g + v;
            B[t] = v;
            if (t == 26)
                m = g;
            else
                m = (m - b) + v;
        }

        const double gain = m * h;
        float yl, yr = 0.0f;
        if (kStereo) {
            const double dL = DL[t];
            DL[t] = xl;
            const double dR = DR[t];
            DR[t] = xr;
            yl = static_cast<float>(dL * gain);
            yr = static_cast<float>(gain * dR);
        } else {
            DL[t] = xl;
            const double dR = DR[t];
            DR[t] = xl;
            yl = static_cast<float>(gain * dR);
        }
        if (static_cast<double>(yl) > 0.9999998)
            yl = 0.99999982118606567f;
        else if (!(static_cast<double>(yl) >= -0.9999998))
            yl = -0.99999982118606567f;
        *outL = yl;
        if (kStereo) {
            if (static_cast<double>(yr) > 0.9999998)
                yr = 0.99999982118606567f;
            else if (!(static_cast<double>(yr) >= -0.9999998))
                yr = -0.99999982118606567f;
            *outR = yr;
        }

        t = (t + 1) & 63;
        inL += inStrideL;
        outL += outStrideL;
        if (kStereo) {
            inR += inStrideR;
            outR += outStrideR;
        }
    }

    s.t = t;
    s.u = u;
    s.v = v;
    s.f = f;
    s.m = m;
    s.g = g;
    s.l = l;
    s.h = h;
    s.fPrev = fPrev;
    s.k = k;
}

}  // namespace

void PluginDSP::process(int64_t, float** inputs, float** outputs, int32_t stride, int32_t frames) {
    if (frames <= 0) return;
    // Out-of-range values (a host may send normalised values above 1) are held to the ranges, so
    // no gain can become infinite.
    const float thr = clampTo(threshold, kLevelMin, 1.0f, 1.0f);
    const float ceil = clampTo(ceiling, kLevelMin, 1.0f, 1.0f);
    const float rel = clampTo(release, kReleaseMin, kReleaseMax, 0.2f);

    BlockCoefficients c;
    c.L0 = 1.0 / static_cast<double>(thr);
    c.H0 = static_cast<double>(ceil) / (static_cast<double>(thr) * 1026.0);
    const double rate = static_cast<double>(getSampleRate());
    c.R1 = std::pow(0.1, 1.0 / (rate * static_cast<double>(rel)));
    const bool adaptive = adaptiveRelease >= 0.5f;
    c.R2 = adaptive ? std::pow(0.1, 1.0 / (rate * static_cast<double>(rel + rel))) : 0.0;
    const bool mono = getInputCount() == 1 || getOutputCount() == 1;

    LimiterState& s = state_;
    if (!(s.l >= 0.0 && std::fabs(s.l - c.L0) >= 0.0001)) s.l = c.L0;
    if (!(s.h >= 0.0 && std::fabs(s.h - c.H0) >= 0.0001)) s.h = c.H0;

    // Missing buffers read as silence and write nowhere, so the state still advances.
    static const float silence = 0.0f;
    float sink[2];
    const ptrdiff_t st = stride;
    auto input = [&](int i, ptrdiff_t& step) -> const float* {
        const float* p = inputs ? inputs[i] : nullptr;
        step = p ? st : 0;
        return p ? p : &silence;
    };
    auto output = [&](int i, ptrdiff_t& step) -> float* {
        float* p = outputs ? outputs[i] : nullptr;
        step = p ? st : 0;
        return p ? p : &sink[i];
    };
    ptrdiff_t isl, isr = 0, osl, osr = 0;
    const float* inL = input(0, isl);
    float* outL = output(0, osl);
    if (mono) {
        if (adaptive)
            runLimiter<true, false>(s, c, inL, nullptr, isl, 0, outL, nullptr, osl, 0, frames);
        else
            runLimiter<false, false>(s, c, inL, nullptr, isl, 0, outL, nullptr, osl, 0, frames);
        return;
    }
    const float* inR = input(1, isr);
    float* outR = output(1, osr);
    if (adaptive)
        runLimiter<true, true>(s, c, inL, inR, isl, isr, outL, outR, osl, osr, frames);
    else
        runLimiter<false, true>(s, c, inL, inR, isl, isr, outL, outR, osl, osr, frames);
}

}  // namespace vexo

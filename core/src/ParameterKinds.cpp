// The four parameter kinds: linear, decibel, time and switch, with text always in the "C" locale.
#include "vexo/ParameterKinds.h"

#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "vexo/PluginInterface.h"

namespace vexo {
namespace {

// Formats and scans with "." as decimal point whatever the process locale is.
class CLocaleScope {
public:
    // uselocale switches the calling thread only, so other threads keep their locale. If the "C"
    // locale could not be created, nothing is switched and the destructor restores nothing.
    CLocaleScope() : previous_(locale() ? uselocale(locale()) : nullptr) {}
    ~CLocaleScope() {
        if (previous_) uselocale(previous_);
    }
    // A copy would restore the previous locale a second time.
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    static locale_t locale() {
        // Created once on first use and kept for the life of the process.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        return c;
    }
    locale_t previous_;
};

// The conversions below rely on this to absorb what sqrt and log give for out-of-range input: a
// NaN from a negative argument ends as 0.
float clamped(float x) {
    if (!(x >= 0.0f)) return 0.0f;  // also NaN
    return x > 1.0f ? 1.0f : x;
}

// "%lf" scan: fails only when nothing converts although the text is not blank; blank reads as 0.
bool scanNumber(const char* text, double* out) {
    CLocaleScope c;
    double d = 0.0;
    // Text after the number is ignored, so "12.5 ms" reads as 12.5.
    const int r = std::sscanf(text, "%lf", &d);
    if (r == 1) {
        *out = d;
        return true;
    }
    if (r == EOF) {
        *out = 0.0;
        return true;
    }
    return false;
}

// fmt must take a double and then a string, even when unit is empty. text must have room for
// kParameterTextSize bytes.
void format(char* text, const char* fmt, double value, const char* unit) {
    CLocaleScope c;
    std::snprintf(text, kParameterTextSize, fmt, value, unit);
}

// Here out is storage for a function pointer, not text. Anything but KIND_TO_PLAIN gets toNorm, so
// callers must filter the request first.
bool handOut(void* out, uint32_t request, ParameterConversion toPlain, ParameterConversion toNorm) {
    *static_cast<ParameterConversion*>(out) = request == KIND_TO_PLAIN ? toPlain : toNorm;
    return true;
}

// The time scale divides by min and takes logarithms of ratios, so bounds at or near zero are
// unusable; a NaN bound fails as well.
bool validTimeBound(float b) { return std::fabs(b) >= 1e-7f; }

}  // namespace

float linearToPlain(float v, float min, float max, float) { return (max - min) * v + min; }

// Both differences are taken from min, so a range with min above max works too. For -10..10, -5
// gives -5 / -20 = 0.25. Equal bounds would divide by zero.
float linearToNorm(float p, float min, float max, float) {
    if (min == max) return 0.0f;
    return clamped((min - p) / (min - max));
}

// Square law on the gain itself, not on decibels: in 0..1, v = 0.5 gives 0.25, which
// decibelParameterKind shows as -12.0dB.
float decibelToPlain(float v, float min, float max, float) { return (max - min) * (v * v) + min; }

float decibelToNorm(float p, float min, float max, float) {
    if (min == max) return 0.0f;
    return clamped(std::sqrt((min - p) / (min - max)));
}

float timeToPlain(float v, float min, float max, float shape) {
    if (!validTimeBound(min)) return decibelToPlain(v, min, max, shape);
    return powf(max / min, v) * min;
}

float timeToNorm(float p, float min, float max, float shape) {
    if (!validTimeBound(min)) return decibelToNorm(p, min, max, shape);
    const float q = p / min;
    const float r = max / min;
    return clamped(static_cast<float>(std::log(static_cast<double>(q)) / std::log(static_cast<double>(r))));
}

float switchToPlain(float v, float, float, float) { return v >= 0.5f ? 1.0f : 0.0f; }
float switchToNorm(float v, float, float, float) { return v >= 0.5f ? 1.0f : 0.0f; }

// The request decides what textOrOut is: a buffer to fill, text to parse, or storage for a
// conversion function. Returns 1 on success and 0 on refusal; value is changed only by a
// successful parse. The other kinds follow the same contract.
int32_t linearParameterKind(float* value, void* textOrOut, uint32_t request, float min, float max, float) {
    if (!value || !textOrOut || request > KIND_TO_NORM) return 0;
    switch (request) {
        case KIND_TEXT:
        case KIND_EDIT_TEXT:
            format(static_cast<char*>(textOrOut), "%.3f%s", (max - min) * *value + min, "");
            return 1;
        case KIND_PARSE: {
            double d;
            if (!scanNumber(static_cast<const char*>(textOrOut), &d)) return 0;
            *value = min == max ? 0.0f : clamped((min - static_cast<float>(d)) / (min - max));
            return 1;
        }
        default: return handOut(textOrOut, request, linearToPlain, linearToNorm);
    }
}

int32_t decibelParameterKind(float* value, void* textOrOut, uint32_t request, float min, float max, float) {
    if (!value || !textOrOut || request > KIND_TO_NORM) return 0;
    switch (request) {
        case KIND_TEXT:
        case KIND_EDIT_TEXT: {
            char* text = static_cast<char*>(textOrOut);
            const float plain = (max - min) * (*value * *value) + min;
            // Gains up to 1e-4 in magnitude, -80 dB, show as "-inf", which also keeps zero away
            // from log10.
            if (std::fabs(plain) > 1e-4f) {
                // The small offset keeps a gain just under 1 from printing "-0.0": 0.99999994 is
                // about -5e-7 dB and shows as "0.0".
                const double db =
                    20.0 * std::log10(std::fabs(static_cast<double>(plain))) + static_cast<double>(1e-6f);
                format(text, "%.1f%s", db, request == KIND_TEXT ? "dB" : "");
            } else {
                std::strcpy(text, "-inf");
            }
            return 1;
        }
        case KIND_PARSE: {
            const char* text = static_cast<const char*>(textOrOut);
            double d = 0.0;
            const bool bottom = std::strcmp(text, "-inf") == 0 || std::strcmp(text, "-Inf") == 0 ||
                                std::strcmp(text, "-INF") == 0;
            if (!bottom && !scanNumber(text, &d)) return 0;
            if (bottom || d <= -100.0) {
                // With neither bound zero, silence maps to the end of smaller magnitude: 0.5..2
                // gives 0. Otherwise the square law is solved for gain 0: 0..1 gives 0, 1..0 gives
                // 1.
                if (min != 0.0f && max != 0.0f) {
                    *value = std::fabs(min) < std::fabs(max) ? 0.0f : 1.0f;
                } else {
                    *value = min == max ? 0.0f : clamped(std::sqrt(min / (min - max)));
                }
                return 1;
            }
            // Decibels to gain, then the inverse square law: in 0..1, "-6" becomes about 0.501 and
            // the value about 0.708. Blank text counts as 0 dB, gain 1.
            const double plain = std::pow(10.0, 0.05 * d);
            *value = min == max ? 0.0f : clamped(std::sqrt((min - static_cast<float>(plain)) / (min - max)));
            return 1;
        }
        default: return handOut(textOrOut, request, decibelToPlain, decibelToNorm);
    }
}

int32_t timeParameterKind(float* value, void* textOrOut, uint32_t request, float min, float max, float) {
    if (!value || !textOrOut || request > KIND_TO_NORM) return 0;
    const bool valid = validTimeBound(min) && validTimeBound(max);
    switch (request) {
        case KIND_TEXT:
        case KIND_EDIT_TEXT: {
            char* text = static_cast<char*>(textOrOut);
            if (!valid) {
                std::strcpy(text, "INVALID");
                return 1;
            }
            // The range is in seconds, the text in milliseconds: 0.001..1 at 0.5 shows "31.6ms".
            const float t = powf(max / min, *value) * 1000.0f * min + 1e-6f;
            // The unit is part of the format here, so the string argument is empty for both
            // requests.
            format(text, request == KIND_TEXT ? "%.1f%sms" : "%.1f%s", t, "");
            return 1;
        }
        case KIND_PARSE: {
            if (!valid) return 0;  // no parameter has such a range
            double d;
            if (!scanNumber(static_cast<const char*>(textOrOut), &d)) return 0;
            // Milliseconds back to seconds, then the same steps as timeToNorm, so typed text and
            // converted values land on the same position.
            const float x = static_cast<float>(0.001 * d);
            const float q = x / min;
            const float r = max / min;
            *value = clamped(
                static_cast<float>(std::log(static_cast<double>(q)) / std::log(static_cast<double>(r))));
            return 1;
        }
        // Handed out without the valid check; the two functions test min themselves.
        default: return handOut(textOrOut, request, timeToPlain, timeToNorm);
    }
}

int32_t switchParameterKind(float* value, void* textOrOut, uint32_t request, float, float, float) {
    if (!value || !textOrOut || request > KIND_TO_NORM) return 0;
    switch (request) {
        case KIND_TEXT:
        case KIND_EDIT_TEXT:
            std::strcpy(static_cast<char*>(textOrOut), *value >= 0.5f ? "On" : "Off");
            return 1;
        case KIND_PARSE: {
            const char* text = static_cast<const char*>(textOrOut);
            // Whole-string matches only: "oN", "1" or "On " are refused and leave value as it was.
            for (const char* on : {"On", "on", "ON"})
                if (std::strcmp(text, on) == 0) {
                    *value = 1.0f;
                    return 1;
                }
            for (const char* off : {"Off", "off", "OFF"})
                if (std::strcmp(text, off) == 0) {
                    *value = 0.0f;
                    return 1;
                }
            return 0;
        }
        default: return handOut(textOrOut, request, switchToPlain, switchToNorm);
    }
}

}  // namespace vexo

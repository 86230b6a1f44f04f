// Parameter kinds: conversions between normalised values, plain values and display text.
#pragma once

#include <cstdint>

namespace vexo {

// kind(value, text or function out, request, min, max, shape) -> 1 on success, 0 on failure.
using ParameterKind = int32_t (*)(float* value, void* textOrOut, uint32_t request, float min, float max,
                                  float shape);
// Conversion between normalised and plain values: fn(value, min, max, shape).
using ParameterConversion = float (*)(float value, float min, float max, float shape);

enum : uint32_t {
    KIND_TEXT = 0,       // display text with unit, into kParameterTextSize bytes
    KIND_EDIT_TEXT = 1,  // text without unit, for editing, likewise
    KIND_PARSE = 2,      // text in, normalised value out
    KIND_TO_PLAIN = 3,   // hands out the normalised-to-plain function
    KIND_TO_NORM = 4,    // hands out the plain-to-normalised function
};

int32_t linearParameterKind(float* value, void* textOrOut, uint32_t request, float min, float max,
                            float shape);
int32_t decibelParameterKind(float* value, void* textOrOut, uint32_t request, float min, float max,
                             float shape);
int32_t timeParameterKind(float* value, void* textOrOut, uint32_t request, float min, float max, float shape);
int32_t switchParameterKind(float* value, void* textOrOut, uint32_t request, float min, float max,
                            float shape);

float linearToPlain(float value, float min, float max, float shape);
float linearToNorm(float value, float min, float max, float shape);
float decibelToPlain(float value, float min, float max, float shape);
float decibelToNorm(float value, float min, float max, float shape);
float timeToPlain(float value, float min, float max, float shape);
float timeToNorm(float value, float min, float max, float shape);
float switchToPlain(float value, float min, float max, float shape);
float switchToNorm(float value, float min, float max, float shape);

}  // namespace vexo

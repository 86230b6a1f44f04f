// The host's checks on a parameter text before the plug-in reads it. The plug-in reads a leading
// number with "%lf" and accepts what that accepts: an empty text as 0, "nan", "inf", hexadecimal
// and trailing rubbish. A value typed on a command line is more likely a mistake than meant so.
#include "ParameterText.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vexo::host {

std::string lowerCase(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trimBlanks(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

int findParameter(HostEngine& engine, const std::string& name) {
    const std::string want = lowerCase(name);
    for (int i = 0; i < engine.parameterCount(); ++i)
        if (lowerCase(engine.parameterName(i)) == want || lowerCase(engine.parameterId(i)) == want) return i;
    return -1;
}

bool applyParameterText(HostEngine& engine, int index, const std::string& text) {
    if (trimBlanks(text).empty()) return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    const double number = std::strtod(begin, &end);
    if (end != begin) {
        // The unit is what the display text has beyond the edit text ("dB", "ms"); only it may
        // follow the number, so "-6x" is refused instead of silently read as -6.
        const std::string unitText = engine.parameterText(index), bare = engine.parameterEditText(index);
        const std::string unit =
            lowerCase(unitText.size() >= bare.size() ? unitText.substr(bare.size()) : "");
        const std::string rest = trimBlanks(end);
        if (!rest.empty() && lowerCase(rest) != unit) return false;
        for (const char* c = begin; c != end; ++c)
            if (*c == 'x' || *c == 'X') return false;  // hexadecimal
        // Minus infinity is the decibel kind's own word for silence ("-inf"): the bottom of the range.
        const bool silence = std::isinf(number) && number < 0 && unit == "db";
        if (!std::isfinite(number) && !silence) return false;
    }
    return engine.setParameterFromText(index, text);
}

bool applyAssignments(HostEngine& engine, const std::vector<std::pair<std::string, std::string>>& assignments,
                      std::string* error) {
    for (const auto& [name, text] : assignments) {
        const int index = findParameter(engine, name);
        if (index < 0) {
            std::string known;
            for (int i = 0; i < engine.parameterCount(); ++i)
                known += (i ? ", " : "") + engine.parameterName(i);
            *error = "unknown parameter '" + name + "' (known: " + known + ")";
            return false;
        }
        if (!applyParameterText(engine, index, text)) {
            *error = "cannot read '" + text + "' as a value of " + engine.parameterName(index);
            return false;
        }
    }
    return true;
}

void printParameterTexts(HostEngine& engine) {
    for (int i = 0; i < engine.parameterCount(); ++i)
        std::printf("  %-12s %s\n", (engine.parameterName(i) + ":").c_str(), engine.parameterText(i).c_str());
}

}  // namespace vexo::host

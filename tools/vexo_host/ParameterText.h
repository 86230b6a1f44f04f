// Setting parameters from the command line's Name=Value texts, stricter than the plug-in's parser.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "HostEngine.h"

namespace vexo::host {

std::string lowerCase(std::string s);
std::string trimBlanks(const std::string& s);

// The parameter whose name or id is name, ignoring case; -1 when none.
int findParameter(HostEngine& engine, const std::string& name);

// Sets the parameter from text; false, leaving it unchanged, when the host or the plug-in refuses
// the text.
bool applyParameterText(HostEngine& engine, int index, const std::string& text);

// Applies Name=Value settings in order; false with a message for the first one refused.
bool applyAssignments(HostEngine& engine, const std::vector<std::pair<std::string, std::string>>& assignments,
                      std::string* error);

// The report's line for each parameter: its name and its display text.
void printParameterTexts(HostEngine& engine);

}  // namespace vexo::host

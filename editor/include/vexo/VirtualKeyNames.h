// The names under which key events reach the GUI script, by virtual-key code.
#pragma once

#include <cstdint>

namespace vexo {

struct VirtualKeyName {
    int32_t code;
    const char* name;
};

// The named keys in their order, then the end row {0, null}. Codes that share a name's row keep
// the first (21 is "kana", 25 "hanja").
extern const VirtualKeyName VirtualKeyNameTable[];
constexpr int kVirtualKeyNameRows = 132;

// The name of a virtual-key code; only its low byte counts. Named keys as the table gives them;
// any other byte as the one-character string of itself ("A", "7"), 0 as "". The result is static.
const char* virtualKeyName(int32_t code);

// The smallest code whose name is name, or -1 when no code has it (the inverse of virtualKeyName
// for the names it gives).
int32_t virtualKeyCode(const char* name);

}  // namespace vexo

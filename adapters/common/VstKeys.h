// The key translation the VST2 and VST3 editor views share: VST virtual keys to the toolkit's
// virtual-key codes, and the text a key event types.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexo::adapters {

struct VstKeyRow {
    int32_t vstKey;      // the VST SDKs' virtual key numbering (the same in VST 2.4 and VST3)
    int32_t virtualKey;  // the Windows-style code the editor names
};

// 57 rows, then {0, 0}. Next and page down both give 34; return and enter both give 13.
extern const VstKeyRow VstKeyToVirtualKeyTable[];

// The toolkit code of a VST virtual key: the table's first match, else the key itself
// (character keys come with 0).
int32_t vstKeyToVirtualKey(int32_t vstKey);

// What a named key (one the editor names with more than one character, "return", "numpad0")
// types when it has no text of its own: the host's character (VST3) or nothing (VST2).
enum class NamedKeyText { HostCharacter, None };

// The text typed by a key event with the toolkit code virtualKey and the host's character, as
// UTF-8 into out (NUL-terminated, at most 4 bytes); its length, 0 for none. The keypad digits
// and operators, the OEM punctuation and space type their own character whatever the host
// gives; other keys type the host's character, unless it is not typed text (a control
// character or an AppKit function-key character).
size_t vstKeyText(int32_t virtualKey, uint32_t hostCharacter, NamedKeyText namedKeys, char out[5]);

}  // namespace vexo::adapters

// The input vocabulary every native view speaks to the editor: mouse buttons, the modifier mask,
// and which characters count as typed text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexo {

// The buttons argument of PluginGuiInterface::mouseDown and mouseUp.
enum MouseButton : int32_t {
    MOUSE_BUTTON_LEFT = 1,
    MOUSE_BUTTON_RIGHT = 2,  // also a left press that began with the Mac Control key held
    MOUSE_BUTTON_OTHER = 4,
};

// The mask of PluginGuiInterface::setModifiers. On the Mac, Control arrives as MODIFIER_COMMAND
// and Command as MODIFIER_CONTROL: the script's shortcuts were written for Windows keyboards.
enum ModifierMask : int32_t {
    MODIFIER_SHIFT = 1,
    MODIFIER_ALT = 2,
    MODIFIER_COMMAND = 4,
    MODIFIER_CONTROL = 8,
};

// Whether a character a key typed is text for the script: control characters (C0, DEL, C1),
// the private-use block where AppKit reports function keys (U+F700 to U+F8FF) and lone
// surrogates are keys, not text.
bool isTypedCharacter(uint32_t codePoint);

// UTF-8 of one code point into out (room for 4 bytes and a NUL); the number of bytes, 0 for a
// code point that is not a character (a surrogate, or above U+10FFFF).
size_t encodeUtf8(uint32_t codePoint, char out[5]);

}  // namespace vexo

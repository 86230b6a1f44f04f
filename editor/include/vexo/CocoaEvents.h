// The event vocabulary of the Cocoa editor views: editor coordinates, the modifier mask from
// Cocoa's flags, the Mac key table, the typed text of a key event and the system cursor table.
#pragma once

#include <cstdint>
#include <string>

#include "appkit/AppKit.h"

namespace vexo {

struct EditorPoint {
    int32_t x;
    int32_t y;
};

// The event's window location in the view's own coordinates, less (1, 2), truncated toward
// zero: what the editor's script expects. Out-of-range values clamp to the int32 range and a
// NaN gives 0.
EditorPoint editorPoint(const NSView* view, const NSEvent& event);

// Shift, Option, Control and Command as a ModifierMask (Control as MODIFIER_COMMAND, Command as
// MODIFIER_CONTROL).
int32_t modifierMaskFromFlags(NSEventModifierFlags flags);

// The left, right and other dragged event types, which reach the editor as moves.
bool isMouseDragEvent(NSEventType type);

// One row of the first stage of the Mac key table: a hardware key code and its virtual key.
struct MacKeyCodeRow {
    unsigned short keyCode;
    int32_t virtualKey;
};
// Hardware key codes that win whatever character they carry (Tab, the modifier keys, the keypad),
// ended by {0xFFFF, 0}.
extern const MacKeyCodeRow MacKeyToVirtualKeyTable[];

// The virtual key of a key event: its hardware code through the table above, else the single
// character of charactersIgnoringModifiers (0 when it has none or several), else 0.
int32_t macKeyToVirtualKey(unsigned short keyCode, unichar character);

// The character that selects the virtual key: charactersIgnoringModifiers when it is exactly one
// UTF-16 unit long, else 0.
unichar singleKeyCharacter(const NSEvent& event);

// The text a key event types: its characters that are typed text (isTypedCharacter), as UTF-8;
// empty when it types none.
std::string typedText(const NSString& characters);

// CursorKindTable: the system cursor for a Cursor kind, or null when that kind leaves the cursor
// unchanged (FORBIDDEN, DRAGCOPY, DRAGLINK and every value outside 0 to 20).
NSCursor* systemCursorForKind(int32_t kind);

}  // namespace vexo

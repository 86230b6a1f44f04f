// Editor coordinates, modifier masks, the Mac key table, typed text and the system cursor table.
#include "vexo/CocoaEvents.h"

#include <cmath>
#include <limits>

#include "vexo/EditorInput.h"

namespace vexo {
namespace {

// Translates AppKit events into the plain integers and UTF-8 text that the editor takes, keeping
// no state between calls. Mouse and wheel positions go through editorPoint, which relies on the
// clamping conversion here. A key takes two separate paths: singleKeyCharacter feeds
// macKeyToVirtualKey, while typedText joins surrogate pairs and leaves filtering and encoding to
// isTypedCharacter and encodeUtf8. The lookup tables are constant, and their row order and end
// marker are part of how the lookups work.
int32_t truncateToInt(double v) {
    // NaN would fail both range tests below and reach the cast, which is undefined for it.
    if (std::isnan(v)) return 0;
    // Casting an out-of-range double is undefined too, so both ends saturate: 3e9 gives
    // 2147483647.
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    // The cast rounds toward zero, so -0.5 becomes 0 and not -1.
    return static_cast<int32_t>(v);
}

// Both ends are inclusive; a row for a single character repeats it in first and last.
struct CharacterRow {
    unichar first;
    unichar last;
    int32_t virtualKey;  // of first; the rest of the range counts up from it
};

// Stage 2 of the Mac key table, by the key's unmodified character.
constexpr CharacterRow kCharacterTable[] = {
    {0x03, 0x03, 13},
    {0x0D, 0x0D, 13},
    {0x08, 0x08, 8},
    {0x7F, 0x7F, 8},
    {0x09, 0x09, 9},
    {0x1B, 0x1B, 27},
    {0x20, 0x20, 32},
    {0x30, 0x39, 48},
    // The shifted digits of a US layout, for 0 to 9.
    {0x29, 0x29, 48},
    {0x21, 0x21, 49},
    {0x40, 0x40, 50},
    {0x23, 0x23, 51},
    {0x24, 0x24, 52},
    {0x25, 0x25, 53},
    {0x5E, 0x5E, 54},
    {0x26, 0x26, 55},
    {0x2A, 0x2A, 56},
    {0x28, 0x28, 57},
    {0x41, 0x5A, 65},
    {0x61, 0x7A, 65},
    {0x3B, 0x3B, 186},
    {0x3A, 0x3A, 186},
    {0x3D, 0x3D, 187},
    {0x2B, 0x2B, 187},
    {0x2C, 0x2C, 188},
    {0x3C, 0x3C, 188},
    {0x2D, 0x2D, 189},
    {0x5F, 0x5F, 189},
    {0x2E, 0x2E, 190},
    {0x3E, 0x3E, 190},
    {0x2F, 0x2F, 191},
    {0x3F, 0x3F, 191},
    {0x60, 0x60, 192},
    {0x7E, 0x7E, 192},
    {0x5B, 0x5B, 219},
    {0x7B, 0x7B, 219},
    {0x5C, 0x5C, 220},
    {0x7C, 0x7C, 220},
    {0x5D, 0x5D, 221},
    {0x7D, 0x7D, 221},
    {0x27, 0x27, 222},
    {0x22, 0x22, 222},
    {0xF700, 0xF700, 38},
    {0xF701, 0xF701, 40},
    {0xF702, 0xF702, 37},
    {0xF703, 0xF703, 39},
    {0xF704, 0xF71B, 112},
    {0xF727, 0xF727, 45},
    {0xF746, 0xF746, 45},
    {0xF728, 0xF728, 46},
    {0xF729, 0xF729, 36},
    {0xF72B, 0xF72B, 35},
    {0xF72C, 0xF72C, 33},
    {0xF72D, 0xF72D, 34},
    {0xF72E, 0xF72E, 44},
    {0xF72F, 0xF72F, 145},
    {0xF730, 0xF730, 19},
    {0xF738, 0xF738, 42},
    {0xF741, 0xF741, 41},
    {0xF742, 0xF742, 43},
};

using SystemCursor = NSCursor* (*)();

// CursorKindTable, indexed by Cursor kind 0 to 20; null leaves the cursor unchanged.
constexpr SystemCursor kCursorKindTable[] = {
    &NSCursor::arrowCursor,            // 0 ARROW
    &NSCursor::resizeUpCursor,         // 1 UPARROW
    &NSCursor::crosshairCursor,        // 2 CROSS
    &NSCursor::arrowCursor,            // 3 WAIT
    &NSCursor::IBeamCursor,            // 4 IBEAM
    &NSCursor::resizeUpDownCursor,     // 5 SIZEVER
    &NSCursor::resizeLeftRightCursor,  // 6 SIZEHOR
    &NSCursor::crosshairCursor,        // 7 SIZEBDIAG
    &NSCursor::crosshairCursor,        // 8 SIZEFDIAG
    &NSCursor::crosshairCursor,        // 9 SIZEALL
    &NSCursor::arrowCursor,            // 10 BLANK
    &NSCursor::resizeUpDownCursor,     // 11 SPLITV
    &NSCursor::resizeLeftRightCursor,  // 12 SPLITH
    &NSCursor::pointingHandCursor,     // 13 POINTINGHAND
    nullptr,                           // 14 FORBIDDEN
    &NSCursor::pointingHandCursor,     // 15 WHATSTHIS
    &NSCursor::arrowCursor,            // 16 BUSY
    &NSCursor::openHandCursor,         // 17 OPENHAND
    &NSCursor::closedHandCursor,       // 18 CLOSEDHAND
    nullptr,                           // 19 DRAGCOPY
    &NSCursor::arrowCursor,            // 20 DRAGMOVE
};

}  // namespace

// Stage 1, by key code, for keys whose result must not depend on the character: code 83 gives 97
// whatever was typed. The 0xFFFF row must stay last, since the lookup has no other bound.
const MacKeyCodeRow MacKeyToVirtualKeyTable[] = {
    {48, 9},  {54, 17},  {55, 17},  {56, 16},  {60, 16},  {57, 20},  {58, 18},  {61, 18},  {59, 91},
    {62, 91}, {65, 110}, {67, 106}, {69, 107}, {71, 12},  {75, 111}, {78, 109}, {82, 96},  {83, 97},
    {84, 98}, {85, 99},  {86, 100}, {87, 101}, {88, 102}, {89, 103}, {91, 104}, {92, 105}, {0xFFFF, 0},
};

// A null source view makes AppKit convert from window coordinates, which is what locationInWindow
// gives.
EditorPoint editorPoint(const NSView* view, const NSEvent& event) {
    const NSPoint p = view->convertPointFromView(event.locationInWindow(), nullptr);
    // The offsets come off before truncation: (10.5, 20.0) gives (9, 18).
    return {truncateToInt(p.x - 1.0), truncateToInt(p.y - 2.0)};
}

// Control and Command trade places: Control sets MODIFIER_COMMAND and Command sets
// MODIFIER_CONTROL. Flags not tested here, such as Caps Lock, are dropped.
int32_t modifierMaskFromFlags(NSEventModifierFlags flags) {
    int32_t mask = 0;
    if (flags & NSEventModifierFlagShift) mask |= MODIFIER_SHIFT;
    if (flags & NSEventModifierFlagControl) mask |= MODIFIER_COMMAND;
    if (flags & NSEventModifierFlagOption) mask |= MODIFIER_ALT;
    if (flags & NSEventModifierFlagCommand) mask |= MODIFIER_CONTROL;
    return mask;
}

// The three drag handlers all forward to mouseMoved, which uses this to tell a drag from a plain
// move.
bool isMouseDragEvent(NSEventType type) {
    return type == NSEventTypeLeftMouseDragged || type == NSEventTypeRightMouseDragged ||
           type == NSEventTypeOtherMouseDragged;
}

// The key code wins over the character; the first matching row decides in either table.
int32_t macKeyToVirtualKey(unsigned short keyCode, unichar character) {
    for (const MacKeyCodeRow* row = MacKeyToVirtualKeyTable; row->keyCode != 0xFFFF; ++row)
        if (row->keyCode == keyCode) return row->virtualKey;
    // Ranges count up from their first character: 'c' (0x63) lies in the row starting at 0x61, so
    // it gives 65 + 2 = 67, the same as 'C'.
    for (const CharacterRow& row : kCharacterTable)
        if (character >= row.first && character <= row.last) return row.virtualKey + (character - row.first);
    // No row matches, which includes character 0 from singleKeyCharacter; the key handlers still
    // send this 0 to the editor.
    return 0;
}

// AppKit leaves Shift applied in this string, hence the shifted characters in the table. An empty
// or longer string gives 0, so index 0 is read only when it exists.
unichar singleKeyCharacter(const NSEvent& event) {
    const NSString& bare = event.charactersIgnoringModifiers();
    return bare.length() == 1 ? bare.characterAtIndex(0) : 0;
}

std::string typedText(const NSString& characters) {
    const std::u16string& units = characters.utf16();
    std::string text;
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t c = units[i];
        // A surrogate pair is one character; a lone surrogate is dropped by isTypedCharacter.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // Each half carries 10 bits: 0xD83D, 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        // An untyped character is skipped alone; the rest of the string is still kept.
        if (!isTypedCharacter(c)) continue;
        char bytes[5];
        // The returned length excludes the terminating NUL, so none ends up inside the text.
        text.append(bytes, encodeUtf8(c, bytes));
    }
    return text;
}

// Null covers both an unknown kind and a null row such as 14, so callers must test the result
// before setting it.
NSCursor* systemCursorForKind(int32_t kind) {
    constexpr int32_t kinds = static_cast<int32_t>(sizeof(kCursorKindTable) / sizeof(kCursorKindTable[0]));
    if (kind < 0 || kind >= kinds || kCursorKindTable[kind] == nullptr) return nullptr;
    return kCursorKindTable[kind]();
}

}  // namespace vexo

// Key names by virtual-key code, shared by every editor and by the VST views' key handlers.
#include "vexo/VirtualKeyNames.h"

#include <cstring>

namespace vexo {

// Maps the low byte of a key code to a name, and a name back to a code. The first direction scans
// the table and falls back to one-character strings for bytes without a row; the second asks the
// first for codes 1 to 255 in turn and compares, so the two cannot drift apart. Names point into
// constant static storage, so callers must not free them. Row order matters twice: the row for 3
// must stay first, because the scan starts after it, and where a code has several rows the first
// gives the name. The null name in the last row ends the scan.
const VirtualKeyName VirtualKeyNameTable[kVirtualKeyNameRows + 1] = {
    {3, "cancel"},
    {8, "backspace"},
    {9, "tab"},
    {12, "clear"},
    {13, "return"},
    {16, "shift"},
    {17, "control"},
    {18, "alt"},
    {19, "pause"},
    {20, "capslock"},
    {21, "kana"},
    {21, "hangeul"},
    {21, "hangul"},
    {23, "junja"},
    {24, "final"},
    {25, "hanja"},
    {25, "kanji"},
    {27, "escape"},
    {28, "convert"},
    {29, "nonconvert"},
    {30, "accept"},
    {31, "modechange"},
    {32, "space"},
    {33, "pageup"},
    {34, "pagedown"},
    {35, "end"},
    {36, "home"},
    {37, "left"},
    {38, "up"},
    {39, "right"},
    {40, "down"},
    {41, "select"},
    {42, "print"},
    {43, "exec"},
    {44, "snapshot"},
    {45, "insert"},
    {46, "delete"},
    {47, "help"},
    {91, "lwin"},
    {92, "rwin"},
    {93, "apps"},
    {95, "sleep"},
    {96, "numpad0"},
    {97, "numpad1"},
    {98, "numpad2"},
    {99, "numpad3"},
    {100, "numpad4"},
    {101, "numpad5"},
    {102, "numpad6"},
    {103, "numpad7"},
    {104, "numpad8"},
    {105, "numpad9"},
    {106, "multiply"},
    {107, "add"},
    {108, "enter"},
    {109, "subtract"},
    {110, "decimal"},
    {111, "divide"},
    {112, "f1"},
    {113, "f2"},
    {114, "f3"},
    {115, "f4"},
    {116, "f5"},
    {117, "f6"},
    {118, "f7"},
    {119, "f8"},
    {120, "f9"},
    {121, "f10"},
    {122, "f11"},
    {123, "f12"},
    {124, "f13"},
    {125, "f14"},
    {126, "f15"},
    {127, "f16"},
    {128, "f17"},
    {129, "f18"},
    {130, "f19"},
    {131, "f20"},
    {132, "f21"},
    {133, "f22"},
    {134, "f23"},
    {135, "f24"},
    {144, "numlock"},
    {145, "scroll"},
    {160, "lshift"},
    {161, "rshift"},
    {162, "lcontrol"},
    {163, "rcontrol"},
    {164, "lalt"},
    {165, "ralt"},
    {166, "browser_back"},
    {167, "browser_forward"},
    {168, "browser_refresh"},
    {169, "browser_stop"},
    {170, "browser_search"},
    {171, "browser_favorites"},
    {172, "browser_home"},
    {173, "volume_mute"},
    {174, "volume_down"},
    {175, "volume_up"},
    {176, "media_next_track"},
    {177, "media_prev_track"},
    {178, "media_stop"},
    {179, "media_play_pause"},
    {180, "launch_mail"},
    {181, "launch_media_select"},
    {182, "launch_app1"},
    {183, "launch_app2"},
    {186, "oem_1"},
    {187, "oem_plus"},
    {188, "oem_comma"},
    {189, "oem_minus"},
    {190, "oem_period"},
    {191, "oem_2"},
    {192, "oem_3"},
    {219, "oem_4"},
    {220, "oem_5"},
    {221, "oem_6"},
    {222, "oem_7"},
    {223, "oem_8"},
    {226, "oem_102"},
    {229, "processkey"},
    {231, "packet"},
    {246, "attn"},
    {247, "crsel"},
    {248, "exsel"},
    {249, "ereof"},
    {250, "play"},
    {251, "zoom"},
    {252, "noname"},
    {253, "pa1"},
    {254, "oem_clear"},
    {0, nullptr},
};

namespace {

// The one-character names, built at compile time so that no call ever writes shared memory
// (the VST views ask for names too). Byte 0 gives "".
struct SingleKeyNames {
    // One character and a terminator per byte value. Entries above 127 hold that raw byte, which
    // is not valid UTF-8 on its own.
    char names[256][2];
    constexpr SingleKeyNames() : names() {
        for (int i = 0; i < 256; ++i) {
            names[i][0] = static_cast<char>(i);
            names[i][1] = 0;
        }
    }
};
constexpr SingleKeyNames singleKeyNames;

}  // namespace

const char* virtualKeyName(int32_t code) {
    // Dropping the higher bits keeps the index within singleKeyNames for any input: 0x141 becomes
    // 0x41, and -1 becomes 255.
    const int32_t byte = code & 0xFF;
    if (byte == 3) return "cancel";
    // The scan stops at the first match, so 21 gives "kana".
    for (const VirtualKeyName* row = VirtualKeyNameTable + 1; row->name; ++row)
        if (row->code == byte) return row->name;
    // Code 65 has no row and gives "A"; code 97 has one, so it gives "numpad1" and not "a".
    return singleKeyNames.names[byte];
}

// The match is exact and case-sensitive, against the names virtualKeyName returns: "A" gives 65,
// while "a" gives -1.
int32_t virtualKeyCode(const char* name) {
    if (!name || !*name) return -1;
    // Starts at 1 because the name of code 0 is the empty string, which was refused above.
    for (int32_t code = 1; code < 256; ++code)
        if (std::strcmp(virtualKeyName(code), name) == 0) return code;
    return -1;
}

}  // namespace vexo

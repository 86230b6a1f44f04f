// The VST virtual-key table and the text rule of the VST editor views.
#include "common/VstKeys.h"

#include <cstring>

#include "vexo/EditorInput.h"
#include "vexo/VirtualKeyNames.h"

namespace vexo::adapters {

const VstKeyRow VstKeyToVirtualKeyTable[] = {
    {1, 8},    {2, 9},    {3, 12},   {4, 13},   {5, 19},   {6, 27},   {7, 32},   {8, 34},   {9, 35},
    {10, 36},  {11, 37},  {12, 38},  {13, 39},  {14, 40},  {15, 33},  {16, 34},  {17, 41},  {18, 42},
    {19, 13},  {20, 44},  {21, 45},  {22, 46},  {23, 47},  {24, 96},  {25, 97},  {26, 98},  {27, 99},
    {28, 100}, {29, 101}, {30, 102}, {31, 103}, {32, 104}, {33, 105}, {34, 106}, {35, 107}, {36, 108},
    {37, 109}, {38, 110}, {39, 111}, {40, 112}, {41, 113}, {42, 114}, {43, 115}, {44, 116}, {45, 117},
    {46, 118}, {47, 119}, {48, 120}, {49, 121}, {50, 122}, {51, 123}, {52, 144}, {53, 145}, {54, 16},
    {55, 17},  {56, 18},  {57, 187}, {0, 0},
};

int32_t vstKeyToVirtualKey(int32_t vstKey) {
    for (const VstKeyRow* row = VstKeyToVirtualKeyTable; row->vstKey != 0; ++row)
        if (row->vstKey == vstKey) return row->virtualKey;
    return vstKey;
}

namespace {

// The character a named key types by itself, 0 for none.
char ownCharacter(int32_t virtualKey) {
    if (virtualKey >= 96 && virtualKey <= 105) return static_cast<char>('0' + (virtualKey - 96));
    switch (virtualKey) {
        case 106: return '*';
        case 107: return '+';
        case 187: return '=';  // the equals key (oem_plus is its name on US keyboards)
        case 109:
        case 189: return '-';
        case 110:
        case 190: return '.';
        case 111: return '/';
        case 188: return ',';
        case 32: return ' ';
        default: return 0;
    }
}

}  // namespace

size_t vstKeyText(int32_t virtualKey, uint32_t hostCharacter, NamedKeyText namedKeys, char out[5]) {
    out[0] = 0;
    const int32_t code = virtualKey & 0xFF;  // as the editor names it
    if (std::strlen(virtualKeyName(code)) > 1) {
        if (const char own = ownCharacter(code)) {
            out[0] = own;
            out[1] = 0;
            return 1;
        }
        if (namedKeys == NamedKeyText::None) return 0;
    }
    if (!isTypedCharacter(hostCharacter)) return 0;
    return encodeUtf8(hostCharacter, out);
}

}  // namespace vexo::adapters

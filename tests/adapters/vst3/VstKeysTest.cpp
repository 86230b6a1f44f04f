// The VST key table and text rule that the VST2 and VST3 editor views share.
#include <gtest/gtest.h>

#include <string>

#include "common/VstKeys.h"

namespace vexo::adapters {
namespace {

TEST(VstKeys, TableHas57RowsAndAnEndRow) {
    int rows = 0;
    while (VstKeyToVirtualKeyTable[rows].vstKey != 0) ++rows;
    EXPECT_EQ(rows, 57);
    EXPECT_EQ(VstKeyToVirtualKeyTable[rows].virtualKey, 0);
    // Listed keys map, unlisted ones (character keys come with 0) pass unchanged.
    const int cases[][2] = {{1, 8},    {8, 34},   {16, 34},  {4, 13},   {19, 13},  {24, 96},
                            {39, 111}, {40, 112}, {51, 123}, {52, 144}, {53, 145}, {54, 16},
                            {55, 17},  {56, 18},  {57, 187}, {0, 0},    {58, 58},  {200, 200}};
    for (const auto& c : cases) EXPECT_EQ(vstKeyToVirtualKey(c[0]), c[1]) << c[0];
}

std::string text(int32_t virtualKey, uint32_t character, NamedKeyText rule) {
    char out[5];
    const size_t n = vstKeyText(virtualKey, character, rule, out);
    EXPECT_EQ(out[n], 0);
    return std::string(out, n);
}

TEST(VstKeys, NamedKeysTypeTheirOwnCharacterOrByRuleTheHosts) {
    EXPECT_EQ(text(96, 'x', NamedKeyText::None), "0");
    EXPECT_EQ(text(105, 0, NamedKeyText::None), "9");
    EXPECT_EQ(text(32, 0, NamedKeyText::None), " ");
    EXPECT_EQ(text(188, 0, NamedKeyText::None), ",");
    EXPECT_EQ(text(190, 0, NamedKeyText::None), ".");
    // Return: VST3 types the host's character when it is text, VST2 nothing.
    EXPECT_EQ(text(13, 'r', NamedKeyText::HostCharacter), "r");
    EXPECT_EQ(text(13, 'r', NamedKeyText::None), "");
    EXPECT_EQ(text(13, '\r', NamedKeyText::HostCharacter), "");
}

TEST(VstKeys, CharacterKeysTypeTheHostsCharacterAsUtf8UnlessItIsAKey) {
    EXPECT_EQ(text(0, 'a', NamedKeyText::None), "a");
    EXPECT_EQ(text(0, 0xE9, NamedKeyText::None), "\xc3\xa9");
    EXPECT_EQ(text(0, 0x20AC, NamedKeyText::None), "\xe2\x82\xac");
    EXPECT_EQ(text(0, 0, NamedKeyText::None), "");
    EXPECT_EQ(text(0, 0x1B, NamedKeyText::None), "");
    EXPECT_EQ(text(0, 0x7F, NamedKeyText::None), "");
    EXPECT_EQ(text(0, 0xF704, NamedKeyText::HostCharacter), "");  // AppKit's F1
    EXPECT_EQ(text(0, 0xD800, NamedKeyText::HostCharacter), "");  // half a surrogate pair
    EXPECT_EQ(text(65, 'a', NamedKeyText::None), "a");            // "A" is a one-character name
}

}  // namespace
}  // namespace vexo::adapters

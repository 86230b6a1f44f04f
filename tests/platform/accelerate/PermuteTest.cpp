// vImagePermuteChannels_ARGB8888: the B G R A to R G B A map of the cursor code, strides, in-place
// use and the error answers.
#include "accelerate/vImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

namespace {

// Runs the channel permutation on small buffers, first with valid arguments and then with broken
// ones. The valid cases cover padded rows, one buffer used as both source and destination, and a
// map that repeats a channel. The parameterized cases each spoil one argument and expect a
// particular error with the destination left unwritten. Map entry i names the source byte that
// goes to output byte i, so {2, 1, 0, 3} swaps the first and third bytes.
constexpr std::uint8_t kBgraToRgba[4] = {2, 1, 0, 3};

TEST(Permute, ReordersEveryPixelAndKeepsRowPadding) {
    // 2 x 2 pixels, rows of 8 bytes plus 4 bytes of padding.
    std::vector<std::uint8_t> src = {1, 2,  3,  4,  5,  6,  7,  8,  0xEE, 0xEE, 0xEE, 0xEE,
                                     9, 10, 11, 12, 13, 14, 15, 16, 0xEE, 0xEE, 0xEE, 0xEE};
    // 0x77 differs from the 0xEE in the source padding, so the comparison can tell padding left
    // alone from padding copied across.
    std::vector<std::uint8_t> dst(src.size(), 0x77);
    const vImage_Buffer in{src.data(), 2, 2, 12}, out{dst.data(), 2, 2, 12};
    ASSERT_EQ(vImagePermuteChannels_ARGB8888(&in, &out, kBgraToRgba, kvImageNoFlags), kvImageNoError);
    const std::vector<std::uint8_t> expected = {3,  2,  1, 4,  7,  6,  5,  8,  0x77, 0x77, 0x77, 0x77,
                                                11, 10, 9, 12, 15, 14, 13, 16, 0x77, 0x77, 0x77, 0x77};
    EXPECT_EQ(dst, expected);
}

TEST(Permute, WorksInPlaceAndWithRepeatedChannels) {
    std::vector<std::uint8_t> px = {1, 2, 3, 4};
    const vImage_Buffer b{px.data(), 1, 1, 4};
    // Output byte 0 becomes 4 before output byte 2 needs the old byte 0, which is 1. In place, the
    // whole pixel must therefore be read before any of it is written.
    const std::uint8_t broadcast[4] = {3, 3, 0, 1};
    ASSERT_EQ(vImagePermuteChannels_ARGB8888(&b, &b, broadcast, kvImageDoNotTile), kvImageNoError);
    EXPECT_EQ(px, (std::vector<std::uint8_t>{4, 4, 1, 2}));
}

struct Failure {
    const char* name;
    vImage_Buffer src, dest;
    std::uint8_t map[4];
    vImage_Flags flags;
    vImage_Error expected;
};

// GoogleTest picks this up to print a failing case by name instead of dumping its raw bytes.
void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class PermuteErrors : public ::testing::TestWithParam<Failure> {};

// Static storage, because the parameter values below hold these addresses until the tests run.
std::uint8_t srcBytes[64], dstBytes[64];

TEST_P(PermuteErrors, AnswerAndWriteNothing) {
    const Failure& f = GetParam();
    // The array is shared by the cases, so it is refilled each time; the zero source bytes differ
    // from 0x55, so a stray copy would be noticed.
    std::memset(dstBytes, 0x55, sizeof dstBytes);
    EXPECT_EQ(vImagePermuteChannels_ARGB8888(&f.src, &f.dest, f.map, f.flags), f.expected);
    for (std::uint8_t b : dstBytes) ASSERT_EQ(b, 0x55);
}

// The other arguments stay valid so that only one error can apply: the 3-pixel destination has a
// proper 12-byte row, while 7 bytes cannot hold 2 pixels of 4.
INSTANTIATE_TEST_SUITE_P(
    Arguments, PermuteErrors,
    ::testing::Values(
        Failure{
            "NullData", {nullptr, 2, 2, 8}, {dstBytes, 2, 2, 8}, {2, 1, 0, 3}, 0, kvImageNullPointerArgument},
        Failure{"SizeMismatch",
                {srcBytes, 2, 2, 8},
                {dstBytes, 2, 3, 12},
                {2, 1, 0, 3},
                0,
                kvImageBufferSizeMismatch},
        Failure{"MapEntryAboveThree",
                {srcBytes, 2, 2, 8},
                {dstBytes, 2, 2, 8},
                {2, 1, 4, 3},
                0,
                kvImageInvalidParameter},
        Failure{"RowsTooShort",
                {srcBytes, 2, 2, 7},
                {dstBytes, 2, 2, 8},
                {2, 1, 0, 3},
                0,
                kvImageInvalidRowBytes},
        Failure{"UnknownFlag",
                {srcBytes, 2, 2, 8},
                {dstBytes, 2, 2, 8},
                {2, 1, 0, 3},
                kvImageEdgeExtend,
                kvImageUnknownFlagsBit}),
    [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

TEST(Permute, NullBuffersAreRefused) {
    vImage_Buffer b{srcBytes, 1, 1, 4};
    EXPECT_EQ(vImagePermuteChannels_ARGB8888(nullptr, &b, kBgraToRgba, 0), kvImageNullPointerArgument);
    EXPECT_EQ(vImagePermuteChannels_ARGB8888(&b, nullptr, kBgraToRgba, 0), kvImageNullPointerArgument);
    EXPECT_EQ(vImagePermuteChannels_ARGB8888(&b, &b, nullptr, 0), kvImageNullPointerArgument);
}

}  // namespace

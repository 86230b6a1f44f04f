// vImage buffers, error codes and flags, and the four-channel permutation the cursor code uses.
#pragma once

#include <cstddef>
#include <cstdint>

using vImagePixelCount = unsigned long;
using vImage_Error = long;
using vImage_Flags = std::uint32_t;

struct vImage_Buffer {
    void* data;
    vImagePixelCount height;
    vImagePixelCount width;
    std::size_t rowBytes;
};

enum : vImage_Error {
    kvImageNoError = 0,
    kvImageRoiLargerThanInputBuffer = -21766,
    kvImageInvalidKernelSize = -21767,
    kvImageInvalidEdgeStyle = -21768,
    kvImageInvalidOffset_X = -21769,
    kvImageInvalidOffset_Y = -21770,
    kvImageMemoryAllocationError = -21771,
    kvImageNullPointerArgument = -21772,
    kvImageInvalidParameter = -21773,
    kvImageBufferSizeMismatch = -21774,
    kvImageUnknownFlagsBit = -21775,
    kvImageInternalError = -21776,
    kvImageInvalidRowBytes = -21777,
};

enum : vImage_Flags {
    kvImageNoFlags = 0,
    kvImageLeaveAlphaUnchanged = 1,
    kvImageCopyInPlace = 2,
    kvImageBackgroundColorFill = 4,
    kvImageEdgeExtend = 8,
    kvImageDoNotTile = 16,
    kvImageHighQualityResampling = 32,
    kvImageTruncateKernel = 64,
    kvImageGetTempBufferSize = 128,
    kvImagePrintDiagnosticsToConsole = 256,
    kvImageNoAllocate = 512,
};

// dest channel i of every pixel = src channel permuteMap[i]. Both buffers hold height x width
// pixels of 4 bytes with rows rowBytes apart; they must have the same size and may be the same
// memory. Errors: a null buffer, data or map (kvImageNullPointerArgument), different sizes
// (kvImageBufferSizeMismatch), a map entry above 3 (kvImageInvalidParameter), rows shorter than
// width x 4 (kvImageInvalidRowBytes), flags other than kvImageDoNotTile and
// kvImagePrintDiagnosticsToConsole (kvImageUnknownFlagsBit). Nothing is written on an error.
vImage_Error vImagePermuteChannels_ARGB8888(const vImage_Buffer* src, const vImage_Buffer* dest,
                                            const std::uint8_t permuteMap[4], vImage_Flags flags);

// vImagePermuteChannels_ARGB8888: reorders the four 8-bit channels of every pixel.
#include "accelerate/vImage.h"

#include <cstring>

// All arguments are checked before the first write, then each row is walked pixel by pixel and its
// four bytes are rearranged through the map.
vImage_Error vImagePermuteChannels_ARGB8888(const vImage_Buffer* src, const vImage_Buffer* dest,
                                            const std::uint8_t permuteMap[4], vImage_Flags flags) {
    if (src == nullptr || dest == nullptr || permuteMap == nullptr) return kvImageNullPointerArgument;
    if ((flags & ~(kvImageDoNotTile | kvImagePrintDiagnosticsToConsole)) != 0) return kvImageUnknownFlagsBit;
    if (src->width != dest->width || src->height != dest->height) return kvImageBufferSizeMismatch;
    // Entries index the four-byte px array, so 3 is the highest usable value. Repeats are accepted
    // and copy one channel to several places.
    for (int i = 0; i < 4; ++i)
        if (permuteMap[i] > 3) return kvImageInvalidParameter;
    // An empty image succeeds before the data pointers are looked at, so they may be null here.
    if (src->width == 0 || src->height == 0) return kvImageNoError;
    if (src->data == nullptr || dest->data == nullptr) return kvImageNullPointerArgument;
    // Keeps width * 4 from wrapping to a small number that would pass the row length check.
    if (src->width > (~std::size_t{0}) / 4) return kvImageInvalidRowBytes;
    const std::size_t rowBytes = src->width * 4;
    if (src->rowBytes < rowBytes || dest->rowBytes < rowBytes) return kvImageInvalidRowBytes;

    const auto* in = static_cast<const std::uint8_t*>(src->data);
    auto* out = static_cast<std::uint8_t*>(dest->data);
    for (vImagePixelCount y = 0; y < src->height; ++y) {
        // Each buffer uses its own stride, so padding after the pixels is skipped.
        const std::uint8_t* s = in + y * src->rowBytes;
        std::uint8_t* d = out + y * dest->rowBytes;
        for (vImagePixelCount x = 0; x < src->width; ++x, s += 4, d += 4) {
            // Read the whole pixel first, so an in-place permutation reads no written channel.
            std::uint8_t px[4];
            std::memcpy(px, s, 4);
            // With the map {3, 2, 1, 0}, the bytes 10 20 30 40 become 40 30 20 10.
            for (int i = 0; i < 4; ++i) d[i] = px[permuteMap[i]];
        }
    }
    return kvImageNoError;
}

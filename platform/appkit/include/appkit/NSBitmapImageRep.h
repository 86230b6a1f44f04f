// Bitmap image representations: meshed (not planar) 8-bit samples in RGB or white colour spaces.
#pragma once

#include "appkit/NSImage.h"

using NSColorSpaceName = NSString;
extern const NSColorSpaceName NSDeviceRGBColorSpace;
extern const NSColorSpaceName NSCalibratedRGBColorSpace;
extern const NSColorSpaceName NSDeviceWhiteColorSpace;
extern const NSColorSpaceName NSCalibratedWhiteColorSpace;

// The default (0) is premultiplied colour with alpha last: R G B A.
using NSBitmapFormat = NSUInteger;
enum : NSBitmapFormat {
    NSBitmapFormatAlphaFirst = 1,
    NSBitmapFormatAlphaNonpremultiplied = 2,
    NSBitmapFormatFloatingPointSamples = 4,
    NSBitmapFormatSixteenBitLittleEndian = 1ul << 8,
    NSBitmapFormatThirtyTwoBitLittleEndian = 1ul << 9,
    NSBitmapFormatSixteenBitBigEndian = 1ul << 10,
    NSBitmapFormatThirtyTwoBitBigEndian = 1ul << 11,
};

class NSBitmapImageRep : public NSImageRep {
public:
    // planes NULL: the representation allocates (zeroed) and owns its pixels; otherwise it uses
    // planes[0] in place. bytesPerRow or bitsPerPixel 0 are computed. Returns NULL, having
    // released the object, for what is not modelled or not consistent: a size below 1, other
    // than 8 bits per sample, planar data, floating-point samples, an unknown colour space, a
    // sample count that does not fit it, or a row or pixel size too small for the samples.
    virtual NSBitmapImageRep* initWithBitmapDataPlanes(unsigned char** planes, NSInteger pixelsWide,
                                                       NSInteger pixelsHigh, NSInteger bitsPerSample,
                                                       NSInteger samplesPerPixel, BOOL hasAlpha,
                                                       BOOL isPlanar, const NSColorSpaceName& colorSpaceName,
                                                       NSBitmapFormat bitmapFormat, NSInteger bytesPerRow,
                                                       NSInteger bitsPerPixel);
    virtual unsigned char* bitmapData() const { return data; }
    virtual NSInteger bytesPerRow() const { return rowBytes; }
    virtual NSInteger bitsPerPixel() const { return pixelBits; }
    virtual NSInteger samplesPerPixel() const { return samples; }
    virtual BOOL isPlanar() const { return NO; }
    virtual NSBitmapFormat bitmapFormat() const { return format; }
    virtual const NSColorSpaceName& colorSpaceName() const { return spaceName; }
    void dealloc() override;

private:
    unsigned char* data = nullptr;
    unsigned char* owned = nullptr;
    NSInteger rowBytes = 0, pixelBits = 0, samples = 0;
    NSBitmapFormat format = 0;
    NSColorSpaceName spaceName;
};

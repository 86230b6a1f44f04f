// Drawing contexts: the graphics-state stack (CTM, clip, interpolation, blend mode, alpha, fill
// colour) and the drawing calls the views make.
//
// User space maps to device space through the CTM; device space has its origin at the bottom
// left of the bitmap with y growing upwards, so the first row in memory is the top row.
// CGContextDrawImage puts the image's first row at the top (maximum y) of the destination
// rectangle in user space: under a flipping CTM an image comes out upside down unless the
// drawing code flips back. Sampling is nearest-pixel at pixel centres whatever the interpolation
// quality (unscaled, pixel-aligned draws are exact). Blend modes Normal (source over), Copy and
// Clear are modelled; the others draw as Normal.
#pragma once

#include "coregraphics/CGAffineTransform.h"
#include "coregraphics/CGImage.h"

using CGContextRef = struct CGContext*;

enum CGInterpolationQuality : std::int32_t {
    kCGInterpolationDefault = 0,
    kCGInterpolationNone = 1,
    kCGInterpolationLow = 2,
    kCGInterpolationMedium = 4,
    kCGInterpolationHigh = 3,
};

enum CGBlendMode : std::int32_t {
    kCGBlendModeNormal = 0,
    kCGBlendModeMultiply,
    kCGBlendModeScreen,
    kCGBlendModeOverlay,
    kCGBlendModeDarken,
    kCGBlendModeLighten,
    kCGBlendModeColorDodge,
    kCGBlendModeColorBurn,
    kCGBlendModeSoftLight,
    kCGBlendModeHardLight,
    kCGBlendModeDifference,
    kCGBlendModeExclusion,
    kCGBlendModeHue,
    kCGBlendModeSaturation,
    kCGBlendModeColor,
    kCGBlendModeLuminosity,
    kCGBlendModeClear,
    kCGBlendModeCopy,
    kCGBlendModeSourceIn,
    kCGBlendModeSourceOut,
    kCGBlendModeSourceAtop,
    kCGBlendModeDestinationOver,
    kCGBlendModeDestinationIn,
    kCGBlendModeDestinationOut,
    kCGBlendModeDestinationAtop,
    kCGBlendModeXOR,
    kCGBlendModePlusDarker,
    kCGBlendModePlusLighter,
};

// Every call accepts a NULL context and then does nothing (Quartz logs and ignores it).
CGContextRef CGContextRetain(CGContextRef c);
void CGContextRelease(CGContextRef c);
void CGContextSaveGState(CGContextRef c);
// A restore without a matching save leaves the state as it is.
void CGContextRestoreGState(CGContextRef c);
void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy);
void CGContextRotateCTM(CGContextRef c, CGFloat angle);
void CGContextConcatCTM(CGContextRef c, CGAffineTransform transform);
CGAffineTransform CGContextGetCTM(CGContextRef c);
void CGContextSetInterpolationQuality(CGContextRef c, CGInterpolationQuality quality);
CGInterpolationQuality CGContextGetInterpolationQuality(CGContextRef c);
void CGContextSetBlendMode(CGContextRef c, CGBlendMode mode);
void CGContextSetAlpha(CGContextRef c, CGFloat alpha);
// Intersects the clip with the rectangle's device-space bounding box.
void CGContextClipToRect(CGContextRef c, CGRect rect);
CGRect CGContextGetClipBoundingBox(CGContextRef c);
void CGContextSetRGBFillColor(CGContextRef c, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
void CGContextFillRect(CGContextRef c, CGRect rect);
void CGContextClearRect(CGContextRef c, CGRect rect);
void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image);
void CGContextFlush(CGContextRef c);

// Points, sizes and rectangles of Core Graphics (Foundation's NSPoint, NSSize and NSRect are these).
#pragma once

#include "coregraphics/CGBase.h"

struct CGPoint {
    CGFloat x;
    CGFloat y;
};

struct CGSize {
    CGFloat width;
    CGFloat height;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
};

constexpr CGPoint CGPointZero{0, 0};
constexpr CGSize CGSizeZero{0, 0};
constexpr CGRect CGRectZero{{0, 0}, {0, 0}};

constexpr CGPoint CGPointMake(CGFloat x, CGFloat y) { return CGPoint{x, y}; }
constexpr CGSize CGSizeMake(CGFloat width, CGFloat height) { return CGSize{width, height}; }
constexpr CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
    return CGRect{{x, y}, {width, height}};
}

// A rectangle with a negative width or height covers the same area as its standardised form.
CGRect CGRectStandardize(CGRect rect);
CGFloat CGRectGetMinX(CGRect rect);
CGFloat CGRectGetMaxX(CGRect rect);
CGFloat CGRectGetMinY(CGRect rect);
CGFloat CGRectGetMaxY(CGRect rect);
CGFloat CGRectGetWidth(CGRect rect);
CGFloat CGRectGetHeight(CGRect rect);
bool CGRectIsEmpty(CGRect rect);
bool CGRectIsNull(CGRect rect);
// The null rectangle (what an empty intersection gives): origin at infinity, size 0.
extern const CGRect CGRectNull;
CGRect CGRectIntersection(CGRect r1, CGRect r2);
// Half-open: the minimum edges belong to the rectangle, the maximum edges do not.
bool CGRectContainsPoint(CGRect rect, CGPoint point);
bool CGRectEqualToRect(CGRect r1, CGRect r2);
bool CGPointEqualToPoint(CGPoint p1, CGPoint p2);
bool CGSizeEqualToSize(CGSize s1, CGSize s2);

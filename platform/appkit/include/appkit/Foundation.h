// Foundation's scalar types and geometry as the AppKit stand-in uses them (x86-64 layouts).
#pragma once

#include "coregraphics/CGGeometry.h"

#include <cstddef>

// BOOL is a signed char on x86-64 macOS.
using BOOL = signed char;
constexpr BOOL YES = 1;
constexpr BOOL NO = 0;

using NSInteger = long;
using NSUInteger = unsigned long;
using NSTimeInterval = double;
using unichar = unsigned short;

using NSPoint = CGPoint;
using NSSize = CGSize;
using NSRect = CGRect;

constexpr NSPoint NSZeroPoint{0, 0};
constexpr NSSize NSZeroSize{0, 0};
constexpr NSRect NSZeroRect{{0, 0}, {0, 0}};

constexpr NSPoint NSMakePoint(CGFloat x, CGFloat y) { return NSPoint{x, y}; }
constexpr NSSize NSMakeSize(CGFloat w, CGFloat h) { return NSSize{w, h}; }
constexpr NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) { return NSRect{{x, y}, {w, h}}; }

inline CGFloat NSMinX(NSRect r) { return r.origin.x; }
inline CGFloat NSMinY(NSRect r) { return r.origin.y; }
inline CGFloat NSMaxX(NSRect r) { return r.origin.x + r.size.width; }
inline CGFloat NSMaxY(NSRect r) { return r.origin.y + r.size.height; }
inline CGFloat NSWidth(NSRect r) { return r.size.width; }
inline CGFloat NSHeight(NSRect r) { return r.size.height; }
inline BOOL NSEqualPoints(NSPoint a, NSPoint b) { return CGPointEqualToPoint(a, b) ? YES : NO; }
inline BOOL NSEqualSizes(NSSize a, NSSize b) { return CGSizeEqualToSize(a, b) ? YES : NO; }
inline BOOL NSEqualRects(NSRect a, NSRect b) { return CGRectEqualToRect(a, b) ? YES : NO; }
inline BOOL NSIsEmptyRect(NSRect r) { return r.size.width <= 0 || r.size.height <= 0 ? YES : NO; }
NSRect NSIntersectionRect(NSRect a, NSRect b);

// Whether a mouse location lies in a rectangle: the edge nearest the origin of a flipped view,
// or the edge farthest from it in an unflipped one, belongs to the rectangle, so the top-left
// pixel is inside in both.
BOOL NSMouseInRect(NSPoint point, NSRect rect, BOOL flipped);
inline BOOL NSPointInRect(NSPoint point, NSRect rect) { return NSMouseInRect(point, rect, NO); }

// Rectangle and affine-transform arithmetic of the Core Graphics stand-in.
#include "coregraphics/CGAffineTransform.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Value arithmetic on rectangles, points and affine matrices, with no state besides this constant.
// Rectangles may arrive with negative sizes, so functions that need real edges first pass them
// through CGRectStandardize. A rectangle with an infinite origin is the null one; it counts as
// empty, and intersection and transformation hand it on. Matrices act on row vectors, so the
// translate, scale and rotate helpers build one elementary matrix and put it in front of the given
// one through CGAffineTransformConcat.
const CGRect CGRectNull{{std::numeric_limits<CGFloat>::infinity(), std::numeric_limits<CGFloat>::infinity()},
                        {0, 0}};

CGRect CGRectStandardize(CGRect r) {
    // The origin moves while the size is still negative; flipping the sign first would push it the
    // wrong way. With x = 10 and width = -4 the result is x = 6 and width = 4, the same area.
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

CGFloat CGRectGetMinX(CGRect r) { return CGRectStandardize(r).origin.x; }
CGFloat CGRectGetMinY(CGRect r) { return CGRectStandardize(r).origin.y; }
CGFloat CGRectGetMaxX(CGRect r) {
    r = CGRectStandardize(r);
    return r.origin.x + r.size.width;
}
CGFloat CGRectGetMaxY(CGRect r) {
    r = CGRectStandardize(r);
    return r.origin.y + r.size.height;
}
CGFloat CGRectGetWidth(CGRect r) { return std::fabs(r.size.width); }
CGFloat CGRectGetHeight(CGRect r) { return std::fabs(r.size.height); }

// One infinite origin coordinate of either sign is enough; the size is not looked at.
bool CGRectIsNull(CGRect r) { return std::isinf(r.origin.x) || std::isinf(r.origin.y); }
// Compares with zero instead of asking for a positive size, so a rectangle with a negative width
// or height still counts as having area.
bool CGRectIsEmpty(CGRect r) { return CGRectIsNull(r) || r.size.width == 0 || r.size.height == 0; }

CGRect CGRectIntersection(CGRect a, CGRect b) {
    if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectNull;
    a = CGRectStandardize(a);
    b = CGRectStandardize(b);
    const CGFloat x0 = std::max(a.origin.x, b.origin.x), y0 = std::max(a.origin.y, b.origin.y);
    const CGFloat x1 = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const CGFloat y1 = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height);
    // Strictly less, so rectangles that merely touch give a zero-sized result, not the null one:
    // spans 0 to 10 and 10 to 20 meet at x0 = x1 = 10. CGRectIsEmpty is true either way.
    if (x1 < x0 || y1 < y0) return CGRectNull;
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

bool CGRectContainsPoint(CGRect r, CGPoint p) {
    if (CGRectIsNull(r)) return false;
    r = CGRectStandardize(r);
    // Minimum edges belong to the rectangle and maximum edges do not, so a point on the border of
    // two adjoining rectangles falls in one of them. With x from 0 to 10, 0 is inside and 10 is
    // outside.
    return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y &&
           p.y < r.origin.y + r.size.height;
}

bool CGRectEqualToRect(CGRect a, CGRect b) {
    a = CGRectStandardize(a);
    b = CGRectStandardize(b);
    return CGPointEqualToPoint(a.origin, b.origin) && CGSizeEqualToSize(a.size, b.size);
}
bool CGPointEqualToPoint(CGPoint a, CGPoint b) { return a.x == b.x && a.y == b.y; }
bool CGSizeEqualToSize(CGSize a, CGSize b) { return a.width == b.width && a.height == b.height; }

CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty) { return {1, 0, 0, 1, tx, ty}; }
CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }
CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle) {
    const CGFloat c = std::cos(angle), s = std::sin(angle);
    return {c, s, -s, c, 0, 0};
}

// t1 acts first, then t2, so the order matters. Scaling by 2 and then translating by 10 takes x =
// 3 to 16; with the arguments swapped it becomes 26.
CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2) {
    return {t1.a * t2.a + t1.b * t2.c,           t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,           t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

// The new translation acts before t, so its distances are in t's source space: under a scale of 2,
// translating by 10 moves the result by 20.
CGAffineTransform CGAffineTransformTranslate(CGAffineTransform t, CGFloat tx, CGFloat ty) {
    return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), t);
}
CGAffineTransform CGAffineTransformScale(CGAffineTransform t, CGFloat sx, CGFloat sy) {
    return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), t);
}
CGAffineTransform CGAffineTransformRotate(CGAffineTransform t, CGFloat angle) {
    return CGAffineTransformConcat(CGAffineTransformMakeRotation(angle), t);
}

CGAffineTransform CGAffineTransformInvert(CGAffineTransform t) {
    const CGFloat det = t.a * t.d - t.b * t.c;
    // A matrix without a usable inverse comes back unchanged, with no error signal. Callers that
    // need a true inverse must test the determinant themselves, as rasterise does.
    if (det == 0 || !std::isfinite(det)) return t;
    const CGFloat a = t.d / det, b = -t.b / det, c = -t.c / det, d = t.a / det;
    // The last two terms send t's translation back to zero. For a = 2, d = 4, tx = 10, ty = 8 the
    // inverse has a = 0.5, d = 0.25, tx = -5, ty = -2.
    return {a, b, c, d, -(t.tx * a + t.ty * c), -(t.tx * b + t.ty * d)};
}

bool CGAffineTransformIsIdentity(CGAffineTransform t) {
    return CGAffineTransformEqualToTransform(t, CGAffineTransformIdentity);
}
// Exact comparison without tolerance, so a matrix that went through rounding may differ from the
// one it equals on paper.
bool CGAffineTransformEqualToTransform(CGAffineTransform p, CGAffineTransform q) {
    return p.a == q.a && p.b == q.b && p.c == q.c && p.d == q.d && p.tx == q.tx && p.ty == q.ty;
}

CGPoint CGPointApplyAffineTransform(CGPoint p, CGAffineTransform t) {
    return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}
// A size has no position, so tx and ty are left out. The result can be negative when t mirrors or
// rotates.
CGSize CGSizeApplyAffineTransform(CGSize s, CGAffineTransform t) {
    return {t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height};
}

// Gives the axis-aligned bounding box of the transformed corners, which under rotation or skew is
// larger than the shape itself. The matrix {0, 1, -1, 0, 0, 0} turns a 4 by 2 rectangle at the
// origin into x = -2, y = 0, width 2, height 4.
CGRect CGRectApplyAffineTransform(CGRect r, CGAffineTransform t) {
    // The infinite origin must not reach the matrix, where zero times infinity would yield NaN.
    if (CGRectIsNull(r)) return r;
    r = CGRectStandardize(r);
    const CGPoint corners[4] = {
        CGPointApplyAffineTransform(r.origin, t),
        CGPointApplyAffineTransform({r.origin.x + r.size.width, r.origin.y}, t),
        CGPointApplyAffineTransform({r.origin.x, r.origin.y + r.size.height}, t),
        CGPointApplyAffineTransform({r.origin.x + r.size.width, r.origin.y + r.size.height}, t),
    };
    CGFloat x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const CGPoint& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

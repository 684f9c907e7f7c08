#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace plat {

// A 2-D affine transform in the row-vector convention: a point (x, y) maps to
// (a·x + c·y + tx, b·x + d·y + ty). translated(), scaled() and rotated() put the new operation
// before this transform (t.translated(dx, dy) maps p to t(p + (dx, dy))); concatenated(t2) applies
// this transform first and then t2. Angles are in radians; a positive angle turns the x axis towards
// the y axis.
class AffineTransform {
public:
    constexpr AffineTransform() = default;
    constexpr AffineTransform(double a, double b, double c, double d, double tx, double ty)
        : a(a)
        , b(b)
        , c(c)
        , d(d)
        , tx(tx)
        , ty(ty)
    {
    }

    static constexpr AffineTransform identity() { return {}; }
    static AffineTransform makeTranslation(double tx, double ty);
    static AffineTransform makeScale(double sx, double sy);
    static AffineTransform makeRotation(double angle);

    bool isIdentity() const;

    // The transform that first translates, scales or rotates and then does this one.
    AffineTransform translated(double dx, double dy) const;
    AffineTransform scaled(double sx, double sy) const;
    AffineTransform rotated(double angle) const;
    // This transform, then `then`.
    AffineTransform concatenated(const AffineTransform& then) const;
    // The inverse; a transform that has none (determinant 0 or not finite) is returned unchanged.
    AffineTransform inverted() const;

    QPointF map(const QPointF& point) const;
    // A size is a vector: the translation takes no part.
    QSizeF map(const QSizeF& size) const;
    // The smallest rectangle holding the four mapped corners (of the rectangle with its width
    // and height made positive).
    QRectF map(const QRectF& rect) const;

    bool operator==(const AffineTransform&) const = default;

    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;
};

} // namespace plat

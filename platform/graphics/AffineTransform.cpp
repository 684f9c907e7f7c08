/*
 * Implements the factories, composition, inversion and mapping as closed-form 2×3 matrix
 * arithmetic on the six fields; translated, scaled and rotated build a basic transform and
 * concatenate this one after it.
 */
#include "platform/graphics/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace plat {

AffineTransform AffineTransform::makeTranslation(double tx, double ty)
{
    return {1, 0, 0, 1, tx, ty};
}

AffineTransform AffineTransform::makeScale(double sx, double sy)
{
    return {sx, 0, 0, sy, 0, 0};
}

AffineTransform AffineTransform::makeRotation(double angle)
{
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    // With angle π/2, cosine 0 and sine 1 give (0, 1, −1, 0), and the point (1, 0) maps to (0, 1).
    return {cosine, sine, -sine, cosine, 0, 0};
}

bool AffineTransform::isIdentity() const
{
    return *this == identity();
}

AffineTransform AffineTransform::translated(double dx, double dy) const
{
    return makeTranslation(dx, dy).concatenated(*this);
}

AffineTransform AffineTransform::scaled(double sx, double sy) const
{
    return makeScale(sx, sy).concatenated(*this);
}

AffineTransform AffineTransform::rotated(double angle) const
{
    return makeRotation(angle).concatenated(*this);
}

AffineTransform AffineTransform::concatenated(const AffineTransform& then) const
{
    const AffineTransform& t = then;
    // Row-vector product this×then: scale 2 then translate (3, 0) gives (2, 0, 0, 2, 3, 0), so (1,
    // 1) maps to (5, 2).
    return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
            c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

AffineTransform AffineTransform::inverted() const
{
    const double determinant = a * d - b * c;
    if (determinant == 0 || !std::isfinite(determinant))
        return *this;
    // For scale 2 with translation (3, 0) the determinant is 4 and the inverse is (0.5, 0, 0, 0.5,
    // −1.5, 0), since tx = (0·0 − 2·3)/4.
    return {d / determinant,
            -b / determinant,
            -c / determinant,
            a / determinant,
            (c * ty - d * tx) / determinant,
            (b * tx - a * ty) / determinant};
}

QPointF AffineTransform::map(const QPointF& point) const
{
    return {a * point.x() + c * point.y() + tx, b * point.x() + d * point.y() + ty};
}

QSizeF AffineTransform::map(const QSizeF& size) const
{
    // The result may be negative: a rotation by π maps the size (w, h) to (−w, −h).
    return {a * size.width() + c * size.height(), b * size.width() + d * size.height()};
}

QRectF AffineTransform::map(const QRectF& rect) const
{
    const QRectF r = rect.normalized();
    const QPointF corners[] = {map(r.topLeft()), map(r.topRight()), map(r.bottomLeft()), map(r.bottomRight())};
    double left = corners[0].x();
    double right = left;
    double top = corners[0].y();
    double bottom = top;
    // Every corner is needed, as under rotation any of them may be the extreme: a unit square
    // turned by π/4 spans about −0.71 to 0.71 in x.
    for (const QPointF& p : corners) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

} // namespace plat

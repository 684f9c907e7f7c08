#include "Capture/zQuadrilateral.h"

#include <cmath>

#include <QLocale>

namespace app {

namespace {

// The length from p to q as the detector's choice measures it: each coordinate difference rounded
// to single precision, the hypotenuse in single precision.
float singlePrecisionLength(const QPointF& p, const QPointF& q)
{
    const float dx = static_cast<float>(p.x() - q.x());
    const float dy = static_cast<float>(p.y() - q.y());
    return std::hypot(dx, dy);
}

// A number as the point texts show it: the shortest text that reads back as the same double.
QString numberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString pointText(const QPointF& point)
{
    return QStringLiteral("{%1, %2}").arg(numberText(point.x()), numberText(point.y()));
}

} // namespace

zQuadrilateral::zQuadrilateral(const QPointF& topLeft, const QPointF& topRight, const QPointF& bottomLeft,
                               const QPointF& bottomRight)
    : topLeft_(topLeft)
    , topRight_(topRight)
    , bottomLeft_(bottomLeft)
    , bottomRight_(bottomRight)
{
}

std::optional<zQuadrilateral> zQuadrilateral::qudrilateralFromRectangleFeature(
    const std::optional<plat::RectangleFeature>& feature)
{
    if (!feature)
        return std::nullopt;
    return zQuadrilateral(feature->topLeft, feature->topRight, feature->bottomLeft, feature->bottomRight);
}

std::optional<zQuadrilateral> zQuadrilateral::biggestQuadrilateralInQuads(const QList<zQuadrilateral>& quads)
{
    const std::optional<qsizetype> index = indexOfBiggestQuadrilateral(quads);
    if (!index)
        return std::nullopt;
    return quads.at(*index);
}

std::optional<qsizetype> zQuadrilateral::indexOfBiggestQuadrilateral(const QList<zQuadrilateral>& quads)
{
    std::optional<qsizetype> biggest;
    float maximum = 0;
    for (qsizetype i = 0; i < quads.size(); ++i) {
        const zQuadrilateral& quad = quads.at(i);
        const double width = singlePrecisionLength(quad.topLeft_, quad.topRight_);
        const double height = singlePrecisionLength(quad.topLeft_, quad.bottomLeft_);
        const double halfPerimeter = width + height;
        // NaN never compares greater, so a quad with a NaN corner is never chosen.
        if (halfPerimeter > static_cast<double>(maximum)) {
            biggest = i;
            maximum = static_cast<float>(halfPerimeter);
        }
    }
    return biggest;
}

void zQuadrilateral::applyTransform(const plat::AffineTransform& transform)
{
    topLeft_ = transform.map(topLeft_);
    topRight_ = transform.map(topRight_);
    bottomLeft_ = transform.map(bottomLeft_);
    bottomRight_ = transform.map(bottomRight_);
}

void zQuadrilateral::applyTransforms(const QList<plat::AffineTransform>& transforms)
{
    for (const plat::AffineTransform& transform : transforms)
        applyTransform(transform);
}

QString zQuadrilateral::description() const
{
    return QStringLiteral("topLeft = %1, \ntopRight = %2, \nbottomLeft = %3, \nbottomRight = %4")
        .arg(pointText(topLeft_), pointText(topRight_), pointText(bottomLeft_), pointText(bottomRight_));
}

} // namespace app

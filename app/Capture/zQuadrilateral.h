#pragma once

#include <optional>

#include <QList>
#include <QPointF>
#include <QString>

#include "platform/graphics/AffineTransform.h"
#include "platform/vision/RectangleDetector.h"

namespace app {

// The four corners of a document outline. The corners keep the detector's names whatever space
// the quad is in (picture pixels with the origin bottom-left, or view points with the origin
// top-left). A quad is a value: copies are independent, and applyTransform() changes only the
// quad it is called on.
class zQuadrilateral {
public:
    zQuadrilateral() = default;
    zQuadrilateral(const QPointF& topLeft, const QPointF& topRight, const QPointF& bottomLeft, const QPointF& bottomRight);

    zQuadrilateral copy() const { return *this; }

    // A quad with the feature's four corners; nothing for no feature.
    static std::optional<zQuadrilateral> qudrilateralFromRectangleFeature(const std::optional<plat::RectangleFeature>& feature);
    // The quad with the largest |TL − TR| + |TL − BL| (each coordinate difference and each length
    // taken in single precision, the sum in double); the first of equals wins; nothing for no quads
    // or when none scores above 0.
    static std::optional<zQuadrilateral> biggestQuadrilateralInQuads(const QList<zQuadrilateral>& quads);
    // Where in the list the quad that biggestQuadrilateralInQuads() chooses is; the one rule behind
    // every choice of the biggest outline (quads and detected rectangles alike).
    static std::optional<qsizetype> indexOfBiggestQuadrilateral(const QList<zQuadrilateral>& quads);

    // Maps each corner by the transform, in place.
    void applyTransform(const plat::AffineTransform& transform);
    // applyTransform() with each transform in turn.
    void applyTransforms(const QList<plat::AffineTransform>& transforms);

    // "topLeft = {x, y}, \ntopRight = {x, y}, \nbottomLeft = {x, y}, \nbottomRight = {x, y}"
    QString description() const;

    QPointF topLeft() const { return topLeft_; }
    void setTopLeft(const QPointF& point) { topLeft_ = point; }
    QPointF topRight() const { return topRight_; }
    void setTopRight(const QPointF& point) { topRight_ = point; }
    QPointF bottomLeft() const { return bottomLeft_; }
    void setBottomLeft(const QPointF& point) { bottomLeft_ = point; }
    QPointF bottomRight() const { return bottomRight_; }
    void setBottomRight(const QPointF& point) { bottomRight_ = point; }

    bool operator==(const zQuadrilateral&) const = default;

private:
    QPointF topLeft_;
    QPointF topRight_;
    QPointF bottomLeft_;
    QPointF bottomRight_;
};

} // namespace app

#pragma once

#include <functional>
#include <memory>

#include <QImage>
#include <QList>
#include <QPointF>

namespace plat {

// A rectangle found in a picture: its four corners in the searched picture's own space (pixels,
// origin at the bottom-left corner), named as the picture is seen.
struct RectangleFeature {
    QPointF topLeft;
    QPointF topRight;
    QPointF bottomLeft;
    QPointF bottomRight;
    bool operator==(const RectangleFeature&) const = default;
};

// Searches pictures for document pages. The default detector is ours, built on OpenCV; tests
// put a scripted one in its place.
class RectangleDetector {
public:
    virtual ~RectangleDetector() = default;
    // The rectangles found in the picture, the most likely page first; empty when there is none.
    virtual QList<RectangleFeature> featuresInImage(const QImage& image) = 0;

    // The detector the app uses (high accuracy).
    static RectangleDetector& shared();
    // Replaces the shared detector (tests); null restores the default one.
    static void setShared(std::unique_ptr<RectangleDetector> detector);
};

} // namespace plat

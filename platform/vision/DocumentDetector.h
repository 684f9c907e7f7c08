#pragma once

#include "platform/vision/RectangleDetector.h"

namespace plat {

// The default rectangle detector: finds one document page in a picture.
//
// The search runs on a reduced copy (long side `searchSize` pixels): several edge maps (grey
// edges at two strengths, colour-distance edges, a brightness threshold) give contours, each is
// reduced to a convex quad, and every quad is scored by how much of its four sides lies on edges,
// its area and its angles. Quads whose sides are not backed by edges are rejected, so a cluttered
// picture without a page yields nothing. A winner found inside the page (a table, a frame) is
// grown outwards to the farthest well-backed parallel lines while they stay on paper. Quads
// smaller than 6 % of the picture are not considered. The winner's sides are then located again on the
// full-size picture (strongest brightness step across each side, robust line fit) and the
// corners are the intersections of the fitted lines.
//
// Reports at most one rectangle: the app picks the biggest of several, and a large false
// candidate must never outrank the page.
class DocumentDetector : public RectangleDetector {
public:
    explicit DocumentDetector(int searchSize = 400);
    QList<RectangleFeature> featuresInImage(const QImage& image) override;

private:
    int searchSize_;
};

} // namespace plat

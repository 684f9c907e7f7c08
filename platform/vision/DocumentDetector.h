#pragma once

#include "platform/vision/RectangleDetector.h"

namespace plat {

// The default rectangle detector: finds one document page in a picture.
//
// The search runs on a copy reduced by a whole factor (long side about `searchSize` pixels):
// straight lines come from a colour edge map by a Hough transform in which each edge pixel votes
// only for lines across its gradient; every combination of two roughly parallel pairs of lines is
// scored by how much of its sides lies on edges stepping up towards the inside; the best are judged
// by what lies along and inside them (one even, light paper colour inside; a step to something
// else outside; no pattern line crossing it and running on), which rejects tables inside the page,
// stripes, planks and other papers' outlines, so that a picture without a page yields nothing. A side
// may be the frame's edge when the page goes on beyond it; where two of the page's own sides meet
// beyond the frame, that corner is reported where it lies, up to a tenth of the picture's size
// outside it. Quads smaller than 6 % of the picture are not considered. The winner's sides are
// polished on the reduced copy, then located again on the full-size picture: a side with print
// running along it and paper again beyond that print (a printed frame, a band, a table's outer
// rule) moves out to where the paper ends; then the strongest brightness step across each side,
// not inwards of the paper's edge, and a robust line fit (one near each end where the side bows);
// the corners are where the fitted lines meet.
//
// Reports at most one rectangle: the app picks the biggest of several, and a large false
// candidate must never outrank the page.
class DocumentDetector : public RectangleDetector {
public:
    explicit DocumentDetector(int searchSize = 213);
    QList<RectangleFeature> featuresInImage(const QImage& image) override;

private:
    int searchSize_;
};

} // namespace plat

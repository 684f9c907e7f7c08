#include "platform/vision/detail/OutlinePolish.h"

#include <algorithm>
#include <cmath>

#include "platform/vision/detail/OutlineAppearance.h"

namespace plat::vision_detail {

namespace {

// Whether the pixel at (x, y) can be the paper. The shifts tried for a side read mostly the same
// pixels: each is judged once (`known` 0 until then, 1 not paper, 2 paper).
bool paperAt(const SideEvidence& e, cv::Mat1b& known, int x, int y)
{
    uchar& k = known(y, x);
    if (k == 0) {
        const auto& c = e.bgr.at<cv::Vec3b>(y, x);
        k = paperLike(cv::Vec3f(c[0], c[1], c[2]), e.paper) ? 2 : 1;
    }
    return k == 2;
}

// Edge pixels along the segment a→b (dilated by one pixel across it) whose gradient runs across it
// and up towards `inward` (as on every side the search takes), with paper two pixels further in:
// the print along a margin steps down from the paper and must not draw the side onto it.
int segmentSupport(const SideEvidence& e, cv::Mat1b& paperKnown, cv::Point2f a, cv::Point2f b, cv::Point2f inward)
{
    const cv::Mat& edges = e.edges;
    const cv::Mat& dx = e.dx;
    const cv::Mat& dy = e.dy;
    const cv::Point2f d = b - a;
    const float length = std::hypot(d.x, d.y);
    if (length < 2)
        return 0;
    const cv::Point2f n(-d.y / length, d.x / length);
    const int samples = std::max(2, int(length / 2));
    int hits = 0;
    for (int i = 0; i < samples; ++i) {
        const cv::Point2f p = a + d * (0.05f + 0.9f * (float(i) + 0.5f) / float(samples));
        const cv::Point2f in = p + inward * 2.0f;
        const int ix = std::clamp(cvRound(in.x), 0, edges.cols - 1), iy = std::clamp(cvRound(in.y), 0, edges.rows - 1);
        if (!paperAt(e, paperKnown, ix, iy))
            continue;
        for (int k = -1; k <= 1; ++k) {
            const int x = cvRound(p.x + n.x * float(k)), y = cvRound(p.y + n.y * float(k));
            if (x < 0 || y < 0 || x >= edges.cols || y >= edges.rows || !edges.at<uchar>(y, x))
                continue;
            const float gx = dx.at<short>(y, x), gy = dy.at<short>(y, x);
            const float along = gx * n.x + gy * n.y;
            if (gx * inward.x + gy * inward.y > 0 && along * along >= 0.81f * (gx * gx + gy * gy)) {
                ++hits;
                break;
            }
        }
    }
    return hits;
}

} // namespace

// Moves each side's two ends across the side, a few pixels each way, to where the side lies best
// on edges: a line found by voting can be off by a few degrees where a texture lent it votes.
// Sides on the frame's edge stay. The corners are then where the moved sides meet.
std::array<cv::Point2f, 4> polishSides(const std::array<cv::Point2f, 4>& q, const std::array<bool, 4>& onBorder,
                                       const SideEvidence& evidence)
{
    const cv::Point2f centre = centreOf(q);
    std::array<std::pair<cv::Point2f, cv::Point2f>, 4> sides;
    cv::Mat1b paperKnown(evidence.edges.size(), uchar(0));
    for (int s = 0; s < 4; ++s) {
        const cv::Point2f a = q[size_t(s)], b = q[size_t((s + 1) % 4)];
        sides[size_t(s)] = {a, b};
        if (onBorder[size_t(s)])
            continue;
        const cv::Point2f d = b - a;
        const float length = std::hypot(d.x, d.y);
        const cv::Point2f n(-d.y / length, d.x / length);
        const cv::Point2f inward = n.dot(centre - (a + b) * 0.5f) > 0 ? n : -n;
        // A few pixels on a picture of about 200: the same share of the picture at any size.
        const float size = float(std::max(evidence.edges.cols, evidence.edges.rows));
        const int reach = int(std::clamp(0.08f * length, std::max(2.0f, 0.014f * size), 0.028f * size));
        // Coarse (every second pixel), then fine around the best.
        int best = -1, bestShift = 0, bestA = 0, bestB = 0;
        auto tryShift = [&](int oa, int ob) {
            const int support = segmentSupport(evidence, paperKnown, a + n * float(oa), b + n * float(ob), inward);
            const int shift = std::abs(oa) + std::abs(ob);
            if (support > best || (support == best && shift < bestShift)) {
                best = support;
                bestShift = shift;
                bestA = oa;
                bestB = ob;
            }
        };
        for (int oa = -reach; oa <= reach; oa += 2)
            for (int ob = -reach; ob <= reach; ob += 2)
                tryShift(oa, ob);
        const int coarseA = bestA, coarseB = bestB;
        for (int oa = coarseA - 1; oa <= coarseA + 1; ++oa)
            for (int ob = coarseB - 1; ob <= coarseB + 1; ++ob)
                if (oa != coarseA || ob != coarseB)
                    tryShift(oa, ob);
        sides[size_t(s)] = {a + n * float(bestA), b + n * float(bestB)};
    }
    std::array<cv::Point2f, 4> polished;
    for (int i = 0; i < 4; ++i) {
        // Corner i is where side i − 1 meets side i.
        const auto& [a1, b1] = sides[size_t((i + 3) % 4)];
        const auto& [a2, b2] = sides[size_t(i)];
        const cv::Point2f d1 = b1 - a1, d2 = b2 - a2;
        const float det = d1.x * d2.y - d1.y * d2.x;
        if (std::abs(det) < 1e-4f)
            return q;
        const float t = ((a2.x - a1.x) * d2.y - (a2.y - a1.y) * d2.x) / det;
        polished[size_t(i)] = a1 + d1 * t;
        if (std::hypot(polished[size_t(i)].x - q[size_t(i)].x, polished[size_t(i)].y - q[size_t(i)].y) >
            0.2f * float(std::max(evidence.edges.cols, evidence.edges.rows)))
            return q;
    }
    return polished;
}

} // namespace plat::vision_detail

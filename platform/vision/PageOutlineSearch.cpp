#include "platform/vision/PageOutlineSearch.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "platform/vision/ImageMat.h"
#include "platform/vision/OutlineAppearance.h"
#include "platform/vision/OutlineLines.h"
#include "platform/vision/OutlinePolish.h"

namespace plat::vision_detail {

namespace {

constexpr double kMinAreaShare = 0.06;  // of the frame
constexpr double kMaxAreaShare = 0.97;
constexpr float kMinSideSupport = 0.5f; // share of a side on edges
constexpr int kJudged = 100;            // candidates judged by appearance

// The quad's corner angles all lie in a range a photographed page can have (about 53..127 degrees).
bool plausibleAngles(const std::array<cv::Point2f, 4>& q) {
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f a = q[(i + 3) % 4] - q[i];
        const cv::Point2f b = q[(i + 1) % 4] - q[i];
        const float na = std::hypot(a.x, a.y), nb = std::hypot(b.x, b.y);
        if (na < 1e-3f || nb < 1e-3f || std::abs(a.dot(b) / (na * nb)) > 0.6f)
            return false;
    }
    return true;
}

double area(const std::array<cv::Point2f, 4>& q) {
    double a = 0;
    for (int i = 0; i < 4; ++i)
        a += double(q[i].x) * q[(i + 1) % 4].y - double(q[(i + 1) % 4].x) * q[i].y;
    return std::abs(a) / 2;
}

struct Candidate {
    std::array<cv::Point2f, 4> corners; // round the outline
    std::array<int, 4> lines;           // side i lies on lines[i], from corner i to corner i + 1
    double edgeScore = 0;
    double score = 0;
    cv::Vec3f paper;                    // the colour just inside the sides
};

} // namespace

Quad orderedCorners(const std::array<cv::Point2f, 4>& pts) {
    cv::Point2f c(0, 0);
    for (const auto& p : pts)
        c += p;
    c *= 0.25f;
    std::array<cv::Point2f, 4> sorted = pts;
    std::sort(sorted.begin(), sorted.end(), [&](const cv::Point2f& a, const cv::Point2f& b) {
        return std::atan2(a.y - c.y, a.x - c.x) < std::atan2(b.y - c.y, b.x - c.x);
    });
    // Sorted clockwise as seen (the angle grows clockwise with y down); start at the top-left one.
    int start = 0;
    for (int i = 1; i < 4; ++i)
        if (sorted[i].x + sorted[i].y < sorted[start].x + sorted[start].y)
            start = i;
    Quad q;
    for (int i = 0; i < 4; ++i)
        q[i] = sorted[(start + i) % 4];
    return q;
}

std::optional<PageOutline> searchPageOutline(const cv::Mat& input) {
    const int w = input.cols, h = input.rows;
    if (w < 16 || h < 16)
        return std::nullopt;
    cv::Mat bgr;
    cv::GaussianBlur(input, bgr, cv::Size(3, 3), 0);
    cv::Mat dx, dy, edges;
    colourGradient(bgr, dx, dy);
    cv::Canny(dx, dy, edges, 40, 90, false);

    std::vector<Line> lines = findLines(edges, dx, dy, std::max(12, std::min(w, h) / 8));
    for (auto& l : lines)
        measureSupport(l, edges, dx, dy);
    // The frame's sides, for a page that goes on beyond the picture.
    const int firstBorder = int(lines.size());
    for (auto [rho, theta] : {std::pair{0.0f, 0.0f}, std::pair{float(w - 1), 0.0f}, std::pair{0.0f, float(CV_PI / 2)},
                              std::pair{float(h - 1), float(CV_PI / 2)}}) {
        Line l = makeLine(rho, theta);
        l.border = true;
        lines.push_back(l);
    }
    const int n = int(lines.size());

    std::vector<cv::Point2f> crossing(size_t(n * n));
    std::vector<char> crosses(size_t(n * n), 0);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            cv::Point2f p;
            if (intersect(lines[size_t(i)], lines[size_t(j)], p)) {
                crossing[size_t(i * n + j)] = crossing[size_t(j * n + i)] = p;
                crosses[size_t(i * n + j)] = crosses[size_t(j * n + i)] = 1;
            }
        }
    std::vector<float> cosines(size_t(n * n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            cosines[size_t(i * n + j)] = std::abs(lines[size_t(i)].n.dot(lines[size_t(j)].n));
    auto cosAngle = [&](int i, int j) { return cosines[size_t(i * n + j)]; };
    // Whether line k, between where lines i and j cross it, lies on edges for at least the least
    // share a side needs (the frame's sides always do).
    // Where line j crosses line k, as a position along line k.
    std::vector<float> along(size_t(n * n), 0.0f);
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            if (crosses[size_t(k * n + j)])
                along[size_t(k * n + j)] = crossing[size_t(k * n + j)].dot(lines[size_t(k)].d);
    auto connects = [&](int k, int i, int j) {
        const Line& l = lines[size_t(k)];
        if (l.border)
            return true;
        float t1 = along[size_t(k * n + i)], t2 = along[size_t(k * n + j)];
        if (t1 > t2)
            std::swap(t1, t2);
        const float inset = 0.04f * (t2 - t1);
        return l.support(t1 + inset, t2 - inset) >= kMinSideSupport * (t2 - t1 - 2 * inset);
    };

    const double frameArea = double(w) * h;
    const float margin = 0.1f * float(std::max(w, h));
    std::vector<Candidate> candidates;
    std::vector<int> across;
    // Every quad is made once, from the pair of opposite sides that holds its lowest line index:
    // a pair (a, b) of roughly parallel lines, and two lines c, e crossing both that are joined
    // by edges between them.
    for (int a = 0; a < n; ++a) {
        for (int b = a + 1; b < n; ++b) {
            if (cosAngle(a, b) <= 0.866f || (lines[size_t(a)].border && lines[size_t(b)].border))
                continue;
            across.clear();
            for (int k = a + 1; k < n; ++k)
                if (k != b && cosAngle(a, k) <= 0.5f && cosAngle(b, k) <= 0.5f && crosses[size_t(a * n + k)] &&
                    crosses[size_t(b * n + k)] && connects(k, a, b))
                    across.push_back(k);
            for (size_t ci = 0; ci < across.size(); ++ci) {
                for (size_t ei = ci + 1; ei < across.size(); ++ei) {
            const int c = across[ci], e = across[ei];
            if (cosAngle(c, e) <= 0.866f)
                continue;
            const int borders = int(lines[size_t(a)].border) + int(lines[size_t(b)].border) +
                                int(lines[size_t(c)].border) + int(lines[size_t(e)].border);
            // Lines a and b must be joined by edges between c and e too (c and e are between a
            // and b already).
            if (borders > 1 || !connects(a, c, e) || !connects(b, c, e))
                continue;
            Candidate cand;
            cand.corners = {crossing[size_t(a * n + c)], crossing[size_t(a * n + e)], crossing[size_t(b * n + e)], crossing[size_t(b * n + c)]};
            cand.lines = {a, e, b, c};
            bool inFrame = true;
            for (const auto& pt : cand.corners)
                inFrame = inFrame && pt.x >= -margin && pt.y >= -margin && pt.x <= float(w - 1) + margin && pt.y <= float(h - 1) + margin;
            if (!inFrame)
                continue;
            // Not a strip: the shorter pair of sides is at least a fifth of the longer one.
            const float across = float(std::min(cv::norm(cand.corners[0] - cand.corners[1]), cv::norm(cand.corners[2] - cand.corners[3])));
            const float along = float(std::min(cv::norm(cand.corners[1] - cand.corners[2]), cv::norm(cand.corners[3] - cand.corners[0])));
            if (std::min(across, along) < 0.2f * std::max(across, along))
                continue;
            const double quadArea = area(cand.corners);
            if (quadArea < kMinAreaShare * frameArea || quadArea > kMaxAreaShare * frameArea)
                continue;
            const cv::Point2d corners[4] = {cand.corners[0], cand.corners[1], cand.corners[2], cand.corners[3]};
            if (!isConvexQuad(corners) || !plausibleAngles(cand.corners))
                continue;
            double score = 0;
            bool supported = true;
            int runsOn = 0;
            const cv::Point2f centre = (cand.corners[0] + cand.corners[1] + cand.corners[2] + cand.corners[3]) * 0.25f;
            for (int s = 0; s < 4 && supported; ++s) {
                const Line& l = lines[size_t(cand.lines[s])];
                float t1 = cand.corners[s].dot(l.d), t2 = cand.corners[(s + 1) % 4].dot(l.d);
                if (t1 > t2)
                    std::swap(t1, t2);
                const float length = t2 - t1;
                if (l.border)
                    continue;
                const float inset = 0.04f * length;
                // Paper is lighter than what it lies on: only steps up towards the inside count.
                const bool insideTowardsNormal = l.n.dot(centre) > l.rho;
                const float on = l.stepSupport(t1 + inset, t2 - inset, insideTowardsNormal);
                const float span = length - 2 * inset;
                supported = on >= kMinSideSupport * span;
                score += on - (span - on);
                // A page's side ends at its corners; a line that runs on with edges beyond both
                // ends is a pattern of the surface (stripes, planks, a table's rules).
                const float reachOut = 0.15f * length;
                const float before = l.support(t1 - reachOut, t1 - 0.5f * inset), after = l.support(t2 + 0.5f * inset, t2 + reachOut);
                score -= before + after;
                const float farOut = 0.4f * length;
                runsOn += l.support(t1 - farOut, t1 - inset) > 0.35f * farOut && l.support(t2 + inset, t2 + farOut) > 0.35f * farOut ? 1 : 0;
            }
            if (!supported || score <= 0 || runsOn >= 2)
                continue;
            cand.edgeScore = score;
            candidates.push_back(cand);
                }
            }
        }
    }
    if (candidates.empty())
        return std::nullopt;
    const size_t judged = std::min<size_t>(kJudged, candidates.size());
    std::partial_sort(candidates.begin(), candidates.begin() + long(judged), candidates.end(),
                      [](const Candidate& x, const Candidate& y) { return x.edgeScore > y.edgeScore; });
    // Whether a line of edges crosses the candidate from side to side, parallel to two of its
    // sides: a pattern (stripes, planks, tiles), not a page, whose rules and text lines stop
    // short of its edges.
    auto cutAcross = [&](const Candidate& cand) {
        for (int k = 0; k < firstBorder; ++k) {
            if (std::find(cand.lines.begin(), cand.lines.end(), k) != cand.lines.end())
                continue;
            for (int s = 0; s < 2; ++s) {
                // Parallel to sides s and s + 2, running from side s + 1 to side s + 3.
                if (cosAngle(k, cand.lines[size_t(s)]) < 0.995f || cosAngle(k, cand.lines[size_t(s + 2)]) < 0.995f)
                    continue;
                const int from = cand.lines[size_t(s + 1)], to = cand.lines[size_t((s + 3) % 4)];
                if (!crosses[size_t(k * n + from)] || !crosses[size_t(k * n + to)])
                    continue;
                const cv::Point2f p1 = crossing[size_t(k * n + from)], p2 = crossing[size_t(k * n + to)];
                // Both crossings must lie on the candidate's sides, between their corners.
                auto between = [](cv::Point2f p, cv::Point2f a, cv::Point2f b) {
                    const cv::Point2f ab = b - a;
                    const float t = (p - a).dot(ab) / ab.dot(ab);
                    return t > 0.02f && t < 0.98f;
                };
                if (!between(p1, cand.corners[size_t(s + 1)], cand.corners[size_t((s + 2) % 4)]) ||
                    !between(p2, cand.corners[size_t((s + 3) % 4)], cand.corners[size_t(s)]))
                    continue;
                const Line& l = lines[size_t(k)];
                float t1 = p1.dot(l.d), t2 = p2.dot(l.d);
                if (t1 > t2)
                    std::swap(t1, t2);
                const float inset = 0.05f * (t2 - t1);
                if (l.support(t1 + inset, t2 - inset) < 0.6f * (t2 - t1 - 2 * inset))
                    continue;
                // ... right up to the sides (a page's rules stop at its margins) ...
                const float endZone = 0.08f * (t2 - t1);
                if (l.support(t1 + inset, t1 + inset + endZone) < 0.4f * endZone ||
                    l.support(t2 - inset - endZone, t2 - inset) < 0.4f * endZone)
                    continue;
                // ... and runs on outside it at both ends (an end beyond the frame counts).
                const float out = 0.15f * (t2 - t1);
                auto runsOn = [&](float from, float to) {
                    const float inFrame = std::min(to, float(l.t0 + int(l.rising.size()) - 1)) - std::max(from, float(l.t0));
                    return inFrame < 0.3f * out || l.support(from, to) >= 0.5f * inFrame;
                };
                if (runsOn(t1 - out, t1 - inset) && runsOn(t2 + inset, t2 + out))
                    return true;
            }
        }
        return false;
    };
    // What lies along and inside the candidates is read from a smoothed copy.
    cv::Mat smooth;
    cv::blur(bgr, smooth, cv::Size(3, 3));
    const Candidate* best = nullptr;
    for (size_t i = 0; i < judged; ++i) {
        Candidate& cand = candidates[i];
        if (cutAcross(cand))
            continue;
        std::array<bool, 4> onFrame;
        for (int s = 0; s < 4; ++s)
            onFrame[size_t(s)] = lines[size_t(cand.lines[size_t(s)])].border;
        cand.score = cand.edgeScore * judgeAppearance(cand.corners, onFrame, smooth, cand.paper);
        if (cand.score > 0 && (!best || cand.score > best->score))
            best = &cand;
    }
    if (!best)
        return std::nullopt;

    std::array<bool, 4> bestOnBorder;
    for (int s = 0; s < 4; ++s)
        bestOnBorder[size_t(s)] = lines[size_t(best->lines[size_t(s)])].border;
    PageOutline outline;
    outline.quad = orderedCorners(polishSides(best->corners, bestOnBorder, SideEvidence{edges, dx, dy, smooth, best->paper}));
    outline.score = best->score;
    // Which sides of the ordered quad lie on the frame's sides.
    for (int s = 0; s < 4; ++s) {
        const cv::Point2f mid = (outline.quad[size_t(s)] + outline.quad[size_t((s + 1) % 4)]) * 0.5f;
        for (int k = firstBorder; k < n; ++k)
            if (std::abs(lines[size_t(k)].n.dot(mid) - lines[size_t(k)].rho) < 1.0f &&
                std::abs(lines[size_t(k)].n.dot(outline.quad[size_t(s)]) - lines[size_t(k)].rho) < 1.0f)
                outline.sideOnBorder[size_t(s)] = true;
    }
    return outline;
}

} // namespace plat::vision_detail

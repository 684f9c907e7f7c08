#include "platform/vision/DocumentDetector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/vision/detail/ImageMat.h"
#include "platform/vision/detail/PageOutlineSearch.h"
#include "platform/vision/detail/PaperEdgeBeyondPrint.h"
#include "platform/vision/detail/SharpSides.h"
#include "platform/vision/detail/SideCurve.h"

namespace plat {

namespace {

using vision_detail::Quad;

// Grey level at full resolution (nearest pixel, clamped), from a 32-bit picture.
struct FullGrey {
    vision_detail::PixelReader pixels;
    int value(int x, int y) const { return pixels.grey(x, y); }
};

// A side located on the full picture: the line it lies on near its start and near its end (the same
// line unless the side bows).
struct SideLines {
    cv::Vec4f nearStart, nearEnd;
};

float offsetFrom(const cv::Vec4f& line, cv::Point2f p)
{
    return (p.x - line[2]) * -line[1] + (p.y - line[3]) * line[0];
}

// The line through the points, robust to a few far off (print stepping more strongly than the
// paper's edge at a few profiles): the least-squares line, fitted again with each point weighted by
// how near it lies (in full within kNear, less the further off it is), for as long as the line
// still moves; of the lines tried, the one the points lie nearest in all.
cv::Vec4f fittedLine(const std::vector<cv::Point2f>& points)
{
    constexpr double kNear = 1.345; // pixels
    constexpr int kMostRounds = 30;
    constexpr double kStill = 0.01; // radians, and pixels
    thread_local std::vector<double> weights;
    weights.assign(points.size(), 1.0);
    const auto weightedLine = [&] {
        double sum = 0, sx = 0, sy = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            sum += weights[i];
            sx += weights[i] * points[i].x;
            sy += weights[i] * points[i].y;
        }
        const double mx = sx / sum, my = sy / sum;
        double sxx = 0, sxy = 0, syy = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            const double dx = points[i].x - mx, dy = points[i].y - my;
            sxx += weights[i] * dx * dx;
            sxy += weights[i] * dx * dy;
            syy += weights[i] * dy * dy;
        }
        const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
        return cv::Vec4f(float(std::cos(angle)), float(std::sin(angle)), float(mx), float(my));
    };
    cv::Vec4f line = weightedLine(), best = line;
    double nearest = HUGE_VAL;
    for (int round = 0; round < kMostRounds; ++round) {
        double off = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            const double d = std::abs(offsetFrom(line, points[i]));
            off += d;
            weights[i] = d <= kNear ? 1.0 : kNear / d;
        }
        if (off < nearest) {
            nearest = off;
            best = line;
        }
        const cv::Vec4f next = weightedLine();
        const double turned = std::acos(std::clamp(double(next[0]) * line[0] + double(next[1]) * line[1], -1.0, 1.0));
        const bool still = std::abs(turned) < kStill && std::abs(next[2] - line[2]) < kStill &&
            std::abs(next[3] - line[3]) < kStill;
        line = next;
        if (still)
            break;
    }
    return best;
}

// Locates the side a→b again on the full picture: along profiles across the side, the position of
// the strongest step up towards the inside (towards `centre`: the search only takes sides with the
// lighter paper inside, and print near the margin steps down from the paper); a robust line through
// those positions. Steps further inwards than `inwardReach` are print along the edge, not the edge;
// none is looked for further outwards than `outwardReach`.
// Where the side bows (paper that curls, a receipt's curved edge), each end gets the line along
// which the curve through the positions runs there, so that the corners stay where the sides meet.
// False when too few positions were found.
bool refineSide(const FullGrey& grey, cv::Point2f a, cv::Point2f b, cv::Point2f centre, float reach, float inwardReach,
                float outwardReach, SideLines& side, int towardsInside = 1)
{
    cv::Point2f d = b - a;
    float len = std::hypot(d.x, d.y);
    if (len < 8)
        return false;
    d /= len;
    cv::Point2f n(-d.y, d.x);
    if (n.dot(centre - (a + b) * 0.5f) < 0)
        n = -n;
    const int samples = std::clamp(int(len / 6), 12, 64);
    const int steps = std::max(2, int(std::ceil(reach)));
    const int inwardSteps = std::clamp(int(inwardReach), 1, steps);
    const int outwardSteps = std::clamp(int(std::ceil(outwardReach)), 1, steps);
    std::vector<cv::Point2f> found;
    std::vector<int> strengths;
    std::vector<float> where; // along the side, 0..1
    std::vector<int> profile(2 * steps + 3);
    for (int i = 0; i < samples; ++i) {
        float t = 0.08f + 0.84f * (float(i) + 0.5f) / samples;
        cv::Point2f p = a + (b - a) * t;
        for (int k = -steps - 1; k <= steps + 1; ++k) {
            cv::Point2f q = p + n * float(k);
            profile[k + steps + 1] = grey.value(cvRound(q.x), cvRound(q.y));
        }
        int bestK = 0, bestStep = -1;
        for (int k = -outwardSteps; k <= inwardSteps; ++k) {
            int step = towardsInside * (profile[k + steps + 2] - profile[k + steps]);
            if (step > bestStep) {
                bestStep = step;
                bestK = k;
            }
        }
        // Sub-pixel position from the neighbouring steps.
        auto stepAt = [&](int k) {
            return std::max(
                0,
                towardsInside *
                    (profile[std::clamp(k + steps + 2, 0, 2 * steps + 2)] - profile[std::clamp(k + steps, 0, 2 * steps + 2)]));
        };
        double l = stepAt(bestK - 1), c = bestStep, r = stepAt(bestK + 1);
        double denom = l - 2 * c + r;
        double off = (std::abs(denom) > 1e-6 && bestK > -outwardSteps && bestK < inwardSteps)
            ? std::clamp(0.5 * (l - r) / denom, -0.5, 0.5)
            : 0.0;
        found.push_back(p + n * float(bestK + off));
        strengths.push_back(bestStep);
        where.push_back(t);
    }
    if (found.size() < 6)
        return false;
    std::vector<int> sorted = strengths;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    int median = sorted[sorted.size() / 2];
    // Steps down towards the inside are the paper's end only where it stands out clearly: a faint
    // one is likelier print or another sheet's edge near a side too faint to be found.
    if (median < (towardsInside > 0 ? 6 : 24))
        return false;
    std::vector<cv::Point2f> strong;
    std::vector<vision_detail::SidePosition> positions;
    for (size_t i = 0; i < found.size(); ++i) {
        if (strengths[i] * 2 < median)
            continue;
        strong.push_back(found[i]);
        positions.push_back({where[i], (found[i] - a).dot(n)});
    }
    if (strong.size() < 6)
        return false;
    side.nearStart = side.nearEnd = fittedLine(strong);
    std::vector<float> offStraight;
    for (const auto& p : strong)
        offStraight.push_back(std::abs(offsetFrom(side.nearStart, p)));
    if (const auto curve = vision_detail::bowedSideCurve(positions, offStraight)) {
        side.nearStart = vision_detail::lineAtStart(*curve, a, b, n);
        side.nearEnd = vision_detail::lineAtEnd(*curve, a, b, n);
    }
    return true;
}

bool intersect(const cv::Vec4f& l1, const cv::Vec4f& l2, cv::Point2f& out)
{
    double det = double(l1[0]) * l2[1] - double(l1[1]) * l2[0];
    if (std::abs(det) < 1e-6)
        return false;
    double t = ((double(l2[2]) - l1[2]) * l2[1] - (double(l2[3]) - l1[3]) * l2[0]) / det;
    out = cv::Point2f(float(l1[2] + t * l1[0]), float(l1[3] + t * l1[1]));
    return true;
}

// sums[i] += bytes[i]: a loop the compiler vectorises, built for the wider vector units too where
// the processor has them.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void addBytes(const uchar* bytes, quint16* sums, int count)
{
    for (int i = 0; i < count; ++i)
        sums[i] = quint16(sums[i] + bytes[i]);
}

// sums[i] = first[i] + second[i]: the first two rows of a block at once, with no clearing before.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void sumBytes(const uchar* first, const uchar* second, quint16* sums, int count)
{
    for (int i = 0; i < count; ++i)
        sums[i] = quint16(first[i] + second[i]);
}

#if defined(__GNUC__) && defined(__x86_64__)
// sums[i] = the sum of rows[r][i] over `rowCount` rows, 128 bytes at a time (then 64, then 32): each row's
// bytes widened to 16 bits as they are loaded and added up in registers, stored once, without the
// passes over the sums that adding row by row makes. How many bytes it did (whole vectors only).
template <int Vectors>
__attribute__((target("avx2"))) inline void sumRowVectors(const uchar* const* rows, int rowCount, int at, quint16* sums)
{
    __m256i acc[Vectors];
    for (auto& a : acc)
        a = _mm256_setzero_si256();
    for (int r = 0; r < rowCount; ++r) {
        const uchar* row = rows[r] + at;
        for (int v = 0; v < Vectors; ++v)
            acc[v] = _mm256_add_epi16(acc[v],
                                      _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16 * v))));
    }
    for (int v = 0; v < Vectors; ++v)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + at + 16 * v), acc[v]);
}

__attribute__((target("avx2"))) int sumRowsAvx2(const uchar* const* rows, int rowCount, quint16* sums, int count)
{
    int i = 0;
    for (; i + 128 <= count; i += 128)
        sumRowVectors<8>(rows, rowCount, i, sums);
    for (; i + 64 <= count; i += 64)
        sumRowVectors<4>(rows, rowCount, i, sums);
    for (; i + 32 <= count; i += 32)
        sumRowVectors<2>(rows, rowCount, i, sums);
    return i;
}
#endif

// sums[i] = the sum of rows[r][i] over the rows (16-bit sums, as the blocks' rows are added up).
void sumRows(const std::vector<const uchar*>& rows, quint16* sums, int count)
{
    int done = 0;
#if defined(__GNUC__) && defined(__x86_64__)
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    if (avx2)
        done = sumRowsAvx2(rows.data(), int(rows.size()), sums, count);
#endif
    if (done == count)
        return;
    if (rows.size() == 1)
        std::fill(sums + done, sums + count, quint16(0));
    else
        sumBytes(rows[0] + done, rows[1] + done, sums + done, count - done);
    for (size_t r = rows.size() == 1 ? 0 : 2; r < rows.size(); ++r)
        addBytes(rows[r] + done, sums + done, count - done);
}

// The largest factor for which a block's sum of one channel fits 16 bits (255 · 16 · 16 < 65536).
constexpr int kMaxPackedFactor = 16;

// The sums of B, G, R over `factor` pixels of a row of channel sums (four 16-bit values a pixel):
// up to kMaxPackedFactor, each pixel's four sums are added as one 64-bit number, none of them
// carrying into the next.
std::array<quint32, 3> blockSums(const quint16* acc, int factor)
{
    if (factor <= kMaxPackedFactor) {
        quint64 packed = 0;
        for (int k = 0; k < factor; ++k) {
            quint64 pixel;
            std::memcpy(&pixel, acc + 4 * k, sizeof pixel);
            packed += pixel;
        }
        quint16 lanes[4];
        std::memcpy(lanes, &packed, sizeof lanes);
        return {lanes[0], lanes[1], lanes[2]};
    }
    std::array<quint32, 3> sums{};
    for (int k = 0; k < factor; ++k)
        for (int c = 0; c < 3; ++c)
            sums[size_t(c)] += acc[4 * k + c];
    return sums;
}

// The mean B, G, R of a block from its row of channel sums (see blockSums), rounded: each sum times
// `perPixel`, plus a half, cut to a whole number. With the 128-bit vector units every processor
// of this kind has, up to kMaxPackedFactor the four channels of a pixel are added and turned into
// means at once, the same operations lane by lane.
void blockMean(const quint16* acc, int factor, float perPixel, uchar* out)
{
#if defined(__GNUC__) && defined(__x86_64__)
    if (factor <= kMaxPackedFactor) {
        __m128i sums = _mm_setzero_si128();
        for (int k = 0; k < factor; ++k)
            sums = _mm_add_epi16(sums, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(acc + 4 * k)));
        const __m128 scaled = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(sums, _mm_setzero_si128())), _mm_set1_ps(perPixel));
        const __m128i mean = _mm_cvttps_epi32(_mm_add_ps(scaled, _mm_set1_ps(0.5f)));
        // Down to bytes: the low four are the means of B, G, R, A (the rest is not read).
        const auto bytes = static_cast<quint32>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(mean, mean), mean)));
        out[0] = uchar(bytes);
        out[1] = uchar(bytes >> 8);
        out[2] = uchar(bytes >> 16);
        return;
    }
#endif
    const auto [b, g, red] = blockSums(acc, factor);
    out[0] = uchar(float(b) * perPixel + 0.5f);
    out[1] = uchar(float(g) * perPixel + 0.5f);
    out[2] = uchar(float(red) * perPixel + 0.5f);
}

#if defined(__GNUC__) && defined(__x86_64__)
// A block's sums of B, G, R, A (the low four 16-bit lanes; the rest is not to be read) from its row
// of channel sums (see blockSums), up to kMaxPackedFactor: two pixels a load, then the two halves
// added together.
inline __m128i blockSumLanes(const quint16* acc, int factor)
{
    __m128i pairs = _mm_setzero_si128();
    int k = 0;
    for (; k + 2 <= factor; k += 2)
        pairs = _mm_add_epi16(pairs, _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + 4 * k)));
    __m128i sums = _mm_add_epi16(pairs, _mm_srli_si128(pairs, 8));
    if (k < factor)
        sums = _mm_add_epi16(sums, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(acc + 4 * k)));
    return sums;
}

// blockMean for two neighbouring blocks at once (up to kMaxPackedFactor), with the same operations
// lane by lane: their eight channel sums turned into means together.
void blockMeanPair(const quint16* acc, int factor, float perPixel, uchar* out)
{
    const __m128i both = _mm_unpacklo_epi64(blockSumLanes(acc, factor), blockSumLanes(acc + 4 * factor, factor));
    const __m128i zero = _mm_setzero_si128();
    const __m128 scale = _mm_set1_ps(perPixel), half = _mm_set1_ps(0.5f);
    const __m128i first = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(both, zero)), scale), half));
    const __m128i second = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(both, zero)), scale), half));
    // Down to bytes: B, G, R, A of the first block, then of the second.
    const auto bytes = static_cast<quint64>(_mm_cvtsi128_si64(_mm_packus_epi16(_mm_packs_epi32(first, second), zero)));
    for (int c = 0; c < 3; ++c) {
        out[c] = uchar(bytes >> (8 * c));
        out[3 + c] = uchar(bytes >> (32 + 8 * c));
    }
}
#endif

// The picture (32-bit pixels) reduced by a whole factor, each pixel the mean of a factor × factor
// block (a partial block at the right and bottom edges is left out), as 8-bit B, G, R. The rows
// of a block are first added byte by byte (see sumRows), then the columns.
cv::Mat reducedBgr(const QImage& image, int factor)
{
    const int w = image.width() / factor, h = image.height() / factor;
    const int bytes = 4 * w * factor;
    cv::Mat out(h, w, CV_8UC3);
    std::vector<quint16> rows(size_t(bytes), 0);
    std::vector<const uchar*> block(static_cast<size_t>(factor));
    const float perPixel = 1.0f / float(factor * factor);
    for (int y = 0; y < h; ++y) {
        for (int r = 0; r < factor; ++r)
            block[size_t(r)] = image.constScanLine(y * factor + r);
        sumRows(block, rows.data(), bytes);
        uchar* o = out.ptr<uchar>(y);
        const quint16* acc = rows.data();
        int x = 0;
#if defined(__GNUC__) && defined(__x86_64__)
        if (factor <= kMaxPackedFactor)
            for (; x + 2 <= w; x += 2, acc += 8 * factor)
                blockMeanPair(acc, factor, perPixel, o + 3 * x);
#endif
        for (; x < w; ++x, acc += 4 * factor)
            blockMean(acc, factor, perPixel, o + 3 * x);
    }
    return out;
}

// The outline with each side not on the frame's edge moved out to the paper's edge where print
// runs along it just inside (a printed frame, a band, a table's outer rule), and how far inwards of
// each side the paper is clear of print.
struct OutlineAtPaperEdge {
    Quad corners;
    std::array<float, 4> clearInside{};
    std::array<bool, 4> located{}; // the paper's end found on the full picture
};

OutlineAtPaperEdge sidesAtPaperEdge(const QImage& image, const vision_detail::PageOutline& outline, const Quad& q, float reach)
{
    const cv::Point2f centre = (q[0] + q[1] + q[2] + q[3]) * 0.25f;
    std::array<cv::Vec4f, 4> sides; // direction, point
    OutlineAtPaperEdge out{q, {}};
    for (size_t i = 0; i < 4; ++i) {
        cv::Point2f a = q[i], b = q[(i + 1) % 4];
        out.clearInside[i] = reach + 2;
        if (!outline.sideOnBorder[i]) {
            const float across = 0.5f * float(cv::norm(q[(i + 3) % 4] - q[i]) + cv::norm(q[(i + 2) % 4] - q[(i + 1) % 4]));
            // A side moved out over a band has the band, not the paper, just inside it.
            const cv::Vec3f* paper = outline.sideOverBand[i] ? &outline.paper : nullptr;
            if (const auto edge = vision_detail::paperEdgeBeyondPrint(image, a, b, centre, reach, across, paper)) {
                a = edge->a;
                b = edge->b;
                out.clearInside[i] = edge->clearInside;
                out.located[i] = true;
            }
        }
        const cv::Point2f d = b - a;
        sides[i] = cv::Vec4f(d.x, d.y, a.x, a.y);
    }
    for (size_t i = 0; i < 4; ++i)
        if (!intersect(sides[(i + 3) % 4], sides[i], out.corners[i]))
            return {q, {reach + 2, reach + 2, reach + 2, reach + 2}, {}};
    return out;
}

// The grey level (0..255) of a B, G, R colour, weighted as PixelReader::grey weighs a pixel's.
float greyOf(const cv::Vec3f& bgr)
{
    return vision_detail::greyWeighted(bgr[2], bgr[1], bgr[0]) / 256;
}

// Pixels beyond a paper edge found on the full picture within which its side is located again.
constexpr float kBeyondFoundEdge = 4;

// A point on the picture reduced by `factor`, at full size.
cv::Point2f atFullSize(cv::Point2f p, int factor)
{
    return cv::Point2f(float((p.x + 0.5) * factor - 0.5), float((p.y + 0.5) * factor - 0.5));
}

// Corners on the picture reduced by `factor`, at full size.
Quad atFullSize(Quad q, int factor)
{
    for (auto& p : q)
        p = atFullSize(p, factor);
    return q;
}

// The corners of the outline the search found, at full resolution: each side not on the frame's
// edge is located again on the full picture; a side on the frame's edge is the edge itself.
Quad locatedOutline(const QImage& image, const FullGrey& fullGrey, const vision_detail::PageOutline& outline, int factor,
                    float reach)
{
    Quad q = atFullSize(outline.quad, factor);
    const float right = float(image.width()) - 0.5f, bottom = float(image.height()) - 0.5f;
    const auto atPaperEdge = sidesAtPaperEdge(image, outline, q, reach);
    const Quad& moved = atPaperEdge.corners;
    const cv::Point2f centre = (moved[0] + moved[1] + moved[2] + moved[3]) * 0.25f;
    std::array<SideLines, 4> lines;
    bool refined = true;
    for (int i = 0; i < 4 && refined; ++i) {
        const cv::Point2f a = atPaperEdge.corners[size_t(i)], b = atPaperEdge.corners[size_t((i + 1) % 4)];
        if (outline.sideOnBorder[size_t(i)]) {
            // Snap to the frame side the search found.
            const cv::Point2f mid = (a + b) * 0.5f;
            const float toLeft = std::abs(mid.x + 0.5f), toRight = std::abs(right - mid.x);
            const float toTop = std::abs(mid.y + 0.5f), toBottom = std::abs(bottom - mid.y);
            const float nearest = std::min({toLeft, toRight, toTop, toBottom});
            const cv::Vec4f edge = nearest == toLeft || nearest == toRight
                ? cv::Vec4f(0, 1, nearest == toLeft ? -0.5f : right, 0)
                : cv::Vec4f(1, 0, 0, nearest == toTop ? -0.5f : bottom);
            lines[size_t(i)] = {edge, edge};
            continue;
        }
        // A band printed across the page's end up to its edge leaves the paper's end stepping down
        // towards the inside where it lies on a lighter surface.
        const float inward = atPaperEdge.clearInside[size_t(i)] - 2;
        // Where the paper's end was found on the full picture, the side is looked for only a few
        // pixels beyond it: a stronger step further out (another sheet, a shadow's rim) would
        // otherwise be taken within the reach of a coarse reduction and not of a fine one.
        const float outward = atPaperEdge.located[size_t(i)] ? kBeyondFoundEdge : reach;
        refined = refineSide(fullGrey, a, b, centre, reach, inward, outward, lines[size_t(i)]) ||
            refineSide(fullGrey, a, b, centre, reach, inward, outward, lines[size_t(i)], -1);
    }
    if (refined) {
        Quad r;
        for (int i = 0; i < 4 && refined; ++i) {
            // Corner i lies on side i - 1 (ending there) and side i (starting there).
            const cv::Point2f before = atPaperEdge.corners[size_t(i)];
            refined = intersect(lines[size_t((i + 3) % 4)].nearEnd, lines[size_t(i)].nearStart, r[size_t(i)]) &&
                std::hypot(r[size_t(i)].x - before.x, r[size_t(i)].y - before.y) < 3 * reach;
        }
        q = refined ? r : atPaperEdge.corners;
    } else {
        q = atPaperEdge.corners;
    }

    return q;
}

} // namespace

DocumentDetector::DocumentDetector(int searchSize)
    : searchSize_(std::max(64, searchSize))
{
}

QList<RectangleFeature> DocumentDetector::featuresInImage(const QImage& input)
{
    if (input.isNull() || input.width() < 16 || input.height() < 16)
        return {};
    QImage image = input;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_RGB32);

    // The search runs on a copy reduced by a whole factor: a plain average of pixel blocks.
    const int factor = std::max(1, int(std::lround(double(std::max(image.width(), image.height())) / searchSize_)));
    const cv::Mat bgr = reducedBgr(image, factor);
    const FullGrey fullGrey{vision_detail::PixelReader(image)};
    const float reach = float(1.5 * factor + 2);
    // A shadow's or a window reflection's edge can outline a stretch of the desk as clearly as a
    // page's sides outline a page, but on the full picture it ramps where a sheet's edge steps.
    const auto rampingSide = [&](const Quad& corners, const std::array<bool, 4>& sideOnFrame) {
        return vision_detail::rampingSide(fullGrey.pixels, atFullSize(corners, factor), sideOnFrame, reach,
                                          std::max(image.width(), image.height()));
    };
    const auto stepShare = [&](cv::Point2f a, cv::Point2f b, cv::Point2f inside, const cv::Vec3f& paper) {
        return vision_detail::straightStepShare(fullGrey.pixels, atFullSize(a, factor), atFullSize(b, factor),
                                                atFullSize(inside, factor), greyOf(paper),
                                                std::max(image.width(), image.height()));
    };
    std::optional<vision_detail::PageOutline> alternative;
    const auto outline = vision_detail::searchPageOutline(bgr, rampingSide, stepShare, &alternative);
    if (!outline)
        return {};
    Quad q = locatedOutline(image, fullGrey, *outline, factor, reach);
    // A close contender the search found with cleaner sides is located too and taken when, on the
    // full picture, its own sides still lie on cleaner steps from the paper than the ones it replaces.
    if (alternative) {
        const Quad other = locatedOutline(image, fullGrey, *alternative, factor, reach);
        const int size = std::max(image.width(), image.height());
        if (vision_detail::cleanerOutline(fullGrey.pixels, other, alternative->sideOnBorder, greyOf(alternative->paper), q,
                                          outline->sideOnBorder, greyOf(outline->paper), size))
            q = other;
    }

    const double h = image.height();
    auto toCoreImage = [h](cv::Point2f p) { return QPointF(p.x + 0.5, h - (p.y + 0.5)); };
    RectangleFeature feature;
    feature.topLeft = toCoreImage(q[0]);
    feature.topRight = toCoreImage(q[1]);
    feature.bottomRight = toCoreImage(q[2]);
    feature.bottomLeft = toCoreImage(q[3]);
    return {feature};
}

} // namespace plat

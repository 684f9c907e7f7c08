#include "platform/vision/detail/PaperEdgeBeyondPrint.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "platform/vision/detail/ImageMat.h"
#include "platform/vision/detail/OutlineAppearance.h"

namespace plat::vision_detail {

namespace {

// The colour at p (B, G, R): the mean of three pixels along `along`, so that noise and specks of
// a textured surface count less.
cv::Vec3f colourNear(const PixelReader& pixels, cv::Point2f p, cv::Point2f along)
{
    cv::Vec3f sum(0, 0, 0);
    for (int s = -1; s <= 1; ++s) {
        const QRgb c = pixels.at(cvRound(p.x + along.x * float(s)), cvRound(p.y + along.y * float(s)));
        sum += cv::Vec3f(float(qBlue(c)), float(qGreen(c)), float(qRed(c)));
    }
    return sum / 3.0f;
}

constexpr int kBeyondEdge = 4; // pixels beyond the paper's edge that show what lies there
// Of the picture's size, how far beyond a side the profiles look at most: past the most the
// search's polishing moves a side (see OutlinePolish.cpp), with room for the surface beyond.
constexpr float kBeyondPolishedSide = 0.05f;

// The median of each channel over profile[first..last].
cv::Vec3f channelMedian(const std::vector<cv::Vec3f>& profile, int first, int last)
{
    // Asked a few times for each of a frame's hundreds of profiles: the room is kept.
    thread_local std::vector<float> values;
    values.resize(size_t(last - first + 1));
    cv::Vec3f out;
    for (int c = 0; c < 3; ++c) {
        for (int k = first; k <= last; ++k)
            values[size_t(k - first)] = profile[size_t(k)][c];
        const auto middle = values.begin() + long(values.size() / 2);
        std::nth_element(values.begin(), middle, values.end());
        out[c] = *middle;
    }
    return out;
}

struct ProfileEdge {
    float edge = 0; // outwards of the side
    float clearInside = 0; // paper without print inwards of the edge
    float print = 0; // outwards of the side: the darkest print passed on the way out (strips only)
};

// The paper's colour on a profile: the lighter part of what lies inside (print covers less of a
// page than paper).
cv::Vec3f paperInside(const std::vector<cv::Vec3f>& profile, int insideEnd)
{
    // Each colour's brightness worked out once, not at every comparison.
    struct Lit {
        float luminance;
        cv::Vec3f colour;
    };
    thread_local std::vector<Lit> inside;
    inside.clear();
    for (int k = 0; k < insideEnd; ++k)
        inside.push_back({luminance(profile[size_t(k)]), profile[size_t(k)]});
    const auto lighter = inside.begin() + long(inside.size() * 3 / 4);
    std::nth_element(inside.begin(), lighter, inside.end(), [](const Lit& x, const Lit& y) { return x.luminance < y.luminance; });
    return lighter->colour;
}

// How far a colour may lie from the paper's and still be the paper.
float paperTolerance(const cv::Vec3f& paper)
{
    return std::max(12.0f, 0.1f * luminance(paper));
}

// The paper's colour on a profile: what lies inside, or the page's paper colour where given and
// what lies inside is something else (a band the side lies on).
cv::Vec3f paperOnProfile(const std::vector<cv::Vec3f>& profile, int insideEnd, const cv::Vec3f* pagePaper)
{
    const cv::Vec3f inside = paperInside(profile, insideEnd);
    return pagePaper && difference(inside, *pagePaper) > paperTolerance(*pagePaper) ? *pagePaper : inside;
}

// Where the last stretch of the paper's colour (within `tolerance` of `paper`) ends on a profile
// across the side (`inner` its index on the side), with something else from there to the profile's
// end. Nothing when paper goes on to the end.
std::optional<ProfileEdge> paperStretchEnd(const std::vector<cv::Vec3f>& profile, int inner, const cv::Vec3f& paper,
                                           float tolerance)
{
    const int n = int(profile.size());
    thread_local std::vector<char> isPaper;
    isPaper.resize(size_t(n));
    for (int k = 0; k < n; ++k)
        isPaper[size_t(k)] = difference(profile[size_t(k)], paper) <= tolerance ? 1 : 0;
    // A single pixel unlike both its neighbours is noise.
    for (int k = 1; k + 1 < n; ++k)
        if (isPaper[size_t(k - 1)] == isPaper[size_t(k + 1)])
            isPaper[size_t(k)] = isPaper[size_t(k - 1)];
    if (isPaper[size_t(n - 1)])
        return std::nullopt;
    int last = n - 1;
    while (last >= 0 && !isPaper[size_t(last)])
        --last;
    if (last < 0)
        return std::nullopt;
    int first = last;
    while (first > 0 && isPaper[size_t(first - 1)])
        --first;
    // The paper ends in a step to something else: on a surface of nearly the paper's brightness,
    // whose lighter specks pass for paper, a stretch of them ends where the next speck does.
    const cv::Vec3f beyond = channelMedian(profile, last + 1, std::min(n - 1, last + kBeyondEdge));
    if (difference(channelMedian(profile, first, last), beyond) < 0.75f * tolerance)
        return std::nullopt;
    ProfileEdge found;
    found.edge = float(last - inner) + 0.5f;
    found.clearInside = first == 0 ? float(n) : float(last - first + 1);
    return found;
}

// A narrow strip of paper between print running along the side and the paper's edge, on a profile
// across the side (`inner` its index on the side): going out, print starting right at the side,
// then a light strip nearer the paper's brightness than the print's, then a sharp step to a
// surface that stays as it is to the profile's end. Blurred, a strip a few pixels wide reads
// darker than the paper, and a surface of nearly the paper's colour passes for paper; the step
// from the strip to what lies beyond tells them apart. Nothing when the profile does not look so.
std::optional<ProfileEdge> edgeAfterStrip(const std::vector<cv::Vec3f>& profile, int inner, const cv::Vec3f& paper,
                                          float tolerance)
{
    constexpr int kPaperBeforePrint = 3; // pixels of paper, at most, between the side and the print
    constexpr int kSharpStep = 8; // pixels from the strip's lightest to the surface, at most
    const int n = int(profile.size());
    const int surfaceFrom = n - std::max(kBeyondEdge, n / 4);
    const cv::Vec3f surface = channelMedian(profile, surfaceFrom, n - 1);
    // Another sheet beyond, or a surface of the paper's very colour: no step to tell by.
    if (difference(surface, paper) < 0.25f * tolerance)
        return std::nullopt;
    const float paperLight = luminance(paper);
    int k = inner;
    while (k < inner + kPaperBeforePrint && luminance(profile[size_t(k)]) > paperLight - tolerance)
        ++k;
    // Print (a frame's lines, a tinted band between them) up to where the profile comes back most
    // of the way to the paper's brightness: the strip if what lies beyond is the surface alone, or
    // else a lighter part of the print, and the print goes on.
    int darkest = k, start = k, top = k, beyond = k;
    for (bool surfaceBeyond = false; !surfaceBeyond;) {
        for (; k < surfaceFrom; ++k) {
            const float light = luminance(profile[size_t(k)]), darkLight = luminance(profile[size_t(darkest)]);
            if (light < darkLight)
                darkest = k;
            else if (2 * light >= darkLight + paperLight && light >= darkLight + tolerance)
                break;
        }
        const cv::Vec3f print = profile[size_t(darkest)];
        if (k + kSharpStep >= surfaceFrom || luminance(print) > paperLight - tolerance || difference(print, surface) < tolerance)
            return std::nullopt;
        start = top = k;
        for (; k < start + kSharpStep; ++k)
            if (luminance(profile[size_t(k)]) > luminance(profile[size_t(top)]))
                top = k;
        const cv::Vec3f ridge = profile[size_t(top)];
        const float offSurface = difference(ridge, surface);
        if (offSurface < 0.5f * tolerance ||
            (difference(ridge, paper) >= offSurface && luminance(ridge) < luminance(surface) + tolerance))
            continue;
        // The edge: where the profile turns from the strip's colour to the surface's; from a little
        // beyond it, the surface alone.
        beyond = top + 1;
        while (beyond < n && difference(profile[size_t(beyond)], ridge) < difference(profile[size_t(beyond)], surface))
            ++beyond;
        surfaceBeyond = beyond < surfaceFrom;
        for (k = beyond + kSharpStep; k < n && surfaceBeyond; ++k)
            surfaceBeyond = difference(profile[size_t(k)], ridge) > difference(profile[size_t(k)], surface);
        k = beyond;
    }
    ProfileEdge found;
    found.edge = float(beyond - 1 - inner) + 0.5f;
    found.clearInside = float(beyond - start);
    found.print = float(darkest - inner);
    return found;
}

// One profile across the side, from `inner` pixels inside it outwards, with the paper's colour: the
// edge is where the last stretch of that colour ends, with something else from there to the
// profile's end, or else where a narrow strip of paper beyond print ends.
std::optional<ProfileEdge> edgeOnProfile(const std::vector<cv::Vec3f>& profile, int inner, const cv::Vec3f& paper)
{
    const float tolerance = paperTolerance(paper);
    const auto found = paperStretchEnd(profile, inner, paper, tolerance);
    const auto afterStrip = edgeAfterStrip(profile, inner, paper, tolerance);
    // The strip's edge where the paper's colour stops at or before the print the strip lies beyond.
    return afterStrip && (!found || found->edge < afterStrip->print) ? afterStrip : found;
}

constexpr float kFacingSide = 0.9f; // cosine: the paper's edge turned by at most 25° from the side
constexpr float kAlongSide = 0.995f; // cosine: an edge beyond print runs along the print (within 6°)
constexpr size_t kManyAgreeing = 6, kFewAgreeing = 4; // tenths of the profiles finding one edge
constexpr size_t kFewestAgreeing = 3; // tenths, where every other profile sees the paper going on

// Of the points (where profiles across the side found the paper's end), those within `tolerance` of
// the line through two of them that faces the side and has the most of them so near: the edge
// most profiles agree on, not tilted by a few that reached another sheet or a shadow further out.
std::vector<cv::Point2f> widestAgreement(const std::vector<cv::Point2f>& points, cv::Point2f n, float tolerance, float minFacing)
{
    std::vector<cv::Point2f> best, here;
    float bestSpread = 0;
    for (size_t i = 0; i < points.size(); ++i)
        for (size_t j = i + 1; j < points.size(); ++j) {
            const cv::Point2f d = points[j] - points[i];
            const float length = std::hypot(d.x, d.y);
            if (length < 1)
                continue;
            const cv::Point2f normal(-d.y / length, d.x / length);
            if (std::abs(normal.dot(n)) < minFacing)
                continue;
            here.clear();
            float spread = 0;
            for (const auto& p : points) {
                const float off = std::abs((p - points[i]).dot(normal));
                if (off <= tolerance) {
                    here.push_back(p);
                    spread += off;
                }
            }
            if (here.size() > best.size() || (here.size() == best.size() && spread < bestSpread)) {
                best.swap(here);
                bestSpread = spread;
            }
        }
    return best;
}

// Whether the paper's colour lies at the profile's far end too: another sheet of that colour beyond
// the side, where the profile cannot tell where the page ends.
bool paperRunsOn(const std::vector<cv::Vec3f>& profile, const cv::Vec3f& paper)
{
    const int n = int(profile.size());
    return difference(channelMedian(profile, n - kBeyondEdge, n - 1), paper) <= paperTolerance(paper);
}

// A line the paper's end was found along, and whether the profiles agree on it as the edge.
struct Agreement {
    cv::Vec4f line;
    std::vector<float> clearOnLine;
    float meanOffLine = 0; // pixels, of the points on it: how straight an edge they make
    float facing = 0;
    size_t endingShort = 0; // profiles on which the paper ends before that edge
    bool agreed = false;
};

// The edge the points (where profiles across the side of `samples` profiles found the paper's end,
// with how much paper lies clear inside it at each) agree on, among lines facing the side within
// `minFacing`: agreed where enough profiles find it, or fewer where the others see the paper go on
// (`runningOn` of them) rather than end before it.
Agreement agreedEdge(const std::vector<cv::Point2f>& points, const std::vector<float>& clear, cv::Point2f n, float tolerance,
                     int samples, size_t runningOn, float minFacing)
{
    Agreement out;
    const auto agreeing = widestAgreement(points, n, tolerance, minFacing);
    if (agreeing.size() < 2)
        return out;
    cv::fitLine(agreeing, out.line, cv::DIST_L2, 0, 0.01, 0.01);
    const cv::Point2f lineNormal(-out.line[1], out.line[0]);
    out.facing = n.dot(lineNormal);
    float offOnLine = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const float off = (points[i] - cv::Point2f(out.line[2], out.line[3])).dot(lineNormal);
        if (std::abs(off) <= tolerance) {
            out.clearOnLine.push_back(clear[i]);
            offOnLine += std::abs(off);
        } else if (off * out.facing < -tolerance) {
            ++out.endingShort;
        }
    }
    out.meanOffLine = out.clearOnLine.empty() ? 0.0f : offOnLine / float(out.clearOnLine.size());
    // Where another sheet of the paper's colour lies beyond part of the side, the profiles there
    // see the paper going on, or ending at that sheet's far edge: they do not speak against the
    // edge. Fewer profiles then do, when hardly any sees the paper end before the edge and the
    // edge runs along the print; fewer still when none sees it end before and all the others
    // see it go on.
    const size_t onLine = out.clearOnLine.size(), all = size_t(samples);
    const bool alongPrint = std::abs(out.facing) >= kAlongSide;
    out.agreed = std::abs(out.facing) >= kFacingSide &&
        (onLine * 10 >= all * kManyAgreeing || (onLine * 10 >= all * kFewAgreeing && out.endingShort * 10 <= all && alongPrint) ||
         (onLine * 10 >= all * kFewestAgreeing && out.endingShort == 0 && alongPrint &&
          (onLine + runningOn) * 10 >= all * kManyAgreeing));
    return out;
}

// Whether the edge `found` (agreed on by the points where profiles across the side a→b, `n` its
// outward normal, found the paper's end) is no straight edge of the paper but a line through the
// paper's end along part of the side and another sheet's or a shadow's edge beyond the rest. It is
// then turned against the side by more than the search's coarse picture tilts a side, and the
// profiles that find the paper's end off it say so: more than a few find it at the side itself;
// or they agree on an edge along the side of their own; or the paper ends short of the edge on
// more than a few, and the points on the edge are strewn about it.
bool acrossTwoEdges(const Agreement& found, const std::vector<cv::Point2f>& points, cv::Point2f a, cv::Point2f b, cv::Point2f n,
                    float tolerance, float reach, int samples)
{
    // Profiles for each one that may find the paper's end at the side itself, or short of the edge.
    constexpr size_t kMostOff = 6;
    constexpr float kStrewn = 2; // pixels, the mean distance from the edge of the points on it
    const cv::Point2f onEdge(found.line[2], found.line[3]), edgeNormal(-found.line[1], found.line[0]);
    const auto move = [&](cv::Point2f p) { return -(p - onEdge).dot(edgeNormal) / found.facing; };
    if (std::abs(move(a) - move(b)) <= 2 * reach)
        return false;
    std::vector<cv::Point2f> off;
    size_t atSide = 0; // of those off it, the ends found on the side itself
    for (const cv::Point2f& p : points)
        if (std::abs((p - onEdge).dot(edgeNormal)) > tolerance) {
            off.push_back(p);
            atSide += std::abs((p - a).dot(n)) <= tolerance ? 1 : 0;
        }
    const size_t few = size_t(samples) * kFewestAgreeing;
    return atSide * kMostOff > size_t(samples) ||
        (off.size() * 10 >= few && widestAgreement(off, n, tolerance, kAlongSide).size() * 10 >= few) ||
        (found.meanOffLine > kStrewn && found.endingShort * kMostOff > size_t(samples));
}

// paperEdgeBeyondPrint with the profiles reaching `outer` pixels beyond the side.
std::optional<PaperEdge> paperEdgeWithin(const QImage& image, cv::Point2f a, cv::Point2f b, cv::Point2f centre, float reach,
                                         float across, const cv::Vec3f* paper, int outer)
{
    cv::Point2f d = b - a;
    const float length = std::hypot(d.x, d.y);
    d /= length;
    const cv::Point2f n = outwardNormal(a, b, centre);
    const int inner = int(reach + 0.05f * across) + 1;
    const int insideEnd = std::max(3, inner - int(reach));
    const int samples = std::clamp(int(length / 20), 8, 16);
    std::vector<cv::Vec3f> profile(size_t(inner + outer + 1));
    std::vector<cv::Point2f> points;
    std::vector<float> clear;
    int pagePaperUsed = 0; // profiles whose inside part is no paper, read with `paper`
    size_t runningOn = 0; // profiles that see the paper going on to their far end
    const PixelReader pixels(image);
    for (int i = 0; i < samples; ++i) {
        const cv::Point2f p = a + (b - a) * (0.1f + 0.8f * (float(i) + 0.5f) / float(samples));
        for (int k = 0; k <= inner + outer; ++k)
            profile[size_t(k)] = colourNear(pixels, p + n * float(k - inner), d);
        const cv::Vec3f paperHere = paperOnProfile(profile, insideEnd, paper);
        pagePaperUsed += paper && paperHere == *paper ? 1 : 0;
        const auto e = edgeOnProfile(profile, inner, paperHere);
        if (!e)
            runningOn += paperRunsOn(profile, paperHere) ? 1 : 0;
        if (!e || e->edge < -reach)
            continue;
        points.push_back(p + n * e->edge);
        clear.push_back(e->clearInside);
    }
    if (points.size() * 10 < size_t(samples) * kFewestAgreeing)
        return std::nullopt;
    // The profiles must agree on one straight edge. Where few of them find it, a line through two
    // points on different sheets may gather as many as the edge does: those few must then agree on
    // an edge along the print. So must they where the edge most of them agree on is turned against
    // the side through two different things (see acrossTwoEdges).
    const float tolerance = 1.5f + 0.01f * across;
    auto found = agreedEdge(points, clear, n, tolerance, samples, runningOn, kFacingSide);
    if (!found.agreed || acrossTwoEdges(found, points, a, b, n, tolerance, reach, samples))
        found = agreedEdge(points, clear, n, tolerance, samples, runningOn, kAlongSide);
    if (!found.agreed || acrossTwoEdges(found, points, a, b, n, tolerance, reach, samples))
        return std::nullopt;
    const cv::Vec4f& line = found.line;
    const float facing = found.facing;
    const cv::Point2f lineNormal(-line[1], line[0]);
    auto offset = [&](cv::Point2f p) { return (p - cv::Point2f(line[2], line[3])).dot(lineNormal); };
    // The side's ends moved across it onto that edge; inwards only onto the paper's own edge from a
    // side with a band all along its inside (the search's picture may blur a thin strip of paper
    // beyond the band into what lies beyond it), by no more than `reach`.
    float inwards = 2 * pagePaperUsed > samples ? reach : 0.0f;
    auto move = [&](cv::Point2f p) { return -offset(p) / facing; };
    // An edge nowhere beyond the side but inwards of it at one end: the side itself is out of place
    // (the search's coarse picture may tilt it). Where that edge crosses the side, most profiles
    // agree on it, each within a pixel or so (a straight edge, not two stretches of different
    // things fitted by one tilted line), and it lies within `reach` of the side, the side is taken
    // onto it, inwards too at the end where the side runs past the paper; else the side is located
    // again.
    if (std::max(move(a), move(b)) <= tolerance && std::min(move(a), move(b)) < -inwards - tolerance) {
        constexpr float kStraightEdge = 1.5f; // pixels, the mean distance of the points from it
        if (found.clearOnLine.size() * 10 < size_t(samples) * kManyAgreeing || found.meanOffLine > kStraightEdge ||
            std::max(move(a), move(b)) < 1 || std::min(move(a), move(b)) < -reach)
            return std::nullopt;
        inwards = reach;
    }
    auto moved = [&](cv::Point2f p) { return p + n * std::clamp(move(p), -inwards, float(outer)); };
    return PaperEdge{moved(a), moved(b), median(found.clearOnLine)};
}

} // namespace

std::optional<PaperEdge> paperEdgeBeyondPrint(const QImage& image, cv::Point2f a, cv::Point2f b, cv::Point2f centre, float reach,
                                              float across, const cv::Vec3f* paper)
{
    if (std::hypot(b.x - a.x, b.y - a.y) < 16 || across < 16)
        return std::nullopt;
    const int outer = int(reach + 0.2f * across) + 1;
    if (auto edge = paperEdgeWithin(image, a, b, centre, reach, across, paper, outer))
        return edge;
    // The search may leave a long side of a narrow page on the inner edge of print running along
    // it (a receipt's column of prices), as far inside the paper's edge as its polishing moves a
    // side: a share of the picture's size, however narrow the page. A fifth of the page's width
    // beyond the side may then end on the paper, or on the surface just past its edge; further
    // out, the profiles see where the paper ends.
    const int farOuter = int(reach + kBeyondPolishedSide * float(std::max(image.width(), image.height()))) + 1;
    if (farOuter <= outer)
        return std::nullopt;
    return paperEdgeWithin(image, a, b, centre, reach, across, paper, farOuter);
}

} // namespace plat::vision_detail

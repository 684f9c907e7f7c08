#include "platform/vision/detail/OutermostPaper.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "platform/vision/detail/OutlineAppearance.h"

namespace plat::vision_detail {

namespace {

// Whether quad `outer` holds every corner of `inner` (to within `slack` pixels outside it).
bool holds(const std::array<cv::Point2f, 4>& outer, const std::array<cv::Point2f, 4>& inner, float slack)
{
    const std::vector<cv::Point2f> contour(outer.begin(), outer.end());
    return std::all_of(inner.begin(), inner.end(),
                       [&](cv::Point2f p) { return cv::pointPolygonTest(contour, p, true) >= -slack; });
}

// Whether every corner of `inner` lies on the outline of `outer` (to within `slack` pixels): the two
// share their sides but where a band across the page's end lies between them.
bool cornersOnOutline(const std::array<cv::Point2f, 4>& inner, const std::array<cv::Point2f, 4>& outer, float slack)
{
    const std::vector<cv::Point2f> contour(outer.begin(), outer.end());
    return std::all_of(inner.begin(), inner.end(),
                       [&](cv::Point2f p) { return std::abs(cv::pointPolygonTest(contour, p, true)) <= slack; });
}

// Whether what `outer` holds beyond `inner` (their corners on each other's outline) is a band of
// about even width: a band printed across the page's end runs along that end, while a wedge between
// the page's side and a line of the surface crossing it at an angle is no print.
bool evenBandBetween(const std::array<cv::Point2f, 4>& outer, const std::array<cv::Point2f, 4>& inner)
{
    constexpr float kEven = 0.5f; // the band's narrower end, of its wider one
    std::array<float, 4> apart{};
    for (size_t i = 0; i < 4; ++i) {
        apart[i] = std::numeric_limits<float>::max();
        for (const cv::Point2f& p : outer)
            apart[i] = std::min(apart[i], float(cv::norm(inner[i] - p)));
    }
    std::sort(apart.begin(), apart.end());
    return apart[2] >= kEven * apart[3];
}

// Whether the sides of `outer` are marked where they run outside `inner`, for at least half of that
// on each side: on edges, or, where `smooth` is given, with the colour stepping across them too.
// On edges alone: a band printed across the page's end has the page's sides along it, a stretch of
// the surface beyond the page's end has nothing where the page's sides run on into it. With the
// colour: the page's sides going on through a shadow cast across it still part its paper from what
// it lies on there, dimmed as both are; sides taken on over the surface beyond the page's end have
// the surface on both sides.
bool sidesMarkedBeyond(const LineTable& table, const Candidate& outer, const std::array<cv::Point2f, 4>& inner,
                       const cv::Mat* smooth = nullptr)
{
    constexpr float kClear = 2; // pixels outside `inner` from which a side counts
    constexpr float kOff = 2.5f; // pixels either side of a side at which the colours are read
    constexpr float kStep = 10;
    const std::vector<cv::Point2f> contour(inner.begin(), inner.end());
    for (size_t s = 0; s < 4; ++s) {
        const Line& l = table.line(outer.lines[s]);
        if (l.border)
            continue;
        float t1 = l.d.dot(outer.corners[s]), t2 = l.d.dot(outer.corners[(s + 1) % 4]);
        if (t1 > t2)
            std::swap(t1, t2);
        int beyond = 0, marked = 0;
        for (float t = std::ceil(t1); t <= t2; t += 1.0f) {
            const cv::Point2f p = l.at(t);
            if (cv::pointPolygonTest(contour, p, true) > -kClear)
                continue;
            ++beyond;
            marked += eitherWaySupport(l, t - 0.5f, t + 0.5f) > 0 ||
                    (smooth && difference(colourAt(*smooth, p - l.n * kOff), colourAt(*smooth, p + l.n * kOff)) >= kStep)
                ? 1
                : 0;
        }
        if (2 * marked < beyond)
            return false;
    }
    return true;
}

// How many of the page's two sides run on along the band from `page`'s side `side` out to
// `outer`'s: for at least half of that stretch, on edges or with the colour stepping across it
// (along a band narrow on the search picture the edges of its sides may be lost in the corners'
// blur, while its colour still differs from what lies beside it). The page's sides running on into
// a stretch of the surface beyond its end have neither there. A side with no stretch beyond the
// page's end counts as running on.
int sidesMarkedAlongBand(const LineTable& table, const Candidate& page, const Candidate& outer, int side, const cv::Mat& smooth)
{
    constexpr float kClear = 1.5f; // pixels beyond the page's end from which a side counts
    constexpr float kOff = 1.5f; // pixels either side of a side at which the colours are read
    constexpr float kStep = 24;
    const size_t s = size_t(side), after = size_t((side + 1) % 4);
    const cv::Point2f centre = centreOf(outer.corners);
    const cv::Point2f out = outwardNormal(page.corners[s], page.corners[after], centre);
    int sides = 0;
    for (const auto& [lineIndex, from, to] : {std::tuple{outer.lines[size_t((side + 3) % 4)], page.corners[s], outer.corners[s]},
                                              std::tuple{outer.lines[after], page.corners[after], outer.corners[after]}}) {
        const Line& l = table.line(lineIndex);
        const cv::Point2f n = outwardNormal(from, to, centre);
        const float length = float(cv::norm(to - from));
        int beyond = 0, marked = 0;
        for (float t = 0.5f; t < length; t += 1.0f) {
            const cv::Point2f p = from + (to - from) * (t / length);
            if ((p - page.corners[s]).dot(out) < kClear)
                continue;
            ++beyond;
            const float along = p.dot(l.d);
            marked += eitherWaySupport(l, along - 0.5f, along + 0.5f) > 0 ||
                    difference(colourAt(smooth, p - n * kOff), colourAt(smooth, p + n * kOff)) >= kStep
                ? 1
                : 0;
        }
        sides += 2 * marked >= beyond ? 1 : 0;
    }
    return sides;
}

// Whether both of the page's sides run on along the band (see sidesMarkedAlongBand).
bool sidesAlongBand(const LineTable& table, const Candidate& page, const Candidate& outer, int side, const cv::Mat& smooth)
{
    return sidesMarkedAlongBand(table, page, outer, side, smooth) == 2;
}

// Whether the paper goes on just beyond the side a→b (`out` its outward normal) for most of its
// length: a band with paper beyond it is print within the page, whose edge lies further out.
bool paperBeyond(cv::Point2f a, cv::Point2f b, cv::Point2f out, const cv::Mat& smooth, const cv::Vec3f& paper)
{
    constexpr float kAsLight = 0.9f; // the least brightness of paper, of the paper's beside the sides
    constexpr int samples = 16;
    int seen = 0, onPaper = 0;
    for (int i = 0; i < samples; ++i) {
        const cv::Point2f p = a + (b - a) * ((float(i) + 0.5f) / samples);
        if (!inPicture(p, smooth))
            continue;
        ++seen;
        // A few pixels out: the band's own edge is blurred on the search picture.
        bool found = false;
        for (float off = 2; off <= 5 && !found; off += 1)
            found = paperLike(colourAt(smooth, p + out * off), paper, kAsLight);
        onPaper += found ? 1 : 0;
    }
    return 2 * onPaper > seen;
}

// Whether the colour of the band between side `side` of `page` and that side moved out to `outer`
// is common on the surface round the page's other sides: a stretch of a patterned surface (a
// checked cloth's square) against the page's end, not print.
bool bandColourAround(const Candidate& page, const Candidate& outer, int side, const cv::Mat& smooth)
{
    constexpr float kSameColour = 24;
    constexpr double kCommon = 0.35; // share of the samples round the page
    constexpr int samples = 16;
    const size_t s = size_t(side), after = size_t((side + 1) % 4);
    std::array<std::vector<float>, 3> channels;
    for (int i = 0; i < samples; ++i) {
        const float f = (float(i) + 0.5f) / samples;
        const cv::Point2f p = (page.corners[s] + (page.corners[after] - page.corners[s]) * f + outer.corners[s] +
                               (outer.corners[after] - outer.corners[s]) * f) *
            0.5f;
        const cv::Vec3f c = colourAt(smooth, p);
        for (int k = 0; k < 3; ++k)
            channels[size_t(k)].push_back(c[k]);
    }
    const cv::Vec3f band(median(channels[0]), median(channels[1]), median(channels[2]));
    const cv::Point2f centre = centreOf(page.corners);
    int seen = 0, like = 0;
    for (size_t o = 0; o < 4; ++o) {
        if (o == s)
            continue;
        const cv::Point2f a = page.corners[o], b = page.corners[(o + 1) % 4];
        const cv::Point2f n = outwardNormal(a, b, centre);
        for (int i = 0; i < samples; ++i) {
            const cv::Point2f p = a + (b - a) * ((float(i) + 0.5f) / samples) + n * 4.0f;
            if (!inPicture(p, smooth))
                continue;
            ++seen;
            like += difference(colourAt(smooth, p), band) < kSameColour ? 1 : 0;
        }
    }
    return seen > 0 && double(like) > kCommon * seen;
}

// Whether line l lies on edges between p and q as a side needs to, and stops there: the paper's
// end stops at the page's corners, while an edge of the surface (a stripe, a plank, a check) that
// the page's end happens to lie near runs on beyond both of them.
bool edgeEndingAt(const Line& l, cv::Point2f p, cv::Point2f q)
{
    constexpr float kRunsOn = 0.35f; // share on edges of the line's run beyond a corner
    float t1 = p.dot(l.d), t2 = q.dot(l.d);
    if (t1 > t2)
        std::swap(t1, t2);
    const float inset = 0.04f * (t2 - t1);
    if (eitherWaySupport(l, t1 + inset, t2 - inset) < minSupport(l) * (t2 - t1 - 2 * inset))
        return false;
    const float farOut = 0.25f * (t2 - t1);
    auto runsOn = [&](float from, float to) {
        const float inFrame = std::min(to, float(l.t0 + int(l.rising.size()) - 1)) - std::max(from, float(l.t0));
        return inFrame < kSeenRunningOn || l.support(from, to) > kRunsOn * inFrame;
    };
    return !runsOn(t1 - farOut, t1 - inset) || !runsOn(t2 + inset, t2 + farOut);
}

// The outline moved out over a band printed across one of its ends up to the paper's edge, when
// the search took the band's inner edge for that end: the band's outer edge is a line about
// parallel to that end, a little way beyond it and ending at the page's sides, which run on along
// the band to meet it; the band is of one colour, unlike the surface beyond it and round the page,
// and no paper lies beyond it. A band's outer edge steps down towards the inside where it lies on
// a lighter surface, which scores it too low among the candidates for the paper's edge to win.
// The widest such band, if any.
std::optional<Candidate> acrossBandAtEnd(const LineTable& table, const Candidate& page, int side, const cv::Mat& smooth)
{
    constexpr float kParallel = 0.985f; // |cos| of the angle between the band's edges
    constexpr float kMinWidth = 2; // pixels
    constexpr float kMaxWidth = 0.2f; // of the page's size across the band
    const size_t s = size_t(side), before = size_t((side + 3) % 4), after = size_t((side + 1) % 4);
    const int end = page.lines[s], left = page.lines[before], right = page.lines[after];
    if (table.line(end).border || table.line(left).border || table.line(right).border)
        return std::nullopt;
    const cv::Point2f centre = centreOf(page.corners);
    const cv::Point2f out = outwardNormal(page.corners[s], page.corners[after], centre);
    const float across = 0.5f *
        float(cv::norm(page.corners[s] - page.corners[before]) + cv::norm(page.corners[after] - page.corners[(side + 2) % 4]));
    std::optional<Candidate> widest;
    float widestWidth = 0;
    for (int k = 0; k < table.firstBorder(); ++k) {
        if (k == end || table.cosAngle(k, end) < kParallel || !table.crosses(k, left) || !table.crosses(k, right))
            continue;
        Candidate outer = page;
        outer.lines[s] = k;
        outer.corners[s] = table.crossing(left, k);
        outer.corners[after] = table.crossing(k, right);
        const float w1 = (outer.corners[s] - page.corners[s]).dot(out),
                    w2 = (outer.corners[after] - page.corners[after]).dot(out);
        const float width = std::min(w1, w2);
        if (width < kMinWidth || std::max(w1, w2) > kMaxWidth * across || width <= widestWidth)
            continue;
        // The cheaper tests first.
        if (!evenBandBetween(outer.corners, page.corners) ||
            !edgeEndingAt(table.line(k), outer.corners[s], outer.corners[after]) ||
            !sidesAlongBand(table, page, outer, side, smooth) ||
            paperBeyond(outer.corners[s], outer.corners[after], out, smooth, page.paper) ||
            bandColourAround(page, outer, side, smooth) || !printedBandBetween(outer.corners, page.corners, smooth, page.paper))
            continue;
        widest = outer;
        widestWidth = width;
    }
    return widest;
}

// Whether `outer` is `inner` with one end taken on to the frame's edge: three of their lines the
// same, the fourth of `outer` on the frame. No edge tells where a page running out of the picture
// ends; a line of print just short of the frame's edge outscores the frame, which adds nothing.
bool endTakenToFrame(const LineTable& table, const Candidate& outer, const Candidate& inner)
{
    int shared = 0, onFrame = 0;
    for (const int line : outer.lines) {
        if (std::find(inner.lines.begin(), inner.lines.end(), line) != inner.lines.end())
            ++shared;
        else
            onFrame += table.line(line).border ? 1 : 0;
    }
    return shared == 3 && onFrame == 1;
}

// Whether line l is an edge found as a line of its own: not the frame's edge, nor a line through
// where print or a strip's sides stop, nor one with too few votes to be a line at all.
bool edgeOfItsOwn(const Line& l)
{
    return !l.border && !l.join && !l.stripEnd && !l.weak;
}

// `inner` with its sides in the order of `outer`'s: each of its sides matched with the side of
// `outer` nearest to it.
Candidate inOrderOf(const LineTable& table, const Candidate& outer, const Candidate& inner)
{
    auto middle = [](const Candidate& c, size_t s) { return (c.corners[s] + c.corners[(s + 1) % 4]) * 0.5f; };
    Candidate aligned = inner;
    for (size_t s = 0; s < 4; ++s) {
        double nearest = std::numeric_limits<double>::max();
        for (size_t k = 0; k < 4; ++k) {
            const double apart = cv::norm(middle(inner, k) - middle(outer, s));
            if (apart < nearest) {
                nearest = apart;
                aligned.lines[s] = inner.lines[k];
            }
        }
    }
    // Corner s is where side s − 1 ends and side s starts.
    for (size_t s = 0; s < 4; ++s)
        aligned.corners[s] = table.crossing(aligned.lines[(s + 3) % 4], aligned.lines[s]);
    return aligned;
}

// The side of `outer` that `inner` (in its order) has on another line of its own while sharing the
// lines of the two sides beside it, there being one; -1 otherwise.
int endBetweenSameSides(const LineTable& table, const Candidate& outer, const Candidate& inner)
{
    int end = -1;
    for (size_t s = 0; s < 4; ++s) {
        if (inner.lines[s] == outer.lines[s])
            continue;
        if (end >= 0 || !edgeOfItsOwn(table.line(inner.lines[s])) || inner.lines[(s + 1) % 4] != outer.lines[(s + 1) % 4] ||
            inner.lines[(s + 3) % 4] != outer.lines[(s + 3) % 4])
            return -1;
        end = int(s);
    }
    return end;
}

// Whether side s of `page` is a paper's end by its steps: up towards the inside along at least half
// of it, as where lighter paper ends on a darker surface. The lower edge of a block of print steps
// down towards the paper inside.
bool stepsUpToPaper(const LineTable& table, const Candidate& page, size_t s)
{
    const Line& l = table.line(page.lines[s]);
    float t1 = page.corners[s].dot(l.d), t2 = page.corners[(s + 1) % 4].dot(l.d);
    if (t1 > t2)
        std::swap(t1, t2);
    const bool insideTowardsNormal = l.n.dot(centreOf(page.corners)) > l.rho;
    return l.stepSupport(t1, t2, insideTowardsNormal) >= kMinSideSupport * (t2 - t1);
}

// Whether what `outer` holds beyond side `side` of `page` (the two sharing the sides beside it) is a
// stretch of the surface round the page: beyond a paper's end (stepsUpToPaper), wide enough to tell
// (the corners' blur spans a pixel or two), with neither of the page's sides running on across it
// (on edges or with a step of colour), or one of them (another sheet may lie under the other) and
// the stretch of a colour common round the page.
bool surfaceBeyondEnd(const LineTable& table, const Candidate& page, const Candidate& outer, int side, const cv::Mat& smooth)
{
    constexpr float kMinWidth = 3; // pixels
    const size_t s = size_t(side), after = size_t((side + 1) % 4);
    const cv::Point2f out = outwardNormal(page.corners[s], page.corners[after], centreOf(page.corners));
    if (!stepsUpToPaper(table, page, s) ||
        std::min((outer.corners[s] - page.corners[s]).dot(out), (outer.corners[after] - page.corners[after]).dot(out)) <
            kMinWidth)
        return false;
    const int marked = sidesMarkedAlongBand(table, page, outer, side, smooth);
    return marked == 0 || (marked == 1 && bandColourAround(page, outer, side, smooth));
}

// Whether `outer` holds a stretch of the surface beyond an end of `page` (in its order): the end
// moved out between sides on the same lines, or between sides on lines of about the same place, a
// side on another line but one lying close to it. A side beside the end may also be moved out a
// little, as `outer` takes it from a printed frame to the paper's edge just beyond: the strip beyond
// the end lies between the page's sides all the same.
bool surfaceBeyondAnEnd(const LineTable& table, const Candidate& page, const Candidate& outer, const cv::Mat& smooth)
{
    constexpr float kClose = 1.5f; // pixels between the corners of two sides on about the same line
    const float margin = 0.04f * float(std::max(smooth.cols, smooth.rows)); // the most a side beside moves out
    const cv::Point2f centre = centreOf(page.corners);
    for (size_t s = 0; s < 4; ++s) {
        if (page.lines[s] == outer.lines[s] || !edgeOfItsOwn(table.line(page.lines[s])))
            continue;
        bool sidesRunOn = true;
        for (const size_t beside : {(s + 1) % 4, (s + 3) % 4}) {
            const size_t c1 = beside, c2 = (beside + 1) % 4; // its corners; one of them is on side s
            const size_t far = c1 == s || c1 == (s + 1) % 4 ? c2 : c1;
            const cv::Point2f moved = outer.corners[far] - page.corners[far];
            const float outwards = moved.dot(outwardNormal(page.corners[c1], page.corners[c2], centre));
            sidesRunOn = sidesRunOn &&
                (page.lines[beside] == outer.lines[beside] || cv::norm(moved) < kClose ||
                 (outwards > 0 && cv::norm(moved) <= margin));
        }
        if (sidesRunOn && surfaceBeyondEnd(table, page, outer, int(s), smooth))
            return true;
    }
    return false;
}

// Whether the page's sides run on along the strip beyond each end of `page` (in the order of
// `outer`) that `outer` has on another line (see sidesAlongBand).
bool sidesAlongMovedEnds(const LineTable& table, const Candidate& page, const Candidate& outer, const cv::Mat& smooth)
{
    for (int s = 0; s < 4; ++s)
        if (page.lines[size_t(s)] != outer.lines[size_t(s)] && !sidesAlongBand(table, page, outer, s, smooth))
            return false;
    return true;
}

// Whether the page's paper lies just inside each end of `outer` that `inner` (in its order) has on
// another line: print across the page's end (a heading, a dark band under it, a table's top rule)
// outlines an inner rectangle with a stronger edge than the paper's, and the paper shows again
// beyond that print up to where it ends on the surface. Each such end of `outer` steps up from
// what lies outside to that paper along most of it.
bool paperInsideEnds(const Candidate& outer, const Candidate& inner, const cv::Mat& smooth, const cv::Vec3f& paper)
{
    constexpr int samples = 16;
    constexpr float kStep = 12; // the least colour difference between the paper and the outside
    constexpr float kOut = 2.5f; // pixels outside the end at which the surface is read
    constexpr double kAlong = 0.6; // share of each end with the paper just inside it
    constexpr float kMinWidth = 2; // pixels
    const cv::Point2f centre = centreOf(outer.corners);
    int moved = 0;
    for (size_t s = 0; s < 4; ++s) {
        if (outer.lines[s] == inner.lines[s])
            continue;
        ++moved;
        const cv::Point2f a = outer.corners[s], b = outer.corners[(s + 1) % 4];
        const cv::Point2f out = outwardNormal(a, b, centre);
        // A strip wide enough to hold print (the corners' blur spans a pixel or two); the paper is
        // read no deeper than halfway across it.
        const float width = std::min((a - inner.corners[s]).dot(out), (b - inner.corners[(s + 1) % 4]).dot(out));
        if (width < kMinWidth)
            return false;
        int seen = 0, onPaper = 0;
        for (int i = 0; i < samples; ++i) {
            const cv::Point2f p = a + (b - a) * ((float(i) + 0.5f) / samples);
            if (!inPicture(p + out * kOut, smooth))
                continue;
            ++seen;
            const cv::Vec3f outside = colourAt(smooth, p + out * kOut);
            // A heading printed close to the paper's end: the lightest of a few depths is the paper.
            cv::Vec3f in = colourAt(smooth, p - out * 1.5f);
            for (float depth = 2.5f; depth <= std::min(3.5f, 0.5f * width); depth += 1.0f) {
                const cv::Vec3f deeper = colourAt(smooth, p - out * depth);
                if (luminance(deeper) > luminance(in))
                    in = deeper;
            }
            onPaper += paperLike(in, paper) && luminance(in) > luminance(outside) && difference(in, outside) >= kStep ? 1 : 0;
        }
        if (seen == 0 || double(onPaper) < kAlong * seen)
            return false;
    }
    return moved > 0;
}

// Whether the same paper goes on just beyond side `side` of `page` along most of it: a rule or a
// line of print across the page has the paper on both sides of it, while the paper's end has it
// on one side only. Read a few pixels out, past the blur of the rule itself, and no further than
// `reach`.
bool paperGoesOnBeyond(const Candidate& page, size_t side, float reach, const cv::Mat& smooth)
{
    constexpr float kSamePaper = 24;
    constexpr float kAsLight = 0.9f; // the least brightness of paper, of the paper's beside the sides
    constexpr double kAlong = 0.6; // share of the side with the paper beyond it
    constexpr int samples = 16;
    const cv::Point2f a = page.corners[side], b = page.corners[(side + 1) % 4];
    const cv::Point2f out = outwardNormal(a, b, centreOf(page.corners));
    int seen = 0, onPaper = 0;
    for (int i = 0; i < samples; ++i) {
        const cv::Point2f p = a + (b - a) * ((float(i) + 0.5f) / samples);
        if (!inPicture(p + out * 4.0f, smooth))
            continue;
        ++seen;
        bool found = false;
        for (float off = 2; off <= reach && !found; off += 1) {
            const cv::Vec3f c = colourAt(smooth, p + out * off);
            found = difference(c, page.paper) < kSamePaper && paperLike(c, page.paper, kAsLight);
        }
        onPaper += found ? 1 : 0;
    }
    return seen >= samples / 2 && double(onPaper) >= kAlong * seen;
}

// Whether the same paper goes on beyond every side of `inner` (in the order of `outer`) that
// `outer` has on another line (see paperGoesOnBeyond), within the strip between the two: a strip
// too narrow to show paper clear of both sides' blur shows none.
bool paperGoesOnBeyondMovedSides(const Candidate& outer, const Candidate& inner, const cv::Mat& smooth)
{
    constexpr float kFarthest = 4; // pixels beyond the inner side
    const cv::Point2f centre = centreOf(inner.corners);
    int moved = 0;
    for (size_t s = 0; s < 4; ++s) {
        if (inner.lines[s] == outer.lines[s])
            continue;
        ++moved;
        const size_t next = (s + 1) % 4;
        const cv::Point2f out = outwardNormal(inner.corners[s], inner.corners[next], centre);
        const float width = std::min((outer.corners[s] - inner.corners[s]).dot(out),
                                     (outer.corners[next] - inner.corners[next]).dot(out));
        if (!paperGoesOnBeyond(inner, s, std::min(kFarthest, width - 1), smooth))
            return false;
    }
    return moved > 0;
}

} // namespace

const Candidate* endWhereSidesEnd(const LineTable& table, const std::vector<Candidate>& candidates, size_t judged,
                                  const Candidate* best, const cv::Mat& smooth)
{
    constexpr double kNearScore = 0.85; // of the outer candidate's
    const float slack = 0.01f * float(std::max(smooth.cols, smooth.rows));
    const Candidate* inner = nullptr;
    for (size_t i = 0; i < judged; ++i) {
        const Candidate& cand = candidates[i];
        if (&cand == best || cand.score < kNearScore * best->score || (inner && cand.score <= inner->score))
            continue;
        if (!holds(best->corners, cand.corners, slack))
            continue;
        const Candidate aligned = inOrderOf(table, *best, cand);
        const int side = endBetweenSameSides(table, *best, aligned);
        if (side >= 0 && surfaceBeyondEnd(table, aligned, *best, side, smooth))
            inner = &cand;
    }
    return inner ? inner : best;
}

// The page round the best candidate, if one was judged: a candidate scoring nearly as well that
// holds the best one with mostly the same paper between the two. Print (a table's outer rule, a
// dark band across a letterhead) can outline an inner rectangle with a stronger edge than the
// paper's own; the paper's edge is where that paper ends. So can the border of a shadow cast across
// the page, with the paper and its print going on dimmed beyond it. Repeated outwards while one is
// found.
const Candidate* outermostPaper(const LineTable& table, const std::vector<Candidate>& candidates, size_t judged,
                                const Candidate* best, const cv::Mat& smooth, bool& overBand)
{
    constexpr double kNearScore = 0.85; // of the inner candidate's
    constexpr double kNearScoreToFrame = 0.65; // of the inner candidate's, for an end taken to the frame
    constexpr double kNearScorePaperBeyond = 0.7; // of the inner candidate's, with its paper going on beyond it
    constexpr double kPaperBetween = 0.35; // share of the space between the two
    constexpr double kMostlyPaperBetween = 0.7; // the same, round a best one it holds only loosely
    constexpr double kNearScoreOverShade = 0.75; // of the inner candidate's, for the page round a shadow's border
    constexpr float kShadeSlack = 2; // times the slack of the corners
    overBand = false;
    // Each step outwards takes an outline larger by a share at least: this ends.
    for (;;) {
        const Candidate* outer = nullptr;
        bool outerOverBand = false;
        const double innerArea = area(best->corners);
        const float slack = 0.01f * float(std::max(smooth.cols, smooth.rows));
        for (size_t i = 0; i < judged; ++i) {
            const Candidate& cand = candidates[i];
            if (&cand == best || (outer && cand.score <= outer->score) || area(cand.corners) < 1.04 * innerArea)
                continue;
            // An end taken on to the frame's edge adds nothing to the score: a lower one does there.
            const bool toFrame = endTakenToFrame(table, cand, *best);
            const bool nearScore = cand.score >= (toFrame ? kNearScoreToFrame : kNearScore) * best->score;
            // Below the near score, the paper going on beyond the best one's sides that it moves out
            // shows those are print across the page: a rule with the paper on both sides of it can
            // outscore the paper's faint end by more on a small picture.
            const auto nearByScore = [&] {
                return nearScore ||
                    (!toFrame && cand.score >= kNearScorePaperBeyond * best->score &&
                     paperGoesOnBeyondMovedSides(cand, inOrderOf(table, cand, *best), smooth));
            };
            const bool holdsBest = holds(cand.corners, best->corners, slack);
            const bool near = holdsBest && nearByScore();
            // A side of the best one on a line slanting across the page (through print, or joining
            // ends of print) can put one of its corners a little outside the page's outline: the
            // page is taken round it where mostly the same paper lies between the two.
            const bool nearLoosely = !holdsBest && holds(cand.corners, best->corners, kShadeSlack * slack) && nearByScore();
            // A shadow's border across the page is often a stronger edge than the page's end in the
            // shadow, and it may meet the page's side a little beyond the page's corner.
            const bool shadeNear = !toFrame && cand.score >= kNearScoreOverShade * best->score &&
                holds(cand.corners, best->corners, kShadeSlack * slack);
            if (!near && !shadeNear && !nearLoosely)
                continue;
            // The paper in a shadow cast across the page, whose border outlines the lit part as
            // clearly as a side: the page's sides run on through the shadow to its end.
            const auto roundShadow = [&] {
                return shadeNear && cornersOnOutline(best->corners, cand.corners, kShadeSlack * slack) &&
                    shadedPaperBetween(cand.corners, best->corners, smooth, best->paper) &&
                    sidesMarkedBeyond(table, cand, best->corners, &smooth);
            };
            if (!near) {
                if (roundShadow() ||
                    (nearLoosely && !surfaceBeyondAnEnd(table, inOrderOf(table, cand, *best), cand, smooth) &&
                     paperShareBetween(cand.corners, best->corners, smooth, best->paper, toFrame) >= kMostlyPaperBetween)) {
                    outer = &cand;
                    outerOverBand = false;
                }
                continue;
            }
            // The page's sides running on over the surface beyond its end to an edge out there.
            if (surfaceBeyondAnEnd(table, inOrderOf(table, cand, *best), cand, smooth))
                continue;
            if (paperShareBetween(cand.corners, best->corners, smooth, best->paper, toFrame) >= kPaperBetween) {
                outer = &cand;
                outerOverBand = false;
            } else if (roundShadow()) {
                outer = &cand;
                outerOverBand = false;
            } else if (cornersOnOutline(best->corners, cand.corners, slack) && evenBandBetween(cand.corners, best->corners)) {
                // A band of one colour printed up to the paper's end, its outer edge held where it
                // is (a band the page's sides do not run along on edges is left to the step over
                // bands at the ends); or other print across the end with the paper beyond it, whose
                // end is the paper's.
                const bool onEdges = sidesMarkedBeyond(table, cand, best->corners);
                const bool band = printedBandBetween(cand.corners, best->corners, smooth, best->paper);
                if (onEdges && band) {
                    outer = &cand;
                    outerOverBand = true;
                } else if (!band) {
                    const Candidate aligned = inOrderOf(table, cand, *best);
                    if ((onEdges || sidesAlongMovedEnds(table, aligned, cand, smooth)) &&
                        paperInsideEnds(cand, aligned, smooth, best->paper)) {
                        outer = &cand;
                        outerOverBand = false;
                    }
                }
            }
        }
        if (!outer)
            break;
        best = outer;
        overBand = outerOverBand;
    }
    return best;
}

// The page moved out over the bands printed across any of its ends (see acrossBandAtEnd), when
// there are any; `held` marks the sides moved.
std::optional<Candidate> acrossBandsAtEnds(const LineTable& table, const Candidate& best, const cv::Mat& smooth,
                                           std::array<bool, 4>& held)
{
    std::optional<Candidate> page;
    for (int s = 0; s < 4; ++s)
        if (auto outer = acrossBandAtEnd(table, page ? *page : best, s, smooth)) {
            page = outer;
            held[size_t(s)] = true;
        }
    return page;
}

} // namespace plat::vision_detail

#include "platform/vision/DocumentDetector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace plat {

namespace {

using Quad = std::array<cv::Point2f, 4>; // top-left, top-right, bottom-right, bottom-left (top-down y)

struct Candidate {
    Quad quad;
    double score = 0;
};

// Orders four points as seen: top-left, top-right, bottom-right, bottom-left (y grows downwards).
Quad orderedCorners(const std::vector<cv::Point2f>& pts) {
    cv::Point2f c(0, 0);
    for (const auto& p : pts)
        c += p;
    c *= 0.25f;
    std::vector<cv::Point2f> sorted = pts;
    std::sort(sorted.begin(), sorted.end(), [&](const cv::Point2f& a, const cv::Point2f& b) {
        return std::atan2(a.y - c.y, a.x - c.x) < std::atan2(b.y - c.y, b.x - c.x);
    });
    // Sorted clockwise as seen (angle grows clockwise with y down); start at the top-left one.
    int start = 0;
    float best = sorted[0].x + sorted[0].y;
    for (int i = 1; i < 4; ++i) {
        if (sorted[i].x + sorted[i].y < best) {
            best = sorted[i].x + sorted[i].y;
            start = i;
        }
    }
    Quad q;
    for (int i = 0; i < 4; ++i)
        q[i] = sorted[(start + i) % 4];
    return q;
}

double quadArea(const Quad& q) {
    double a = 0;
    for (int i = 0; i < 4; ++i) {
        const auto& p = q[i];
        const auto& n = q[(i + 1) % 4];
        a += double(p.x) * n.y - double(n.x) * p.y;
    }
    return std::abs(a) / 2;
}

// The quad's corner angles all lie in a range a photographed page can have.
bool plausibleAngles(const Quad& q) {
    for (int i = 0; i < 4; ++i) {
        cv::Point2f a = q[(i + 3) % 4] - q[i];
        cv::Point2f b = q[(i + 1) % 4] - q[i];
        double na = std::hypot(a.x, a.y), nb = std::hypot(b.x, b.y);
        if (na < 1e-3 || nb < 1e-3)
            return false;
        double cosv = (a.x * b.x + a.y * b.y) / (na * nb);
        if (std::abs(cosv) > 0.6) // outside about 53..127 degrees
            return false;
    }
    return true;
}

bool onBorder(cv::Point2f a, cv::Point2f b, cv::Size size, float margin) {
    auto near = [&](float v, float lim) { return v < margin || v > lim - 1 - margin; };
    return (near(a.x, float(size.width)) && near(b.x, float(size.width)) && std::abs(a.x - b.x) < 2 * margin) ||
           (near(a.y, float(size.height)) && near(b.y, float(size.height)) && std::abs(a.y - b.y) < 2 * margin);
}

// Share of points along the side a→b that lie on an edge pixel of the (dilated) edge map.
double sideSupport(const cv::Mat& edges, cv::Point2f a, cv::Point2f b) {
    const int samples = 48;
    int hits = 0, total = 0;
    for (int i = 0; i < samples; ++i) {
        float t = 0.06f + 0.88f * (float(i) + 0.5f) / samples;
        cv::Point2f p = a + (b - a) * t;
        int x = cvRound(p.x), y = cvRound(p.y);
        if (x < 0 || y < 0 || x >= edges.cols || y >= edges.rows)
            continue;
        ++total;
        if (edges.at<uchar>(y, x))
            ++hits;
    }
    return total ? double(hits) / total : 0.0;
}

// Reduces a contour to a convex quad, if it has the shape of one.
bool quadFromContour(const std::vector<cv::Point>& contour, double minArea, Quad& out) {
    std::vector<cv::Point> hull;
    cv::convexHull(contour, hull);
    if (cv::contourArea(hull) < minArea)
        return false;
    double perimeter = cv::arcLength(hull, true);
    std::vector<cv::Point> approx;
    for (double f : {0.015, 0.025, 0.04, 0.06}) {
        cv::approxPolyDP(hull, approx, f * perimeter, true);
        if (approx.size() <= 4)
            break;
    }
    if (approx.size() != 4 || !cv::isContourConvex(approx))
        return false;
    // The quad must cover the hull well: a blob that only roughly has four corners is no page.
    if (cv::contourArea(approx) < 0.85 * cv::contourArea(hull))
        return false;
    std::vector<cv::Point2f> pts;
    for (const auto& p : approx)
        pts.emplace_back(float(p.x), float(p.y));
    out = orderedCorners(pts);
    return true;
}

// Grey level at full resolution (nearest pixel, clamped), from a 32-bit picture.
struct FullGrey {
    const QImage& image;
    int value(int x, int y) const {
        x = std::clamp(x, 0, image.width() - 1);
        y = std::clamp(y, 0, image.height() - 1);
        QRgb c = reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
        return (qRed(c) * 77 + qGreen(c) * 150 + qBlue(c) * 29) >> 8;
    }
};

// Locates the side a→b again on the full picture: along profiles across the side, the position of
// the strongest step; a robust line through those positions. False when too few were found.
bool refineSide(const FullGrey& grey, cv::Point2f a, cv::Point2f b, float reach, cv::Vec4f& line) {
    cv::Point2f d = b - a;
    float len = std::hypot(d.x, d.y);
    if (len < 8)
        return false;
    d /= len;
    cv::Point2f n(-d.y, d.x);
    const int samples = std::clamp(int(len / 6), 12, 64);
    const int steps = std::max(2, int(std::ceil(reach)));
    std::vector<cv::Point2f> found;
    std::vector<int> strengths;
    std::vector<int> profile(2 * steps + 3);
    for (int i = 0; i < samples; ++i) {
        float t = 0.08f + 0.84f * (float(i) + 0.5f) / samples;
        cv::Point2f p = a + (b - a) * t;
        for (int k = -steps - 1; k <= steps + 1; ++k) {
            cv::Point2f q = p + n * float(k);
            profile[k + steps + 1] = grey.value(cvRound(q.x), cvRound(q.y));
        }
        int bestK = 0, bestStep = -1;
        for (int k = -steps; k <= steps; ++k) {
            int step = std::abs(profile[k + steps + 2] - profile[k + steps]);
            if (step > bestStep) {
                bestStep = step;
                bestK = k;
            }
        }
        // Sub-pixel position from the neighbouring steps.
        auto stepAt = [&](int k) { return std::abs(profile[std::clamp(k + steps + 2, 0, 2 * steps + 2)] - profile[std::clamp(k + steps, 0, 2 * steps + 2)]); };
        double l = stepAt(bestK - 1), c = bestStep, r = stepAt(bestK + 1);
        double denom = l - 2 * c + r;
        double off = (std::abs(denom) > 1e-6 && bestK > -steps && bestK < steps) ? std::clamp(0.5 * (l - r) / denom, -0.5, 0.5) : 0.0;
        found.push_back(p + n * float(bestK + off));
        strengths.push_back(bestStep);
    }
    std::vector<int> sorted = strengths;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    int median = sorted[sorted.size() / 2];
    if (median < 6)
        return false;
    std::vector<cv::Point2f> strong;
    for (size_t i = 0; i < found.size(); ++i)
        if (strengths[i] * 2 >= median)
            strong.push_back(found[i]);
    if (strong.size() < 6)
        return false;
    cv::fitLine(strong, line, cv::DIST_HUBER, 0, 0.01, 0.01);
    return true;
}

bool intersect(const cv::Vec4f& l1, const cv::Vec4f& l2, cv::Point2f& out) {
    double det = double(l1[0]) * l2[1] - double(l1[1]) * l2[0];
    if (std::abs(det) < 1e-6)
        return false;
    double t = ((double(l2[2]) - l1[2]) * l2[1] - (double(l2[3]) - l1[3]) * l2[0]) / det;
    out = cv::Point2f(float(l1[2] + t * l1[0]), float(l1[3] + t * l1[1]));
    return true;
}

// A quad found inside the page (a table, a frame, a block of text) has sides nearly parallel to
// the page's. Each side is moved outwards to the farthest nearby line that is as well backed by
// edges; the corners are where the moved sides meet.
// Growth stops where a line leaves the paper (most of it much darker than the paper's white).
bool mostlyPaper(const cv::Mat& grey, cv::Point2f a, cv::Point2f b, int paperLevel) {
    int light = 0, total = 0;
    for (int i = 0; i < 32; ++i) {
        const cv::Point2f p = a + (b - a) * ((float(i) + 0.5f) / 32);
        const int x = cvRound(p.x), y = cvRound(p.y);
        if (x < 0 || y < 0 || x >= grey.cols || y >= grey.rows)
            continue;
        ++total;
        light += grey.at<uchar>(y, x) * 10 >= paperLevel * 7 ? 1 : 0;
    }
    return total > 0 && light * 20 >= total * 3;
}

// The paper's white: a high percentile of the grey levels inside the quad.
int paperLevelInside(const cv::Mat& grey, const Quad& q) {
    cv::Mat mask = cv::Mat::zeros(grey.size(), CV_8U);
    std::vector<cv::Point> poly;
    for (const auto& p : q)
        poly.emplace_back(cvRound(p.x), cvRound(p.y));
    cv::fillConvexPoly(mask, poly, cv::Scalar(255));
    int histogram[256] = {};
    int count = 0;
    for (int y = 0; y < grey.rows; ++y) {
        const uchar* g = grey.ptr<uchar>(y);
        const uchar* m = mask.ptr<uchar>(y);
        for (int x = 0; x < grey.cols; ++x)
            if (m[x]) {
                ++histogram[g[x]];
                ++count;
            }
    }
    int seen = 0;
    for (int v = 255; v >= 0; --v) {
        seen += histogram[v];
        if (seen * 5 >= count) // 80th percentile
            return v;
    }
    return 255;
}

Quad growToOutline(const Quad& q, const cv::Mat& edges, const cv::Mat& grey) {
    const int paperLevel = paperLevelInside(grey, q);
    cv::Point2f centre = (q[0] + q[1] + q[2] + q[3]) * 0.25f;
    std::array<cv::Vec4f, 4> lines;
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f a = q[i], b = q[(i + 1) % 4];
        cv::Point2f d = b - a;
        const float len = std::hypot(d.x, d.y);
        cv::Point2f n(-d.y / len, d.x / len);
        if ((a + b) * 0.5f - centre == cv::Point2f() || n.dot((a + b) * 0.5f - centre) < 0)
            n = -n;
        const int maxOffset = int(0.3f * std::max(len, 20.0f));
        cv::Point2f bestA = a, bestB = b;
        for (int off = 2; off <= maxOffset; ++off) {
            if (!mostlyPaper(grey, a + n * float(off - 2), b + n * float(off - 2), paperLevel))
                break;
            for (int da = -1; da <= 1; ++da) {
                for (int db = -1; db <= 1; ++db) {
                    const cv::Point2f na = a + n * float(off + da), nb = b + n * float(off + db);
                    if (sideSupport(edges, na, nb) >= 0.85) {
                        bestA = na;
                        bestB = nb;
                    }
                }
            }
        }
        lines[i] = cv::Vec4f(bestB.x - bestA.x, bestB.y - bestA.y, bestA.x, bestA.y);
    }
    Quad grown;
    for (int i = 0; i < 4; ++i) {
        const cv::Vec4f& l1 = lines[(i + 3) % 4];
        const cv::Vec4f& l2 = lines[i];
        const double det = double(l1[0]) * l2[1] - double(l1[1]) * l2[0];
        if (std::abs(det) < 1e-6)
            return q;
        const double t = ((double(l2[2]) - l1[2]) * l2[1] - (double(l2[3]) - l1[3]) * l2[0]) / det;
        grown[i] = cv::Point2f(float(l1[2] + t * l1[0]), float(l1[3] + t * l1[1]));
    }
    return plausibleAngles(grown) ? grown : q;
}

} // namespace

DocumentDetector::DocumentDetector(int searchSize) : searchSize_(std::max(64, searchSize)) {}

QList<RectangleFeature> DocumentDetector::featuresInImage(const QImage& input) {
    if (input.isNull() || input.width() < 16 || input.height() < 16)
        return {};
    QImage image = input;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_RGB32);

    const cv::Mat full(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                       size_t(image.bytesPerLine()));
    const double scale = double(searchSize_) / std::max(image.width(), image.height());
    cv::Mat small;
    if (scale < 1)
        cv::resize(full, small, cv::Size(), scale, scale, cv::INTER_AREA);
    else
        small = full;
    const double toFull = double(image.width()) / small.cols;

    cv::Mat bgr, grey, lab;
    cv::cvtColor(small, bgr, cv::COLOR_BGRA2BGR);
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(grey, grey, cv::Size(5, 5), 0);
    cv::cvtColor(bgr, lab, cv::COLOR_BGR2Lab);
    cv::GaussianBlur(lab, lab, cv::Size(5, 5), 0);

    // Edge maps: grey at two strengths, and colour distance (the largest step over L, a, b).
    std::vector<cv::Mat> maps;
    cv::Mat strong, weak;
    cv::Canny(grey, weak, 20, 60);
    cv::Canny(grey, strong, 50, 150);
    std::vector<cv::Mat> channels;
    cv::split(lab, channels);
    cv::Mat colourEdges = cv::Mat::zeros(grey.size(), CV_8U);
    for (int c = 1; c < 3; ++c) {
        cv::Mat e;
        cv::Canny(channels[c], e, 8, 24);
        colourEdges |= e;
    }
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    for (cv::Mat* m : {&strong, &weak, &colourEdges}) {
        cv::Mat closed;
        cv::dilate(*m, closed, kernel);
        maps.push_back(closed);
    }
    // Region maps are opened enough to cut the thin bridges where a page touches something light.
    const cv::Mat regionKernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(7, 7));
    // Bright regions: a page is usually lighter than its surroundings.
    cv::Mat bright;
    cv::threshold(grey, bright, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    cv::morphologyEx(bright, bright, cv::MORPH_OPEN, regionKernel);
    maps.push_back(bright);
    // Paper-like regions: light and without colour, which sets white paper apart from light but
    // coloured surroundings (a checked cloth, wood in sunlight).
    cv::Mat paper(grey.size(), CV_8U);
    for (int y = 0; y < lab.rows; ++y) {
        const auto* in = lab.ptr<cv::Vec3b>(y);
        auto* out = paper.ptr<uchar>(y);
        for (int x = 0; x < lab.cols; ++x) {
            const int chroma = std::abs(in[x][1] - 128) + std::abs(in[x][2] - 128);
            out[x] = cv::saturate_cast<uchar>(in[x][0] - 3 * chroma);
        }
    }
    cv::threshold(paper, paper, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    cv::morphologyEx(paper, paper, cv::MORPH_OPEN, regionKernel);
    maps.push_back(paper);

    // The support map: every edge found, a little widened, for scoring sides.
    cv::Mat support = weak | colourEdges;
    cv::dilate(support, support, kernel, cv::Point(-1, -1), 1);

    const double frameArea = double(small.cols) * small.rows;
    const double minArea = 0.06 * frameArea;
    std::vector<Candidate> candidates;
    for (const auto& map : maps) {
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(map, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
        for (const auto& contour : contours) {
            if (contour.size() < 4 || cv::boundingRect(contour).area() < minArea)
                continue;
            Quad q;
            if (!quadFromContour(contour, minArea, q) || !plausibleAngles(q))
                continue;
            double area = quadArea(q);
            if (area > 0.98 * frameArea)
                continue;
            double minSupport = 1, sumSupport = 0;
            int borderSides = 0;
            for (int i = 0; i < 4; ++i) {
                double s;
                if (onBorder(q[i], q[(i + 1) % 4], small.size(), 3.0f)) {
                    ++borderSides;
                    s = 0.8;
                } else {
                    s = sideSupport(support, q[i], q[(i + 1) % 4]);
                }
                minSupport = std::min(minSupport, s);
                sumSupport += s;
            }
            if (borderSides > 1 || minSupport < 0.6 || sumSupport < 3.2)
                continue;
            Candidate c;
            c.quad = q;
            c.score = std::sqrt(area / frameArea) * minSupport * (sumSupport / 4);
            candidates.push_back(c);
        }
    }
    if (candidates.empty())
        return {};
    const auto best = std::max_element(candidates.begin(), candidates.end(),
                                       [](const Candidate& a, const Candidate& b) { return a.score < b.score; });

    // The corners at full resolution.
    Quad q = growToOutline(best->quad, support, grey);
    for (auto& p : q)
        p = cv::Point2f(float((p.x + 0.5) * toFull - 0.5), float((p.y + 0.5) * toFull - 0.5));
    const FullGrey fullGrey{image};
    const float reach = float(2.5 * toFull + 2);
    std::array<cv::Vec4f, 4> lines;
    bool refined = true;
    for (int i = 0; i < 4 && refined; ++i)
        refined = refineSide(fullGrey, q[i], q[(i + 1) % 4], reach, lines[i]);
    if (refined) {
        Quad r;
        for (int i = 0; i < 4 && refined; ++i) {
            // Corner i lies on side i-1 (ending there) and side i (starting there).
            refined = intersect(lines[(i + 3) % 4], lines[i], r[i]) &&
                      std::hypot(r[i].x - q[i].x, r[i].y - q[i].y) < 3 * reach;
        }
        if (refined)
            q = r;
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

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include <QImage>
#include <QLabel>
#include <QLineF>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QTransform>

#include "Capture/zRectangleDetectHelper.h"
#include "platform/capture/SampleBuffer.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/vision/DocumentDetector.h"
#include "scenes/DocumentScenes.h"
#include "support/TestEnvironment.h"

// The still path of a capture with automatic cropping, end to end with the real detector: a camera
// still of a page is decoded as stored, filtered by the contrast step and searched; the biggest
// outline then straightens the page, which is turned upright.

namespace {

using app::zRectangleDetectHelper;
using plat::RectangleFeature;
using scenes::SceneClass;

// The scenes' pages are 0.707 wide per unit of height.
constexpr double kPageAspect = 0.707;
// The scene as the person holding the phone upright sees it.
const QSize kUprightScene(1200, 1600);

// A phone held upright stores its stills as the sensor's landscape grid, and the still path turns
// that grid a quarter clockwise to show it upright. So the grid that holds an upright scene is the
// scene turned a quarter counter-clockwise: the scene's top edge becomes the grid's left side and
// its top-left corner the grid's bottom-left one; the quarter turn clockwise brings it back. With
// Qt's y axis pointing down, rotate(90) takes the x axis onto the y axis (right onto down), which
// is clockwise as seen; rotate(-90) is therefore the counter-clockwise turn. trueMatrix adds the
// shift that QImage::transformed applies, so the matrix maps scene points onto grid points exactly
// as the pixels move.
QTransform sceneToStoredGrid(QSize uprightSize)
{
    return QImage::trueMatrix(QTransform().rotate(-90), uprightSize.width(), uprightSize.height());
}

// The feature's outline (top-left, top-right, bottom-right, bottom-left as named) in the grid's
// top-down pixels; the feature has its origin at the grid's bottom-left corner.
QPolygonF outlineInStoredGrid(const RectangleFeature& feature, int gridHeight)
{
    auto down = [gridHeight](QPointF p) { return QPointF(p.x(), gridHeight - p.y()); };
    return QPolygonF{down(feature.topLeft), down(feature.topRight), down(feature.bottomRight), down(feature.bottomLeft)};
}

int luminance(QRgb pixel)
{
    return qGray(pixel);
}

// The median brightness of the picture: the paper's, on a page that is mostly paper.
int medianLuminance(const QImage& picture)
{
    std::vector<int> histogram(256, 0);
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            ++histogram[luminance(line[x])];
    }
    const long long half = (long long)picture.width() * picture.height() / 2;
    long long seen = 0;
    for (int value = 0; value < 256; ++value) {
        seen += histogram[value];
        if (seen > half)
            return value;
    }
    return 255;
}

// The tallest stack of consecutive rows in [top, bottom) that each hold an unbroken run of dark
// pixels at least minLength long, and the horizontal span those runs cover.
struct DarkBar {
    int rows = 0;
    int left = 0;
    int right = 0; // one past the last dark pixel
};

DarkBar thickestDarkBar(const QImage& picture, int top, int bottom, int minLength, int darkBelow)
{
    DarkBar best;
    DarkBar current;
    for (int y = std::max(0, top); y < std::min(picture.height(), bottom); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        int runStart = -1;
        int longestStart = 0;
        int longestLength = 0;
        for (int x = 0; x <= picture.width(); ++x) {
            const bool dark = x < picture.width() && luminance(line[x]) < darkBelow;
            if (dark && runStart < 0)
                runStart = x;
            if (!dark && runStart >= 0) {
                if (x - runStart > longestLength) {
                    longestLength = x - runStart;
                    longestStart = runStart;
                }
                runStart = -1;
            }
        }
        if (longestLength >= minLength) {
            current.left = current.rows == 0 ? longestStart : std::min(current.left, longestStart);
            current.right = current.rows == 0 ? longestStart + longestLength
                                              : std::max(current.right, longestStart + longestLength);
            ++current.rows;
            if (current.rows > best.rows)
                best = current;
        } else {
            current = DarkBar();
        }
    }
    return best;
}

// How much of a strip along one edge of the page is paper. Light varies over a page (a shadow or
// uneven light may fall across it), so each pixel of the strip, `depth` pixels in from the edge, is
// compared with the paper further in at the same place along the edge: the median of the blank
// margin between `referenceFrom` and `referenceTo` pixels in, over a few pixels along the edge. A
// pixel counts as paper when it is at least `ratio` times as bright as that.
enum class Edge { Top, Bottom, Left, Right };

double paperShareAlongEdge(const QImage& page, Edge edge, int depth, int referenceFrom, int referenceTo, double ratio)
{
    const bool horizontal = edge == Edge::Top || edge == Edge::Bottom;
    const int length = horizontal ? page.width() : page.height();
    const int across = horizontal ? page.height() : page.width();
    // The pixel `in` pixels in from the edge at `along` pixels along it.
    auto at = [&](int along, int in) {
        const int inward = (edge == Edge::Top || edge == Edge::Left) ? in : across - 1 - in;
        return luminance(horizontal ? page.pixel(along, inward) : page.pixel(inward, along));
    };
    const int halfWindow = 4;
    int paper = 0;
    int counted = 0;
    std::vector<int> reference;
    for (int along = referenceTo; along < length - referenceTo; ++along) {
        reference.clear();
        for (int a = along - halfWindow; a <= along + halfWindow; ++a)
            for (int in = referenceFrom; in < referenceTo; ++in)
                reference.push_back(at(a, in));
        std::nth_element(reference.begin(), reference.begin() + reference.size() / 2, reference.end());
        const double local = reference[reference.size() / 2];
        paper += at(along, depth) >= ratio * local ? 1 : 0;
        ++counted;
    }
    return counted > 0 ? double(paper) / counted : 0;
}

// Saves a picture under $WS_SCREENSHOT_DIR (when set), shown by a label of its size.
void savePicture(const QImage& picture, const QString& name)
{
    QLabel label;
    label.setContentsMargins(0, 0, 0, 0);
    label.setPixmap(QPixmap::fromImage(picture));
    label.resize(picture.size());
    testenv::saveScreenshot(&label, name);
}

// The upright scene with the page's true outline (dashed) and the outline found on the stored
// grid, brought back into the scene (solid).
QImage sceneWithOutlines(const scenes::Scene& scene, const QPolygonF& foundInGrid, const QTransform& toGrid)
{
    QImage shot = scene.image.copy();
    QPainter painter(&shot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 200, 255), 3, Qt::DashLine));
    painter.drawPolygon(scene.corners);
    painter.setPen(QPen(QColor(255, 40, 40), 3));
    painter.drawPolygon(toGrid.inverted().map(foundInGrid));
    return shot;
}

struct StillCase {
    SceneClass sceneClass;
    std::uint32_t seed;
};

QString caseName(const StillCase& c)
{
    return QStringLiteral("%1-%2").arg(scenes::className(c.sceneClass)).arg(c.seed);
}

// The case's name in test reports.
void PrintTo(const StillCase& c, std::ostream* os)
{
    *os << caseName(c).toStdString();
}

class StillPathTest : public ::testing::TestWithParam<StillCase> {};

TEST_P(StillPathTest, FindsThePageAndTurnsItUprightAndStraight)
{
    const StillCase& c = GetParam();
    const QString name = QStringLiteral("still-path-") + caseName(c);
    const scenes::Scene scene = scenes::makeScene(c.sceneClass, c.seed, kUprightScene);
    ASSERT_TRUE(scene.hasPage);
    // The whole page is in the picture, so every edge of the result should be paper.
    ASSERT_NEAR(scenes::polygonArea(scene.visiblePage), scenes::polygonArea(scene.corners), 1.0);

    // The camera's still: the scene stored as a landscape grid (see sceneToStoredGrid).
    const QTransform toGrid = sceneToStoredGrid(kUprightScene);
    const QImage grid = scene.image.transformed(QTransform().rotate(-90));
    ASSERT_EQ(grid.size(), kUprightScene.transposed());
    const plat::SampleBuffer still = plat::SampleBuffer::fromJpegStill(
        plat::ImageCodec::withOrientationTag(plat::ImageCodec::encodeJpeg(grid, 0.9), plat::ImageOrientation::Right));
    ASSERT_TRUE(still.isValid());

    // The path as the capture view runs it.
    const QImage stored = plat::ImageCodec::decodeStoredPixels(plat::SampleBuffer::jpegStillImageNSDataRepresentation(still));
    ASSERT_EQ(stored.size(), grid.size());
    plat::DocumentDetector detector;
    const QList<RectangleFeature> features = detector.featuresInImage(
        zRectangleDetectHelper::imageFilteredUsingContrastOnImage(stored));
    const std::optional<RectangleFeature> feature = zRectangleDetectHelper::biggestRectangleFeatureInFeatures(features);
    ASSERT_TRUE(feature.has_value()) << "no page found";
    const std::optional<plat::Image> result = zRectangleDetectHelper::otherPerspectiveImageFromSampleBuffer(still, feature);
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->isNull());

    // The page as it is seen.
    const QImage page = result->uprightPixels().convertToFormat(QImage::Format_RGB32);
    const QPolygonF found = outlineInStoredGrid(*feature, stored.height());
    savePicture(sceneWithOutlines(scene, found, toGrid), name + QStringLiteral("-scene"));
    savePicture(page, name + QStringLiteral("-page"));

    // The outline is the page's, in the grid's own pixels: within about 1 % of the page's size on
    // every side.
    EXPECT_GE(scenes::jaccard(found, toGrid.map(scene.corners)), 0.98);

    // A portrait page of the scenes' proportions. The straightened size takes the longer of each
    // two opposite sides, so the keystone of the view widens or narrows it a little.
    EXPECT_LT(page.width(), page.height());
    EXPECT_NEAR(double(page.width()) / page.height(), kPageAspect, 0.05) << page.width() << " x " << page.height();
    // At the size the page was photographed: its sides as seen (a quarter turn keeps their lengths).
    const QPolygonF& seen = scene.corners; // top-left, top-right, bottom-right, bottom-left
    const double seenWidth = std::max(QLineF(seen[0], seen[1]).length(), QLineF(seen[3], seen[2]).length());
    const double seenHeight = std::max(QLineF(seen[0], seen[3]).length(), QLineF(seen[1], seen[2]).length());
    EXPECT_NEAR(page.width(), seenWidth, seenWidth * 0.01);
    EXPECT_NEAR(page.height(), seenHeight, seenHeight * 0.01);

    // Upright and the right way round: every page starts with a dark heading bar (30 to 60 % of the
    // page's width, 2.5 % of its height) near its top-left corner, below a margin of 7 to 12 % of
    // the width. No other mark on a page is as long and as thick (words, table cells and form labels
    // are shorter; rules and box outlines thinner). Turned half round or flipped top-bottom, the bar
    // is in the bottom band; mirrored, nearer the right edge; a quarter turn off, the picture is no
    // portrait at all.
    const int paper = medianLuminance(page);
    const int darkBelow = paper * 45 / 100;
    const int minLength = page.width() / 4;
    const int minRows = std::max(4, page.height() / 100);
    const int band = page.height() * 15 / 100;
    const DarkBar heading = thickestDarkBar(page, 0, band, minLength, darkBelow);
    EXPECT_GE(heading.rows, minRows) << "no heading bar in the top band (paper " << paper << ")";
    EXPECT_LT(heading.left, page.width() - heading.right)
        << "the heading bar is nearer the right edge: " << heading.left << " to " << heading.right;
    const DarkBar bottomBar = thickestDarkBar(page, page.height() - band, page.height(), minLength, darkBelow);
    EXPECT_LT(bottomBar.rows, minRows) << "a heading-like bar in the bottom band";

    // Paper up to the edges: a line a few pixels inside each edge is as light as the blank margin
    // further in, so no background was taken in with the page. The scenes' margins are at least 7 %
    // of the page's width (the last line of text may reach a little into the bottom one), so there
    // is no ink within 4.5 % of any edge; the line lies 1 % in, as the scenes' blur spreads the
    // page's edge over a few pixels.
    const int depth = std::max(3, page.width() / 100);
    const int referenceFrom = page.width() * 20 / 1000;
    const int referenceTo = page.width() * 45 / 1000;
    const struct {
        const char* name;
        Edge edge;
    } edges[] = {{"top", Edge::Top}, {"bottom", Edge::Bottom}, {"left", Edge::Left}, {"right", Edge::Right}};
    for (const auto& e : edges)
        EXPECT_GE(paperShareAlongEdge(page, e.edge, depth, referenceFrom, referenceTo, 0.8), 0.97)
            << e.name << " edge, " << depth << " pixels in";
}

// Whole pages seen with a moderate keystone, with and without a cast shadow, uneven light, blur,
// noise and JPEG artifacts (chosen from the seed).
const StillCase kStillCases[] = {
    {SceneClass::Plain, 2}, {SceneClass::Plain, 7}, {SceneClass::Wood, 2},
    {SceneClass::Wood, 3},  {SceneClass::Desk, 3},  {SceneClass::Desk, 7},
};

INSTANTIATE_TEST_SUITE_P(Scenes, StillPathTest, ::testing::ValuesIn(kStillCases),
                         [](const ::testing::TestParamInfo<StillCase>& info) {
                             return caseName(info.param).replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
                         });

} // namespace

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include <QPainter>
#include <QPolygonF>
#include <QTransform>

#include "platform/vision/ColorControls.h"
#include "platform/vision/PerspectiveCorrection.h"
#include "platform/vision/PerspectiveTransformWithExtent.h"
#include "platform/vision/UnsharpMask.h"

using plat::ColorControls;
using plat::PerspectiveCorrection;
using plat::PerspectiveTransformWithExtent;
using plat::UnsharpMask;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

QImage filled(int w, int h, QRgb colour, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

// A quad in Core Image space from corners given top-down (as seen) on a picture of height h.
PerspectiveCorrection correctionFromSeen(QPointF tl, QPointF tr, QPointF br, QPointF bl, int h)
{
    auto up = [h](QPointF p) { return QPointF(p.x(), h - p.y()); };
    return PerspectiveCorrection{up(tl), up(tr), up(bl), up(br)};
}

// Saves a picture to $WS_SCREENSHOT_DIR for looking at.
void savePicture(const QImage& image, const char* name)
{
    const QByteArray dir = qgetenv("WS_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        image.save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

} // namespace

// ---- colour controls ----

TEST(ColorControlsTest, KnownPixelValues)
{
    struct Case {
        const char* name;
        ColorControls controls;
        QRgb in;
        QRgb out;
    };
    const std::vector<Case> cases = {
        {"defaults change nothing", {}, qRgba(51, 204, 128, 77), qRgba(51, 204, 128, 77)},
        {"search contrast 1.1 scales around 0.5", {1.0, 0.0, 1.1}, qRgba(51, 204, 128, 77), qRgba(43, 212, 128, 77)},
        {"contrast clamps at both ends", {1.0, 0.0, 3.0}, qRgb(20, 235, 128), qRgb(0, 255, 129)},
        {"brightness adds to each channel, clamped", {1.0, 0.25, 1.0}, qRgb(10, 200, 0), qRgb(74, 255, 64)},
        {"saturation 0 gives Rec. 709 luminance (red)", {0.0, 0.0, 1.0}, qRgb(255, 0, 0), qRgb(54, 54, 54)},
        {"saturation 0 gives Rec. 709 luminance (green)", {0.0, 0.0, 1.0}, qRgb(0, 255, 0), qRgb(182, 182, 182)},
        {"saturation 0.5 mixes halfway", {0.5, 0.0, 1.0}, qRgb(255, 0, 0), qRgb(155, 27, 27)},
        {"saturation 2 overshoots and is clamped", {2.0, 0.0, 1.0}, qRgb(200, 100, 50), qRgb(255, 82, 0)},
        {"saturation, then brightness, then contrast", {0.33, -0.2, 2.0}, qRgba(100, 150, 200, 10), qRgba(28, 61, 94, 10)},
        {"enhancement values on a mid colour", {0.33, 0.3, 2.0}, qRgb(100, 150, 200), qRgb(255, 255, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage out = c.controls.apply(filled(3, 2, c.in));
        ASSERT_FALSE(out.isNull());
        EXPECT_EQ(out.size(), QSize(3, 2));
        EXPECT_EQ(out.pixel(0, 0), c.out) << std::hex << out.pixel(0, 0);
        EXPECT_EQ(out.pixel(2, 1), c.out);
    }
}

// The table and the fixed-point forms used when saturation is 1 must agree with the per-pixel path,
// on every 8-bit value (the last case runs the 16-bit form past its top before the cap), on lines
// of whole vectors and on lines whose last pixels are left over after them, with the alpha of
// ARGB32 pictures kept as it is.
TEST(ColorControlsTest, TablePathMatchesPerPixelPath)
{
    for (const auto format : {QImage::Format_RGB32, QImage::Format_ARGB32})
        for (const int width : {256, 256 + 7}) {
            QImage ramp(width, 1, format);
            for (int x = 0; x < width; ++x) {
                const int v = 255 - x % 256; // grey: saturation has no effect on it
                ramp.setPixel(x, 0, qRgba(v, v, v, (x * 37) % 256));
            }
            for (const auto& [brightness, contrast] :
                 std::vector<std::pair<double, double>>{{0, 1.1}, {0.3, 2.0}, {-0.2, 0.7}, {0.4, 1.75}}) {
                SCOPED_TRACE(testing::Message() << "format " << format << ", width " << width << ", contrast " << contrast);
                const QImage table = ColorControls{1.0, brightness, contrast}.apply(ramp);
                const QImage perPixel = ColorControls{1.0 + 1e-12, brightness, contrast}.apply(ramp);
                ASSERT_FALSE(table.isNull());
                EXPECT_EQ(table, perPixel);
                if (format == QImage::Format_ARGB32) {
                    EXPECT_EQ(qAlpha(table.pixel(width - 1, 0)), ((width - 1) * 37) % 256);
                }
            }
        }
}

TEST(ColorControlsTest, FormatsAndInvalidInput)
{
    const ColorControls search{1.0, 0.0, 1.1};
    EXPECT_EQ(search.apply(filled(2, 2, qRgb(1, 2, 3), QImage::Format_RGB32)).format(), QImage::Format_RGB32);
    const QImage fromPremultiplied = ColorControls{}.apply(filled(2, 2, qRgba(0, 0, 0, 0), QImage::Format_ARGB32_Premultiplied));
    EXPECT_EQ(fromPremultiplied.format(), QImage::Format_ARGB32);

    EXPECT_TRUE(search.apply(QImage()).isNull());
    for (const ColorControls& c : {ColorControls{kNaN, 0, 1}, ColorControls{1, kInf, 1}, ColorControls{1, 0, kNaN}})
        EXPECT_TRUE(c.apply(filled(2, 2, qRgb(9, 9, 9))).isNull());
}

// ---- perspective correction ----

namespace {

constexpr int kCells = 4;
constexpr int kCell = 60;
const QRgb kRed = qRgb(220, 30, 30), kGreen = qRgb(30, 200, 40), kBlue = qRgb(30, 40, 220), kYellow = qRgb(230, 220, 20);

// A 4 × 4 checkerboard with coloured corner cells: red top-left, green top-right, blue
// bottom-left, yellow bottom-right; the other cells black and white.
QImage checkerboard()
{
    QImage board(kCells * kCell, kCells * kCell, QImage::Format_RGB32);
    QPainter p(&board);
    for (int r = 0; r < kCells; ++r)
        for (int c = 0; c < kCells; ++c)
            p.fillRect(c * kCell, r * kCell, kCell, kCell, (r + c) % 2 ? Qt::black : Qt::white);
    p.fillRect(0, 0, kCell, kCell, QColor(kRed));
    p.fillRect((kCells - 1) * kCell, 0, kCell, kCell, QColor(kGreen));
    p.fillRect(0, (kCells - 1) * kCell, kCell, kCell, QColor(kBlue));
    p.fillRect((kCells - 1) * kCell, (kCells - 1) * kCell, kCell, kCell, QColor(kYellow));
    return board;
}

bool near(QRgb a, QRgb b, int tolerance = 24)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
        std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Where the brightness along a line of pixels jumps between black and white cells.
std::vector<int> transitions(const std::vector<int>& grey)
{
    std::vector<int> at;
    for (size_t i = 1; i < grey.size(); ++i)
        if ((grey[i - 1] < 128) != (grey[i] < 128))
            at.push_back(static_cast<int>(i));
    return at;
}

} // namespace

// A corrected page is a rectangle: a checkerboard seen skewed and rotated comes back with square
// cells and its coloured corners where they belong.
TEST(PerspectiveCorrectionTest, SkewedCheckerboardComesBackSquare)
{
    // The board's bottom and right edges keep their full length (240), the top and left edges are
    // shorter, so the output-size rule gives 240 × 240; then the whole quad is rotated by 12°.
    QPolygonF seen{QPointF(90, 70), QPointF(290, 40), QPointF(290, 280), QPointF(50, 280)};
    seen = QTransform().translate(200, 180).rotate(12).translate(-200, -180).map(seen);

    const QImage board = checkerboard();
    QImage scene = filled(420, 380, qRgb(120, 110, 100), QImage::Format_RGB32);
    {
        QTransform toSeen;
        ASSERT_TRUE(QTransform::quadToQuad(QPolygonF{QPointF(0, 0), QPointF(board.width(), 0),
                                                     QPointF(board.width(), board.height()), QPointF(0, board.height())},
                                           seen, toSeen));
        QPainter p(&scene);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setTransform(toSeen);
        p.drawImage(0, 0, board);
    }
    const PerspectiveCorrection correction = correctionFromSeen(seen[0], seen[1], seen[2], seen[3], scene.height());
    const QImage out = correction.apply(scene);
    savePicture(scene, "perspective_skewed_board");
    savePicture(out, "perspective_corrected_board");

    ASSERT_EQ(out.size(), QSize(240, 240));
    EXPECT_EQ(out.format(), QImage::Format_RGB32);
    const int mid = kCell / 2, far = (kCells - 1) * kCell + kCell / 2;
    EXPECT_TRUE(near(out.pixel(mid, mid), kRed)) << std::hex << out.pixel(mid, mid);
    EXPECT_TRUE(near(out.pixel(far, mid), kGreen)) << std::hex << out.pixel(far, mid);
    EXPECT_TRUE(near(out.pixel(mid, far), kBlue)) << std::hex << out.pixel(mid, far);
    EXPECT_TRUE(near(out.pixel(far, far), kYellow)) << std::hex << out.pixel(far, far);
    EXPECT_TRUE(near(out.pixel(2, 2), kRed)) << "the board's own corner is the output's corner";
    EXPECT_TRUE(near(out.pixel(237, 237), kYellow));

    // Through the middle of the second row and the second column the cell edges fall every 60 px.
    std::vector<int> row, column;
    for (int i = 0; i < out.width(); ++i) {
        row.push_back(qGray(out.pixel(i, kCell + mid)));
        column.push_back(qGray(out.pixel(kCell + mid, i)));
    }
    for (const auto& line : {row, column}) {
        const std::vector<int> edges = transitions(line);
        ASSERT_EQ(edges.size(), 3u);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(edges[static_cast<size_t>(k)], (k + 1) * kCell, 2);
    }
}

// An upright rectangle at whole-pixel corners is exactly that part of the picture, alpha included:
// corners map onto the outer pixel edges and the y axis is flipped.
TEST(PerspectiveCorrectionTest, UprightRectangleIsExactCrop)
{
    QImage picture(100, 100, QImage::Format_ARGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            picture.setPixel(x, y, qRgba(x * 2, y * 2, (x * 7 + y * 3) % 256, 50 + (x + y) % 200));
    // Core Image x 10..70, y 10..50 is rows 50..89 from the top.
    const PerspectiveCorrection crop{QPointF(10, 50), QPointF(70, 50), QPointF(10, 10), QPointF(70, 10)};
    const QImage out = crop.apply(picture);
    ASSERT_EQ(out.size(), QSize(60, 40));
    EXPECT_EQ(out.format(), QImage::Format_ARGB32);
    EXPECT_EQ(out, picture.copy(10, 50, 60, 40));
}

TEST(PerspectiveCorrectionTest, OutputSizeRule)
{
    struct Case {
        const char* name;
        PerspectiveCorrection quad; // TL, TR, BL, BR in Core Image space
        QSize size;
    };
    const std::vector<Case> cases = {
        {"upright rectangle", {{10, 50}, {70, 50}, {10, 10}, {70, 10}}, {60, 40}},
        {"bottom edge longer than top", {{30, 90}, {80, 90}, {10, 10}, {90, 10}}, {80, 82}},
        {"top edge longer than bottom", {{0, 90}, {90, 90}, {30, 10}, {60, 10}}, {90, 85}},
        {"right edge longer than left", {{10, 60}, {90, 95}, {10, 10}, {90, 5}}, {87, 90}},
        {"rounds down below a half", {{0, 30.4}, {40.4, 30.4}, {0, 0}, {40.4, 0}}, {40, 30}},
        {"rounds up above a half", {{0, 30.6}, {40.6, 30.6}, {0, 0}, {40.6, 0}}, {41, 31}},
        {"corners outside the picture", {{-50, 150}, {150, 150}, {-50, -50}, {150, -50}}, {200, 200}},
    };
    // Lengths: (80,82): top 50, bottom 80; left hypot(20,80)=82.46, right hypot(10,80)=80.6.
    // (90,85): left hypot(30,80)=85.4. (87,90): top hypot(80,35)=87.3, right hypot(0,90)=90.
    const QImage picture = filled(100, 100, qRgb(200, 100, 50));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage out = c.quad.apply(picture);
        ASSERT_FALSE(out.isNull());
        EXPECT_EQ(out.size(), c.size);
        EXPECT_EQ(out.pixel(0, 0), qRgb(200, 100, 50)) << "borders repeat outside the picture";
        EXPECT_EQ(out.pixel(out.width() - 1, out.height() - 1), qRgb(200, 100, 50));
    }
}

TEST(PerspectiveCorrectionTest, DegenerateQuadsGiveNull)
{
    struct Case {
        const char* name;
        PerspectiveCorrection quad;
    };
    const std::vector<Case> cases = {
        {"all corners equal", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}},
        {"top-left equals top-right", {{10, 50}, {10, 50}, {10, 10}, {70, 10}}},
        {"three corners on a line", {{10, 50}, {40, 30}, {10, 10}, {70, 10}}},
        {"all corners on a line", {{0, 0}, {10, 10}, {20, 20}, {30, 30}}},
        {"crossing edges (bottom corners swapped)", {{10, 50}, {70, 50}, {70, 10}, {10, 10}}},
        {"reflex corner", {{10, 90}, {90, 90}, {10, 10}, {30, 70}}},
        {"not a number", {{kNaN, 50}, {70, 50}, {10, 10}, {70, 10}}},
        {"infinite corner", {{10, 50}, {70, kInf}, {10, 10}, {70, 10}}},
        {"smaller than a pixel", {{0, 0.3}, {0.3, 0.3}, {0, 0}, {0.3, 0}}},
        {"far too large to allocate", {{0, 1e7}, {1e7, 1e7}, {0, 0}, {1e7, 0}}},
    };
    const QImage picture = filled(100, 100, qRgb(1, 2, 3));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.quad.apply(picture).isNull());
    }
    EXPECT_TRUE((PerspectiveCorrection{{10, 50}, {70, 50}, {10, 10}, {70, 10}}.apply(QImage()).isNull()));
}

// ---- perspective transform with extent ----

TEST(PerspectiveTransformWithExtentTest, ReturnedExtent)
{
    struct Case {
        const char* name;
        PerspectiveTransformWithExtent transform; // extent, TL, TR, BL, BR
        QRectF extent;
        QRect imageRect;
    };
    const std::vector<Case> cases = {
        {"identity", {{0, 0, 100, 80}, {0, 80}, {100, 80}, {0, 0}, {100, 0}}, {0, 0, 100, 80}, {0, 0, 100, 80}},
        {"skewed quad: bounding box of the corners",
         {{0, 0, 100, 80}, {10, 90}, {120, 85}, {5, 0}, {110, -10}},
         {5, -10, 115, 100},
         {5, -10, 115, 100}},
        {"fractional corners widen to whole pixels",
         {{0, 0, 100, 80}, {0.5, 50.2}, {40.7, 49.9}, {1.2, 0.4}, {39.5, -0.6}},
         {0.5, -0.6, 40.2, 50.8},
         {0, -1, 41, 52}},
        {"extent elsewhere than the picture",
         {{20, 30, 10, 10}, {-5, 60}, {25, 60}, {-5, 40}, {25, 40}},
         {-5, 40, 30, 20},
         {-5, 40, 30, 20}},
    };
    const QImage picture = filled(100, 80, qRgb(10, 20, 30));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.transform.outputExtent(), c.extent);
        const auto result = c.transform.apply(picture);
        EXPECT_NEAR(result.extent.x(), c.extent.x(), 1e-9);
        EXPECT_NEAR(result.extent.y(), c.extent.y(), 1e-9);
        EXPECT_NEAR(result.extent.width(), c.extent.width(), 1e-9);
        EXPECT_NEAR(result.extent.height(), c.extent.height(), 1e-9);
        EXPECT_EQ(result.imageRect, c.imageRect);
        ASSERT_FALSE(result.image.isNull());
        EXPECT_EQ(result.image.size(), c.imageRect.size());
        EXPECT_EQ(result.image.format(), QImage::Format_ARGB32);
    }
}

TEST(PerspectiveTransformWithExtentTest, InvalidInputGivesEmptyResult)
{
    struct Case {
        const char* name;
        PerspectiveTransformWithExtent transform;
    };
    const std::vector<Case> cases = {
        {"extent without width", {{0, 0, 0, 80}, {0, 80}, {100, 80}, {0, 0}, {100, 0}}},
        {"extent with negative height", {{0, 0, 100, -80}, {0, 80}, {100, 80}, {0, 0}, {100, 0}}},
        {"extent not a number", {{kNaN, 0, 100, 80}, {0, 80}, {100, 80}, {0, 0}, {100, 0}}},
        {"corner not finite", {{0, 0, 100, 80}, {0, kInf}, {100, 80}, {0, 0}, {100, 0}}},
        {"crossing quad", {{0, 0, 100, 80}, {0, 80}, {100, 80}, {100, 0}, {0, 0}}},
        {"collapsed quad", {{0, 0, 100, 80}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    };
    const QImage picture = filled(100, 80, qRgb(10, 20, 30));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.transform.outputExtent().isNull());
        const auto result = c.transform.apply(picture);
        EXPECT_TRUE(result.extent.isNull());
        EXPECT_TRUE(result.image.isNull());
    }
    const PerspectiveTransformWithExtent valid{{0, 0, 100, 80}, {0, 80}, {100, 80}, {0, 0}, {100, 0}};
    EXPECT_TRUE(valid.apply(QImage()).image.isNull());
}

// The pixels: the picture lands where the transform sends it, y upwards, and what nothing lands on
// is transparent.
TEST(PerspectiveTransformWithExtentTest, PixelsFollowTheTransform)
{
    QImage picture = filled(40, 20, qRgb(0, 0, 255), QImage::Format_RGB32);
    {
        QPainter p(&picture);
        p.fillRect(0, 0, 10, 10, QColor(255, 0, 0)); // top-left marker
    }
    // Identity: the very same pixels, now with an alpha channel.
    const PerspectiveTransformWithExtent identity{{0, 0, 40, 20}, {0, 20}, {40, 20}, {0, 0}, {40, 0}};
    EXPECT_EQ(identity.apply(picture).image, picture.convertToFormat(QImage::Format_ARGB32));

    // Twice as wide, moved up by 5: the marker is 20 × 10 at the top-left.
    const PerspectiveTransformWithExtent wide{{0, 0, 40, 20}, {0, 25}, {80, 25}, {0, 5}, {80, 5}};
    const auto w = wide.apply(picture);
    ASSERT_EQ(w.imageRect, QRect(0, 5, 80, 20));
    EXPECT_EQ(w.image.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(w.image.pixel(18, 8), qRgb(255, 0, 0));
    EXPECT_EQ(w.image.pixel(22, 8), qRgb(0, 0, 255));
    EXPECT_EQ(w.image.pixel(18, 12), qRgb(0, 0, 255));
    EXPECT_EQ(w.image.pixel(78, 19), qRgb(0, 0, 255));
    EXPECT_LT(qAlpha(w.image.pixel(79, 19)), 255) << "the outermost column blends with the clear outside";

    // A trapezoid narrowing upwards: the top corners of its bounding box are outside it.
    const PerspectiveTransformWithExtent narrowing{{0, 0, 40, 20}, {10, 20}, {30, 20}, {0, 0}, {40, 0}};
    const auto t = narrowing.apply(picture);
    savePicture(t.image, "perspective_transform_trapezoid");
    ASSERT_EQ(t.imageRect, QRect(0, 0, 40, 20));
    EXPECT_EQ(qAlpha(t.image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(t.image.pixel(39, 0)), 0);
    EXPECT_EQ(t.image.pixel(20, 18), qRgb(0, 0, 255));
    EXPECT_EQ(t.image.pixel(12, 1), qRgb(255, 0, 0)) << "the marker follows the top-left corner";
}

// ---- unsharp mask ----

namespace {

// A vertical step: grey `low` on the left half, `high` on the right.
QImage step(int low, int high, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(64, 24, format);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int v = x < 32 ? low : high;
            image.setPixel(x, y, qRgba(v, v, v, format == QImage::Format_ARGB32 ? 90 : 255));
        }
    return image;
}

} // namespace

TEST(UnsharpMaskTest, RaisesEdgeContrastAndLeavesFlatAreas)
{
    struct Case {
        const char* name;
        UnsharpMask mask;
    };
    const std::vector<Case> cases = {
        {"enhancement", {2.5, 0.5}},
        {"second chain", {3.5, 0.5}},
        {"small radius, strong", {1.0, 1.5}},
    };
    const QImage in = step(100, 160);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage out = c.mask.apply(in);
        ASSERT_EQ(out.size(), in.size());
        EXPECT_EQ(out.format(), QImage::Format_RGB32);
        const int y = 12;
        EXPECT_LT(qRed(out.pixel(31, y)), 100) << "dark side of the edge gets darker";
        EXPECT_GT(qRed(out.pixel(32, y)), 160) << "light side of the edge gets lighter";
        EXPECT_EQ(out.pixel(31, y), out.pixel(31, 0)) << "the same along the edge, borders included";
        // Far from the edge (more than four radii) nothing changes, up to the picture's border.
        EXPECT_EQ(out.pixel(0, y), in.pixel(0, y));
        EXPECT_EQ(out.pixel(63, 0), in.pixel(63, 0));
        EXPECT_EQ(out.pixel(2, 23), in.pixel(2, 23));
    }
    // The overshoot grows with the intensity: twice the intensity, twice the overshoot (± rounding).
    const int half = 100 - qRed(UnsharpMask{2.5, 0.5}.apply(in).pixel(31, 5));
    const int full = 100 - qRed(UnsharpMask{2.5, 1.0}.apply(in).pixel(31, 5));
    EXPECT_GT(half, 2);
    EXPECT_NEAR(full, 2 * half, 1);
}

TEST(UnsharpMaskTest, FlatPicturesAndNeutralSettingsAreUnchanged)
{
    const QImage flat = filled(30, 20, qRgba(17, 128, 240, 200));
    for (const UnsharpMask& mask : {UnsharpMask{2.5, 0.5}, UnsharpMask{30.0, 3.0}, UnsharpMask{0, 0.5}, UnsharpMask{2.5, 0}})
        EXPECT_EQ(mask.apply(flat), flat) << mask.radius << " " << mask.intensity;
    const QImage edge = step(0, 255, QImage::Format_ARGB32);
    EXPECT_EQ((UnsharpMask{0, 0.5}.apply(edge)), edge);
}

TEST(UnsharpMaskTest, ClampsKeepsAlphaAndRejectsInvalidInput)
{
    const QImage out = UnsharpMask{2.5, 2.0}.apply(step(5, 250, QImage::Format_ARGB32));
    ASSERT_EQ(out.format(), QImage::Format_ARGB32);
    EXPECT_EQ(qRed(out.pixel(31, 3)), 0);
    EXPECT_EQ(qRed(out.pixel(32, 3)), 255);
    for (int x : {0, 31, 32, 63})
        EXPECT_EQ(qAlpha(out.pixel(x, 3)), 90);

    EXPECT_TRUE(UnsharpMask{}.apply(QImage()).isNull());
    EXPECT_TRUE((UnsharpMask{kNaN, 0.5}.apply(step(1, 2)).isNull()));
    EXPECT_TRUE((UnsharpMask{2.5, kInf}.apply(step(1, 2)).isNull()));
}

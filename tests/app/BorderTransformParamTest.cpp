/*
 * Tests zBorderTransformParam, which maps points between CI space (the stored picture grid, origin
 * bottom-left) and UI space (the view, origin top-left) for a picture shown in a view under a show
 * mode. The parts are checked on their own first: the per-mode scale factors, a pure translation
 * that centres the scaled picture, and a flip of y within the picture height. The combined
 * CI-to-UI transform must then put the picture's corners where plat::ImageView draws them, for
 * each orientation, and UI-to-CI must undo it. Unusable picture or view sizes give an empty
 * optional instead of a transform.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include <QImage>

#include "Capture/zBorderTransformParam.h"
#include "Capture/zQuadrilateral.h"
#include "platform/ui/ImageView.h"

namespace {

using app::zBorderTransformParam;
using plat::AffineTransform;

// Absolute tolerance; the coordinates here are at most a few thousand, so rounding stays far below
// it.
constexpr double kTolerance = 1e-9;

// Each message prints the other coordinate, so a failing point can be told apart in a loop.
void expectNear(const QPointF& actual, const QPointF& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), kTolerance) << "y " << actual.y();
    EXPECT_NEAR(actual.y(), expected.y(), kTolerance) << "x " << actual.x();
}

// Mode 0 scales each axis on its own, mode 1 by the smaller ratio, mode 2 by the larger, and mode
// 3 (and 99 here) not at all; the offset is half the view minus the scaled picture. For 200×100 in
// 100×100 with mode 1: factor min(0.5, 1) = 0.5, scaled 100×50, offset y (100 − 50) ÷ 2 = 25. With
// mode 3 in 300×100: (300 − 100) ÷ 2 = 100 and (100 − 200) ÷ 2 = −50.
TEST(BorderTransformParam, ScaleFactorsAndCentringByShowMode)
{
    struct Case {
        const char* name;
        QSizeF picture;
        QSizeF view;
        unsigned mode;
        QSizeF factors;
        QPointF offset;
    };
    const std::vector<Case> cases = {
        // A wide picture in a square view.
        {"200×100 in 100×100, fill", {200, 100}, {100, 100}, 0, {0.5, 1.0}, {0, 0}},
        {"200×100 in 100×100, aspect fit", {200, 100}, {100, 100}, 1, {0.5, 0.5}, {0, 25}},
        {"200×100 in 100×100, aspect fill", {200, 100}, {100, 100}, 2, {1.0, 1.0}, {-50, 0}},
        {"200×100 in 100×100, mode 3", {200, 100}, {100, 100}, 3, {1.0, 1.0}, {-50, 0}},
        {"200×100 in 100×100, mode 99", {200, 100}, {100, 100}, 99, {1.0, 1.0}, {-50, 0}},
        // A tall picture in a wide view: the other axis decides.
        {"100×200 in 300×100, fill", {100, 200}, {300, 100}, 0, {3.0, 0.5}, {0, 0}},
        {"100×200 in 300×100, aspect fit", {100, 200}, {300, 100}, 1, {0.5, 0.5}, {125, 0}},
        {"100×200 in 300×100, aspect fill", {100, 200}, {300, 100}, 2, {3.0, 3.0}, {0, -250}},
        {"100×200 in 300×100, mode 3", {100, 200}, {300, 100}, 3, {1.0, 1.0}, {100, -50}},
        // The camera picture in the live view (aspect fill): both factors 375 ÷ 1080.
        {"1080×1920 in 375×520, aspect fill",
         {1080, 1920},
         {375, 520},
         2,
         {375.0 / 1080, 375.0 / 1080},
         {0, (520 - 1920 * 375.0 / 1080) * 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QSizeF> factors = zBorderTransformParam::scaleSizeForImgSized(c.picture, c.view, c.mode);
        ASSERT_TRUE(factors.has_value());
        EXPECT_NEAR(factors->width(), c.factors.width(), kTolerance);
        EXPECT_NEAR(factors->height(), c.factors.height(), kTolerance);

        const std::optional<AffineTransform> centre = zBorderTransformParam::centerAlignTransformForImgSized(c.picture, c.view,
                                                                                                             c.mode);
        ASSERT_TRUE(centre.has_value());
        // The centring transform is a translation only; scale and shear stay out of it.
        EXPECT_EQ(centre->a, 1);
        EXPECT_EQ(centre->d, 1);
        EXPECT_EQ(centre->b, 0);
        EXPECT_EQ(centre->c, 0);
        expectNear({centre->tx, centre->ty}, c.offset);

        // Sizes alone carry no orientation, so the orientation transform must be the identity.
        const std::optional<zBorderTransformParam> param = zBorderTransformParam::initWithImageSized(c.picture, c.view, c.mode);
        ASSERT_TRUE(param.has_value());
        EXPECT_TRUE(param->orientationTransform().isIdentity());
        EXPECT_EQ(param->scaleTransform(), AffineTransform::makeScale(factors->width(), factors->height()));
        EXPECT_EQ(param->centerAlignTransform(), *centre);
    }
}

TEST(BorderTransformParam, CoordinateTransformFlipsYWithinThePictureHeight)
{
    // The flip maps y to height − y: (3, 25) becomes (3, 75), and points outside the picture
    // follow the same rule, (−7, 150) becoming (−7, −50).
    const std::optional<AffineTransform> flip = zBorderTransformParam::coordinateTransformForImgSized({40, 100});
    ASSERT_TRUE(flip.has_value());
    const std::vector<std::pair<QPointF, QPointF>> cases = {
        {{10, 0}, {10, 100}}, {{10, 100}, {10, 0}}, {{3, 25}, {3, 75}}, {{-7, 150}, {-7, -50}}};
    for (const auto& [point, expected] : cases)
        expectNear(flip->map(point), expected);
}

// CI to UI applies the flip, the scale and the centring in turn. For the aspect-fit 200×100 case
// CI (0, 0) flips to (0, 100), scales by 0.5 to (0, 50) and moves down 25 to (0, 75); for fill,
// (40, 20) flips to (40, 80) and scales by (0.5, 1) to (20, 80).
TEST(BorderTransformParam, MapsCIPointsToTheViewAndBack)
{
    struct Case {
        const char* name;
        QSizeF picture;
        QSizeF view;
        unsigned mode;
        QPointF ci;
        QPointF ui;
    };
    const double k = 375.0 / 1080;
    const double top = (520 - 1920 * k) * 0.5; // negative: the picture is cropped top and bottom
    // Here top = (520 − 666.67) ÷ 2 ≈ −73.3, as the scaled picture is 666.67 high in a 520-high
    // view.
    const std::vector<Case> cases = {
        {"aspect fit, CI origin is the shown picture's bottom-left", {200, 100}, {100, 100}, 1, {0, 0}, {0, 75}},
        {"aspect fit, far corner is its top-right", {200, 100}, {100, 100}, 1, {200, 100}, {100, 25}},
        {"aspect fit, centre to centre", {200, 100}, {100, 100}, 1, {100, 50}, {50, 50}},
        {"fill", {200, 100}, {100, 100}, 0, {40, 20}, {20, 80}},
        {"aspect fill crops the sides", {200, 100}, {100, 100}, 2, {0, 0}, {-50, 100}},
        {"mode 3 does not scale", {200, 100}, {100, 100}, 3, {60, 10}, {10, 90}},
        {"live view bottom-left", {1080, 1920}, {375, 520}, 2, {0, 0}, {0, 1920 * k + top}},
        {"live view top-right", {1080, 1920}, {375, 520}, 2, {1080, 1920}, {375, top}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<zBorderTransformParam> param = zBorderTransformParam::initWithImageSized(c.picture, c.view, c.mode);
        ASSERT_TRUE(param.has_value());
        expectNear(param->transformFromCIToUI().map(c.ci), c.ui);
        expectNear(param->transformFromUIToCI().map(c.ui), c.ci);
    }
}

TEST(BorderTransformParam, MappedPictureCornersLandOnTheImageViewsPictureRectangle)
{
    // The show mode is the image view's content mode: the picture's CI corners must land where the
    // view draws the picture's corners.
    struct Case {
        plat::ContentMode mode;
        QSizeF view;
    };
    const std::vector<Case> cases = {
        {plat::ContentMode::ScaleToFill, {100, 100}},     {plat::ContentMode::ScaleAspectFit, {100, 100}},
        {plat::ContentMode::ScaleAspectFill, {100, 100}}, {plat::ContentMode::Center, {100, 100}},
        {plat::ContentMode::ScaleAspectFit, {90, 300}},   {plat::ContentMode::ScaleAspectFill, {90, 300}},
    };
    QImage picture(200, 120, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        plat::ImageView view(picture);
        view.setContentMode(c.mode);
        // The frame's origin is not zero, so these checks also show that imageRect and the
        // transform both use the view's own coordinates.
        view.setFrame(QRectF(QPointF(7, 9), c.view));
        const QRectF shown = view.imageRect();

        const std::optional<zBorderTransformParam> param = zBorderTransformParam::initWithImageSized(
            picture.size(), view.bounds().size(), c.mode);
        ASSERT_TRUE(param.has_value());
        // Corners are given as top-left, top-right, bottom-left, bottom-right; in CI the top edge
        // is at y = 120.
        app::zQuadrilateral quad({0, 120}, {200, 120}, {0, 0}, {200, 0}); // CI: origin bottom-left
        quad.applyTransform(param->transformFromCIToUI());
        expectNear(quad.topLeft(), shown.topLeft());
        expectNear(quad.topRight(), shown.topRight());
        expectNear(quad.bottomLeft(), shown.bottomLeft());
        expectNear(quad.bottomRight(), shown.bottomRight());
    }
}

// Every orientation with every mode 0 to 3, so 32 combinations; the quadrilateral's corners are
// all different so any corner mapped to another would fail.
TEST(BorderTransformParam, UIToCIUndoesCIToUIForEveryModeAndOrientation)
{
    const QImage stored(60, 40, QImage::Format_RGB32);
    const std::vector<plat::ImageOrientation> orientations = {
        plat::ImageOrientation::Up,           plat::ImageOrientation::Down,         plat::ImageOrientation::Left,
        plat::ImageOrientation::Right,        plat::ImageOrientation::UpMirrored,   plat::ImageOrientation::DownMirrored,
        plat::ImageOrientation::LeftMirrored, plat::ImageOrientation::RightMirrored};
    const app::zQuadrilateral source({3, 37}, {58, 35}, {1, 2}, {59, 0.5});
    for (const plat::ImageOrientation orientation : orientations) {
        for (unsigned mode = 0; mode <= 3; ++mode) {
            SCOPED_TRACE(testing::Message() << "orientation " << static_cast<int>(orientation) << " mode " << mode);
            const std::optional<zBorderTransformParam> param = zBorderTransformParam::initWithImage(
                plat::Image(stored, 1.0, orientation), {320, 480}, mode);
            ASSERT_TRUE(param.has_value());
            app::zQuadrilateral quad = source.copy();
            // Mapping to UI and back must leave every corner where it was.
            quad.applyTransforms({param->transformFromCIToUI(), param->transformFromUIToCI()});
            expectNear(quad.topLeft(), source.topLeft());
            expectNear(quad.topRight(), source.topRight());
            expectNear(quad.bottomLeft(), source.bottomLeft());
            expectNear(quad.bottomRight(), source.bottomRight());
        }
    }
}

// Scale to fill into twice the upright size gives a factor of 2 on both axes: Up and Down are
// upright 60×40 in 120×80, Left and Right upright 40×60 in 80×120.
TEST(BorderTransformParam, APictureTurnedByItsOrientationShowsItsStoredCornersWhereTheyAreSeen)
{
    // Stored 60×40 pixels; CI space is the stored grid with the origin bottom-left. Shown in a view
    // of twice the upright size with scale to fill, so each upright corner lands on a view corner.
    const QImage stored(60, 40, QImage::Format_RGB32);
    struct Case {
        plat::ImageOrientation orientation;
        const char* name;
        QSizeF view;
        QPointF storedTopLeft; // where the stored top-left (CI (0, 40)) is seen in the view
        QPointF storedTopRight; // CI (60, 40)
    };
    const std::vector<Case> cases = {
        {plat::ImageOrientation::Up, "Up", {120, 80}, {0, 0}, {120, 0}},
        {plat::ImageOrientation::Down, "Down", {120, 80}, {120, 80}, {0, 80}},
        // Turned a quarter clockwise to be upright: the stored top-left is seen top-right.
        {plat::ImageOrientation::Right, "Right", {80, 120}, {80, 0}, {80, 120}},
        // Turned a quarter counter-clockwise: the stored top-left is seen bottom-left.
        {plat::ImageOrientation::Left, "Left", {80, 120}, {0, 120}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<zBorderTransformParam> param = zBorderTransformParam::initWithImage(
            plat::Image(stored, 1.0, c.orientation), c.view, 0);
        ASSERT_TRUE(param.has_value());
        EXPECT_EQ(param->scaleTransform(), AffineTransform::makeScale(2, 2));
        expectNear(param->transformFromCIToUI().map(QPointF(0, 40)), c.storedTopLeft);
        expectNear(param->transformFromCIToUI().map(QPointF(60, 40)), c.storedTopRight);
    }
}

// Zero, negative, NaN, infinite and subnormal sides are tried as the picture size and as the view
// size with each mode 0 to 3.
TEST(BorderTransformParam, ZeroOrNonFiniteSizesGiveNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double subnormal = std::numeric_limits<double>::denorm_min();
    const QSizeF good(200, 100);
    const std::vector<QSizeF> bad = {{0, 100},   {100, 0},   {0, 0},     {nan, 100}, {100, nan},
                                     {inf, 100}, {100, inf}, {-10, 100}, {100, -10}, {subnormal, 100}};
    for (const QSizeF& size : bad) {
        SCOPED_TRACE(testing::Message() << size.width() << " × " << size.height());
        for (unsigned mode = 0; mode <= 3; ++mode) {
            EXPECT_FALSE(zBorderTransformParam::initWithImageSized(size, good, mode).has_value());
            EXPECT_FALSE(zBorderTransformParam::scaleSizeForImgSized(size, good, mode).has_value());
            EXPECT_FALSE(zBorderTransformParam::centerAlignTransformForImgSized(size, good, mode).has_value());
            // A picture of a good size in a view of no usable size.
            EXPECT_FALSE(zBorderTransformParam::initWithImageSized(good, size, mode).has_value());
            EXPECT_FALSE(zBorderTransformParam::scaleSizeForImgSized(good, size, mode).has_value());
            EXPECT_FALSE(zBorderTransformParam::centerAlignTransformForImgSized(good, size, mode).has_value());
        }
        // The flip divides by nothing, so a subnormal side is a size it can take.
        if (size.width() != subnormal) {
            EXPECT_FALSE(zBorderTransformParam::coordinateTransformForImgSized(size).has_value());
        }
    }
    // An image with no pixels gives nothing either.
    EXPECT_FALSE(zBorderTransformParam::initWithImage(plat::Image(), good, 1).has_value());
    // Good sizes do give a value, so the failures above come from the bad sizes alone.
    EXPECT_TRUE(zBorderTransformParam::initWithImageSized(good, good, 1).has_value());
}

} // namespace

/*
 * Checks zQuadrilateral's corner arithmetic and selection. Transforms map each corner on its own
 * and are applied in array order, copies are independent of their source, and a rectangle feature
 * converts corner by corner while an absent one gives nothing. The description follows a fixed
 * text format, and biggestQuadrilateralInQuads chooses by the length of the top side plus the left
 * side. Its cases cover ties, where the first wins, degenerate and NaN quads, and lengths that are
 * equal only in single precision.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "Capture/zQuadrilateral.h"

namespace {

using app::zQuadrilateral;
using plat::AffineTransform;

// Four different corners, so that a corner taken from or written to the wrong place shows.
const zQuadrilateral kQuad({1, 2}, {30, 4}, {5, 60}, {70, 80});

TEST(Quadrilateral, ApplyTransformMapsEachCornerByItself)
{
    struct Case {
        const char* name;
        AffineTransform transform;
        zQuadrilateral expected;
    };
    // AffineTransform(a, b, c, d, tx, ty) sends a corner (x, y) to (a·x + c·y + tx, b·x + d·y +
    // ty). For example, (1, 2) goes to (1 + 6 + 5, 2 + 8 + 6) = (12, 16).
    const std::vector<Case> cases = {
        {"identity", AffineTransform::identity(), kQuad},
        {"translation by (5, −5)", AffineTransform::makeTranslation(5, -5),
         zQuadrilateral({6, -3}, {35, -1}, {10, 55}, {75, 75})},
        {"all six coefficients", AffineTransform(1, 2, 3, 4, 5, 6),
         zQuadrilateral({1 + 6 + 5, 2 + 8 + 6}, {30 + 12 + 5, 60 + 16 + 6}, {5 + 180 + 5, 10 + 240 + 6},
                        {70 + 240 + 5, 140 + 320 + 6})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zQuadrilateral quad = kQuad;
        quad.applyTransform(c.transform);
        EXPECT_EQ(quad, c.expected) << quad.description().toStdString();
    }
}

TEST(Quadrilateral, ApplyTransformsAppliesThemInArrayOrder)
{
    zQuadrilateral quad({1, 0}, {0, 0}, {0, 0}, {0, 0});
    // Translate, then scale: (1 + 10)·2 = 22.
    quad.applyTransforms({AffineTransform::makeTranslation(10, 0), AffineTransform::makeScale(2, 1)});
    EXPECT_EQ(quad.topLeft(), QPointF(22, 0));

    zQuadrilateral other({1, 0}, {0, 0}, {0, 0}, {0, 0});
    // Scale, then translate: 1·2 + 10 = 12, so the order of the array matters.
    other.applyTransforms({AffineTransform::makeScale(2, 1), AffineTransform::makeTranslation(10, 0)});
    EXPECT_EQ(other.topLeft(), QPointF(12, 0));

    zQuadrilateral untouched = kQuad;
    // An empty list leaves every corner as it was.
    untouched.applyTransforms({});
    EXPECT_EQ(untouched, kQuad);
}

TEST(Quadrilateral, ACopyIsIndependentOfItsSource)
{
    const zQuadrilateral source = kQuad;
    zQuadrilateral copy = source.copy();
    EXPECT_EQ(copy, source);
    // A separate object, not a reference to the source.
    EXPECT_NE(&copy, &source);
    copy.applyTransform(AffineTransform::makeTranslation(1, 1));
    // Neither a transform nor a setter on the copy changes the source.
    copy.setBottomRight({0, 0});
    EXPECT_EQ(source, kQuad);
    EXPECT_NE(copy, source);
}

TEST(Quadrilateral, IsMadeFromARectangleFeatureCornerByCorner)
{
    // An absent feature gives an absent quadrilateral, not a default one.
    EXPECT_FALSE(zQuadrilateral::qudrilateralFromRectangleFeature(std::nullopt).has_value());

    const plat::RectangleFeature feature{{1, 2}, {30, 4}, {5, 60}, {70, 80}};
    const std::optional<zQuadrilateral> quad = zQuadrilateral::qudrilateralFromRectangleFeature(feature);
    ASSERT_TRUE(quad.has_value());
    EXPECT_EQ(quad->topLeft(), feature.topLeft);
    EXPECT_EQ(quad->topRight(), feature.topRight);
    EXPECT_EQ(quad->bottomLeft(), feature.bottomLeft);
    EXPECT_EQ(quad->bottomRight(), feature.bottomRight);
}

TEST(Quadrilateral, DescriptionListsTheCornersInTheFormatsOrder)
{
    struct Case {
        zQuadrilateral quad;
        const char* expected;
    };
    // Each corner is written as "name = {x, y}", and corners are separated by a comma, a space and
    // a newline. Numbers take their shortest form, so 1e21 prints as 1e+21 and 1234.5678 keeps all
    // its digits.
    const std::vector<Case> cases = {
        {zQuadrilateral({0, 0}, {1, 0}, {0, 1}, {1, 1}),
         "topLeft = {0, 0}, \ntopRight = {1, 0}, \nbottomLeft = {0, 1}, \nbottomRight = {1, 1}"},
        {zQuadrilateral({0.5, -2}, {1e21, 0.1}, {-0.25, 3}, {1234.5678, 0}),
         "topLeft = {0.5, -2}, \ntopRight = {1e+21, 0.1}, \nbottomLeft = {-0.25, 3}, \nbottomRight = {1234.5678, 0}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.quad.description().toStdString(), c.expected);
}

TEST(Quadrilateral, TheBiggestIsTheLargestHalfPerimeterFirstOfEquals)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const zQuadrilateral small({0, 0}, {10, 0}, {0, 10}, {10, 10});
    // Top side 100 plus left side 50 gives 150, the same as sameAsLarge's 50 + 100.
    const zQuadrilateral large({0, 0}, {100, 0}, {0, 50}, {100, 50});
    const zQuadrilateral sameAsLarge({200, 200}, {250, 200}, {200, 300}, {250, 300}); // 50 + 100
    // Its top and left sides have zero length, which makes it degenerate however far away its
    // bottom-right lies.
    const zQuadrilateral degenerate({3, 3}, {3, 3}, {3, 3}, {900, 900});
    // Short top and left sides, a far-away bottom-right: the bottom-right takes no part.
    const zQuadrilateral farBottomRight({0, 0}, {20, 0}, {0, 20}, {5000, 5000});
    // The NaN in its top-left corner keeps it from being chosen, even though its sides are long.
    const zQuadrilateral withNaN({nan, 0}, {100, 0}, {0, 500}, {100, 500});
    // 500 and 500.00001 are the same length in single precision: a tie, so the first wins.
    const zQuadrilateral square500({0, 0}, {500, 0}, {0, 500}, {500, 500});
    const zQuadrilateral almost500({0, 0}, {500.00001, 0}, {0, 500}, {500, 500});

    struct Case {
        const char* name;
        QList<zQuadrilateral> quads;
        std::optional<zQuadrilateral> expected;
    };
    // farBottomRight scores 20 + 20 = 40: it beats small's 20 but loses to large's 150.
    const std::vector<Case> cases = {
        {"no quads", {}, std::nullopt},
        {"only degenerate ones", {degenerate, degenerate}, std::nullopt},
        {"largest wins wherever it is", {small, large, degenerate}, large},
        {"first of equals", {large, sameAsLarge}, large},
        {"first of equals, other order", {sameAsLarge, large}, sameAsLarge},
        {"far-away bottom-right loses", {farBottomRight, small, large}, large},
        {"far-away bottom-right against a smaller one", {small, farBottomRight}, farBottomRight},
        {"a NaN corner is never chosen", {withNaN, small}, small},
        {"single-precision tie", {square500, almost500}, square500},
        {"single-precision tie, other order", {almost500, square500}, almost500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // nullopt both for an empty list and for a list holding only degenerate quads.
        const std::optional<zQuadrilateral> chosen = zQuadrilateral::biggestQuadrilateralInQuads(c.quads);
        ASSERT_EQ(chosen.has_value(), c.expected.has_value());
        if (chosen) {
            EXPECT_EQ(*chosen, *c.expected) << chosen->description().toStdString();
        }
    }
}

} // namespace

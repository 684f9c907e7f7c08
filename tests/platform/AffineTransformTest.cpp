/*
 * Tests plat::AffineTransform against hand-worked numbers. It covers how points map through the
 * six coefficients and how translated, scaled and rotated put the new step before the existing
 * transform, while concatenated applies its argument after. It also covers inversion, including
 * singular and non-finite inputs, and how sizes and rectangles map. Results are compared
 * coefficient by coefficient within a tolerance, since rotations by π/2 leave rounding residue.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "platform/graphics/AffineTransform.h"

namespace {

using plat::AffineTransform;

constexpr double kPi = std::numbers::pi;
// Large enough for the residue of sin and cos at multiples of π/2, for example cos(π/2) ≈ 6e-17,
// yet small enough to catch any real error.
constexpr double kTolerance = 1e-12;

void expectNear(const QPointF& actual, const QPointF& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), kTolerance);
    EXPECT_NEAR(actual.y(), expected.y(), kTolerance);
}

void expectNear(const AffineTransform& actual, const AffineTransform& expected)
{
    EXPECT_NEAR(actual.a, expected.a, kTolerance);
    EXPECT_NEAR(actual.b, expected.b, kTolerance);
    EXPECT_NEAR(actual.c, expected.c, kTolerance);
    EXPECT_NEAR(actual.d, expected.d, kTolerance);
    EXPECT_NEAR(actual.tx, expected.tx, kTolerance);
    EXPECT_NEAR(actual.ty, expected.ty, kTolerance);
}

TEST(AffineTransform, MapsPointsWithTheWorkedNumbers)
{
    struct Case {
        const char* name;
        AffineTransform transform;
        QPointF point;
        QPointF expected;
    };
    // Worked cases: (1,10) through (1,2,3,4,5,6) gives x = 1·1 + 3·10 + 5 = 36 and y = 2·1 + 4·10
    // + 6 = 48. In translation(10,20).scaled(2,3), (1,1) is first scaled to (2,3) and then moved
    // to (12,23). In the general concatenation, (1,0) becomes (6,8) and then (0·6 − 1·8 + 7, 1·6 +
    // 0·8 + 8) = (−1,14).
    const std::vector<Case> cases = {
        {"identity", AffineTransform::identity(), {3.5, -2}, {3.5, -2}},
        // (a·x + c·y + tx, b·x + d·y + ty): b and c must not be swapped.
        {"all six", AffineTransform(1, 2, 3, 4, 5, 6), {1, 10}, {1 + 30 + 5, 2 + 40 + 6}},
        {"translation", AffineTransform::makeTranslation(3, -2), {1, 1}, {4, -1}},
        {"scale", AffineTransform::makeScale(2, -3), {1, 1}, {2, -3}},
        // A positive angle turns the x axis onto the y axis.
        {"rotation +π/2 of x", AffineTransform::makeRotation(kPi / 2), {1, 0}, {0, 1}},
        {"rotation +π/2 of y", AffineTransform::makeRotation(kPi / 2), {0, 1}, {-1, 0}},
        {"rotation −π/2", AffineTransform::makeRotation(-kPi / 2), {2, 0}, {0, -2}},
        {"rotation π", AffineTransform::makeRotation(kPi), {2, 3}, {-2, -3}},
        // Onto an existing transform, the new operation happens first.
        {"scale, then translated", AffineTransform::makeScale(2, 3).translated(1, 1), {0, 0}, {2, 3}},
        {"translation, then scaled", AffineTransform::makeTranslation(10, 20).scaled(2, 3), {1, 1}, {12, 23}},
        {"translation, then rotated", AffineTransform::makeTranslation(10, 0).rotated(kPi / 2), {1, 0}, {10, 1}},
        {"rotation, then translated", AffineTransform::makeRotation(kPi / 2).translated(1, 0), {0, 0}, {0, 1}},
        // concatenated: this transform first, then the argument.
        {"concatenated", AffineTransform::makeScale(2, 3).concatenated(AffineTransform::makeTranslation(1, 1)), {1, 1}, {3, 4}},
        {"concatenated other way",
         AffineTransform::makeTranslation(1, 1).concatenated(AffineTransform::makeScale(2, 3)),
         {1, 1},
         {4, 6}},
        {"concatenated general",
         AffineTransform(1, 2, 3, 4, 5, 6).concatenated(AffineTransform(0, 1, -1, 0, 7, 8)),
         {1, 0},
         {-8 + 7, 6 + 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(c.transform.map(c.point), c.expected);
    }
}

TEST(AffineTransform, ComposingOntoATransformGivesTheCoefficients)
{
    // t.translated(dx, dy) = translation × t: its offset is t applied to (dx, dy) as a vector plus t's offset.
    const AffineTransform t(2, 0, 0, 3, 5, 7);
    // Offset: t maps (1,1) as a vector to (2,3), and adding t's own offset (5,7) gives (7,10);
    // scaling multiplies a and d and leaves the offset alone.
    expectNear(t.translated(1, 1), AffineTransform(2, 0, 0, 3, 7, 10));
    expectNear(t.scaled(4, 5), AffineTransform(8, 0, 0, 15, 5, 7));
    expectNear(AffineTransform::makeTranslation(5, 0).rotated(kPi / 2), AffineTransform(0, 1, -1, 0, 5, 0));
    expectNear(AffineTransform::makeRotation(kPi / 2), AffineTransform(0, 1, -1, 0, 0, 0));
    EXPECT_TRUE(AffineTransform().isIdentity());
    // Even a 1e-9 offset is enough to make the transform not the identity.
    EXPECT_FALSE(AffineTransform::makeTranslation(0, 1e-9).isIdentity());
}

TEST(AffineTransform, InvertsInvertibleTransformsAndLeavesSingularOnesAsTheyAre)
{
    struct Case {
        const char* name;
        AffineTransform transform;
    };
    const std::vector<Case> invertible = {
        {"scale and offset", AffineTransform(2, 0, 0, 4, 6, 8)},
        {"general", AffineTransform(1, 2, 3, 4, 5, 6)},
        {"rotation about a point", AffineTransform::makeTranslation(30, 40).rotated(0.7).translated(-3, 9)},
        {"flip", AffineTransform::makeScale(1, -1).translated(0, -100)},
    };
    for (const Case& c : invertible) {
        SCOPED_TRACE(c.name);
        const AffineTransform inverse = c.transform.inverted();
        // Each inverse must cancel in both orders and bring sample points, including large ones,
        // back to where they started.
        expectNear(c.transform.concatenated(inverse), AffineTransform::identity());
        expectNear(inverse.concatenated(c.transform), AffineTransform::identity());
        for (const QPointF p : {QPointF(0, 0), QPointF(12.5, -7), QPointF(-300, 4000)})
            expectNear(inverse.map(c.transform.map(p)), p);
    }
    // Worked inverse: the scales 2 and 4 become 0.5 and 0.25, and the offset is −(6/2, 8/4) = (−3,
    // −2).
    expectNear(AffineTransform(2, 0, 0, 4, 6, 8).inverted(), AffineTransform(0.5, 0, 0, 0.25, -3, -2));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each case has a determinant a·d − b·c that is zero or not finite, for example 1·4 − 2·2 = 0
    // for the parallel columns; inverted() must return such transforms unchanged.
    const std::vector<Case> singular = {
        {"zero scale", AffineTransform::makeScale(0, 1).translated(3, 4)},
        {"parallel columns", AffineTransform(1, 2, 2, 4, 5, 6)},
        {"all zero", AffineTransform(0, 0, 0, 0, 0, 0)},
        {"not a number", AffineTransform(nan, 0, 0, 1, 0, 0)},
        {"infinite", AffineTransform(inf, 0, 0, 1, 0, 0)},
    };
    for (const Case& c : singular) {
        SCOPED_TRACE(c.name);
        const AffineTransform inverse = c.transform.inverted();
        // Compared bit for bit, so that NaN coefficients also count as unchanged.
        EXPECT_EQ(std::memcmp(&inverse, &c.transform, sizeof inverse), 0);
    }
}

TEST(AffineTransform, MapsSizesAsVectorsAndRectanglesToTheirBoundingBox)
{
    const AffineTransform rotation = AffineTransform::makeRotation(kPi / 2);
    // A size is mapped like a vector, without the offset: the quarter turn takes (2,1) to (a·2 +
    // c·1, b·2 + d·1) = (−1, 2), so a width may come out negative.
    const QSizeF turned = rotation.map(QSizeF(2, 1));
    EXPECT_NEAR(turned.width(), -1, kTolerance);
    EXPECT_NEAR(turned.height(), 2, kTolerance);
    EXPECT_EQ(AffineTransform::makeTranslation(50, 60).map(QSizeF(2, 1)), QSizeF(2, 1));
    EXPECT_EQ(AffineTransform::makeScale(-1, 3).map(QSizeF(2, 1)), QSizeF(-2, 3));

    struct Case {
        const char* name;
        AffineTransform transform;
        QRectF rect;
        QRectF expected;
    };
    // A rectangle maps to the normalised bounding box of its four mapped corners. The quarter turn
    // takes the corners of (0,0,2,1) to x from −1 to 0 and y from 0 to 2. The eighth turn spreads
    // the unit square across ±√0.5 in x and 0 to √2 in y. The negative-size rectangle spans x 1 to
    // 3 and y 3 to 4, giving (1,3,2,1).
    const std::vector<Case> cases = {
        {"translation", AffineTransform::makeTranslation(5, -5), {1, 2, 3, 4}, {6, -3, 3, 4}},
        {"mirror", AffineTransform::makeScale(-1, 1), {0, 0, 2, 1}, {-2, 0, 2, 1}},
        {"quarter turn", rotation, {0, 0, 2, 1}, {-1, 0, 1, 2}},
        {"eighth turn",
         AffineTransform::makeRotation(kPi / 4),
         {0, 0, 1, 1},
         {-std::sqrt(0.5), 0, 2 * std::sqrt(0.5), std::sqrt(2.0)}},
        {"negative size is normalised", AffineTransform::identity(), {3, 4, -2, -1}, {1, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF r = c.transform.map(c.rect);
        EXPECT_NEAR(r.x(), c.expected.x(), kTolerance);
        EXPECT_NEAR(r.y(), c.expected.y(), kTolerance);
        EXPECT_NEAR(r.width(), c.expected.width(), kTolerance);
        EXPECT_NEAR(r.height(), c.expected.height(), kTolerance);
    }
}

} // namespace

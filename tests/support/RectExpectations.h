#pragma once

#include <gtest/gtest.h>

#include <QRectF>

namespace testenv {

// Expects the rectangle to be the expected one within the tolerance, naming it on failure.
inline void expectRect(const QRectF& actual, const QRectF& expected, const char* what, double tolerance = 1e-6)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

} // namespace testenv

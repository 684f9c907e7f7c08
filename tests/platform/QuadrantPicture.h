#pragma once

#include <cstdlib>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

#include <gtest/gtest.h>

// Pictures with four coloured quadrants, and colour comparisons for pictures that went through a
// lossy codec or a renderer, shared by the graphics tests.
namespace quadrants {

inline constexpr QRgb kTopLeft = 0xFFE02020; // red
inline constexpr QRgb kTopRight = 0xFF20C020; // green
inline constexpr QRgb kBottomLeft = 0xFF2040E0; // blue
inline constexpr QRgb kBottomRight = 0xFFF0D020; // yellow

// A picture of the size whose quadrants have the four colours above.
inline QImage picture(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    QPainter painter(&image);
    painter.fillRect(0, 0, halfWidth, halfHeight, QColor::fromRgb(kTopLeft));
    painter.fillRect(halfWidth, 0, width - halfWidth, halfHeight, QColor::fromRgb(kTopRight));
    painter.fillRect(0, halfHeight, halfWidth, height - halfHeight, QColor::fromRgb(kBottomLeft));
    painter.fillRect(halfWidth, halfHeight, width - halfWidth, height - halfHeight, QColor::fromRgb(kBottomRight));
    return image;
}

inline QString hex(QRgb colour)
{
    return QStringLiteral("#%1").arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// Whether two colours differ by at most the tolerance in each of red, green and blue.
inline ::testing::AssertionResult near(QRgb actual, QRgb expected, int tolerance)
{
    if (std::abs(qRed(actual) - qRed(expected)) <= tolerance && std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
        std::abs(qBlue(actual) - qBlue(expected)) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << hex(actual).toStdString() << " is not within " << tolerance << " of "
                                         << hex(expected).toStdString();
}

// The colour at a point given as fractions of the picture's width and height.
inline QRgb at(const QImage& image, double fx, double fy)
{
    return image.pixel(int(fx * image.width()), int(fy * image.height()));
}

} // namespace quadrants

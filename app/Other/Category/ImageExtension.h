#pragma once

#include <QColor>
#include <QSizeF>
#include <QString>

#include "platform/graphics/Image.h"

class QWidget;

namespace app {

// A named picture made stretchable: the parts left of leftCapWidth and above topCapHeight (and the
// same widths on the far sides) keep their size; the middle stretches.
struct StretchableImage {
    plat::Image image;
    int leftCapWidth = 0;
    int topCapHeight = 0;
};

// Small drawing operations on pictures. "The screen's scale" is the current screen profile's.
struct ImageExtension {
    // The bundle picture of the name (null when absent), at the scale it was drawn for.
    static plat::Image imageWithName(const QString& name);
    // The named picture with caps at its width × left and height × top, truncated to whole points.
    static StretchableImage resizedImage(const QString& name, double left = 0.5, double top = 0.5);
    // The picture cut to the oval inscribed in its bounds, transparent outside; at the screen's scale.
    static plat::Image clipImage(const plat::Image& image);
    // The picture scaled to fill the size and centred, the overflow cut off; one pixel per point.
    static plat::Image imageByScalingAndCroppingForSize(const plat::Image& image, const QSizeF& size);
    // A picture of the widget as drawn now, at the screen's scale.
    static plat::Image renderView(QWidget* view);
    // The named picture cut to a circle inside a ring of the border colour, border points wide.
    static plat::Image clipWithImageName(const QString& name, double border, const QColor& borderColor);
    // The picture stretched into exactly the size, at the screen's scale.
    static plat::Image imagetosize(const plat::Image& image, const QSizeF& size);
    // An upright copy (the one routine the capture code uses).
    static plat::Image fixOrientation(const plat::Image& image);
};

} // namespace app

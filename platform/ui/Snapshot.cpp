/*
 * Renders a widget and its children into a transparent premultiplied-ARGB image sized in device
 * pixels, with its device pixel ratio set so that it paints at the widget's point size.
 */
#include "platform/ui/Snapshot.h"

#include <cmath>

#include <QPainter>
#include <QWidget>

namespace plat {

QImage snapshotOfView(QWidget* widget, qreal scale)
{
    // Writing !(scale > 0) also turns away a NaN scale.
    if (!widget || !(scale > 0))
        return {};
    const QSize pixels(int(std::lround(widget->width() * scale)), int(std::lround(widget->height() * scale)));
    if (pixels.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

} // namespace plat

/*
 * Paints an optional path on a view that takes no mouse events; each setter stores its value and
 * schedules a repaint.
 */
#include "platform/ui/ShapeLayer.h"

#include <QPainter>

namespace plat {

ShapeLayer::ShapeLayer(QWidget* parent)
    : View(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShapeLayer::setPath(std::optional<QPainterPath> path)
{
    path_ = std::move(path);
    update();
}

void ShapeLayer::setFillRule(Qt::FillRule rule)
{
    fillRule_ = rule;
    update();
}

void ShapeLayer::setFillColor(const QColor& color)
{
    fillColor_ = color;
    update();
}

void ShapeLayer::setStrokeColor(const QColor& color)
{
    strokeColor_ = color;
    update();
}

void ShapeLayer::setLineWidth(qreal width)
{
    lineWidth_ = width;
    update();
}

void ShapeLayer::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    if (!path_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A copy, so the fill rule is applied without changing the stored path.
    QPainterPath path = *path_;
    path.setFillRule(fillRule_);
    // Invalid or fully transparent colours are skipped. Since strokeColor_ starts invalid, only
    // the fill is drawn until a stroke colour is set.
    if (fillColor_.isValid() && fillColor_.alpha() > 0)
        painter.fillPath(path, fillColor_);
    if (strokeColor_.isValid() && strokeColor_.alpha() > 0 && lineWidth_ > 0)
        painter.strokePath(path, QPen(strokeColor_, lineWidth_));
}

} // namespace plat

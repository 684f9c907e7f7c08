#pragma once

#include <optional>

#include <QPainterPath>

#include "platform/ui/View.h"

namespace plat {

// A path drawn over whatever lies beneath: filled by its fill rule, then stroked. Without a path it
// draws nothing. It never takes touches. Main thread only.
class ShapeLayer : public View {
    Q_OBJECT
public:
    explicit ShapeLayer(QWidget* parent = nullptr);

    const std::optional<QPainterPath>& path() const { return path_; }
    // The path in the layer's coordinates; nothing clears it.
    void setPath(std::optional<QPainterPath> path);
    Qt::FillRule fillRule() const { return fillRule_; }
    void setFillRule(Qt::FillRule rule);
    QColor fillColor() const { return fillColor_; }
    void setFillColor(const QColor& color);
    QColor strokeColor() const { return strokeColor_; }
    void setStrokeColor(const QColor& color);
    qreal lineWidth() const { return lineWidth_; }
    void setLineWidth(qreal width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QPainterPath> path_;
    Qt::FillRule fillRule_ = Qt::WindingFill;
    QColor fillColor_ = Qt::black;
    QColor strokeColor_;
    qreal lineWidth_ = 1.0;
};

} // namespace plat

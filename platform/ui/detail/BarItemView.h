#pragma once

// Internal to platform/ui: the widget a navigation bar shows for one of its items.

#include <QImage>
#include <QPointer>
#include <QSizeF>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

namespace plat {

// Shows one bar button item (or the default back item) and triggers it on a tap.
class BarItemView : public View {
public:
    BarItemView(BarButtonItem* item, bool back, QWidget* parent);

    void setAlignRight(bool right) { alignRight_ = right; }

    QSizeF contentSize() const;
    qreal preferredWidth() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QSizeF textSize() const;
    void drawText(QPainter& p, const QRectF& area, const QColor& color) const;

    QPointer<BarButtonItem> item_;
    bool back_;
    QImage image_;
    bool alignRight_ = false;
    bool pressed_ = false;
};

} // namespace plat

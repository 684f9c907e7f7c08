#include "SceneSurfaces.h"

#include <algorithm>
#include <cmath>

#include <QLinearGradient>
#include <QRadialGradient>

namespace scenes::detail {

int paintLightSurface(QPainter& p, Rng& rng, QSize size)
{
    const double w = size.width(), h = size.height();
    const QRectF all(0, 0, w, h);
    const int kind = rng.range(0, 3);
    if (kind == 0) {
        // A mottled light grey.
        const int level = rng.range(195, 225);
        p.fillRect(all, QColor(level, level, level));
        for (int i = 0; i < 40; ++i) {
            QColor c = rng.grey(180, 235);
            c.setAlpha(25);
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            const double r = h * rng.uniform(0.05, 0.3);
            p.drawEllipse(QPointF(rng.uniform(0, w), rng.uniform(0, h)), r, r);
        }
        return level + 10;
    }
    if (kind == 1 || kind == 2) {
        // A white (kind 1) or grey (kind 2) table top, evenly lit, with a faint fine grain.
        const int level = kind == 1 ? rng.range(212, 232) : rng.range(150, 190);
        const QColor top = jitter(rng, QColor(level, level, level + 2), 3);
        p.fillRect(all, top);
        QColor grain = top.darker(104);
        grain.setAlpha(90);
        p.setPen(QPen(grain, 1));
        for (int i = 0; i < 120; ++i) {
            const double y = rng.uniform(0, h);
            p.drawLine(QPointF(0, y), QPointF(w, y + rng.uniform(-3, 3)));
        }
        return level + 3;
    }
    // Lit from one side: a mid grey growing almost as light as paper across the picture, so that
    // the page stands out well on one side and hardly at all on the other.
    const int light = rng.range(218, 232), dark = rng.range(130, 175);
    const double a = rng.uniform(0, 2 * 3.14159265358979);
    const QPointF c(w / 2, h / 2), d(std::cos(a) * w * 0.5, std::sin(a) * h * 0.5);
    QLinearGradient g(c - d, c + d);
    g.setColorAt(0, QColor(dark, dark, dark));
    g.setColorAt(1, QColor(light, light, light - 2));
    p.fillRect(all, g);
    return light;
}

void paintDarkDesk(QPainter& p, Rng& rng, QSize size)
{
    const double w = size.width(), h = size.height();
    const QColor base = rng.chance(0.5) ? rng.grey(14, 45) : jitter(rng, QColor(40, 28, 20), 10);
    p.fillRect(QRectF(0, 0, w, h), base);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Window reflections: long soft-edged light patches, lighter in the middle.
    const int windows = rng.range(1, 3);
    for (int i = 0; i < windows; ++i) {
        p.save();
        p.translate(rng.uniform(0, w), rng.uniform(0, h));
        p.rotate(rng.uniform(-70, 70));
        const double length = h * rng.uniform(0.5, 1.4), width = h * rng.uniform(0.06, 0.25);
        QLinearGradient g(QPointF(-width / 2, 0), QPointF(width / 2, 0));
        const int bright = rng.range(110, 210);
        const int alpha = rng.range(50, 150);
        g.setColorAt(0, QColor(bright, bright, bright, 0));
        g.setColorAt(rng.uniform(0.2, 0.4), QColor(bright, bright, bright, alpha));
        g.setColorAt(rng.uniform(0.6, 0.8), QColor(bright, bright, bright, alpha));
        g.setColorAt(1, QColor(bright, bright, bright, 0));
        p.fillRect(QRectF(-width / 2, -length / 2, width, length), g);
        p.restore();
    }
    // Lamps: round highlights.
    const int lamps = rng.range(0, 3);
    for (int i = 0; i < lamps; ++i) {
        const QPointF at(rng.uniform(0, w), rng.uniform(0, h));
        const double r = h * rng.uniform(0.03, 0.15);
        QRadialGradient g(at, r);
        const int bright = rng.range(150, 250);
        g.setColorAt(0, QColor(bright, bright, bright - 10, 220));
        g.setColorAt(0.3, QColor(bright, bright, bright - 10, 120));
        g.setColorAt(1, QColor(bright, bright, bright, 0));
        p.setBrush(g);
        p.drawEllipse(at, r, r);
    }
    // A laptop's or keyboard's edge along one side, with a light rim.
    if (rng.chance(0.5)) {
        p.save();
        p.translate(w / 2, h / 2);
        p.rotate(rng.uniform(-8, 8) + 90 * rng.range(0, 3));
        const double reach = std::max(w, h) * 0.5;
        const double edge = reach * rng.uniform(0.8, 0.95);
        p.fillRect(QRectF(-reach * 1.5, edge, reach * 3, reach), rng.grey(50, 80));
        p.fillRect(QRectF(-reach * 1.5, edge, reach * 3, h * 0.006), rng.grey(120, 170));
        p.restore();
    }
}

} // namespace scenes::detail

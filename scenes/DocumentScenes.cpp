/*
 * Paints synthetic photographs of paper on a surface, each with the outline of its page, and
 * measures how well one outline overlaps another. makeScene draws every random choice from one Rng
 * built from the seed and the class, so the order of draws across paintBackground, paperQuad, the
 * content painters and the degradations fixes every scene: an added or moved draw changes all the
 * later ones. The page's corners come from paperQuad, and drawPaper maps the generated content
 * onto them. Blur, noise and JPEG then act on the finished image. polygonArea, clipToConvex and
 * jaccard compare polygons, such as a scene's corners against another outline.
 */
#include "DocumentScenes.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include "PrintedPages.h"
#include "SceneSurfaces.h"

namespace scenes {

namespace {

using detail::jitter;
using detail::Rng;

constexpr double kPi = 3.14159265358979323846;

// A page's printed content on paper of the given colour: text lines, a table or a form.
QImage pageContent(Rng& rng, QSize size, QColor paper)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(paper);
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width(), h = size.height();
    const double margin = w * rng.uniform(0.07, 0.12);
    const QColor ink = rng.grey(20, 70);
    // kind 0 paints running text, 1 a few lines and a table, anything else a form of labels and
    // boxes.
    const int kind = rng.range(0, 2);
    double y = margin;
    // A heading.
    p.fillRect(QRectF(margin, y, w * rng.uniform(0.3, 0.6), h * 0.025), ink);
    y += h * 0.06;
    // Words of random width, 1.5 to 6 line heights, with gaps of 0.8 line heights. A line stops at
    // the first word that would pass x1, so right ends are ragged: with lineH 10 and x1 400, a
    // word at x 370 that is 40 wide is dropped.
    auto textLine = [&](double x0, double x1, double yy, double lineH) {
        double x = x0;
        while (x < x1) {
            double wordW = lineH * rng.uniform(1.5, 6);
            if (x + wordW > x1)
                break;
            p.fillRect(QRectF(x, yy, wordW, lineH), ink);
            x += wordW + lineH * 0.8;
        }
    };
    const double lineH = h * rng.uniform(0.008, 0.013);
    if (kind == 0) {
        while (y < h - margin) {
            // The right end is pulled in by up to a fifth of the width, so text lines differ in
            // length.
            textLine(margin, w - margin - rng.uniform(0, w * 0.2), y, lineH);
            y += lineH * 2.2;
            // About one line in eight is followed by an extra gap, which reads as a paragraph
            // break.
            if (rng.chance(0.12))
                y += lineH * 2;
        }
    } else if (kind == 1) {
        for (int i = 0; i < 4; ++i, y += lineH * 2.2)
            textLine(margin, w - margin, y, lineH);
        const int rows = rng.range(8, 16), cols = rng.range(3, 6);
        // The table takes 85% of the height left under the text. With 200 left and 10 rows, tableH
        // is 170 and rowH 17.
        const double tableH = (h - margin - y) * 0.85, rowH = tableH / rows, colW = (w - 2 * margin) / cols;
        p.setPen(QPen(ink, std::max(1.0, w * 0.002)));
        // The shaded header is filled before the rules, so the rules stay on top of it.
        if (rng.chance(0.5))
            p.fillRect(QRectF(margin, y, w - 2 * margin, rowH), jitter(rng, QColor(200, 215, 235), 20));
        for (int r = 0; r <= rows; ++r)
            p.drawLine(QPointF(margin, y + r * rowH), QPointF(w - margin, y + r * rowH));
        for (int c = 0; c <= cols; ++c)
            p.drawLine(QPointF(margin + c * colW, y), QPointF(margin + c * colW, y + tableH));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                p.fillRect(
                    QRectF(margin + c * colW + colW * 0.1, y + r * rowH + rowH * 0.35, colW * rng.uniform(0.2, 0.7), rowH * 0.3),
                    ink);
    } else {
        p.setPen(QPen(ink, std::max(1.0, w * 0.0025)));
        // Each form row is a label bar plus either three small check boxes or one wide field. The
        // field runs from 40% of the width to the right margin. Rows are five line heights apart.
        while (y < h - margin * 1.5) {
            p.fillRect(QRectF(margin, y, w * rng.uniform(0.12, 0.22), lineH), ink);
            const double boxX = w * 0.4;
            p.setBrush(Qt::NoBrush);
            if (rng.chance(0.3)) {
                for (int b = 0; b < 3; ++b)
                    p.drawRect(QRectF(boxX + b * w * 0.15, y - lineH * 0.3, lineH * 1.6, lineH * 1.6));
            } else {
                p.drawRect(QRectF(boxX, y - lineH * 1.2, w - margin - boxX, lineH * 3));
            }
            y += lineH * 5;
        }
    }
    return page;
}

QColor paperColour(Rng& rng)
{
    // Seven times in ten a near-white paper. Otherwise one of four tints, each jittered by up to
    // 8.
    if (rng.chance(0.7))
        return QColor(rng.range(236, 252), rng.range(236, 252), rng.range(232, 250));
    static const QColor tints[] = {QColor(250, 240, 180), QColor(245, 210, 215), QColor(205, 225, 245), QColor(210, 240, 205)};
    return jitter(rng, tints[rng.range(0, 3)], 8);
}

void paintWood(QPainter& p, Rng& rng, QSize size)
{
    const QColor base = jitter(rng, QColor(150, 100, 60), 30);
    const double angle = rng.uniform(-20, 20);
    const double diag = std::hypot(size.width(), size.height());
    p.fillRect(QRect(QPoint(0, 0), size), base);
    p.save();
    p.translate(size.width() / 2.0, size.height() / 2.0);
    p.rotate(angle);
    const double f1 = rng.uniform(0.05, 0.2), f2 = rng.uniform(0.005, 0.02), phase = rng.uniform(0, 6);
    const double plank = rng.uniform(0.12, 0.3) * size.height();
    // The stripes cover ±diag/2 around the centre, so they fill the frame at any turn. Each is 2
    // px tall but placed 1 px apart, so neighbours overlap and leave no gaps once turned.
    for (int y = int(-diag / 2); y < int(diag / 2); ++y) {
        // The brightness factor k stays between 0.62 and 0.98, so the grain is always darker than
        // the base colour.
        double k = 0.8 + 0.12 * std::sin(y * f1 + 3 * std::sin(y * f2 + phase)) + 0.06 * std::sin(y * 0.9);
        QColor c(std::clamp(int(base.red() * k), 0, 255), std::clamp(int(base.green() * k), 0, 255),
                 std::clamp(int(base.blue() * k), 0, 255));
        p.fillRect(QRectF(-diag / 2, y - 0.5, diag, 2), c);
    }
    p.setPen(QPen(base.darker(220), std::max(1.0, size.height() * 0.004)));
    // Plank seams are dark lines `plank` apart, starting at a random offset.
    for (double y = -diag / 2 + rng.uniform(0, plank); y < diag / 2; y += plank)
        p.drawLine(QPointF(-diag / 2, y), QPointF(diag / 2, y));
    p.restore();
}

void paintFabric(QPainter& p, Rng& rng, QSize size)
{
    const QColor base = jitter(rng, rng.chance(0.5) ? QColor(60, 80, 140) : QColor(150, 50, 50), 30);
    p.fillRect(QRect(QPoint(0, 0), size), base);
    const double angle = rng.uniform(-30, 30);
    const double diag = std::hypot(size.width(), size.height());
    p.save();
    p.translate(size.width() / 2.0, size.height() / 2.0);
    p.rotate(angle);
    const double check = rng.uniform(0.05, 0.12) * size.height();
    const QColor band = jitter(rng, QColor(230, 225, 210), 20);
    QColor bandA = band;
    bandA.setAlpha(110);
    // Light bands 0.6 check wide, every two checks, run in both directions. Being translucent,
    // they show lighter where they cross.
    for (double v = -diag / 2; v < diag / 2; v += 2 * check) {
        p.fillRect(QRectF(v, -diag / 2, check * 0.6, diag), bandA);
        p.fillRect(QRectF(-diag / 2, v, diag, check * 0.6), bandA);
    }
    // The weave.
    QColor thread = base.darker(130);
    thread.setAlpha(120);
    p.setPen(QPen(thread, 1));
    // Thread lines at least 2 px apart, about a 240th of the height. The horizontal threads are
    // offset by half a pitch from the vertical ones.
    const double pitch = std::max(2.0, size.height() / 240.0);
    for (double v = -diag / 2; v < diag / 2; v += pitch) {
        p.drawLine(QPointF(v, -diag / 2), QPointF(v, diag / 2));
        p.drawLine(QPointF(-diag / 2, v + pitch / 2), QPointF(diag / 2, v + pitch / 2));
    }
    p.restore();
}

// A quad for a piece of paper of the given height around a centre, turned and seen at an angle.
QPolygonF paperQuad(Rng& rng, QPointF centre, double height, double aspect, double turnDegrees, double skew)
{
    // The corners are top-left, top-right, bottom-right, bottom-left of the upright paper.
    // drawPaper and bowedOutline depend on this order.
    const double w = height * aspect;
    QPolygonF q{QPointF(-w / 2, -height / 2), QPointF(w / 2, -height / 2), QPointF(w / 2, height / 2),
                QPointF(-w / 2, height / 2)};
    // Keystone: one side seen shorter than the other, as from a tilted camera.
    const double key = rng.uniform(-skew, skew);
    // With key 0.1, the top edge is 90% of the width and the bottom edge 110%.
    q[0].rx() *= 1 - key;
    q[1].rx() *= 1 - key;
    q[2].rx() *= 1 + key;
    q[3].rx() *= 1 + key;
    // The same effect from side to side, with at most 0.6 of the skew: the left side's corners
    // move towards the middle in y and the right side's move away.
    const double side = rng.uniform(-skew, skew) * 0.6;
    q[0].ry() *= 1 - side;
    q[3].ry() *= 1 - side;
    q[1].ry() *= 1 + side;
    q[2].ry() *= 1 + side;
    // Each corner is also moved by up to 3% of the height, so no quad is exactly regular.
    for (auto& pt : q)
        pt += QPointF(rng.uniform(-0.03, 0.03) * height, rng.uniform(-0.03, 0.03) * height);
    // The points are turned about the origin first and then moved to the centre.
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.rotate(turnDegrees);
    return t.map(q);
}

void drawPaper(QPainter& p, const QImage& content, const QPolygonF& quad)
{
    QTransform t;
    // Content corners are taken in the same order as the quad, so the content's top-left lands on
    // quad[0].
    QPolygonF source{QPointF(0, 0), QPointF(content.width(), 0), QPointF(content.width(), content.height()),
                     QPointF(0, content.height())};
    // When no perspective map joins the two quads, nothing is drawn.
    if (!QTransform::quadToQuad(source, quad, t))
        return;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(t);
    p.drawImage(QPointF(0, 0), content);
    p.restore();
}

void paintDesk(QPainter& p, Rng& rng, QSize size, bool withPage)
{
    p.fillRect(QRect(QPoint(0, 0), size), jitter(rng, rng.chance(0.5) ? QColor(90, 90, 95) : QColor(160, 150, 135), 25));
    const double h = size.height(), w = size.width();
    // Other papers: smaller than a page, some partly outside the frame.
    const int papers = rng.range(2, 5);
    for (int i = 0; i < papers; ++i) {
        // Other papers are up to 0.4 of the height tall when a page is present and up to 0.3 when
        // none is.
        const double ph = h * rng.uniform(0.18, withPage ? 0.4 : 0.3);
        // Centres may lie up to 5% outside the frame, so some papers are cut by its edge.
        QPointF centre(rng.uniform(-0.05, 1.05) * w, rng.uniform(-0.05, 1.05) * h);
        // The 200 by 280 content is close to the 0.72 aspect of the quad it is mapped onto.
        QImage content = pageContent(rng, QSize(200, 280), paperColour(rng));
        drawPaper(p, content, paperQuad(rng, centre, ph, 0.72, rng.uniform(-60, 60), 0.08));
    }
    // A mug, a pen, a keyboard's edge.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(jitter(rng, QColor(200, 60, 40), 40));
    const double r = h * rng.uniform(0.06, 0.1);
    p.drawEllipse(QPointF(rng.uniform(0, w), rng.uniform(0, h)), r, r);
    p.setPen(QPen(jitter(rng, QColor(30, 30, 120), 30), h * 0.012, Qt::SolidLine, Qt::RoundCap));
    QPointF pen(rng.uniform(0, w), rng.uniform(0, h));
    const double a = rng.uniform(0, 2 * kPi);
    p.drawLine(pen, pen + QPointF(std::cos(a), std::sin(a)) * h * 0.25);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(35, 35, 38));
    // The keyboard's edge is a dark bar starting 85% to 95% of the way down. It is 0.3 of the
    // height tall, so it always runs past the frame's bottom.
    p.drawRect(QRectF(rng.uniform(-0.2, 0.6) * w, h * rng.uniform(0.85, 0.95), w * 0.5, h * 0.3));
}

// The quad made smaller about its centre and moved, as far as needed to lie `margin` inside the
// frame.
QPolygonF keptInside(const QPolygonF& quad, QSize size, double margin)
{
    QRectF box = quad.boundingRect();
    // The scale is never above 1, so the quad is only shrunk. With a 300 wide box, a 320 wide
    // frame and a margin of 20, the scale is 280 / 300 ≈ 0.93.
    const double scale = std::min({1.0, (size.width() - 2 * margin) / box.width(), (size.height() - 2 * margin) / box.height()});
    QTransform shrink;
    shrink.translate(box.center().x(), box.center().y());
    shrink.scale(scale, scale);
    shrink.translate(-box.center().x(), -box.center().y());
    QPolygonF kept = shrink.map(quad);
    box = kept.boundingRect();
    // After shrinking, the box fits between the margins, so at most one term of each shift is
    // non-zero. It moves the box in from the side it passes.
    const double dx = std::max(0.0, margin - box.left()) - std::max(0.0, box.right() - (size.width() - margin));
    const double dy = std::max(0.0, margin - box.top()) - std::max(0.0, box.bottom() - (size.height() - margin));
    return kept.translated(dx, dy);
}

// Paints the surface; for a light surface, returns the grey level of its lightest part (0 for
// the others).
int paintBackground(QPainter& p, Rng& rng, SceneClass surface, QSize size, bool withPage)
{
    // Any surface without its own case here, Plain among them, gets a flat grey or green fill.
    switch (surface) {
    case SceneClass::Wood:
        paintWood(p, rng, size);
        break;
    case SceneClass::Fabric:
        paintFabric(p, rng, size);
        break;
    case SceneClass::Desk:
        paintDesk(p, rng, size, withPage);
        break;
    case SceneClass::LightSurface:
        return detail::paintLightSurface(p, rng, size);
    case SceneClass::DarkDesk:
        detail::paintDarkDesk(p, rng, size);
        break;
    default:
        p.fillRect(QRect(QPoint(0, 0), size), jitter(rng, rng.chance(0.5) ? QColor(70, 75, 80) : QColor(120, 140, 125), 40));
        break;
    }
    return 0;
}

// The outline of a piece of paper whose sides bow by the given amounts (outwards when positive)
// between the corners of a quad.
QPainterPath bowedOutline(const QPolygonF& quad, const double (&bow)[4])
{
    const QPointF centre = (quad[0] + quad[1] + quad[2] + quad[3]) / 4;
    QPainterPath path;
    path.moveTo(quad[0]);
    for (int s = 0; s < 4; ++s) {
        const QPointF a = quad[s], b = quad[(s + 1) % 4];
        // The unit normal of side s, flipped when it points towards the centre, so a positive bow
        // bulges outwards.
        QPointF n(-(b - a).y(), (b - a).x());
        n /= std::hypot(n.x(), n.y());
        if (QPointF::dotProduct(n, centre - (a + b) / 2) > 0)
            n = -n;
        constexpr int steps = 48;
        // 48 points along each side, offset by bow·sin(πt). The offset is zero at both corners and
        // equals the full bow at the middle, so the corners stay on the quad.
        for (int i = 1; i <= steps; ++i) {
            const double t = double(i) / steps;
            path.lineTo(a + (b - a) * t + n * bow[s] * std::sin(kPi * t));
        }
    }
    path.closeSubpath();
    return path;
}

void paintFinger(QPainter& p, Rng& rng, const QPolygonF& page, double scale)
{
    // A side is chosen at random and a point 30% to 70% along it. The finger runs from half the
    // scale outside that point to 1.2 finger widths inside the page.
    const int side = rng.range(0, 3);
    const QPointF a = page[side], b = page[(side + 1) % 4];
    const QPointF onSide = a + (b - a) * rng.uniform(0.3, 0.7);
    const QPointF centre = (page[0] + page[1] + page[2] + page[3]) / 4;
    QPointF inward = centre - onSide;
    inward /= std::hypot(inward.x(), inward.y());
    const double width = scale * rng.uniform(0.05, 0.07);
    const QPointF tip = onSide + inward * width * 1.2;
    const QPointF root = onSide - inward * scale * 0.5;
    QPainterPath path;
    path.moveTo(root);
    path.lineTo(tip);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 0, 60), width * 1.15, Qt::SolidLine, Qt::RoundCap));
    // A translucent, slightly wider copy, moved down and right, is drawn first as the finger's
    // shadow.
    p.drawPath(path.translated(width * 0.15, width * 0.2));
    p.setPen(QPen(jitter(rng, QColor(225, 170, 140), 20), width, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
    p.restore();
}

void unevenLight(QImage& image, Rng& rng)
{
    QPainter p(&image);
    // Multiply with a gradient that is white at a random centre and grey at its radius, so the
    // image only darkens. A grey of 120 to 200 scales channels by about 0.47 to 0.78 at the edge.
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    QRadialGradient g(QPointF(rng.uniform(0, image.width()), rng.uniform(0, image.height())),
                      image.width() * rng.uniform(0.5, 1.2));
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, QColor::fromRgb(rng.grey(120, 200).rgb()));
    p.fillRect(image.rect(), g);
}

void castShadow(QImage& image, Rng& rng)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    const double w = image.width(), h = image.height();
    // A soft-edged shadow of a phone or a hand from one side.
    QPolygonF shadow{QPointF(rng.uniform(-0.2, 0.4) * w, -0.1 * h), QPointF(rng.uniform(0.3, 0.8) * w, -0.1 * h),
                     QPointF(rng.uniform(0.2, 0.6) * w, rng.uniform(0.3, 0.7) * h),
                     QPointF(rng.uniform(-0.2, 0.2) * w, rng.uniform(0.4, 1.0) * h)};
    const int grey = rng.range(150, 200);
    // Four strokes along the outline, 0.08 to 0.02 of the height wide at low alpha, overlap more
    // towards the polygon's edge. This builds a darkening that fades outwards before the solid
    // fill goes in.
    for (int i = 0; i < 4; ++i) {
        p.setPen(QPen(QColor(grey, grey, grey, 60), h * 0.02 * (4 - i), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(shadow);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(grey, grey, grey));
    p.drawPolygon(shadow);
}

QImage blurred(const QImage& image, double factor)
{
    // Down-scaling by `factor` and scaling back blurs: a factor of 2 takes 720 rows to 360 and
    // back. The max keeps at least one pixel on each side.
    QImage small = image.scaled(std::max(1, int(image.width() / factor)), std::max(1, int(image.height() / factor)),
                                Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The result goes back to RGB32 because addNoise reads each scanline as 32-bit QRgb values.
    return small.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
}

void addNoise(QImage& image, Rng& rng, double sigma)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Sum of uniforms: close to a normal spread, the same for all channels (luminance noise).
            const int n = int((rng.uniform(-1, 1) + rng.uniform(-1, 1) + rng.uniform(-1, 1)) * sigma);
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255), std::clamp(qBlue(c) + n, 0, 255));
        }
    }
}

QImage jpegRoundTrip(const QImage& image, int quality)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // The image is encoded in memory at the given quality and decoded again, leaving JPEG's block
    // artefacts.
    image.save(&buffer, "JPEG", quality);
    return QImage::fromData(data, "JPEG").convertToFormat(QImage::Format_RGB32);
}

QPolygonF framePolygon(QSize size)
{
    // The frame's corners in the same corner order as paperQuad.
    return QPolygonF{QPointF(0, 0), QPointF(size.width(), 0), QPointF(size.width(), size.height()), QPointF(0, size.height())};
}

} // namespace

QString className(SceneClass sceneClass)
{
    switch (sceneClass) {
    case SceneClass::Plain:
        return QStringLiteral("plain");
    case SceneClass::Wood:
        return QStringLiteral("wood");
    case SceneClass::Fabric:
        return QStringLiteral("fabric");
    case SceneClass::Desk:
        return QStringLiteral("desk");
    case SceneClass::LightSurface:
        return QStringLiteral("light");
    case SceneClass::Finger:
        return QStringLiteral("finger");
    case SceneClass::PartlyOutside:
        return QStringLiteral("outside");
    case SceneClass::NoPage:
        return QStringLiteral("no-page");
    case SceneClass::Rules:
        return QStringLiteral("rules");
    case SceneClass::PrintedFrame:
        return QStringLiteral("frame");
    case SceneClass::Receipt:
        return QStringLiteral("receipt");
    case SceneClass::DarkDesk:
        return QStringLiteral("dark-desk");
    }
    // A value with no case above gives an empty name.
    return {};
}

std::vector<SceneClass> allClasses()
{
    // Each of the twelve classes once, NoPage last.
    return {SceneClass::Plain,        SceneClass::Wood,    SceneClass::Fabric,        SceneClass::Desk,
            SceneClass::LightSurface, SceneClass::Finger,  SceneClass::PartlyOutside, SceneClass::Rules,
            SceneClass::PrintedFrame, SceneClass::Receipt, SceneClass::DarkDesk,      SceneClass::NoPage};
}

Scene makeScene(SceneClass sceneClass, std::uint32_t seed, QSize size, bool plain)
{
    // Seed and class are combined in 32-bit unsigned arithmetic, so each class gets its own stream
    // for the same seed.
    Rng rng(seed * 2654435761u + std::uint32_t(sceneClass) * 97u + 1u);
    SceneClass surface = sceneClass;
    // These classes draw their surface from SceneClass values 0 to 4. paintBackground paints each
    // value it has a case for, and a flat fill for the rest.
    if (sceneClass == SceneClass::Finger || sceneClass == SceneClass::PartlyOutside || sceneClass == SceneClass::NoPage)
        surface = SceneClass(rng.range(0, 4));
    // Scenes without a page lie on the dark desk too, one in six, drawn apart so that the others
    // stay as they were.
    if (sceneClass == SceneClass::NoPage && Rng(seed * 7919u + 13u).chance(1.0 / 6))
        surface = SceneClass::DarkDesk;
    // Any surface, the dark desk included.
    if (sceneClass == SceneClass::Rules || sceneClass == SceneClass::PrintedFrame || sceneClass == SceneClass::Receipt) {
        const int pick = rng.range(0, 5);
        // Six choices here: values 0 to 4, or the dark desk for 5.
        surface = pick == 5 ? SceneClass::DarkDesk : SceneClass(pick);
    }
    const bool withPage = sceneClass != SceneClass::NoPage;
    const bool receipt = sceneClass == SceneClass::Receipt;

    Scene scene;
    scene.image = QImage(size, QImage::Format_RGB32);
    const double h = size.height(), w = size.width();
    // Sizes follow the picture's shorter side, so that an upright (portrait) scene holds its page
    // as a landscape one does.
    const double side = std::min(w, h);
    {
        QPainter p(&scene.image);
        // The surface is painted first, and its lightest grey is kept for the paper colour below.
        const int lightSurface = paintBackground(p, rng, surface, size, withPage);
        if (withPage) {
            const bool outside = sceneClass == SceneClass::PartlyOutside;
            // A page partly outside is taller than the frame's short side. A receipt is 0.72 to
            // 0.95 of it, and any other page 0.6 to 0.85.
            const double pageH = side *
                (outside       ? rng.uniform(0.95, 1.2)
                     : receipt ? rng.uniform(0.72, 0.95)
                               : rng.uniform(0.6, 0.85));
            const double aspect = receipt ? rng.uniform(0.26, 0.4) : 0.707;
            QPointF centre(w / 2 + rng.uniform(-0.12, 0.12) * w, h / 2 + rng.uniform(-0.06, 0.06) * h);
            // The page is moved down by 0.2 to 0.3 of its height, so its bottom passes the frame.
            // With h 720 and pageH 800, the centre sits at 560 and the bottom edge near 960.
            if (outside)
                centre.ry() = h / 2 + pageH * rng.uniform(0.2, 0.3);
            const double turn = outside ? rng.uniform(-5, 5) : receipt ? rng.uniform(-25, 25) : rng.uniform(-20, 20);
            QPolygonF quad = paperQuad(rng, centre, pageH, aspect, turn, receipt ? 0.08 : 0.12);
            // A receipt is shrunk and moved to stay 2% of the height inside the frame, so both of
            // its short ends can be seen.
            if (receipt)
                quad = keptInside(quad, size, 0.02 * h);
            QColor paper = paperColour(rng);
            if (surface == SceneClass::LightSurface) {
                // On a light surface the paper stays at least 8 levels above the surface's
                // lightest grey, clamped to 232 to 247. A surface of 230 gives channels from 238
                // up.
                const int lo = std::clamp(lightSurface + 8, 232, 247);
                paper = QColor(rng.range(lo, 252), rng.range(lo, 252), rng.range(lo - 4, 250));
            }
            if (receipt)
                paper = jitter(rng, QColor(246, 246, 242), 5);
            // The content has the page's own size in pixels, so drawPaper maps it at about one to
            // one.
            const QSize contentSize(int(pageH * aspect), int(pageH));
            QImage content;
            switch (sceneClass) {
            case SceneClass::Rules:
                content = detail::ruledContent(rng, contentSize, paper);
                break;
            case SceneClass::PrintedFrame:
                content = detail::framedContent(rng, contentSize, paper);
                break;
            case SceneClass::Receipt:
                content = detail::receiptContent(rng, contentSize, paper);
                break;
            default:
                content = pageContent(rng, contentSize, paper);
                break;
            }
            // A receipt's long sides bow a little, its short ones hardly.
            double bow[4] = {0, 0, 0, 0};
            if (receipt) {
                // The long sides, 1 and 3 in paperQuad's order, bow in or out by 0.3% to 1.2% of
                // the height. The short ends bow by at most 1% of the width.
                for (int s : {1, 3})
                    bow[s] = (rng.chance(0.5) ? 1 : -1) * pageH * rng.uniform(0.003, 0.012);
                for (int s : {0, 2})
                    bow[s] = rng.uniform(-0.01, 0.01) * pageH * aspect;
            }
            const QPainterPath outline = bowedOutline(quad, bow);
            // A soft contact shadow under the page.
            QColor shade(0, 0, 0, 40);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(shade);
            // The shadow is the outline moved down and right by a fraction of the short side,
            // painted before the paper covers most of it.
            p.drawPath(outline.translated(side * 0.004, side * 0.006));
            // The content is still mapped onto the straight quad. Where the outline bows outwards,
            // plain paper fill shows. Where it bows inwards, the clip cuts the content off.
            if (receipt) {
                p.setBrush(paper);
                p.drawPath(outline);
                p.save();
                p.setClipPath(outline);
                drawPaper(p, content, quad);
                p.restore();
            } else {
                // Other pages have no bow, so the quad itself is their outline.
                drawPaper(p, content, quad);
            }
            if (sceneClass == SceneClass::Finger)
                paintFinger(p, rng, quad, side);
            scene.hasPage = true;
            // The corners are those of the straight quad, not of the bowed outline or the finger.
            // The visible page is the same quad cut to the frame.
            scene.corners = quad;
            scene.visiblePage = clipToConvex(quad, framePolygon(size));
        }
    }
    // Each degradation draws its chance even when it is not applied. They run in a fixed order,
    // with the JPEG round trip last.
    if (!plain) {
        if (rng.chance(0.6))
            unevenLight(scene.image, rng);
        if (rng.chance(0.3))
            castShadow(scene.image, rng);
        if (rng.chance(0.5))
            scene.image = blurred(scene.image, rng.uniform(1.5, 3.0) * side / 720);
        if (rng.chance(0.7))
            addNoise(scene.image, rng, rng.uniform(2, 7));
        if (rng.chance(0.7))
            scene.image = jpegRoundTrip(scene.image, rng.range(30, 85));
    }
    return scene;
}

double polygonArea(const QPolygonF& polygon)
{
    // The shoelace sum. Its absolute value makes the winding irrelevant, so a unit square gives 1
    // either way.
    double a = 0;
    for (int i = 0; i < polygon.size(); ++i) {
        const QPointF& p = polygon[i];
        const QPointF& n = polygon[(i + 1) % polygon.size()];
        a += p.x() * n.y() - n.x() * p.y();
    }
    return std::abs(a) / 2;
}

QPolygonF clipToConvex(const QPolygonF& subject, const QPolygonF& clip)
{
    if (subject.size() < 3 || clip.size() < 3)
        return {};
    // The clip's signed area gives its winding. orientation turns the side test so that "inside"
    // means the same for clockwise and anticlockwise clips.
    double signedArea = 0;
    for (int i = 0; i < clip.size(); ++i)
        signedArea += clip[i].x() * clip[(i + 1) % clip.size()].y() - clip[(i + 1) % clip.size()].x() * clip[i].y();
    const double orientation = signedArea >= 0 ? 1 : -1;
    QPolygonF output = subject;
    // The subject is cut by each edge of the clip in turn. Points on an edge count as inside, and
    // an empty result ends the loop early.
    for (int i = 0; i < clip.size() && !output.isEmpty(); ++i) {
        const QPointF a = clip[i], b = clip[(i + 1) % clip.size()];
        auto inside = [&](const QPointF& p) {
            return orientation * ((b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x())) >= 0;
        };
        QPolygonF input = output;
        output.clear();
        for (int j = 0; j < input.size(); ++j) {
            const QPointF cur = input[j], prev = input[(j + input.size() - 1) % input.size()];
            const bool curIn = inside(cur), prevIn = inside(prev);
            // Where an edge is crossed, d1 and d2 differ in sign or one is zero, so d1 − d2 is
            // never zero. d1 / (d1 − d2) lies in [0, 1]: with d1 = 2 and d2 = −1, the crossing is
            // two thirds of the way from prev.
            if (curIn != prevIn) {
                const double d1 = (b.x() - a.x()) * (prev.y() - a.y()) - (b.y() - a.y()) * (prev.x() - a.x());
                const double d2 = (b.x() - a.x()) * (cur.y() - a.y()) - (b.y() - a.y()) * (cur.x() - a.x());
                output << prev + (cur - prev) * (d1 / (d1 - d2));
            }
            if (curIn)
                output << cur;
        }
    }
    return output;
}

double jaccard(const QPolygonF& a, const QPolygonF& b)
{
    // Intersection over union. Two unit squares overlapping by half give 0.5 / 1.5 = 1/3. The
    // clip, b, is the polygon clipToConvex takes as its convex cutter.
    if (a.size() < 3 || b.size() < 3)
        return 0;
    const double inter = polygonArea(clipToConvex(a, b));
    const double uni = polygonArea(a) + polygonArea(b) - inter;
    // When both polygons have no area the union is zero and the result is 0.
    return uni > 0 ? inter / uni : 0;
}

} // namespace scenes

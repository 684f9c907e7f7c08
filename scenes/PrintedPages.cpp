/*
 * Paints the printed face of three kinds of paper onto a fresh RGB32 image of the given size,
 * filled first with the paper colour: rules crossing the page, a border printed just inside the
 * edge, and a till receipt. Every size, position, colour and choice is drawn from the caller's Rng
 * in a fixed order, so the same generator state always gives the same page. The shared textLine
 * turns a span into word bars, and inkColour picks mostly grey, sometimes coloured ink.
 */
#include "PrintedPages.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

namespace scenes::detail {

namespace {

// Words of print as dark bars from x0 to at most x1.
void textLine(QPainter& p, Rng& rng, QColor ink, double x0, double x1, double y, double lineH)
{
    double x = x0;
    while (x < x1) {
        const double wordW = lineH * rng.uniform(1.5, 6);
        // The first word that would cross x1 ends the line rather than being shortened, so print
        // never passes x1. The line can stop up to about 6 line heights short of x1, or stay empty
        // if the span is narrow.
        if (x + wordW > x1)
            break;
        p.fillRect(QRectF(x, y, wordW, lineH), ink);
        // With lineH 10, a 30-wide word at x 0 moves the next word to x 38.
        x += wordW + lineH * 0.8;
    }
}

QColor inkColour(Rng& rng)
{
    // Seven pages in ten get a near-black grey; the rest get one of four coloured inks, each
    // channel shifted by up to 15.
    if (rng.chance(0.7))
        return rng.grey(15, 60);
    static const QColor inks[] = {QColor(20, 40, 110), QColor(20, 80, 50), QColor(110, 30, 30), QColor(90, 60, 30)};
    return jitter(rng, inks[rng.range(0, 3)], 15);
}

} // namespace

QImage ruledContent(Rng& rng, QSize size, QColor paper)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(paper);
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width(), h = size.height();
    const QColor ink = inkColour(rng);
    const double lineH = h * rng.uniform(0.008, 0.012);
    // How far the rules stop short of the paper's edge: often not at all.
    const double gap = rng.chance(0.4) ? 0.0 : w * rng.uniform(0.005, 0.04);
    // The rule is at least 1 px thick so that it still shows on small pages.
    const double rule = std::max(1.0, w * rng.uniform(0.003, 0.009));
    // range is inclusive, so this gives four kinds; kind 3 falls to the letterhead branch.
    const int kind = rng.range(0, 3);
    if (kind == 0 || kind == 1) {
        // A table (kind 0: rows with a few columns) or a form grid (kind 1: many boxes) across the
        // whole page, down to close to its bottom edge.
        double y = h * rng.uniform(0.05, 0.12);
        // A title bar above the table, so the rules start below printed content rather than at the
        // top.
        p.fillRect(QRectF(w * 0.1, y, w * rng.uniform(0.3, 0.6), h * 0.025), ink);
        y += h * 0.05;
        const double top = y, bottom = h * rng.uniform(0.86, 0.975);
        const int rows = kind == 0 ? rng.range(6, 14) : rng.range(10, 20);
        const int cols = kind == 0 ? rng.range(2, 5) : rng.range(4, 8);
        // For example, top 100 and bottom 800 with 10 rows gives rowH 70; w 1000, gap 20 and 4
        // columns gives colW 240.
        const double rowH = (bottom - top) / rows, colW = (w - 2 * gap) / cols;
        // A filled header row in the ink or a light blue tint.
        if (rng.chance(0.6))
            p.fillRect(QRectF(gap, top, w - 2 * gap, rowH), rng.chance(0.5) ? ink : jitter(rng, QColor(190, 205, 230), 20));
        p.setPen(QPen(ink, rule, Qt::SolidLine, Qt::FlatCap));
        for (int r = 0; r <= rows; ++r)
            p.drawLine(QPointF(gap, top + r * rowH), QPointF(w - gap, top + r * rowH));
        const bool outerColumns = rng.chance(0.5);
        // With the outer columns, the lines run from c 0 to cols and box the table in; without
        // them, only the inner dividers 1 to cols-1 are drawn.
        for (int c = outerColumns ? 0 : 1; c <= (outerColumns ? cols : cols - 1); ++c)
            p.drawLine(QPointF(gap + c * colW, top), QPointF(gap + c * colW, bottom));
        // Row 0 is the header, so entries start at row 1. Each entry is at most 30% of the row
        // high.
        for (int r = 1; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                if (rng.chance(0.8))
                    p.fillRect(QRectF(gap + c * colW + colW * 0.1, top + r * rowH + rowH * 0.35, colW * rng.uniform(0.2, 0.7),
                                      std::min(lineH, rowH * 0.3)),
                               ink);
    } else if (kind == 2) {
        // Ruled paper: blue lines from edge to edge, a red margin line from top to bottom,
        // writing on some of the lines.
        const QColor blue = jitter(rng, QColor(120, 160, 215), 20);
        const double pitch = h * rng.uniform(0.028, 0.045);
        p.setPen(QPen(blue, std::max(1.0, w * rng.uniform(0.002, 0.005))));
        // Blue lines ignore the gap and always run the full width, starting 8 to 14% down.
        for (double y = h * rng.uniform(0.08, 0.14); y < h; y += pitch)
            p.drawLine(QPointF(0, y), QPointF(w, y));
        const double marginX = w * rng.uniform(0.08, 0.16);
        p.setPen(QPen(jitter(rng, QColor(220, 90, 100), 20), std::max(1.0, w * 0.004)));
        p.drawLine(QPointF(marginX, 0), QPointF(marginX, h));
        const QColor pen = jitter(rng, QColor(30, 40, 120), 20);
        // Writing rows are a pitch apart but start from their own offset. They stop at 80% of the
        // height, and the writing is 0.45 pitch high.
        for (double y = h * 0.14 + pitch * 0.3; y < h * 0.8; y += pitch)
            if (rng.chance(0.6))
                textLine(p, rng, pen, marginX + w * 0.03, w * rng.uniform(0.6, 0.95), y, pitch * 0.45);
    } else {
        // A letterhead: dark bands across the whole width at the top and the bottom, text
        // between them, a thin full-width rule under the address.
        const double band = h * rng.uniform(0.04, 0.1);
        const double topBand = h * rng.uniform(0.0, 0.04);
        p.fillRect(QRectF(gap, topBand, w - 2 * gap, band), ink);
        if (rng.chance(0.7))
            p.fillRect(QRectF(gap, h - topBand - band * rng.uniform(0.5, 1.0), w - 2 * gap, band), ink);
        double y = topBand + band + h * 0.04;
        for (int i = 0; i < 3; ++i, y += lineH * 2.2)
            textLine(p, rng, ink, w * 0.1, w * 0.5, y, lineH);
        p.setPen(QPen(ink, rule));
        // The loop leaves y below the three address lines, so the rule sits right under them.
        p.drawLine(QPointF(gap, y), QPointF(w - gap, y));
        y += h * 0.04;
        while (y < h * 0.8) {
            textLine(p, rng, ink, w * 0.1, w * rng.uniform(0.7, 0.9), y, lineH);
            y += lineH * 2.2;
        }
    }
    return page;
}

QImage framedContent(Rng& rng, QSize size, QColor paper)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(paper);
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width(), h = size.height();
    const QColor ink = inkColour(rng);
    const double inset = w * rng.uniform(0.015, 0.07);
    const double thick = std::max(1.5, w * rng.uniform(0.004, 0.016));
    const int style = rng.range(0, 2);
    // A pen is centred on the path. Shifting by width/2 puts the stroke's outer edge at `at` and
    // its inner edge at at+width. For example, at 20 and width 8 outline 24..w-24 and paint
    // 20..28.
    auto frame = [&](double at, double width) {
        p.setPen(QPen(ink, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(at + width / 2, at + width / 2, w - 2 * at - width, h - 2 * at - width));
    };
    frame(inset, thick);
    // inner follows the innermost edge of the border drawn so far; the content below starts from
    // it.
    double inner = inset + thick;
    if (style == 1) {
        // A second, thinner line inside.
        inner += w * rng.uniform(0.006, 0.015);
        frame(inner, std::max(1.0, thick * 0.4));
        inner += thick * 0.4;
    } else if (style == 2) {
        // A patterned band: a tinted fill with a diagonal hatch, closed by a thin line.
        const double band = w * rng.uniform(0.015, 0.04);
        QColor tint = ink;
        tint.setAlpha(70);
        const QRectF outer(inner, inner, w - 2 * inner, h - 2 * inner);
        QPainterPath ring;
        ring.addRect(outer);
        ring.addRect(outer.adjusted(band, band, -band, -band));
        // The odd-even rule makes the inner rectangle a hole, so only the band is tinted.
        ring.setFillRule(Qt::OddEvenFill);
        p.fillPath(ring, tint);
        p.save();
        // The diagonals span the whole picture; the clip keeps them inside the band. save/restore
        // remove the clip before the content is drawn.
        p.setClipPath(ring);
        p.setPen(QPen(ink, std::max(1.0, w * 0.002)));
        for (double d = -h; d < w + h; d += band * 0.5)
            p.drawLine(QPointF(d, 0), QPointF(d + h, h));
        p.restore();
        inner += band;
        frame(inner, std::max(1.0, thick * 0.5));
    }
    // The content: a centred title, lines of text, a seal.
    double y = inner + h * rng.uniform(0.06, 0.1);
    const double titleW = w * rng.uniform(0.35, 0.6);
    p.fillRect(QRectF((w - titleW) / 2, y, titleW, h * 0.035), ink);
    y += h * 0.09;
    const double lineH = h * rng.uniform(0.008, 0.012);
    // Text stops 20% of the height above the inner bottom edge, leaving room for the seal.
    while (y < h - inner - h * 0.2) {
        const double half = w * rng.uniform(0.2, 0.33);
        textLine(p, rng, ink, w / 2 - half, w / 2 + half, y, lineH);
        y += lineH * rng.uniform(2.2, 3.5);
    }
    if (rng.chance(0.6)) {
        QColor seal = jitter(rng, QColor(180, 40, 40), 30);
        p.setPen(QPen(seal, std::max(1.0, w * 0.006)));
        p.setBrush(Qt::NoBrush);
        const double r = w * rng.uniform(0.06, 0.1);
        // The seal is an outline circle, centred 10% of the height above the inner bottom edge.
        p.drawEllipse(QPointF(w * rng.uniform(0.6, 0.8), h - inner - h * 0.1), r, r);
    }
    return page;
}

QImage receiptContent(Rng& rng, QSize size, QColor paper)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(paper);
    QPainter p(&page);
    const double w = size.width(), h = size.height();
    // Lighter grey than inkColour gives, for faint print.
    const QColor ink = rng.grey(40, 110);
    const double margin = w * rng.uniform(0.07, 0.12);
    // A line is at least 1.5 px high, even on short images.
    const double lineH = std::max(1.5, h * rng.uniform(0.006, 0.009));
    double y = h * rng.uniform(0.03, 0.06);
    const double headW = w * rng.uniform(0.4, 0.7);
    p.fillRect(QRectF((w - headW) / 2, y, headW, lineH * 2), ink);
    y += lineH * 4;
    const double end = h * rng.uniform(0.8, 0.95);
    while (y < end) {
        if (rng.chance(0.1)) {
            // A dashed separator across the print width.
            for (double x = margin; x < w - margin; x += lineH * 1.6)
                p.fillRect(QRectF(x, y + lineH * 0.3, lineH * 0.9, lineH * 0.4), ink);
        } else {
            textLine(p, rng, ink, margin, w * rng.uniform(0.4, 0.6), y, lineH);
            const double priceW = lineH * rng.uniform(3, 5);
            // Each item has a price bar aligned right against the margin.
            p.fillRect(QRectF(w - margin - priceW, y, priceW, lineH), ink);
        }
        y += lineH * 2.1;
    }
    // The last row starts before end and is one line high, so this total bar, one line below end,
    // never overlaps it.
    p.fillRect(QRectF(margin, end + lineH, w - 2 * margin, lineH * 1.5), ink);
    return page;
}

} // namespace scenes::detail

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include "platform/vision/ColorControls.h"
#include "platform/vision/DocumentDetector.h"
#include "scenes/DocumentScenes.h"
#include "support/ScriptedRectangleDetector.h"

using plat::DocumentDetector;
using plat::RectangleDetector;
using plat::RectangleFeature;
using scenes::SceneClass;

namespace {

// The feature's corners as seen (top-left, top-right, bottom-right, bottom-left), top-down.
QPolygonF seenCorners(const RectangleFeature& f, int imageHeight)
{
    auto down = [imageHeight](QPointF p) { return QPointF(p.x(), imageHeight - p.y()); };
    return QPolygonF{down(f.topLeft), down(f.topRight), down(f.bottomRight), down(f.bottomLeft)};
}

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Saves the scene with the found outline when $WS_SCREENSHOT_DIR is set, for looking at.
void saveOutlined(const scenes::Scene& scene, const QList<RectangleFeature>& found, const QString& name)
{
    const QByteArray dir = qgetenv("WS_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QImage shot = scene.image.copy();
    QPainter p(&shot);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 200, 255), 2, Qt::DashLine));
    p.drawPolygon(scene.corners);
    if (!found.isEmpty()) {
        p.setPen(QPen(QColor(255, 40, 40), 2));
        p.drawPolygon(seenCorners(found.first(), shot.height()));
    }
    p.end();
    QDir().mkpath(QString::fromLocal8Bit(dir));
    shot.save(QDir(QString::fromLocal8Bit(dir)).filePath(name + QStringLiteral(".png")));
}

// The page of a generated scene, looked for after the contrast step the app runs before every
// search (on a search picture of `searchSize` pixels): found once, covering at least `least` of the
// true page.
void expectGeneratedPageFound(SceneClass sceneClass, std::uint32_t seed, double least, const QString& drawing,
                              int searchSize = 213)
{
    auto scene = scenes::makeScene(sceneClass, seed);
    plat::ColorControls contrast;
    contrast.contrast = 1.1;
    scene.image = contrast.apply(scene.image);
    const auto found = DocumentDetector(searchSize).featuresInImage(scene.image);
    saveOutlined(scene, found, drawing);
    ASSERT_EQ(found.size(), 1);
    EXPECT_GE(scenes::jaccard(seenCorners(found.first(), scene.image.height()), scene.visiblePage), least);
}

// A generated scene whose page is looked for at a search size.
struct GeneratedCase {
    const char* name;
    SceneClass sceneClass;
    std::uint32_t seed;
    int searchSize = 213;
};

// Each case's page found as expectGeneratedPageFound asks, drawn as `drawing` and the case's name.
void expectGeneratedPagesFound(const std::vector<GeneratedCase>& cases, double least, const QString& drawing)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", search size " + std::to_string(c.searchSize));
        expectGeneratedPageFound(c.sceneClass, c.seed, least, drawing + QLatin1Char('-') + QLatin1String(c.name), c.searchSize);
    }
}

// The placing of a sheet `paper` turned by `degrees` about its centre, put at `centre`.
QTransform placedAt(QPointF centre, double degrees, const QRectF& paper)
{
    QTransform placed;
    placed.translate(centre.x(), centre.y()).rotate(degrees).translate(-paper.width() / 2, -paper.height() / 2);
    return placed;
}

// A sheet of `paperColour` lying on a plain `surface` where `placed` puts `paper`, with `print`
// drawn on it in the paper's own coordinates.
QImage placedPaper(QSize size, QColor surface, const QTransform& placed, const QRectF& paper, QColor paperColour,
                   const std::function<void(QPainter&)>& print)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(surface);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(placed);
    p.fillRect(paper, paperColour);
    print(p);
    p.end();
    return image;
}

// One outline found at each search size, its corners within 3 px of `corners`.
void expectCornersAt(const QImage& image, const QPolygonF& corners, std::initializer_list<int> searchSizes,
                     const std::string& name, const QString& shotName = {})
{
    for (int searchSize : searchSizes) {
        SCOPED_TRACE(name + ", search size " + std::to_string(searchSize));
        const auto found = DocumentDetector(searchSize).featuresInImage(image);
        if (!shotName.isEmpty())
            saveOutlined({image, true, corners, corners}, found, QStringLiteral("%1-%2").arg(shotName).arg(searchSize));
        ASSERT_EQ(found.size(), 1);
        const QPolygonF got = seenCorners(found.first(), image.height());
        for (int i = 0; i < 4; ++i)
            EXPECT_LE(distance(got[i], corners[i]), 3.0) << "corner " << i;
    }
}

// A light quad with the given corners (as seen, top-down) on a dark ground; its sides 1→2 and 3→0
// bow outwards by `bow` pixels at their middles (inwards when negative), and dark print lines start
// `printInset` pixels inside side 3→0 when that is above zero.
QImage quadPicture(QSize size, const QPolygonF& corners, double bow = 0, double printInset = 0)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(60, 60, 60));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 240, 235));
    const QPointF centre = (corners[0] + corners[1] + corners[2] + corners[3]) / 4;
    QPainterPath outline(corners[0]);
    for (int s = 0; s < 4; ++s) {
        const QPointF a = corners[s], b = corners[(s + 1) % 4];
        QPointF out(-(b - a).y(), (b - a).x());
        out /= std::hypot(out.x(), out.y());
        if (QPointF::dotProduct(out, centre - (a + b) / 2) > 0)
            out = -out;
        const double sideBow = s % 2 == 1 ? bow : 0.0;
        for (int i = 1; i <= 64; ++i)
            outline.lineTo(a + (b - a) * (i / 64.0) + out * sideBow * std::sin(std::numbers::pi * i / 64.0));
    }
    p.drawPath(outline);
    if (printInset > 0) {
        p.setBrush(QColor(40, 40, 40));
        const QPointF down = (corners[3] - corners[0]) / 40, across = (corners[1] - corners[0]);
        const QPointF inset = across / std::hypot(across.x(), across.y()) * printInset;
        for (int line = 2; line < 38; line += 2)
            p.drawPolygon(QPolygonF{corners[0] + inset + down * line, corners[0] + inset + down * line + across * 0.5,
                                    corners[0] + inset + down * (line + 1) + across * 0.5,
                                    corners[0] + inset + down * (line + 1)});
    }
    return image;
}

// A soft grey shadow cast on a light table, its rim darker than its middle: its sides step up
// towards a lighter inside as a page's do.
QImage shadowOnLightTable(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(214, 214, 210));
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(112, 112, 110));
        p.drawPolygon(QPolygonF{{300, 140}, {760, 170}, {730, 560}, {270, 520}});
        p.setBrush(QColor(150, 150, 148));
        p.drawPolygon(QPolygonF{{318, 158}, {742, 186}, {714, 542}, {290, 504}});
    }
    // Softened as a shadow is.
    return image.scaled(size / 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A light patch the size of a sheet, turned by 20 degrees, on a dark glossy desk. Its short ends are
// cut sharply; across its long sides it fades to the desk over `soft` pixels (a window's
// reflection), or steps as a sheet's edge does where `soft` is 0. Blurred over about `blur` pixels
// as by a lens.
QImage lightPatchOnDarkDesk(QSize size, const QRectF& patch, double soft, int blur)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 28, 26));
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(placedAt(QPointF(size.width() / 2.0, size.height() / 2.0), 20, patch));
        const QColor light(175, 175, 172);
        QLinearGradient across(patch.topLeft(), patch.topRight());
        const double ramp = soft / patch.width();
        across.setColorAt(0, soft > 0 ? QColor(30, 28, 26) : light);
        across.setColorAt(ramp, light);
        across.setColorAt(1 - ramp, light);
        across.setColorAt(1, soft > 0 ? QColor(30, 28, 26) : light);
        p.fillRect(patch, across);
    }
    if (blur <= 1)
        return image;
    return image.scaled(size / blur, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// A few scenes of every class; the detector benchmark measures the larger set.
TEST(DocumentDetector, FindsThePageOnEverySurface)
{
    struct Case {
        SceneClass sceneClass;
        bool clean; // without light, shadow, blur, noise and JPEG nuisances
        double minJaccard; // against the page's part inside the frame
        double maxCornerError; // pixels; 0: the corners are outside the frame and not compared
    };
    const std::vector<Case> cases = {
        {SceneClass::Plain, true, 0.98, 2.0},          {SceneClass::Plain, false, 0.97, 4.0},
        {SceneClass::Wood, false, 0.95, 6.0},          {SceneClass::Fabric, false, 0.95, 6.0},
        {SceneClass::Desk, false, 0.95, 10.0}, // a side may run along another, lighter paper
        {SceneClass::LightSurface, false, 0.95, 6.0},  {SceneClass::Finger, false, 0.95, 6.0},
        {SceneClass::PartlyOutside, false, 0.92, 0.0},
    };
    DocumentDetector detector;
    for (const auto& c : cases) {
        for (std::uint32_t seed : {2u, 3u}) {
            const auto scene = scenes::makeScene(c.sceneClass, seed, QSize(1280, 720), c.clean);
            const QString name =
                QStringLiteral("detector-%1-%2%3").arg(scenes::className(c.sceneClass)).arg(seed).arg(c.clean ? "-clean" : "");
            SCOPED_TRACE(name.toStdString());
            const auto found = detector.featuresInImage(scene.image);
            saveOutlined(scene, found, name);
            ASSERT_EQ(found.size(), 1);
            const QPolygonF corners = seenCorners(found.first(), scene.image.height());
            EXPECT_GE(scenes::jaccard(corners, scene.visiblePage), c.minJaccard);
            for (int i = 0; i < 4 && c.maxCornerError > 0; ++i)
                EXPECT_LE(distance(corners[i], scene.corners[i]), c.maxCornerError) << "corner " << i;
        }
    }
}

// Pages that offer a wrong outline close to the right one: a printed frame just inside the paper's
// edge, a receipt whose long sides bow (its corners must stay where the sides meet, not where one
// straight line through a bowed side would put them), a dark desk with reflections. The outline
// must be the paper's.
TEST(DocumentDetector, TakesThePaperEdgeNotPrintNearItNorAStraightCutThroughABowedSide)
{
    struct Case {
        SceneClass sceneClass;
        std::uint32_t seed;
    };
    const std::vector<Case> cases = {
        {SceneClass::PrintedFrame, 3}, {SceneClass::Receipt, 2},  {SceneClass::Receipt, 3},
        {SceneClass::DarkDesk, 2},     {SceneClass::DarkDesk, 3},
    };
    DocumentDetector detector;
    for (const auto& c : cases) {
        const auto scene = scenes::makeScene(c.sceneClass, c.seed);
        const QString name = QStringLiteral("detector-%1-%2").arg(scenes::className(c.sceneClass)).arg(c.seed);
        SCOPED_TRACE(name.toStdString());
        const auto found = detector.featuresInImage(scene.image);
        saveOutlined(scene, found, name);
        ASSERT_EQ(found.size(), 1);
        const QPolygonF corners = seenCorners(found.first(), scene.image.height());
        EXPECT_GE(scenes::jaccard(corners, scene.visiblePage), 0.95);
        for (int i = 0; i < 4; ++i)
            EXPECT_LE(distance(corners[i], scene.corners[i]), 8.0) << "corner " << i;
    }
}

// Print running along the paper's edge just inside it steps far more strongly than the paper's
// own edge on a mid-grey ground: a frame a few millimetres in, a dark band across the top or the
// bottom with a margin of paper beyond it that the reduced picture blurs to a pixel or two, a
// table ruled across the page below a letterhead and its band. The outline must be the paper's at
// every search size, not the print's.
TEST(DocumentDetector, TakesThePaperEdgeRatherThanStrongerPrintJustInside)
{
    struct Case {
        const char* name;
        double frameInset; // 0: no frame
        double bandTop;
        double bandHeight; // 0: no band
        int tableRows; // ruled from the band down, 0: none
    };
    const std::vector<Case> cases = {
        {"frame close to the edge", 8, 12, 0, 0},
        {"frame further in", 26, 12, 0, 0},
        {"band below a strip of paper", 0, 12, 45, 0},
        {"band below a wider strip of paper", 0, 22, 45, 0},
        {"band above a strip of paper", 0, 560 - 22 - 45, 45, 0},
        {"table below a letterhead and its band", 0, 70, 40, 10},
    };
    const QSize size(1280, 720);
    const QRectF paper(0, 0, 420, 560);
    const QTransform placed = placedAt(QPointF(640, 360), 7, paper);
    const QPolygonF corners = placed.map(QPolygonF(paper));
    for (const auto& c : cases) {
        const QImage image = placedPaper(size, QColor(150, 150, 150), placed, paper, QColor(240, 238, 232), [&](QPainter& p) {
            if (c.frameInset > 0) {
                p.setPen(QPen(QColor(30, 30, 30), 5));
                p.drawRect(paper.adjusted(c.frameInset, c.frameInset, -c.frameInset, -c.frameInset));
            }
            if (c.bandHeight > 0)
                p.fillRect(QRectF(0, c.bandTop, paper.width(), c.bandHeight), QColor(30, 30, 30));
            p.setPen(QPen(QColor(40, 40, 40), 3));
            for (int row = 1; row <= c.tableRows; ++row) {
                const double y = c.bandTop + c.bandHeight + row * 38;
                p.drawLine(QPointF(14, y), QPointF(paper.width() - 14, y));
            }
            for (int column = 0; column <= 4 && c.tableRows > 0; ++column) {
                const double x = 14 + column * (paper.width() - 28) / 4;
                p.drawLine(QPointF(x, c.bandTop + c.bandHeight), QPointF(x, c.bandTop + c.bandHeight + c.tableRows * 38));
            }
        });
        expectCornersAt(image, corners, {160, 213, 256, 320}, c.name);
    }
}

// A printed frame a few pixels inside the paper's edge, photographed a little out of focus: the
// narrow strip of paper beyond the frame reads darker than the paper, and a light table beyond it
// passes for paper by its colour alone. The page ends where the strip steps to the surface.
TEST(DocumentDetector, TakesThePaperEdgeBeyondANarrowStripOutsideAPrintedFrame)
{
    struct Case {
        const char* name;
        QColor surface;
        double strip; // paper between the frame and the paper's edge, pixels
        double frameWidth;
    };
    const std::vector<Case> cases = {
        {"light table", QColor(218, 216, 210), 6, 10},
        {"dark wood", QColor(105, 70, 48), 4, 12},
        {"mid grey, thin frame", QColor(120, 120, 120), 3, 5},
    };
    const QSize size(1280, 720);
    const QRectF paper(0, 0, 400, 540);
    const QTransform placed = placedAt(QPointF(630, 350), -9, paper);
    const QPolygonF corners = placed.map(QPolygonF(paper));
    for (const auto& c : cases) {
        const QImage sharp = placedPaper(size, c.surface, placed, paper, QColor(238, 236, 230), [&](QPainter& p) {
            const double at = c.strip + c.frameWidth / 2;
            p.setPen(QPen(QColor(40, 70, 50), c.frameWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p.drawRect(paper.adjusted(at, at, -at, -at));
            p.fillRect(QRectF(90, 80, 220, 24), QColor(40, 70, 50));
        });
        // Out of focus by about two pixels, as the scenes are.
        const QImage image = sharp.scaled(size / 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_RGB32);
        expectCornersAt(image, corners, {160, 192, 224, 256, 320}, c.name, QStringLiteral("frame-strip"));
    }
}

// A dark band printed across the page's end right up to its edge, on a lighter surface: the
// band's inner edge is the strongest step up to the paper, yet the page ends where the band does.
// Its sides run on along the band stepping down towards the inside. A dark stripe of the surface
// lying against the page's end, running on beyond its sides, is no part of the page.
TEST(DocumentDetector, TakesThePaperEndBeyondABandPrintedUpToIt)
{
    struct Case {
        const char* name;
        QColor surface;
        QColor band;
        double bandHeight;
        bool onSurface = false; // the band a stripe of the surface just beyond the paper's end
    };
    const std::vector<Case> cases = {
        {"black band on grey", QColor(150, 150, 150), QColor(30, 30, 30), 45},
        {"thinner black band on grey", QColor(150, 150, 150), QColor(30, 30, 30), 36},
        {"navy band on a light table", QColor(200, 190, 170), QColor(25, 40, 110), 38},
        {"black band on dark wood", QColor(120, 85, 50), QColor(20, 20, 20), 40},
        {"black stripe of the surface against the page's end", QColor(150, 150, 150), QColor(30, 30, 30), 40, true},
        {"navy stripe of a light table against the page's end", QColor(200, 190, 170), QColor(25, 40, 110), 30, true},
    };
    const QSize size(1280, 720);
    const QRectF paper(0, 0, 420, 560);
    const QTransform placed = placedAt(QPointF(640, 360), 7, paper);
    const QPolygonF corners = placed.map(QPolygonF(paper));
    for (const auto& c : cases) {
        const QImage image = placedPaper(size, c.surface, placed, paper, QColor(240, 238, 232), [&](QPainter& p) {
            p.fillRect(c.onSurface ? QRectF(-2000, -c.bandHeight, 4000, c.bandHeight) : QRectF(0, 0, paper.width(), c.bandHeight),
                       c.band);
        });
        expectCornersAt(image, corners, {160, 192, 213, 256, 320}, c.name, QStringLiteral("band-to-edge"));
    }
}

// A page on a desk with a dark box a little way beyond its lower end (a generated scene), on the
// smaller search pictures: there the box's upper edge steps far more strongly than the paper's end,
// and the page's sides taken on over the desk to that edge outline a quad scoring as well as the
// page. A page on planks whose sides, taken on over the planks to the next seam beyond its end,
// outline as good a quad: the strip between the end and the seam is planks on both sides of the
// seam, which darkens the inside just by it. So too where the quad also takes a side out from a
// printed frame to the paper's edge just beyond it. Where the box's edge, or another sheet's, runs
// beyond the end at an angle, the quad closed by it holds a wedge of the desk by the page's corner,
// of the desk's own colour and hue though it passes for dim paper beside a pale page. The page ends
// where its sides do.
TEST(DocumentDetector, EndsThePageWhereItsSidesEndNotAtAStrongerEdgeBeyond)
{
    expectGeneratedPagesFound({{"160", SceneClass::Desk, 1015, 160},
                               {"192", SceneClass::Desk, 1015, 192},
                               {"planks-256", SceneClass::Wood, 1270, 256},
                               {"framed-on-planks-256", SceneClass::PrintedFrame, 1870, 256},
                               {"box-at-an-angle-160", SceneClass::Desk, 1101, 160},
                               {"box-at-an-angle-224", SceneClass::Desk, 1101, 224},
                               {"box-at-an-angle-by-a-sheet-160", SceneClass::Desk, 1214, 160},
                               {"box-and-sheet-at-an-angle-192", SceneClass::Desk, 1159, 192}},
                              0.97, QStringLiteral("detector-box-beyond-end"));
}

// Pages with a side lying nearly along the seams of planks or the stripes of a cloth (generated
// scenes), at the search sizes where that side had no line of its own: the pattern's lines, running
// on across the whole picture, filled the room for lines of that direction.
TEST(DocumentDetector, FindsASideLyingAlongThePatternOfTheSurface)
{
    expectGeneratedPagesFound(
        {
            {"wood-1151", SceneClass::Wood, 1151, 256},
            {"wood-1248", SceneClass::Wood, 1248, 256},
            {"wood-1026", SceneClass::Wood, 1026, 192},
            {"fabric-1153", SceneClass::Fabric, 1153, 192},
        },
        0.97, QStringLiteral("detector-side-along-pattern"));
}

// Pages on planks at the smallest search size, two of their sides along the seams (generated
// scenes): the seams' long lines, joined near the picture's edges, make far more quads that score
// higher on edges than the page, and are all turned down. The page is still judged among the
// quads after them, while a piece of checked cloth, whose sides run on along its stripes or cross
// them on scattered edges, is not.
TEST(DocumentDetector, FindsAPageBehindThePatternsOwnQuads)
{
    expectGeneratedPagesFound(
        {
            {"finger-1019", SceneClass::Finger, 1019, 160},
            {"finger-1191", SceneClass::Finger, 1191, 160},
        },
        0.97, QStringLiteral("detector-page-behind-pattern"));
    for (const std::uint32_t seed : {2413u, 2075u}) {
        SCOPED_TRACE("checked cloth " + std::to_string(seed));
        auto cloth = scenes::makeScene(SceneClass::NoPage, seed);
        plat::ColorControls contrast;
        contrast.contrast = 1.1;
        cloth.image = contrast.apply(cloth.image);
        const auto found = DocumentDetector().featuresInImage(cloth.image);
        saveOutlined(cloth, found, QStringLiteral("detector-page-behind-pattern-cloth-%1").arg(seed));
        EXPECT_TRUE(found.isEmpty());
    }
}

// Pages beside a surface darker than any lit paper (generated scenes): a strip of dark planks
// between two of their seams, the page's side and the picture's edge; a table's shadow running up to
// a grey page. The grain of the planks and the shadow's soft rim step by a few levels, and with the
// smaller step asked of dimly lit paper the strip passed for a page, or the shadow for more paper.
TEST(DocumentDetector, TakesThePageNotADarkSurfaceBesideIt)
{
    expectGeneratedPagesFound(
        {
            {"dark-planks-beside-the-page", SceneClass::PrintedFrame, 1882, 160},
            {"a-shadow-beside-a-grey-page", SceneClass::PrintedFrame, 1809, 213},
        },
        0.97, QStringLiteral("detector-page-beside-dark"));
}

// Pages with a shadow cast across them (generated scenes), at the search sizes where the shadow's
// border, a stronger step than the page's end in the shadow, closed the lit part as a page of its
// own. Beyond that border the paper goes on dimmed, of its own hue, with its print, and the page's
// sides run on through the shadow. A grey table beyond a page's end, darker than the paper as a
// shadow on it would be, is of another hue and no part of the page.
TEST(DocumentDetector, TakesThePageOnThroughAShadowCastAcrossIt)
{
    expectGeneratedPagesFound(
        {
            {"light-1434", SceneClass::LightSurface, 1434, 224},
            {"desk-1162", SceneClass::Desk, 1162, 160},
            {"grey-table-beyond-the-end", SceneClass::PrintedFrame, 1074, 256},
        },
        0.95, QStringLiteral("detector-through-shadow"));
}

// A table ruled from edge to edge of a page on a surface of almost the paper's brightness: its
// rules meet the paper's sides every few pixels of the reduced picture, and its outer rules run
// along them, so that those sides are broken into short pieces and no line of their own. The page
// is still found between the two sides the table does not touch, up to where they stop.
TEST(DocumentDetector, FindsSidesThatATableRunsUpTo)
{
    struct Case {
        const char* name;
        QColor surface;
        double outerRule; // the table's outer rules this far inside the paper's side; 0: none
        double rowHeight;
    };
    const std::vector<Case> cases = {
        {"rules to the edges on light grey", QColor(200, 200, 204), 0, 30},
        {"outer rules along the edges on light grey", QColor(200, 200, 204), 3, 34},
        {"outer rules along the edges on mid grey", QColor(150, 150, 152), 2, 30},
    };
    const QSize size(1280, 720);
    const QRectF paper(0, 0, 400, 540);
    const QTransform placed = placedAt(QPointF(620, 360), -9, paper);
    const QPolygonF corners = placed.map(QPolygonF(paper));
    for (const auto& c : cases) {
        const QImage image = placedPaper(size, c.surface, placed, paper, QColor(232, 234, 226), [&](QPainter& p) {
            p.setPen(QPen(QColor(50, 50, 50), 3));
            const double top = 70, bottom = paper.height() - 60;
            for (double y = top; y <= bottom; y += c.rowHeight)
                p.drawLine(QPointF(0, y), QPointF(paper.width(), y));
            for (double x : {c.outerRule, paper.width() / 3, 2 * paper.width() / 3, paper.width() - c.outerRule})
                if (x > 0 && x < paper.width())
                    p.drawLine(QPointF(x, top), QPointF(x, bottom));
            p.setPen(QPen(QColor(40, 40, 40), 6));
            for (double y = top + c.rowHeight / 2; y < bottom; y += c.rowHeight)
                p.drawLine(QPointF(20, y), QPointF(80, y));
        });
        SCOPED_TRACE(c.name);
        const auto found = DocumentDetector().featuresInImage(image);
        ASSERT_EQ(found.size(), 1);
        const QPolygonF got = seenCorners(found.first(), size.height());
        EXPECT_GE(scenes::jaccard(got, corners), 0.97);
    }
}

// Tables whose rules run up to the paper's sides on a light surface, at the search sizes where
// they used to go wrong: the edge of each rule meeting a faint side takes the place of the side's
// own edge there, and a table's outer rule a few pixels inside a side blurs into the paper beyond
// it. On the smallest search picture a line slanting across the rules can close the best quad,
// one of its corners a little outside the page, with the paper on both sides of it. The outline
// must still be the paper's, not end at a rule or such a line inside the page.
TEST(DocumentDetector, FindsATablePagesSidesWhereItsRulesMeetThem)
{
    expectGeneratedPagesFound(
        {
            {"rules-meeting-a-faint-side", SceneClass::Rules, 1112, 288},
            {"rules-meeting-a-faint-side-on-grey", SceneClass::Rules, 1264, 320},
            {"outer-rules-just-inside-both-sides", SceneClass::Rules, 1284, 256},
            {"a-side-slanting-across-the-rules", SceneClass::Rules, 1284, 160},
            {"an-end-slanting-across-the-rules", SceneClass::Rules, 1269, 160},
        },
        0.95, QStringLiteral("detector-table-sides"));
}

// Pages headed by a title over a dark band across the top (generated scenes), at the search sizes
// where an edge of the band or of a rule under it was taken for the page's end: that print outlines
// an inner rectangle with a stronger edge than the paper's, and the paper shows again beyond it up
// to its own end, on a desk, a light table, a checked cloth and planks.
TEST(DocumentDetector, TakesThePapersEndBeyondPrintAcrossTheTop)
{
    expectGeneratedPagesFound(
        {
            {"band-on-a-desk", SceneClass::Rules, 1422, 288},
            {"band-in-a-shadow", SceneClass::Rules, 1442, 160},
            {"band-on-a-light-table", SceneClass::Rules, 1059, 224},
            {"band-on-a-checked-cloth", SceneClass::Rules, 1587, 256},
            {"band-on-planks", SceneClass::Rules, 1597, 192},
        },
        0.95, QStringLiteral("detector-print-across-the-top"));
}

// A long narrow strip whose long sides bow: each corner must be where the sides meet, not where a
// straight line through a bowed side would put it (several pixels off); dark print close to a side
// must not draw the side onto it.
TEST(DocumentDetector, PutsTheCornersOfABowedStripWhereItsSidesMeet)
{
    struct Case {
        double bow; // pixels, outwards
        double printInset; // pixels; 0: no print
    };
    const std::vector<Case> cases = {{9, 0}, {-9, 0}, {0, 12}, {9, 12}};
    const QPolygonF corners{QPointF(560, 60), QPointF(740, 75), QPointF(700, 660), QPointF(520, 645)};
    DocumentDetector detector;
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("bow %1 print %2").arg(c.bow).arg(c.printInset).toStdString());
        const QImage image = quadPicture(QSize(1280, 720), corners, c.bow, c.printInset);
        const auto found = detector.featuresInImage(image);
        ASSERT_EQ(found.size(), 1);
        const QPolygonF seen = seenCorners(found.first(), image.height());
        for (int i = 0; i < 4; ++i)
            EXPECT_LE(distance(seen[i], corners[i]), 1.5) << "corner " << i;
    }
}

// A long narrow strip on planks that run across it: its short ends are too short to count as lines
// of the whole picture, and the planks fill their direction with stronger lines; they are found
// between the strip's long sides.
TEST(DocumentDetector, FindsTheShortEndsOfANarrowStripOnPlanksAcrossIt)
{
    struct Case {
        const char* name;
        QPolygonF corners;
    };
    const std::vector<Case> cases = {
        {"upright", QPolygonF{QPointF(594, 100), QPointF(726, 104), QPointF(718, 620), QPointF(586, 616)}},
        {"turned", QPolygonF{QPointF(520, 140), QPointF(640, 100), QPointF(800, 590), QPointF(680, 630)}},
    };
    DocumentDetector detector;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(1280, 720, QImage::Format_RGB32);
        {
            QPainter p(&image);
            for (int y = 0; y < image.height(); y += 40)
                p.fillRect(0, y, image.width(), 40, (y / 40) % 2 ? QColor(100, 80, 60) : QColor(85, 66, 48));
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(240, 240, 235));
            p.drawPolygon(c.corners);
        }
        const auto found = detector.featuresInImage(image);
        ASSERT_EQ(found.size(), 1);
        EXPECT_GE(scenes::jaccard(seenCorners(found.first(), image.height()), c.corners), 0.95);
    }
}

// Print running along a side a pixel or two of the reduced picture inside it: the smoothing merges
// the paper's faint step onto the table into the print's strong one, and the side shows on the
// search picture only where the print steps, with a narrow light band of paper beyond it. A
// receipt's column of prices along its long side on a light table at the smallest search size, and
// partly in a shadow, where the band between the print's edge and the paper's is only a few pixels
// wide; and a framed page whose end lies on a dark bar. Where the search leaves a receipt's long
// side on the inner edge of its column of prices, the paper's edge and the table beyond it lie
// further out than a fifth of the receipt's width. A receipt of white paper where the exposure
// clips it, on a light table at the smallest search size, has its band only a few levels above the
// table; so has a receipt whose band, less lit, steps down to its table by fewer levels than in full
// light. On a light table at the smallest search size, text blurred into the paper just inside a
// page's side can match the table's grey: the side is still a step from the paper to the table,
// not paper on both sides of a line of print (a page with text close to its sides, and one with a
// shadow across its top and text close to its foot). The outline must be the paper's, not the
// print's.
TEST(DocumentDetector, TakesThePaperEdgeBeyondPrintRunningAPixelOrTwoInsideIt)
{
    expectGeneratedPagesFound(
        {
            {"receipt-prices-along-a-long-side", SceneClass::Receipt, 1263, 160},
            {"receipt-of-clipped-white-paper-on-a-light-table", SceneClass::Receipt, 2009, 160},
            {"receipt-band-less-lit-than-full-light", SceneClass::Receipt, 1734, 160},
            {"receipt-prices-along-a-long-side-partly-in-a-shadow", SceneClass::Receipt, 1006, 224},
            {"receipt-side-on-the-prices-inner-edge-at-192", SceneClass::Receipt, 1464, 192},
            {"receipt-side-on-the-prices-inner-edge-at-224", SceneClass::Receipt, 1433, 224},
            {"frame-page-ending-on-a-dark-bar", SceneClass::PrintedFrame, 1150, 213},
            {"text-close-to-the-sides-on-a-light-table", SceneClass::LightSurface, 1348, 160},
            {"text-close-to-the-foot-below-a-shadow", SceneClass::LightSurface, 1553, 160},
        },
        0.9, QStringLiteral("detector-print-close"));
}

// A page ruled as a table on a cloth striped along its long sides: on a larger search picture the
// stripes, running the whole height of the picture, and the table's rules make more lines of the
// sides' direction, and stronger ones, than the search lists for a smaller one. The page's sides
// must still make the list.
TEST(DocumentDetector, FindsAPageAmongManyStrongerLinesOfItsSidesDirection)
{
    const QRectF paper(0, 0, 400, 540);
    const QTransform placed = placedAt(QPointF(640, 360), 2, paper);
    QImage image(1280, 720, QImage::Format_RGB32);
    image.fill(QColor(70, 60, 120));
    {
        QPainter p(&image);
        constexpr int period = 52; // of the stripes, pixels
        for (int x = period / 4; x < image.width(); x += period)
            p.fillRect(x, 0, period / 2, image.height(), QColor(130, 120, 180));
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(placed);
        p.fillRect(paper, QColor(236, 234, 226));
        p.setPen(QPen(QColor(40, 40, 40), 4));
        for (int column = 0; column <= 6; ++column) {
            const double x = 24 + column * (paper.width() - 48) / 6;
            p.drawLine(QPointF(x, 60), QPointF(x, paper.height() - 40));
        }
        for (double y = 60; y <= paper.height() - 40; y += 40)
            p.drawLine(QPointF(24, y), QPointF(paper.width() - 24, y));
    }
    expectCornersAt(image, placed.map(QPolygonF(paper)), {213, 256, 288, 320}, "striped cloth", QStringLiteral("striped-cloth"));
}

// A page running out of the picture at the bottom, with lines of text from a little above the
// frame's edge down past it, a paragraph's gap above them: the upper edge of that text, blurred
// together on a reduced picture, steps strongly from the paper, while the frame's edge, where the
// page goes on, adds nothing to a candidate's edges. The outline still runs down to the frame.
TEST(DocumentDetector, TakesAPageRunningOutOfThePictureToTheFrameNotToTextJustShortOfIt)
{
    struct Case {
        const char* name;
        double degrees;
        QColor surface;
    };
    const std::vector<Case> cases = {
        {"dark table", 3, QColor(90, 75, 78)},
        {"grey table", -4, QColor(140, 142, 146)},
    };
    constexpr double kTextAbove = 36; // pixels between the text's upper edge and the frame's bottom
    constexpr double kLineSpacing = 16, kLineHeight = 9, kMargin = 30;
    const QSize size(1280, 720);
    const QRectF paper(0, 0, 520, 900);
    for (const auto& c : cases) {
        const QTransform placed = placedAt(QPointF(640, 600), c.degrees, paper);
        const QPolygonF visible = scenes::clipToConvex(placed.map(QPolygonF(paper)), QPolygonF(QRectF(QPointF(0, 0), size)));
        // The text's upper edge in the paper's own coordinates.
        const double textTop = placed.inverted().map(QPointF(640, size.height() - kTextAbove)).y();
        const QImage image = placedPaper(size, c.surface, placed, paper, QColor(246, 232, 236), [&](QPainter& p) {
            int word = 0;
            for (double y = 60; y < paper.height() - kMargin; y += kLineSpacing) {
                if (y >= textTop - 3 * kLineSpacing && y < textTop)
                    continue;
                for (double x = kMargin; x < paper.width() - 2 * kMargin;) {
                    const double width = 20 + (word++ * 37) % 40;
                    p.fillRect(QRectF(x, y, std::min(width, paper.width() - kMargin - x), kLineHeight), QColor(35, 35, 35));
                    x += width + 8;
                }
            }
        });
        for (int searchSize : {160, 192, 213, 256, 320}) {
            SCOPED_TRACE(std::string(c.name) + ", search size " + std::to_string(searchSize));
            const auto found = DocumentDetector(searchSize).featuresInImage(image);
            saveOutlined({image, true, visible, visible}, found,
                         QStringLiteral("text-short-of-frame-%1-%2").arg(c.degrees).arg(searchSize));
            ASSERT_EQ(found.size(), 1);
            EXPECT_GE(scenes::jaccard(seenCorners(found.first(), image.height()), visible), 0.98);
        }
    }
}

// Pages whose outline on the smaller search pictures closes on the ends of rows of print (generated
// scenes): blurred together, they step from the paper as strongly as the page's own edge, and the
// quad they close outscores the page's by a little. On the full picture the paper's edge is one
// straight step all along, the ends of the rows only here and there.
TEST(DocumentDetector, TakesThePageWithCleanSidesOverAQuadClosedOnRowsOfPrint)
{
    expectGeneratedPagesFound(
        {
            {"running-out-of-the-picture-160", SceneClass::PartlyOutside, 1065, 160},
            {"ruled-256", SceneClass::Rules, 1095, 256},
        },
        0.97, QStringLiteral("detector-clean-sides-over-print"));
}

// Generated pages running out of the picture with a table's top rule across them from side to side
// and the same paper on both sides of it: on the smaller search pictures the quad closed by that
// rule outscores the paper's own outline down to the frame by more than a little. The paper going
// on just beyond the rule shows it is print, and the page is the paper round it. So does the printed
// paper beyond a row's rule, text on both sides of it, though it is no lighter than the text blurred
// in just inside.
TEST(DocumentDetector, TakesThePaperOnBeyondARuleWithThePaperOnBothSides)
{
    expectGeneratedPagesFound(
        {
            {"table-rule-across-a-page-running-out", SceneClass::PartlyOutside, 1310, 160},
            {"table-rule-across-a-page-running-out-at-192", SceneClass::PartlyOutside, 1310, 192},
            {"table-row-rule-with-text-on-both-sides", SceneClass::PartlyOutside, 1106, 160},
        },
        0.95, QStringLiteral("detector-paper-beyond-a-rule"));
}

// A framed page on a desk at the smallest search size: the quad on the printed frame's side
// outscores the paper's, and the strip of paper between the two is so narrow on the search picture
// that few of the points a wider strip is read at fall within it. The outline must be the paper's.
TEST(DocumentDetector, TakesThePaperEdgeBeyondAStripOfPaperTooNarrowForTheCoarseGrid)
{
    expectGeneratedPagesFound({{"frame-page-on-a-desk", SceneClass::PrintedFrame, 1060, 160}}, 0.95,
                              QStringLiteral("detector-narrow-paper-strip"));
}

// A light page on a white table half in shadow, the shadow's border crossing two of its sides:
// in the shadow those sides step up towards the paper, in the light the table is the lighter and
// they step down. The page is still found, and its outline is the paper's.
TEST(DocumentDetector, FindsAPageWhoseSidesRunFromShadowIntoATableLighterThanThePaper)
{
    struct Case {
        const char* name;
        QPolygonF shadow;
        QPolygonF corners;
    };
    const std::vector<Case> cases = {
        {"shadow-on-the-left", QPolygonF{QPointF(0, 0), QPointF(1100, 0), QPointF(600, 720), QPointF(0, 720)},
         QPolygonF{QPointF(400, 120), QPointF(860, 130), QPointF(850, 620), QPointF(410, 610)}},
        {"shadow-on-the-right", QPolygonF{QPointF(1280, 0), QPointF(180, 0), QPointF(680, 720), QPointF(1280, 720)},
         QPolygonF{QPointF(420, 130), QPointF(880, 120), QPointF(870, 610), QPointF(430, 620)}},
    };
    DocumentDetector detector;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(1280, 720, QImage::Format_RGB32);
        image.fill(QColor(245, 245, 245));
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(150, 150, 150));
            p.drawPolygon(c.shadow);
            p.setBrush(QColor(215, 215, 211));
            p.drawPolygon(c.corners);
        }
        const auto found = detector.featuresInImage(image);
        saveOutlined(scenes::Scene{image, true, c.corners, c.corners}, found, QStringLiteral("detector-%1").arg(c.name));
        ASSERT_EQ(found.size(), 1);
        EXPECT_GE(scenes::jaccard(seenCorners(found.first(), image.height()), c.corners), 0.97);
    }
}

// A white page on a light table with its lower end in a soft shadow across the whole picture. In
// the shadow the paper's sides and end are faint steps, dimmed with the light on paper and table
// alike, and only a long straight run of them tells them from the table's noise. The outline is the
// whole page's, not the lit part's closed by a line of print along the shadow's border.
TEST(DocumentDetector, FindsAPageWhoseEndLiesInAShadow)
{
    struct Case {
        const char* name;
        int table; // grey level
        double shade; // the light left in the shadow
    };
    const std::vector<Case> cases = {{"deep shadow", 222, 0.55}, {"shadow", 222, 0.62}, {"lighter table", 225, 0.65}};
    const QSize size(1280, 720);
    const QRectF paper(0, 0, 400, 540);
    const QTransform placed = placedAt(QPointF(640, 370), -14, paper);
    for (const auto& c : cases) {
        QImage image = placedPaper(
            size, QColor(c.table, c.table, c.table - 3), placed, paper, QColor(246, 246, 242), [](QPainter& p) {
                p.setPen(QPen(QColor(50, 50, 50), 5));
                for (int line = 0; line < 12; ++line)
                    p.drawLine(QPointF(60, 80 + line * 36), QPointF(line % 3 == 2 ? 220 : 330, 80 + line * 36));
            });
        QImage light(size, QImage::Format_RGB32);
        light.fill(Qt::white);
        {
            QPainter p(&light);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            const int left = int(255 * c.shade);
            p.setBrush(QColor(left, left, left));
            p.drawPolygon(QPolygonF{QPointF(-50, 770), QPointF(-50, 420), QPointF(1330, 360), QPointF(1330, 770)});
        }
        // Softened as a shadow's border is.
        light = light.scaled(size / 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        {
            QPainter p(&image);
            p.setCompositionMode(QPainter::CompositionMode_Multiply);
            p.drawImage(0, 0, light);
        }
        QRandomGenerator noise(5);
        for (int y = 0; y < size.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                const int n = int(noise.bounded(9)) - 4;
                const QRgb v = row[x];
                row[x] = qRgb(std::clamp(qRed(v) + n, 0, 255), std::clamp(qGreen(v) + n, 0, 255),
                              std::clamp(qBlue(v) + n, 0, 255));
            }
        }
        expectCornersAt(image, placed.map(QPolygonF(paper)), {160, 192, 213, 256}, c.name,
                        QStringLiteral("detector-end-in-shadow-%1").arg(c.table * 100 + int(c.shade * 100)));
    }
}

// A white page on a speckled light grey table only a little darker than the paper, its sides faint
// steps at every search size; in one case the table darkens towards the picture's bottom edge
// below the page. The outline is the paper's: not moved out onto the table where its lighter
// specks pass for paper, nor lost for want of a side that stands out clearly.
TEST(DocumentDetector, FindsAWhitePageOnALightTableOfNearlyItsBrightness)
{
    struct Case {
        const char* name;
        int table; // grey level
        int darkerFrom; // the row from which the table darkens towards the bottom edge; 0: it does not
    };
    const std::vector<Case> cases = {{"even table", 226, 0},
                                     {"table darkening below the page", 226, 640},
                                     {"lighter table", 232, 0},
                                     {"lightest table", 236, 0}};
    const QSize size(1280, 720);
    const QRectF paper(0, 0, 400, 520);
    const QTransform placed = placedAt(QPointF(620, 340), -4, paper);
    const QPolygonF corners = placed.map(QPolygonF(paper));
    for (const auto& c : cases) {
        QImage image(size, QImage::Format_RGB32);
        QRandomGenerator speckle(7);
        for (int y = 0; y < size.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            const int darker = c.darkerFrom > 0 ? std::max(0, y - c.darkerFrom) / 3 : 0;
            for (int x = 0; x < size.width(); ++x) {
                const int v = c.table - darker + int(speckle.bounded(13)) - 6;
                row[x] = qRgb(v, v, v + 2);
            }
        }
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setTransform(placed);
            p.fillRect(paper, QColor(252, 252, 249));
            p.setPen(QPen(QColor(40, 40, 40), 6));
            for (int line = 0; line < 12; ++line)
                p.drawLine(QPointF(50, 60 + line * 34), QPointF(line % 3 == 2 ? 220 : 340, 60 + line * 34));
        }
        expectCornersAt(image, corners, {160, 192, 213, 256}, c.name,
                        QStringLiteral("detector-faint-%1-%2").arg(c.table).arg(c.darkerFrom));
    }
}

// A page on a grey table whose edges are faint steps all round, its lines of print running along
// its ends: the end across the top is found only as the side through where the two long sides
// stop, and must count as a whole side, as the others do, when it lies on steps up towards the
// paper all along. Searched after the contrast step the app runs before every search.
TEST(DocumentDetector, FindsAFaintPageWhoseEndIsFoundOnlyBetweenItsSides)
{
    expectGeneratedPagesFound({{"print-along-the-ends", SceneClass::LightSurface, 1754}}, 0.95,
                              QStringLiteral("detector-faint-end"));
}

// A grey page on a grey table lit unevenly, its sides all faint steps. Along a stretch of one or two
// of them the paper matches the table in brightness, so no side is whole, but the paper is lighter
// than the table all round the rest of the outline; and where the paper is dimly lit, its step to
// the table is fewer levels than the same step in full light. Where text runs close along a side,
// hiding the paper just inside it on a smaller search picture, the paper along that side may be lit
// more brightly than the paper seen all round, and the table beside it too. Searched after the
// contrast step the app runs before every search.
TEST(DocumentDetector, FindsAFaintPageLighterThanTheTableOnMostOfItsOutline)
{
    expectGeneratedPagesFound(
        {
            {"top-and-left-side-fading-into-the-table", SceneClass::LightSurface, 1838},
            {"dimly-lit-paper-a-few-levels-above-the-table", SceneClass::LightSurface, 1706},
            {"text-close-along-a-side-lit-more-brightly", SceneClass::LightSurface, 1754, 192},
        },
        0.95, QStringLiteral("detector-faint-outline"));
}

// Receipts whose sides offer less than a page's usually do: along one long side the table is
// lighter than the paper (the table lit unevenly), or one short end lies in a shadow,
// where its edge's pieces point every which way, or a column of print runs so close along a long
// side on a grey table that it hides the paper just inside it and darkens much of the paper seen
// round the outline. Each is still found, after the contrast step the app runs before every search
// (where an end hardly stands out from the table, the outline may stop at the print next to it).
TEST(DocumentDetector, FindsAReceiptWithAWeakLongSideOrEnd)
{
    expectGeneratedPagesFound(
        {
            {"table-lighter-than-the-paper-beside-one-long-side", SceneClass::Receipt, 1059},
            {"one-end-in-a-shadow", SceneClass::Receipt, 1143},
            {"print-hiding-a-long-side-on-a-grey-table", SceneClass::Receipt, 1252, 256},
        },
        0.9, QStringLiteral("detector-receipt"));
}

// A receipt on planks: the stretch of planks between two of their lines, the frame's edge and the
// receipt's long side (its edge, or the print just inside it) outscores the receipt by its edges,
// with the receipt's light paper just beyond that side. The receipt is the page.
TEST(DocumentDetector, TakesAReceiptOverTheStretchOfPlanksItsLongSideCloses)
{
    expectGeneratedPagesFound(
        {
            {"planks-left-of-the-receipt", SceneClass::Receipt, 1530, 288},
            {"planks-right-of-the-receipt", SceneClass::Receipt, 1272, 288},
            {"planks-past-the-receipt-top", SceneClass::Receipt, 1555, 256},
            {"planks-closed-by-the-receipt-edge-beyond", SceneClass::Receipt, 1493, 224},
        },
        0.9, QStringLiteral("detector-receipt-on-planks"));
}

TEST(DocumentDetector, FindsNothingWhereThereIsNoPage)
{
    DocumentDetector detector;
    std::vector<int> wrongFinds;
    const int scenesTried = 16;
    for (int seed = 1; seed <= scenesTried; ++seed) {
        const auto scene = scenes::makeScene(SceneClass::NoPage, std::uint32_t(seed));
        const auto found = detector.featuresInImage(scene.image);
        saveOutlined(scene, found, QStringLiteral("detector-no-page-%1").arg(seed));
        if (!found.isEmpty())
            wrongFinds.push_back(seed);
    }
    EXPECT_EQ(wrongFinds, std::vector<int>{}) << "seeds with a wrong find, of " << scenesTried;
}

// Things on a desk that offer four sides stepping up towards a lighter inside, but are no page.
TEST(DocumentDetector, FindsNoPageInThingsThatOnlyOutlineALighterInside)
{
    struct Case {
        const char* name;
        QImage image;
        int searchSize = 213;
    };
    const std::vector<Case> cases = {
        {"shadow", shadowOnLightTable(QSize(1280, 720))},
        // Checked cloth, its stripes' edges outlining a piece of it, the check going on past them.
        {"checked cloth", scenes::makeScene(SceneClass::NoPage, 1830).image},
        {"narrow piece of checked cloth", scenes::makeScene(SceneClass::NoPage, 2314).image},
        // A slip and the stretch of desk beside it up to a shadow's edge, joined by the slip's sides.
        {"slip and a stretch of desk", scenes::makeScene(SceneClass::NoPage, 3375).image},
        // A stretch of desk between a shadow's soft edge, a keyboard's and a slip's.
        {"desk up to a shadow's edge", scenes::makeScene(SceneClass::NoPage, 3344).image},
        // Two slips joined by the sides of one, the even grey desk between them as dark as print.
        {"two slips and the desk between", scenes::makeScene(SceneClass::NoPage, 2255).image},
        // Checked cloth under a cast shadow, its plain dark bands as grey as print.
        {"checked cloth in a shadow", scenes::makeScene(SceneClass::NoPage, 3048).image},
        // Planks of dark coloured wood up to a shadow's edge, the wood's own colour taken for the
        // paper's: no paper is as dark and as coloured.
        {"wood up to a shadow's edge", scenes::makeScene(SceneClass::NoPage, 2989).image, 224},
        // A stretch of dark cloth outlined by its own pattern, its lighter bands taken for paper.
        {"dark cloth outlined by its bands", scenes::makeScene(SceneClass::NoPage, 2690).image, 160},
        // Slips lying apart, joined by sides that run on over the bare desk between them.
        {"slips joined over the desk A", scenes::makeScene(SceneClass::NoPage, 3582).image, 192},
        {"slips joined over the desk B", scenes::makeScene(SceneClass::NoPage, 4039).image, 160},
        {"slips joined over the desk C", scenes::makeScene(SceneClass::NoPage, 3250).image, 192},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", search size " + std::to_string(c.searchSize));
        const auto found = DocumentDetector(c.searchSize).featuresInImage(c.image);
        saveOutlined(scenes::Scene{c.image, false, {}, {}}, found, QStringLiteral("detector-no-page-%1").arg(c.name));
        EXPECT_TRUE(found.isEmpty());
    }
}

// A sheet's edge steps sharply, a window's reflection on a glossy desk fades in over many pixels: the
// same light patch is a page with sharp long sides, blurred a little or not, and none with soft ones.
TEST(DocumentDetector, TellsASheetsSharpEdgeFromTheSoftEdgeOfAReflection)
{
    struct Case {
        const char* name;
        double soft; // pixels over which the long sides fade in
        int blur;
        bool page;
    };
    const std::vector<Case> cases = {
        {"sharp", 0, 1, true},           {"sharp, blurred", 0, 3, true}, {"soft", 24, 1, false},
        {"soft, blurred", 24, 3, false}, {"very soft", 60, 1, false},
    };
    const QSize size(1280, 720);
    const QRectF patch(0, 0, 260, 560);
    const QPolygonF corners = placedAt(QPointF(640, 360), 20, patch).map(QPolygonF(patch));
    for (const auto& c : cases) {
        const QImage image = lightPatchOnDarkDesk(size, patch, c.soft, c.blur);
        if (c.page) {
            expectCornersAt(image, corners, {213}, c.name, QStringLiteral("detector-light-patch-%1").arg(c.blur));
            continue;
        }
        SCOPED_TRACE(c.name);
        const auto found = DocumentDetector().featuresInImage(image);
        saveOutlined(scenes::Scene{image, false, {}, {}}, found, QStringLiteral("detector-reflection-%1").arg(c.soft));
        EXPECT_TRUE(found.isEmpty());
    }
}

TEST(DocumentDetector, NamesCornersAsSeenWithTheOriginAtTheBottomLeft)
{
    // A picture taller than wide, so that a flip about the wrong axis or a swapped height shows.
    const QSize size(600, 900);
    struct Case {
        const char* name;
        QPolygonF corners; // top-left, top-right, bottom-right, bottom-left as seen, top-down
    };
    const std::vector<Case> cases = {
        {"upright", QPolygonF{QPointF(100, 150), QPointF(480, 150), QPointF(480, 700), QPointF(100, 700)}},
        {"turned right", QPolygonF{QPointF(180, 120), QPointF(520, 210), QPointF(420, 760), QPointF(90, 660)}},
        {"turned left", QPolygonF{QPointF(80, 230), QPointF(420, 120), QPointF(520, 640), QPointF(170, 760)}},
    };
    DocumentDetector detector;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = detector.featuresInImage(quadPicture(size, c.corners));
        ASSERT_EQ(found.size(), 1);
        const RectangleFeature& f = found.first();
        const QPointF expected[] = {c.corners[0], c.corners[1], c.corners[2], c.corners[3]};
        const QPointF got[] = {f.topLeft, f.topRight, f.bottomRight, f.bottomLeft};
        for (int i = 0; i < 4; ++i) {
            const QPointF ci(expected[i].x(), size.height() - expected[i].y());
            EXPECT_LE(distance(got[i], ci), 1.5) << "corner " << i << " at (" << got[i].x() << ", " << got[i].y()
                                                 << "), expected (" << ci.x() << ", " << ci.y() << ")";
        }
    }
}

TEST(DocumentDetector, ReadsEveryPixelFormatAlikeAndRejectsUnusablePictures)
{
    const QPolygonF corners{QPointF(120, 80), QPointF(520, 100), QPointF(500, 420), QPointF(110, 400)};
    const QImage picture = quadPicture(QSize(640, 480), corners);
    DocumentDetector detector;
    const auto reference = detector.featuresInImage(picture);
    ASSERT_EQ(reference.size(), 1);
    for (auto format :
         {QImage::Format_RGB888, QImage::Format_Grayscale8, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA8888}) {
        SCOPED_TRACE(int(format));
        const auto found = detector.featuresInImage(picture.convertToFormat(format));
        ASSERT_EQ(found.size(), 1);
        EXPECT_LE(distance(found.first().topLeft, reference.first().topLeft), 0.5);
        EXPECT_LE(distance(found.first().bottomRight, reference.first().bottomRight), 0.5);
    }
    QImage uniform(640, 480, QImage::Format_RGB32);
    uniform.fill(QColor(200, 200, 200));
    for (const QImage& unusable : {QImage(), QImage(8, 8, QImage::Format_RGB32), uniform})
        EXPECT_TRUE(detector.featuresInImage(unusable).isEmpty());
}

TEST(RectangleDetector, SharedDetectorCanBeReplacedByAScriptedOneAndRestored)
{
    const RectangleFeature answer{QPointF(1, 9), QPointF(9, 9), QPointF(1, 1), QPointF(9, 1)};
    auto scripted = std::make_unique<plat::ScriptedRectangleDetector>(QList<RectangleFeature>{answer});
    auto* probe = scripted.get();
    RectangleDetector::setShared(std::move(scripted));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::black);
    EXPECT_EQ(&RectangleDetector::shared(), probe);
    EXPECT_EQ(RectangleDetector::shared().featuresInImage(picture), QList<RectangleFeature>{answer});
    EXPECT_EQ(probe->searchCount(), 1);
    EXPECT_EQ(probe->lastImageSize(), QSize(40, 30));

    RectangleDetector::setShared(nullptr);
    EXPECT_NE(dynamic_cast<DocumentDetector*>(&RectangleDetector::shared()), nullptr);
}

TEST(DocumentScenes, AreTheSameForTheSameSeedAndDifferForAnother)
{
    for (auto sceneClass : scenes::allClasses()) {
        SCOPED_TRACE(scenes::className(sceneClass).toStdString());
        const auto a = scenes::makeScene(sceneClass, 7, QSize(320, 180));
        const auto b = scenes::makeScene(sceneClass, 7, QSize(320, 180));
        const auto c = scenes::makeScene(sceneClass, 8, QSize(320, 180));
        EXPECT_EQ(a.image, b.image);
        EXPECT_EQ(a.corners, b.corners);
        EXPECT_NE(a.image, c.image);
        EXPECT_EQ(a.hasPage, sceneClass != SceneClass::NoPage);
    }
}

TEST(DocumentScenes, JaccardOfPolygons)
{
    const QPolygonF square{QPointF(0, 0), QPointF(10, 0), QPointF(10, 10), QPointF(0, 10)};
    QPolygonF reversed = square;
    std::reverse(reversed.begin(), reversed.end());
    struct Case {
        const char* name;
        QPolygonF a, b;
        double expected;
    };
    const std::vector<Case> cases = {
        {"same", square, square, 1.0},
        {"opposite orientation", square, reversed, 1.0},
        {"half overlap", square, square.translated(5, 0), 50.0 / 150.0},
        {"corner overlap", square, square.translated(5, 5), 25.0 / 175.0},
        {"disjoint", square, square.translated(20, 0), 0.0},
        {"inside", square, QPolygonF{QPointF(2, 2), QPointF(7, 2), QPointF(7, 7), QPointF(2, 7)}, 25.0 / 100.0},
        {"empty", square, QPolygonF{}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(scenes::jaccard(c.a, c.b), c.expected, 1e-9);
        EXPECT_NEAR(scenes::jaccard(c.b, c.a), c.expected, 1e-9);
    }
}

// Pages with another light sheet, or a dark box, beyond part of a side (generated scenes): the
// profiles across that part see the paper going on, or ending at the other thing's far edge. A
// framed page's side must still move out from the printed frame to the paper's edge the other
// profiles agree on, and no side may be turned onto a line through that far edge and the paper's
// end along the rest of the side. Nor may a faint side on a light table be turned onto a line
// through the ends found strewn along it.
TEST(DocumentDetector, TakesThePaperEdgeWhereAnotherSheetLiesBeyondPartOfIt)
{
    expectGeneratedPagesFound(
        {
            {"sheet-beyond-the-top-and-left", SceneClass::PrintedFrame, 1148, 160},
            {"sheet-beyond-the-right", SceneClass::PrintedFrame, 1060, 256},
            {"sheet-under-the-end-by-a-finger-at-256", SceneClass::Finger, 1121, 256},
            {"sheet-and-box-beyond-the-end-at-288", SceneClass::Desk, 1387, 288},
            {"sheet-beyond-the-end-at-256", SceneClass::Desk, 1385, 256},
            {"framed-sheet-and-box-beyond-the-end-at-192", SceneClass::PrintedFrame, 1236, 192},
            {"sheet-beyond-the-top-at-224", SceneClass::Desk, 1224, 224},
            {"sheets-and-box-beyond-the-end-at-288", SceneClass::Finger, 1030, 288},
            {"faint-sides-on-a-light-table-at-288", SceneClass::LightSurface, 1091, 288},
            {"faint-side-on-a-light-table-at-192", SceneClass::LightSurface, 1190, 192},
        },
        0.97, QStringLiteral("detector-sheet-beyond-part"));
}

// Receipts seen at a slant (generated scenes): the ends of a long strip lie far apart for their
// length, and on the search picture they converge by more than a page's opposite sides may. The
// receipt is still outlined by both of its ends.
TEST(DocumentDetector, FindsAReceiptWhoseEndsConvergeMoreThanAPagesSides)
{
    expectGeneratedPagesFound(
        {
            {"ends-converging-at-160", SceneClass::Receipt, 1714, 160},
            {"ends-converging-at-256", SceneClass::Receipt, 2117, 256},
        },
        0.97, QStringLiteral("detector-receipt-ends-converging"));
}

// Receipts at search sizes where the coarse picture tilts a long side out past the paper at one
// end: the profiles across it find the paper's edge inside the side there and nowhere beyond it.
// The side must be located again at its own edge, not kept where the search left it because the
// paper's edge found does not lie outwards.
TEST(DocumentDetector, LocatesASideAgainWhereThePaperEndsInsideIt)
{
    expectGeneratedPagesFound(
        {
            {"receipt-side-tilted-out-at-192", SceneClass::Receipt, 1123, 192},
            {"receipt-side-tilted-out-at-160", SceneClass::Receipt, 1270, 160},
        },
        0.97, QStringLiteral("detector-side-tilted-out"));
}

// Pages with a printed frame near the edge, at the coarsest search size: the search's picture tilts
// a side across the paper's edge, past the paper at one end and on the frame's lines at the other.
// The profiles across the side agree on the paper's edge; the side must be taken onto it, not
// located again on the stronger frame lines within reach.
TEST(DocumentDetector, TakesASideTiltedAcrossThePaperEdgeOntoThatEdge)
{
    expectGeneratedPagesFound(
        {
            {"frame-sides-tilted-across-top-and-left", SceneClass::PrintedFrame, 1391, 160},
        },
        0.97, QStringLiteral("detector-side-tilted-across"));
}

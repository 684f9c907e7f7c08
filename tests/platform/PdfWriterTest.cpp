/*
 * Writes PDFs with PdfWriter and reads them back with poppler's pdfinfo, pdfimages and pdftoppm,
 * each run as a separate process. The fixture skips when a tool is not found and keeps its output
 * in a temporary directory. Its save helper finishes the writer and writes the result to a file.
 * The checks cover page sizes, the embedded JPEG bytes and where pictures land on rendered pages.
 * They also check refused input, which must set error() and leave the document usable, and that a
 * writer which is finished or has no pages gives nothing.
 */
#include <gtest/gtest.h>

#include <limits>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "QuadrantPicture.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/PdfWriter.h"

namespace {

using plat::PdfWriter;
namespace codec = plat::ImageCodec;

// At the default 10 dpi of render this sheet comes out at about 165 × 234 pixels.
const QSizeF kSheet(1190, 1684); // an A4 sheet at twice its size in points

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Progressive scans at quality 85, so that the writer is also given a JPEG that is not baseline.
QByteArray progressiveJpeg(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.setQuality(85);
    writer.write(image);
    return data;
}

// The written PDF is read back with the poppler tools, run as separate processes.
class PdfWriterReadBack : public testing::Test {
protected:
    void SetUp() override
    {
        // Each tool is looked up on the PATH; missing any one skips the test rather than failing
        // it.
        for (const char* tool : {"pdfinfo", "pdfimages", "pdftoppm"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is missing: install poppler-utils (scripts/setup) to read the PDFs back";
        ASSERT_TRUE(dir.isValid());
    }

    // Finishes the writer and saves the document; the path, or an empty text on failure.
    QString save(PdfWriter& writer, const QString& name = QStringLiteral("out.pdf"))
    {
        // finish is called once only, since a finished writer gives nullopt on a second call.
        const std::optional<QByteArray> pdf = writer.finish();
        EXPECT_TRUE(pdf.has_value()) << qPrintable(writer.error());
        if (!pdf)
            return {};
        EXPECT_TRUE(pdf->startsWith("%PDF-"));
        const QString path = dir.filePath(name);
        QFile file(path);
        // The write must also be complete; a short write fails the test.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(*pdf) == pdf->size());
        return path;
    }

    // Runs the tool and gives what it printed; fails the test when it does not exit cleanly.
    static QString run(const QString& tool, const QStringList& arguments)
    {
        QProcess process;
        process.start(tool, arguments);
        // False after 60 seconds without exit, which the expectation then reports with the tool's
        // error output.
        const bool finished = process.waitForFinished(60000);
        EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            << qPrintable(tool) << " " << qPrintable(arguments.join(QLatin1Char(' '))) << ": "
            << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // "page width height enc" of every image that pdfimages lists, in the document's order.
    static QStringList listedImages(const QString& pdf)
    {
        // The first two lines are headings. Fields 0, 3, 4, 5 and 8 of each row are kept, which
        // the expectations read as page, width, height, colour and encoding.
        const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'));
        QStringList images;
        for (const QString& line : lines.mid(2)) { // after the heading and its rule
            const QStringList f = line.simplified().split(QLatin1Char(' '));
            // Shorter lines, such as the empty line after the last row, are skipped.
            if (f.size() >= 9)
                images << QStringList{f[0], f[3], f[4], f[5], f[8]}.join(QLatin1Char(' '));
        }
        return images;
    }

    // Page n rendered at the resolution (pixels per inch).
    QImage render(const QString& pdf, int page, int dpi = 10)
    {
        // The page and dpi in the name keep renders of different pages or resolutions from
        // overwriting each other.
        const QString prefix = dir.filePath(QStringLiteral("page%1-%2").arg(page).arg(dpi));
        // -singlefile gives the output no page number suffix, so the file is exactly prefix.png.
        run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), QStringLiteral("-f"), QString::number(page),
             QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"), pdf, prefix});
        // A null image when pdftoppm wrote nothing, which callers check.
        return QImage(prefix + QStringLiteral(".png"));
    }

    QTemporaryDir dir;
};

TEST_F(PdfWriterReadBack, PagesHaveTheirSizeAndHoldTheJpegBytesAsTheyWereDrawn)
{
    const std::vector<QByteArray> jpegs = {
        codec::encodeJpeg(quadrants::picture(300, 400), 0.9), // portrait 3:4
        progressiveJpeg(quadrants::picture(200, 100)), // progressive
        codec::encodeJpeg(quadrants::picture(64, 64).convertToFormat(QImage::Format_Grayscale8), 1.0), // grey
    };
    PdfWriter writer;
    for (const QByteArray& jpeg : jpegs) {
        // Each JPEG gets its own page, covering the whole sheet.
        ASSERT_TRUE(writer.beginPage(kSheet)) << qPrintable(writer.error());
        ASSERT_TRUE(writer.drawJpeg(jpeg, QRectF(QPointF(0, 0), kSheet))) << qPrintable(writer.error());
    }
    EXPECT_EQ(writer.pageCount(), 3);
    const QString pdf = save(writer);
    ASSERT_FALSE(pdf.isEmpty());

    // With a page range, pdfinfo prints a size line for each page in it.
    const QString info = run(QStringLiteral("pdfinfo"),
                             {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("3"), pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << qPrintable(info);
    // Every page keeps the size passed to beginPage.
    for (int page = 1; page <= 3; ++page)
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page\\s+%1 size:\\s+1190 x 1684 pts").arg(page))))
            << qPrintable(info);

    EXPECT_EQ(listedImages(pdf),
              QStringList({QStringLiteral("1 300 400 rgb jpeg"), QStringLiteral("2 200 100 rgb jpeg"),
                           QStringLiteral("3 64 64 gray jpeg")}));
    // pdfimages -j writes a JPEG stream out as the file it holds.
    const QString prefix = dir.filePath(QStringLiteral("embedded"));
    // Files are named prefix-000.jpg, prefix-001.jpg and so on in document order, as the
    // three-digit zero-padded number below builds.
    run(QStringLiteral("pdfimages"), {QStringLiteral("-j"), pdf, prefix});
    for (int i = 0; i < int(jpegs.size()); ++i) {
        SCOPED_TRACE(i);
        const QByteArray extracted = readFile(prefix + QStringLiteral("-%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        EXPECT_EQ(extracted.size(), jpegs[size_t(i)].size());
        // Equal bytes show the JPEG data is embedded as given, without decoding or re-encoding.
        EXPECT_TRUE(extracted == jpegs[size_t(i)]);
    }
}

TEST_F(PdfWriterReadBack, PicturesAreStretchedOverTheirRectangleMeasuredFromTheTopLeft)
{
    const QByteArray portrait = codec::encodeJpeg(quadrants::picture(300, 400), 0.9);
    // Rectangles are in page points from the top-left corner, with y going down the page.
    struct Case {
        const char* name;
        QRectF rect;
        // Points of the page (fractions of its width and height) and the colour expected there.
        std::vector<std::tuple<double, double, QRgb>> samples;
    };
    // The colour of page that no picture covers.
    constexpr QRgb white = 0xFFFFFFFF;
    // The 3:4 picture is stretched to each rectangle's shape, so samples are placed by fractions
    // of the rectangle. In the band, x from 10 % to 90 % and y from 75 % to 95 % of the page, page
    // y 0.8 is a quarter of the way down the band, inside the top half, and 0.9 is three quarters
    // down, inside the bottom half.
    const std::vector<Case> cases = {
        {"over the whole page",
         QRectF(QPointF(0, 0), kSheet),
         {{0.25, 0.25, quadrants::kTopLeft},
          {0.75, 0.25, quadrants::kTopRight},
          {0.25, 0.75, quadrants::kBottomLeft},
          {0.75, 0.75, quadrants::kBottomRight},
          {0.02, 0.02, quadrants::kTopLeft},
          {0.98, 0.98, quadrants::kBottomRight}}},
        {"over the top-left quarter",
         QRectF(0, 0, 595, 842),
         {{0.125, 0.125, quadrants::kTopLeft},
          {0.375, 0.125, quadrants::kTopRight},
          {0.125, 0.375, quadrants::kBottomLeft},
          {0.375, 0.375, quadrants::kBottomRight},
          {0.75, 0.25, white},
          {0.25, 0.75, white},
          {0.75, 0.75, white}}},
        {"a wide band low on the page",
         QRectF(119, 1263, 952, 337.6), // x 10 % to 90 %, y 75 % to 95 %
         {{0.3, 0.8, quadrants::kTopLeft},
          {0.7, 0.8, quadrants::kTopRight},
          {0.3, 0.9, quadrants::kBottomLeft},
          {0.7, 0.9, quadrants::kBottomRight},
          {0.5, 0.5, white},
          {0.05, 0.85, white},
          {0.5, 0.98, white}}},
    };
    PdfWriter writer;
    for (const Case& c : cases) {
        ASSERT_TRUE(writer.beginPage(kSheet));
        ASSERT_TRUE(writer.drawJpeg(portrait, c.rect)) << qPrintable(writer.error());
    }
    const QString pdf = save(writer);
    ASSERT_FALSE(pdf.isEmpty());

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QImage page = render(pdf, int(i) + 1);
        ASSERT_FALSE(page.isNull());
        // 1190 points at 10 per 72 points makes about 165.3 pixels, allowed to be off by one for
        // rounding.
        EXPECT_NEAR(page.width(), 1190.0 / 72 * 10, 1);
        EXPECT_NEAR(page.height(), 1684.0 / 72 * 10, 1);
        // Colours are compared loosely, since JPEG coding and rasterising both shift them a
        // little.
        for (const auto& [fx, fy, colour] : cases[i].samples)
            EXPECT_TRUE(quadrants::near(quadrants::at(page, fx, fy), colour, 24)) << "at " << fx << ", " << fy;
    }

    // A larger rendering of the first page, for people to look at.
    const QByteArray shots = qgetenv("WS_SCREENSHOT_DIR");
    // Only when the variable names a directory, and at 30 dpi so the picture is large enough to
    // inspect.
    if (!shots.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(shots));
        render(pdf, 1, 30).save(QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("pdf-page.png")));
    }
}

TEST_F(PdfWriterReadBack, DataThatIsNoUsableJpegIsRefusedAndTheDocumentGoesOn)
{
    const QByteArray good = codec::encodeJpeg(quadrants::picture(40, 30), 0.9);
    QByteArray lossless = good;
    // The byte after the first occurrence of that two-byte sequence is replaced, making the copy
    // the "a lossless JPEG" case below.
    lossless[lossless.indexOf("\xFF\xC0") + 1] = char(0xC3);
    // The cut case keeps the bytes up to midway between the second marker and the end: with the
    // marker at 600 of 2000 bytes it keeps 1300.
    const std::vector<std::pair<const char*, QByteArray>> bad = {
        {"no data", QByteArray()},
        {"text", QByteArray("%PDF-1.4 not a picture")},
        {"PNG", codec::encodePng(quadrants::picture(40, 30))},
        {"a JPEG start marker and garbage", QByteArray("\xFF\xD8\xFF\xE0\x00\x02\xFF\xC0\x00")},
        {"a JPEG cut halfway through its picture data", good.left((good.indexOf("\xFF\xDA") + good.size()) / 2)},
        {"a lossless JPEG", lossless},
    };
    PdfWriter writer;
    // There is no page yet, so drawing is refused even for good data.
    EXPECT_FALSE(writer.drawJpeg(good, QRectF(0, 0, 10, 10))); // no page yet
    EXPECT_FALSE(writer.error().isEmpty());
    ASSERT_TRUE(writer.beginPage(kSheet));
    for (const auto& [name, data] : bad) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(writer.drawJpeg(data, QRectF(0, 0, 100, 100)));
        EXPECT_FALSE(writer.error().isEmpty());
    }
    // A NaN width is refused, like a bad page size.
    EXPECT_FALSE(writer.drawJpeg(good, QRectF(0, 0, std::numeric_limits<qreal>::quiet_NaN(), 10)));
    // After all the refusals the same page still takes a good picture.
    EXPECT_TRUE(writer.drawJpeg(good, QRectF(10, 10, 100, 100))) << qPrintable(writer.error());

    // The refused drawings left nothing behind, so one image is listed.
    const QString pdf = save(writer);
    ASSERT_FALSE(pdf.isEmpty());
    // Only the good picture is in the document.
    EXPECT_EQ(listedImages(pdf), QStringList{QStringLiteral("1 40 30 rgb jpeg")});
}

TEST_F(PdfWriterReadBack, PageSizesOutsideWhatAPdfAllowsAreRefused)
{
    PdfWriter writer;
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    // Refused: zero, negative and NaN sizes, a side below 3 points (2.9) and one above 14400
    // (14401).
    for (const QSizeF& size : {QSizeF(0, 0), QSizeF(-10, 100), QSizeF(nan, 100), QSizeF(100, 2.9), QSizeF(14401, 100)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        EXPECT_FALSE(writer.beginPage(size));
        EXPECT_FALSE(writer.error().isEmpty());
    }
    // A refused beginPage adds no page.
    EXPECT_EQ(writer.pageCount(), 0);
    // The bounds themselves, 3 and 14400, are accepted, and fractional sizes are kept as given.
    EXPECT_TRUE(writer.beginPage(QSizeF(3, 3)));
    EXPECT_TRUE(writer.beginPage(QSizeF(14400, 595.5)));
    EXPECT_EQ(writer.pageCount(), 2);

    const QString pdf = save(writer);
    ASSERT_FALSE(pdf.isEmpty());
    const QString info = run(QStringLiteral("pdfinfo"),
                             {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("2"), pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page\\s+1 size:\\s+3 x 3 pts")))) << qPrintable(info);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page\\s+2 size:\\s+14400 x 595.5 pts")))) << qPrintable(info);
}

TEST(PdfWriter, ADocumentWithoutPagesGivesNothing)
{
    PdfWriter writer;
    // A document needs at least one page; without one there is no output and error() says why.
    EXPECT_EQ(writer.finish(), std::nullopt);
    EXPECT_FALSE(writer.error().isEmpty());
}

TEST(PdfWriter, AFinishedWriterTakesNothingMore)
{
    PdfWriter writer;
    ASSERT_TRUE(writer.beginPage(kSheet));
    // The first finish succeeds; after that every call fails, and the page count stays at what was
    // finished.
    ASSERT_TRUE(writer.finish().has_value());
    EXPECT_FALSE(writer.beginPage(kSheet));
    EXPECT_FALSE(writer.drawJpeg(codec::encodeJpeg(quadrants::picture(8, 8), 1.0), QRectF(0, 0, 8, 8)));
    EXPECT_EQ(writer.finish(), std::nullopt);
    EXPECT_FALSE(writer.error().isEmpty());
    EXPECT_EQ(writer.pageCount(), 1);
}

} // namespace

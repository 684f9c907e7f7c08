/*
 * Builds PDFs from pictures stored under order A100 and checks them with the pdfinfo, pdfimages
 * and pdftoppm command-line tools. Each test saves pictures with SaveImageBigAndSmal or writes raw
 * bytes into the store, calls createPDFFromImgs, and writes the result to a temporary file with
 * pdfFile. It then reads the page count, page sizes, image list, JPEG streams or a rendered page
 * back through runTool. The fixture empties the store before and after every test, so no test sees
 * another's pictures. The rules checked are: one 1190 x 1684-point page per listed name in list
 * order, stored JPEGs embedded unchanged, pictures stretched over the whole page, pictures that
 * are too large or carry an orientation tag re-encoded, and any bad page failing the whole
 * document with a reason.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "PageStoreSupport.h"
#include "Tools/HlUDIDTools.h"
#include "platform/graphics/ImageCodec.h"
#include "support/TestEnvironment.h"

namespace {

using app::HlUDIDTools;
using namespace pagestoretest;

// Page size in PDF points (1/72 inch) that every composed page must have. Rendered at d dpi, a
// page is 1190·d/72 by 1684·d/72 pixels.
const QSize kPagePoints(1190, 1684);

// A page as a phone would photograph it: white paper, a heading and lines of text.
QImage documentPicture(QSize size, int number, QColor accent)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The band height and font size scale with the picture, so every size gets the same layout.
    // For 600 x 800 the band is 66 px high and the heading 50 px.
    painter.fillRect(QRect(0, 0, size.width(), size.height() / 12), accent);
    QFont font = painter.font();
    font.setPixelSize(size.height() / 16);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, size.height() / 10, size.width(), size.height() / 8), Qt::AlignCenter,
                     QStringLiteral("维修委托书 第 %1 页").arg(number));
    // Twelve bars start a quarter of the way down. For 600 x 800 they start at y = 200, step by
    // line·800/18 (44, 88 … 488), are 13 px high and take widths of 360, 420 and 480 px in turn.
    for (int line = 0; line < 12; ++line) {
        const int y = size.height() / 4 + line * size.height() / 18;
        painter.fillRect(QRect(size.width() / 10, y, size.width() * (6 + line % 3) / 10, size.height() / 60), Qt::darkGray);
    }
    return image;
}

// The program's output, or a failed test when it is missing or fails.
QByteArray runTool(const QString& program, const QStringList& arguments)
{
    // Failures here are non-fatal and return empty output, so callers parse nothing: pageCount
    // gives -1 and the list helpers give empty lists, which the callers' own count checks then
    // report.
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        ADD_FAILURE() << program.toStdString() << " is missing (poppler-utils; scripts/setup installs it)";
        return {};
    }
    QProcess process;
    process.start(path, arguments);
    // Waits up to 60 s. A timeout, a crash or a non-zero exit code all count as failure, and the
    // message carries the tool's stderr.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

// One line of "pdfimages -list": the page it is on, its size in pixels and its encoding.
struct PdfImage {
    int page;
    QSize size;
    QString encoding;
};

class PdfCompositionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Emptying the store here keeps pictures from earlier tests out of the pages, and TearDown
        // empties it again. The temporary working directory must exist before any helper writes
        // into it.
        HlUDIDTools::deleteDocumentImages();
        ASSERT_TRUE(work_.isValid());
    }
    void TearDown() override
    {
        HlUDIDTools::deleteDocumentImages();
        // Removes the folder that the symbolic-link case creates outside the store.
        QDir(documents() + "/outside").removeRecursively();
    }

    QString pdfFile(const QByteArray& pdf)
    {
        // Every call writes the same composed.pdf. The previous file is removed first so that none
        // of the previous PDF remains.
        const QString path = work_.filePath(QStringLiteral("composed.pdf"));
        QFile::remove(path);
        writeFile(path, pdf);
        return path;
    }

    int pageCount(const QString& pdf)
    {
        // Reads the "Pages:" line of pdfinfo, or returns -1 when the line is missing, for example
        // because pdfinfo failed.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(runTool("pdfinfo", {pdf}));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    // The size of every page as the reader reports it.
    QStringList pageSizes(const QString& pdf, int pages)
    {
        // Given a page range, pdfinfo prints one "Page N size: W x H pts" line per page, and the
        // "W x H" part of each is captured.
        const QString info = runTool("pdfinfo", {"-f", "1", "-l", QString::number(pages), pdf});
        QStringList sizes;
        QRegularExpressionMatchIterator it =
            QRegularExpression(QStringLiteral("Page\\s+\\d+ size:\\s+(.*) pts")).globalMatch(info);
        while (it.hasNext())
            sizes << it.next().captured(1);
        return sizes;
    }

    std::vector<PdfImage> images(const QString& pdf)
    {
        std::vector<PdfImage> list;
        const QStringList lines = QString::fromUtf8(runTool("pdfimages", {"-list", pdf})).split('\n', Qt::SkipEmptyParts);
        for (const QString& line : lines.mid(2)) { // two lines of headings
            // simplified collapses the column padding so the fields split on single spaces. The
            // pdfimages -list columns are page, num, type, width, height, color, comp, bpc, enc …,
            // so fields 0, 3, 4 and 8 are taken and shorter lines are skipped.
            const QStringList f = line.simplified().split(' ');
            if (f.size() >= 10)
                list.push_back({f[0].toInt(), QSize(f[3].toInt(), f[4].toInt()), f[8]});
        }
        return list;
    }

    // The JPEG streams of the document as files, in page order.
    std::vector<QByteArray> extractedJpegs(const QString& pdf)
    {
        const QString prefix = work_.filePath(QStringLiteral("extracted"));
        // -j writes each JPEG stream unchanged as a file named after the prefix. Sorting the names
        // then gives the order of the images in the document.
        runTool("pdfimages", {"-j", pdf, prefix});
        std::vector<QByteArray> files;
        for (const QString& name : QDir(work_.path()).entryList({"extracted-*"}, QDir::Files, QDir::Name)) {
            files.push_back(readFile(work_.filePath(name)));
            // Each file is deleted once read, so a later call in the same test sees only its own
            // images.
            QFile::remove(work_.filePath(name));
        }
        return files;
    }

    QImage renderPage(const QString& pdf, int page, int dpi)
    {
        const QString prefix = work_.filePath(QStringLiteral("page"));
        // -singlefile makes pdftoppm write prefix.png with no page-number suffix, which is the
        // name loaded below. A null image means rendering failed.
        runTool("pdftoppm",
                {"-f", QString::number(page), "-l", QString::number(page), "-r", QString::number(dpi), "-png", "-singlefile", pdf,
                 prefix});
        return QImage(prefix + ".png");
    }

    QTemporaryDir work_;
    // Held for the fixture's lifetime, so the "iphone" screen profile is in force for every test
    // in this file.
    testenv::ScreenProfileScope screen_{QStringLiteral("iphone")};
};

TEST_F(PdfCompositionTest, OnePagePerNameInOrderWithTheStoredJpegsByteForByte)
{
    // Three pictures of different sizes and colours, so a page taken from the wrong picture shows
    // up in the size and byte checks.
    const std::vector<std::pair<QString, QImage>> pages = {
        {"1700000000001", documentPicture({600, 800}, 1, QColor(200, 40, 40))},
        {"1700000000002", documentPicture({640, 800}, 2, QColor(40, 160, 60))},
        {"1700000000003", documentPicture({300, 420}, 3, QColor(40, 70, 200))},
    };
    for (const auto& [name, picture] : pages)
        ASSERT_TRUE(HlUDIDTools::SaveImageBigAndSmal(plat::Image(picture), "A100", name));
    // Despite the .png name, the _big file holds the JPEG bytes that the PDF must embed unchanged.
    auto stored = [](const QString& name) { return readFile(store() + "/A100/" + name + "_big.png"); };

    struct Case {
        const char* name;
        QStringList names;
    };
    const std::vector<Case> cases = {
        {"in the list's order, not the capture order", {"1700000000002", "1700000000001", "1700000000003"}},
        {"duplicates make a page each", {"1700000000003", "1700000000003"}},
        {"one page", {"1700000000001"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded with a non-empty value, so the isEmpty check below proves that createPDFFromImgs
        // clears the reason on success.
        QString reason = "unchanged";
        const std::optional<QByteArray> pdf = HlUDIDTools::createPDFFromImgs(c.names, "A100", &reason);
        ASSERT_TRUE(pdf) << reason.toStdString();
        EXPECT_TRUE(reason.isEmpty());
        ASSERT_TRUE(pdf->startsWith("%PDF-"));
        const QString file = pdfFile(*pdf);

        // Duplicates count: {"3", "3"} must give two pages and two images.
        EXPECT_EQ(pageCount(file), c.names.size());
        EXPECT_EQ(pageSizes(file, int(c.names.size())), QStringList(c.names.size(), QStringLiteral("1190 x 1684")));
        const std::vector<PdfImage> list = images(file);
        ASSERT_EQ(list.size(), size_t(c.names.size()));
        const std::vector<QByteArray> jpegs = extractedJpegs(file);
        ASSERT_EQ(jpegs.size(), size_t(c.names.size()));
        for (qsizetype i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(list[size_t(i)].page, i + 1);
            EXPECT_EQ(list[size_t(i)].encoding, "jpeg");
            // The embedded image keeps the stored picture's pixel size, and the next line requires
            // the extracted stream to equal the stored file byte for byte, so nothing is
            // re-encoded.
            EXPECT_EQ(list[size_t(i)].size, plat::ImageCodec::decode(stored(c.names[i])).pixels().size());
            EXPECT_TRUE(jpegs[size_t(i)] == stored(c.names[i])) << "page " << i + 1 << " is not the stored JPEG";
        }
    }

    // A look at the first page of a composed three-page document.
    const QString file = pdfFile(*HlUDIDTools::createPDFFromImgs({"1700000000001", "1700000000002", "1700000000003"}, "A100"));
    // At 36 dpi the page renders at about 595 x 842 pixels. It is saved only when
    // WS_SCREENSHOT_DIR is set, so the check here is only that it renders.
    const QImage first = renderPage(file, 1, 36);
    ASSERT_FALSE(first.isNull());
    const QByteArray shots = qgetenv("WS_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(shots));
        first.save(QString::fromLocal8Bit(shots) + "/composed-page1.png");
    }
}

TEST_F(PdfCompositionTest, ThePictureIsStretchedUprightOverTheWholePage)
{
    // A 3:4 picture on a page of about 1:1.415: fitted, it would leave white bands.
    const QSize size(300, 400);
    // The four colours of the 300 x 400 picture meet at (150, 200), so where they land on the page
    // shows how the picture was scaled.
    ASSERT_TRUE(HlUDIDTools::SaveImageBigAndSmal(plat::Image(quadrantPicture(size, {150, 200})), "A100", "1"));
    const std::optional<QByteArray> pdf = HlUDIDTools::createPDFFromImgs({"1"}, "A100");
    ASSERT_TRUE(pdf);
    const QImage page = renderPage(pdfFile(*pdf), 1, 18);
    ASSERT_FALSE(page.isNull());
    // At 18 dpi the page is 1190·18/72 = 297.5 by 1684·18/72 = 421 pixels. The tolerance of 1
    // allows for rounding.
    EXPECT_NEAR(page.width(), kPagePoints.width() * 18 / 72, 1);
    EXPECT_NEAR(page.height(), kPagePoints.height() * 18 / 72, 1);

    const Quadrants q;
    // Corners are sampled 1–2 px in from the edge. A picture fitted by width would leave white
    // bands of about 12 px at top and bottom at this resolution, so the corner samples would be
    // white.
    const int w = page.width();
    const int h = page.height();
    const struct {
        QPoint at;
        QColor expected;
    } samples[] = {
        {{1, 1}, q.topLeft},
        {{w - 2, 1}, q.topRight},
        {{1, h - 2}, q.bottomLeft},
        {{w - 2, h - 2}, q.bottomRight},
        // The colours meet in the middle of the page both ways.
        {{w * 47 / 100, h * 47 / 100}, q.topLeft},
        {{w * 53 / 100, h * 47 / 100}, q.topRight},
        {{w * 47 / 100, h * 53 / 100}, q.bottomLeft},
        {{w * 53 / 100, h * 53 / 100}, q.bottomRight},
    };
    for (const auto& s : samples) {
        const QColor seen = page.pixelColor(s.at);
        // The tolerance of 20 passed to near allows for smoothing by the renderer.
        EXPECT_TRUE(near(seen, s.expected, 20)) << s.at.x() << "," << s.at.y() << " " << describe(seen).toStdString();
    }
}

TEST_F(PdfCompositionTest, APictureOverTheCapIsCappedAndAnUnturnedCopyOfATurnedOneIsDrawn)
{
    // Bytes a store of an earlier version might hold: a picture over the cap and one with an
    // orientation tag; both next to a page within the cap.
    ASSERT_TRUE(HlUDIDTools::SaveImageBigAndSmal(plat::Image(documentPicture({300, 400}, 1, Qt::red)), "A100", "1"));
    const QImage noise = noisyPicture({1000, 1000}, 3);
    // Noise at quality 1.0 hardly compresses, so the 1000 x 1000 picture goes over 800000 bytes,
    // which the next line asserts before the test relies on it.
    const QByteArray large = plat::ImageCodec::encodeJpeg(noise, 1.0);
    ASSERT_GT(large.size(), 800000);
    writeFile(store() + "/A100/2_big.png", large);

    // A 40 x 20 picture stored with the tag "turn a quarter clockwise to view": 20 x 40 upright.
    QByteArray turned = plat::ImageCodec::encodeJpeg(quadrantPicture({40, 20}, {20, 10}), 1.0);
    const QByteArray exif = QByteArray::fromHex("FFE10022"
                                                "457869660000"
                                                "4D4D002A00000008"
                                                "0001"
                                                "011200030000000100060000"
                                                "00000000");
    // The block is inserted at offset 2, right after the JPEG start-of-image marker. The next line
    // confirms the decoder applies it by reporting 20 x 40.
    turned.insert(2, exif);
    ASSERT_EQ(plat::ImageCodec::decode(turned).pixels().size(), QSize(20, 40));
    writeFile(store() + "/A100/3_big.png", turned);

    const std::optional<QByteArray> pdf = HlUDIDTools::createPDFFromImgs({"1", "2", "3"}, "A100");
    ASSERT_TRUE(pdf);
    const QString file = pdfFile(*pdf);
    const std::vector<QByteArray> jpegs = extractedJpegs(file);
    ASSERT_EQ(jpegs.size(), 3u);
    // Page 1 is within the cap and is embedded unchanged.
    EXPECT_TRUE(jpegs[0] == readFile(store() + "/A100/1_big.png"));
    EXPECT_LE(jpegs[1].size(), 800000);
    // Page 2 must be exactly what compressOriginalImage makes from the decoded pixels with 800. It
    // keeps 1000 x 1000 pixels (checked below), so the cap lowers the byte count, not the
    // resolution.
    EXPECT_TRUE(jpegs[1] == HlUDIDTools::compressOriginalImage(plat::ImageCodec::decode(large).pixels(), 800));
    const std::vector<PdfImage> list = images(file);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].size, QSize(1000, 1000));
    // Page 3 is 20 x 40, the upright size, so the PDF holds a re-encoded upright copy rather than
    // the tagged bytes.
    EXPECT_EQ(list[2].size, QSize(20, 40));
}

TEST_F(PdfCompositionTest, NothingForAnEmptyList)
{
    ASSERT_TRUE(HlUDIDTools::SaveImageBigAndSmal(plat::Image(solidPicture({20, 20}, Qt::gray)), "A100", "1"));
    QString reason;
    // An empty list fails with a reason even though the order has a picture; the order's stored
    // pictures are not used in its place.
    EXPECT_FALSE(HlUDIDTools::createPDFFromImgs({}, "A100", &reason));
    EXPECT_FALSE(reason.isEmpty());
}

struct BrokenPage {
    const char* name;
    std::function<void()> damage; // done to page "2" of order A100 after the names were taken
    // The order passed to createPDFFromImgs. The names themselves always come from A100.
    QString group;
    QString mentioned; // what the reason names
};

TEST_F(PdfCompositionTest, AMissingOrDamagedPictureFailsTheWholeDocumentWithTheReason)
{
    // Every case damages this one file, the middle page, after the names were listed, so the
    // failure must come from composing, not from listing.
    const QString picture2 = store() + "/A100/2_big.png";
    const std::vector<BrokenPage> cases = {
        {"removed between listing and composing", [=] { QFile::remove(picture2); }, "A100", "page 2"},
        {"truncated", [=] { writeFile(picture2, readFile(picture2).left(readFile(picture2).size() / 2)); }, "A100", "page 2"},
        {"cut before its end marker", [=] { writeFile(picture2, readFile(picture2).chopped(2)); }, "A100", "page 2"},
        {"not a picture", [=] { writeFile(picture2, "not a picture at all"); }, "A100", "page 2"},
        {"a PNG",
         [=] {
             // A valid picture that is not a JPEG still fails the document.
             writeFile(picture2, plat::ImageCodec::encodePng(solidPicture({20, 20}, Qt::red)));
         },
         "A100", "page 2"},
        {"a folder",
         [=] {
             QFile::remove(picture2);
             // The page's path now names a directory instead of a file.
             QDir().mkpath(picture2);
         },
         "A100", "page 2"},
        {"a link to a picture outside the store",
         [=] {
             writeFile(documents() + "/outside/p.jpg", readFile(picture2));
             QFile::remove(picture2);
             // The store entry becomes a link to a copy of the same bytes outside the store, and
             // the document must still fail.
             QFile::link(documents() + "/outside/p.jpg", picture2);
         },
         "A100", "page 2"},
        {"an order that has no folder", [] {}, "B200", "B200"},
        {"an order id the store refuses", [] {}, "..", ".."},
    };
    for (const BrokenPage& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is rebuilt for each case, which undoes the previous case's damage.
        HlUDIDTools::deleteDocumentImages();
        for (const char* name : {"1", "2", "3"})
            ASSERT_TRUE(HlUDIDTools::SaveImageBigAndSmal(plat::Image(noisyPicture({64, 48}, 9)), "A100", name));
        const QStringList names = HlUDIDTools::ImagenameFromGrop("A100");
        ASSERT_EQ(names, QStringList({"1", "2", "3"}));
        c.damage();

        QString reason;
        // A single bad page fails the whole document rather than being skipped, and the reason
        // must name the page or the order.
        EXPECT_FALSE(HlUDIDTools::createPDFFromImgs(names, c.group, &reason));
        EXPECT_TRUE(reason.contains(c.mentioned)) << reason.toStdString();
    }
}

} // namespace

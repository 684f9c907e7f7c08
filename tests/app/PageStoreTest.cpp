#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <set>

#include <QDateTime>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTransform>

#include "PageStoreSupport.h"
#include "Tools/HlUDIDTools.h"
#include "platform/core/Dispatch.h"
#include "platform/graphics/ImageCodec.h"
#include "support/FullDisk.h"
#include "support/TestEnvironment.h"

namespace {

using app::HlUDIDTools;
using namespace pagestoretest;
using testsupport::FullDisk;

// --- Thumbnail rule -----------------------------------------------------------------------------

struct ThumbnailCase {
    const char* name;
    QSizeF pictureSize; // points, as seen
    qreal pictureScale; // pixels per point
    plat::ImageOrientation orientation;
    QSizeF target; // points
    qreal screenScale;
    QPointF split; // where the picture's colours meet, in points as seen
    // The expected drawing: nothing when the result is the picture itself; otherwise the factor
    // and the top-left corner of the drawn picture in the thumbnail (points).
    std::optional<qreal> k;
    QPointF origin;
};

// A picture whose four colours meet at the split point, as the case describes it: stored pixels
// turned so that the orientation shows them upright.
plat::Image casePicture(const ThumbnailCase& c)
{
    const QSize pixels = (c.pictureSize * c.pictureScale).toSize();
    const QImage upright = quadrantPicture(pixels, (c.split * c.pictureScale).toPoint());
    QImage stored = upright;
    if (c.orientation == plat::ImageOrientation::Right)
        stored = upright.transformed(QTransform().rotate(-90)); // shown turned a quarter clockwise
    return plat::Image(stored, c.pictureScale, c.orientation);
}

TEST(PageStoreThumbnail, FillsTheTargetCentredAtTheScreenScaleOrKeepsThePicture)
{
    using O = plat::ImageOrientation;
    const QSizeF thumb(100, 140);
    const std::vector<ThumbnailCase> cases = {
        {"smaller in both dimensions: kept, not enlarged", {60, 80}, 1, O::Up, thumb, 2, {30, 40}, std::nullopt, {}},
        {"target (0, 0): the picture itself", {1000, 1400}, 1, O::Up, {0, 0}, 2, {400, 700}, std::nullopt, {}},
        {"100 x 50 is not strictly narrower: k 2.8 at x -90", {100, 50}, 1, O::Up, thumb, 2, {40, 25}, 2.8, {-90, 0}},
        {"1000 x 1400: k 0.1 fills exactly", {1000, 1400}, 1, O::Up, thumb, 2, {400, 700}, 0.1, {0, 0}},
        {"on a 3x screen", {1000, 1400}, 1, O::Up, thumb, 3, {400, 700}, 0.1, {0, 0}},
        {"sizes in points: 200 x 100 pixels at scale 2", {100, 50}, 2, O::Up, thumb, 2, {40, 25}, 2.8, {-90, 0}},
        {"sizes as seen: 50 x 100 pixels turned a quarter", {100, 50}, 1, O::Right, thumb, 2, {40, 25}, 2.8, {-90, 0}},
        {"as wide as the target: k 1.4, cut on both sides", {100, 100}, 1, O::Up, thumb, 2, {50, 50}, 1.4, {-20, 0}},
        {"tall: k 1, cut at top and bottom", {100, 400}, 1, O::Up, thumb, 2, {30, 200}, 1.0, {0, -130}},
    };
    for (const ThumbnailCase& c : cases) {
        SCOPED_TRACE(c.name);
        plat::ScreenProfile profile = plat::ScreenProfile::named(QStringLiteral("iphone"));
        profile.scale = c.screenScale;
        testenv::ScreenProfileScope screen(profile);
        const plat::Image picture = casePicture(c);
        ASSERT_EQ(picture.size(), c.pictureSize);

        const plat::Image result = HlUDIDTools::getThumbnailWithTargetSize(picture, c.target);
        if (!c.k) {
            EXPECT_EQ(result.pixels(), picture.pixels());
            EXPECT_EQ(result.scale(), picture.scale());
            EXPECT_EQ(result.orientation(), picture.orientation());
            continue;
        }
        EXPECT_EQ(result.size(), c.target);
        EXPECT_EQ(result.scale(), c.screenScale);
        const QImage pixels = result.uprightPixels();
        ASSERT_EQ(pixels.size(), (c.target * c.screenScale).toSize());
        // The picture covers the whole target: no transparent margin at any corner.
        for (const QPoint corner : {QPoint(0, 0), QPoint(pixels.width() - 1, 0), QPoint(0, pixels.height() - 1),
                                    QPoint(pixels.width() - 1, pixels.height() - 1)})
            EXPECT_EQ(qAlpha(pixels.pixel(corner)), 255) << corner.x() << "," << corner.y();
        // Where the colours meet tells where the picture was drawn and how large.
        const QPointF meet = (c.split * *c.k + c.origin) * c.screenScale;
        const Quadrants colours;
        const int d = 8; // clear of the smoothing at the edge
        const struct {
            QPoint at;
            QColor expected;
        } samples[] = {
            {QPoint(int(meet.x()) - d, int(meet.y()) - d), colours.topLeft},
            {QPoint(int(meet.x()) + d, int(meet.y()) - d), colours.topRight},
            {QPoint(int(meet.x()) - d, int(meet.y()) + d), colours.bottomLeft},
            {QPoint(int(meet.x()) + d, int(meet.y()) + d), colours.bottomRight},
        };
        for (const auto& s : samples) {
            ASSERT_TRUE(pixels.rect().contains(s.at)) << s.at.x() << "," << s.at.y();
            const QColor seen = pixels.pixelColor(s.at);
            EXPECT_TRUE(near(seen, s.expected)) << s.at.x() << "," << s.at.y() << " " << describe(seen).toStdString();
        }
    }
}

// --- The store on disk --------------------------------------------------------------------------

class PageStoreTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    static void clear()
    {
        HlUDIDTools::deleteDocumentImages();
        QFile::remove(store()); // a file or link the test put there
        // What the tests put beside the store.
        for (const char* folder : {"x", "outside", "elsewhere"})
            QDir(documents() + "/" + folder).removeRecursively();
        for (const char* file : {"777_small.png", "777_big.png"})
            QFile::remove(documents() + "/" + file);
    }

    static bool save(const QImage& pixels, const QString& group, const QString& name)
    {
        return HlUDIDTools::SaveImageBigAndSmal(plat::Image(pixels), group, name);
    }

    testenv::ScreenProfileScope screen_{QStringLiteral("iphone")}; // scale 2
};

TEST_F(PageStoreTest, SavingWritesTheCappedPictureAndTheThumbnailAndReadsThemBack)
{
    const QImage red = solidPicture({300, 400}, QColor(200, 20, 20));
    ASSERT_FALSE(QFileInfo::exists(store()));
    ASSERT_TRUE(save(red, "A100", "1000"));

    // The first save makes the store and the order folder.
    const QString folder = store() + "/A100";
    EXPECT_TRUE(QFileInfo(folder).isDir());
    const QByteArray picture = readFile(folder + "/1000_big.png");
    EXPECT_TRUE(picture.startsWith("\xFF\xD8")); // JPEG data despite the name
    EXPECT_EQ(picture, HlUDIDTools::compressOriginalImage(red, 800));
    EXPECT_EQ(QImage::fromData(readFile(folder + "/1000_small.png"), "png").size(), QSize(200, 280));

    const std::optional<plat::Image> big = HlUDIDTools::getBigmageFrompath("A100", "1000");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->pixels().size(), QSize(300, 400));
    EXPECT_TRUE(near(big->pixels().pixelColor(150, 200), QColor(200, 20, 20)));
    const std::optional<plat::Image> small = HlUDIDTools::getSamllImageFrompath("A100", "1000");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->pixels().size(), QSize(200, 280));
    EXPECT_TRUE(near(small->pixels().pixelColor(100, 140), QColor(200, 20, 20)));

    // Saving again under the same name replaces the page.
    ASSERT_TRUE(save(solidPicture({300, 400}, QColor(20, 20, 200)), "A100", "1000"));
    EXPECT_TRUE(near(HlUDIDTools::getBigmageFrompath("A100", "1000")->pixels().pixelColor(150, 200), QColor(20, 20, 200)));
    EXPECT_EQ(HlUDIDTools::ImagenameFromGrop("A100"), QStringList{"1000"});

    // A picture smaller than the thumbnail in both dimensions is stored at its own size.
    ASSERT_TRUE(save(solidPicture({60, 80}, Qt::green), "A100", "1001"));
    EXPECT_EQ(HlUDIDTools::getSamllImageFrompath("A100", "1001")->pixels().size(), QSize(60, 80));

    EXPECT_FALSE(HlUDIDTools::getBigmageFrompath("A100", "4242"));
    EXPECT_FALSE(HlUDIDTools::getSamllImageFrompath("B200", "1000"));
}

TEST_F(PageStoreTest, SavingNoPictureWritesNothing)
{
    EXPECT_FALSE(HlUDIDTools::SaveImageBigAndSmal(plat::Image(), "A100", "1000"));
    EXPECT_FALSE(QFileInfo::exists(store()));
}

TEST_F(PageStoreTest, DeletingAPageAnOrderAndTheStore)
{
    for (const char* name : {"1", "2", "3"})
        ASSERT_TRUE(save(solidPicture({20, 20}, Qt::gray), "A100", name));
    ASSERT_TRUE(save(solidPicture({20, 20}, Qt::gray), "B200", "1"));

    HlUDIDTools::deleteSmallABigimg("A100", "2");
    EXPECT_EQ(HlUDIDTools::ImagenameFromGrop("A100"), QStringList({"1", "3"}));
    EXPECT_FALSE(QFileInfo::exists(store() + "/A100/2_big.png"));
    EXPECT_FALSE(HlUDIDTools::getBigmageFrompath("A100", "2"));
    const Snapshot before = snapshot(documents());
    HlUDIDTools::deleteSmallABigimg("A100", "2"); // the second time does nothing
    EXPECT_EQ(snapshot(documents()), before);

    // Deleting every page one by one leaves the order empty but its folder in place.
    HlUDIDTools::deleteSmallABigimg("A100", "1");
    HlUDIDTools::deleteSmallABigimg("A100", "3");
    EXPECT_TRUE(HlUDIDTools::ImagenameFromGrop("A100").isEmpty());
    EXPECT_TRUE(QFileInfo(store() + "/A100").isDir());

    // Deleting an order leaves the other orders alone.
    ASSERT_TRUE(save(solidPicture({20, 20}, Qt::gray), "A100", "4"));
    HlUDIDTools::deleteALLWithGrop("A100");
    EXPECT_FALSE(QFileInfo::exists(store() + "/A100"));
    EXPECT_TRUE(HlUDIDTools::ImagenameFromGrop("A100").isEmpty());
    EXPECT_EQ(HlUDIDTools::ImagenameFromGrop("B200"), QStringList{"1"});
    HlUDIDTools::deleteALLWithGrop("A100"); // nothing there: nothing happens

    // Clearing the store removes every order; the next save makes it again.
    HlUDIDTools::deleteDocumentImages();
    EXPECT_FALSE(QFileInfo::exists(store()));
    EXPECT_TRUE(HlUDIDTools::ImagenameFromGrop("B200").isEmpty());
    HlUDIDTools::deleteDocumentImages();
    ASSERT_TRUE(save(solidPicture({20, 20}, Qt::gray), "B200", "9"));
    EXPECT_EQ(HlUDIDTools::ImagenameFromGrop("B200"), QStringList{"9"});
}

TEST_F(PageStoreTest, SizeOfTheStoreInMiB)
{
    EXPECT_EQ(HlUDIDTools::folderSizeAtPath(), 0.0f);
    EXPECT_EQ(HlUDIDTools::fileSizeAtPath(store()), 0);

    const QByteArray mebibyte(1 << 20, 'x');
    writeFile(store() + "/A100/1_big.png", mebibyte);
    writeFile(store() + "/A100/2_big.png", mebibyte);
    writeFile(store() + "/B200/1_big.png", mebibyte);
    EXPECT_EQ(HlUDIDTools::fileSizeAtPath(store() + "/A100/1_big.png"), 1 << 20);
    // A link counts as itself: a large file elsewhere does not make the store larger.
    writeFile(documents() + "/elsewhere/large.bin", QByteArray(5 << 20, 'y'));
    ASSERT_TRUE(QFile::link(documents() + "/elsewhere/large.bin", store() + "/B200/2_big.png"));
    ASSERT_TRUE(QFile::link(documents() + "/elsewhere", store() + "/C300"));

    const float size = HlUDIDTools::folderSizeAtPath();
    EXPECT_GT(size, 3.0f); // the files and the folder items
    EXPECT_LT(size, 3.05f); // nothing reached through a link
}

TEST_F(PageStoreTest, ListingTakesOnlyPageThumbnailsInTheFolderSortedAsNumbers)
{
    const QString folder = store() + "/2023001"; // an order saved before: its folder keeps its name
    for (const char* name : {"1000", "999", "5", "12345678901234567890", "0042"}) {
        writeFile(folder + "/" + name + "_small.png", "png");
        writeFile(folder + "/" + name + "_big.png", "jpeg");
    }
    // Not pages: other names, a write in progress, a thumbnail without digits, subfolders, links.
    for (const char* foreign :
         {"notes_small.txt", "abc_small.png", "77_small.png.Xy12Zq", "x12_small.png", "small.png", "12_small.PNG",
          "13_smaller.png", "14_big.png", "-15_small.png", ".16_small.png", "sub/17_small.png"})
        writeFile(folder + "/" + foreign, "x");
    QDir().mkpath(folder + "/18_small.png");
    writeFile(documents() + "/elsewhere/19_small.png", "x");
    ASSERT_TRUE(QFile::link(documents() + "/elsewhere/19_small.png", folder + "/19_small.png"));

    EXPECT_EQ(HlUDIDTools::ImagenameFromGrop("2023001"), QStringList({"5", "0042", "999", "1000", "12345678901234567890"}));
    EXPECT_TRUE(HlUDIDTools::ImagenameFromGrop("2023002").isEmpty());
    EXPECT_EQ(*HlUDIDTools::orderFolderPath("Order_12-3"), store() + "/Order_12-3");

    // A page whose picture is gone is still listed (its thumbnail is there); one whose thumbnail
    // is gone is not.
    QFile::remove(folder + "/1000_big.png");
    QFile::remove(folder + "/999_small.png");
    EXPECT_EQ(HlUDIDTools::ImagenameFromGrop("2023001"), QStringList({"5", "0042", "1000", "12345678901234567890"}));
}

TEST_F(PageStoreTest, NewPageNamesAreDigitsUniquePerOrderAndSkipPagesOnDisk)
{
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    QStringList names;
    for (int i = 0; i < 50; ++i)
        names << HlUDIDTools::newPageName("A100");
    const std::set<QString> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), size_t(names.size()));
    for (const QString& name : names) {
        EXPECT_TRUE(QRegularExpression("^[0-9]{13}$").match(name).hasMatch()) << name.toStdString();
        EXPECT_GE(name.toLongLong(), start);
    }

    // Names taken by pages on disk are skipped.
    const qint64 last = HlUDIDTools::newPageName("B200").toLongLong();
    for (qint64 n = last + 1; n <= last + 200; ++n)
        writeFile(store() + "/B200/" + QString::number(n) + "_small.png", "x");
    const qint64 next = HlUDIDTools::newPageName("B200").toLongLong();
    EXPECT_GT(next, last + 200);
}

// --- Hostile order ids and page names -----------------------------------------------------------

struct HostileCase {
    const char* name;
    QString group;
    bool storable; // whether a page can be saved under it (inside the store)
};

// Bait pages where a careless path would lead: beside the store, in a folder beside it, loose in
// the store's root, in a folder that a link in the store points to; and a real order to keep.
class HostileIdTest : public PageStoreTest {
protected:
    void plantBait()
    {
        const QByteArray thumbnail = plat::ImageCodec::encodePng(solidPicture({10, 10}, Qt::red));
        const QByteArray picture = plat::ImageCodec::encodeJpeg(solidPicture({10, 10}, Qt::red), 1.0);
        for (const QString& folder : {documents(), documents() + "/x", documents() + "/outside", store(), store() + "/a"}) {
            writeFile(folder + "/777_small.png", thumbnail);
            writeFile(folder + "/777_big.png", picture);
        }
        ASSERT_TRUE(save(solidPicture({10, 10}, Qt::blue), "keep", "1"));
        ASSERT_TRUE(QFile::link(documents() + "/outside", store() + "/link"));
    }
};

TEST_F(HostileIdTest, NothingOutsideTheOrdersOwnFolderIsCreatedReadOrDeleted)
{
    const QString nul = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b");
    const std::vector<HostileCase> cases = {
        {"..", "..", false},
        {".", ".", false},
        {"empty", "", false},
        {"null", QString(), false},
        {"a/b", "a/b", true},
        {"../x", "../x", true},
        {"%2e%2e", "%2e%2e", true},
        {"%2F..", "%2F..", true},
        {"NUL byte", nul, true},
        {"very long", QString(300, QLatin1Char('a')), false},
        {"scanimg", "scanimg", true},
        {"a link in the store to a folder outside", "link", false},
        {"Chinese", QStringLiteral("工单/1"), true},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        plantBait();
        const Snapshot before = snapshot(documents());

        // Nothing is read: no bait page is listed, decoded or composed.
        EXPECT_TRUE(HlUDIDTools::ImagenameFromGrop(c.group).isEmpty());
        EXPECT_FALSE(HlUDIDTools::getSamllImageFrompath(c.group, "777"));
        EXPECT_FALSE(HlUDIDTools::getBigmageFrompath(c.group, "777"));
        EXPECT_FALSE(HlUDIDTools::createPDFFromImgs({"777"}, c.group));

        // Saving creates files in one new folder directly in the store, or nothing at all.
        const Snapshot beforeSave = snapshot(documents());
        const bool saved = save(solidPicture({10, 10}, Qt::green), c.group, "5");
        EXPECT_EQ(saved, c.storable);
        const QStringList created = differences(beforeSave, snapshot(documents()));
        if (!saved) {
            EXPECT_TRUE(created.isEmpty()) << created.join(", ").toStdString();
        } else {
            ASSERT_EQ(created.size(), 3) << created.join(", ").toStdString();
            const QString folder = created.first(); // the sorted map puts the folder first
            EXPECT_TRUE(folder.startsWith("scanimg/")) << folder.toStdString();
            const QString component = folder.mid(QStringLiteral("scanimg/").size());
            EXPECT_FALSE(component.contains('/') || component == "." || component == ".." || component == "keep" ||
                         component == "link" || component == "a")
                << component.toStdString();
            EXPECT_EQ(created, QStringList({folder, folder + "/5_big.png", folder + "/5_small.png"}));
            EXPECT_EQ(HlUDIDTools::ImagenameFromGrop(c.group), QStringList{"5"});
            EXPECT_TRUE(HlUDIDTools::getBigmageFrompath(c.group, "5"));
            // Deleting the order takes exactly what the save made.
            HlUDIDTools::deleteALLWithGrop(c.group);
            EXPECT_EQ(snapshot(documents()), beforeSave);
        }

        // Nothing is deleted, apart from (at most) the order's own place in the store.
        HlUDIDTools::deleteSmallABigimg(c.group, "777");
        HlUDIDTools::deleteSmallABigimg(c.group, "1");
        HlUDIDTools::deleteALLWithGrop(c.group);
        for (const QString& path : differences(before, snapshot(documents())))
            EXPECT_EQ(path, "scanimg/link") << "touched " << path.toStdString();
        EXPECT_EQ(
            snapshot(documents() + "/outside"),
            Snapshot({{"777_big.png", before.at("outside/777_big.png")}, {"777_small.png", before.at("outside/777_small.png")}}));
        EXPECT_EQ(HlUDIDTools::ImagenameFromGrop("keep"), QStringList{"1"});
    }
}

TEST_F(PageStoreTest, DifferentOrderIdsNeverShareAFolder)
{
    const QStringList groups = {"a/b", "a%2Fb", "a%252Fb", "a_b", "a-b",  "A/B",
                                "a.b", "a%2Eb", "a b",     "a+b", "工单", "%E5%B7%A5%E5%8D%95"};
    for (int i = 0; i < groups.size(); ++i)
        ASSERT_TRUE(save(solidPicture({10, 10}, Qt::gray), groups[i], QString::number(i + 1))) << groups[i].toStdString();
    for (int i = 0; i < groups.size(); ++i)
        EXPECT_EQ(HlUDIDTools::ImagenameFromGrop(groups[i]), QStringList{QString::number(i + 1)}) << groups[i].toStdString();
}

TEST_F(PageStoreTest, PageNamesOtherThanDigitsAreRefused)
{
    ASSERT_TRUE(save(solidPicture({10, 10}, Qt::gray), "keep", "1"));
    ASSERT_TRUE(save(solidPicture({10, 10}, Qt::gray), "x", "2"));
    const Snapshot before = snapshot(documents());
    for (const QString& name : {QString(), QString(""), QString("1a"), QString("../keep/1"), QString("1/2"), QString("-1"),
                                QString("+1"), QString(" 1"), QString("1 "), QString("１"), QString(65, '1')}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(save(solidPicture({10, 10}, Qt::gray), "x", name));
        EXPECT_FALSE(HlUDIDTools::getSamllImageFrompath("x", name));
        EXPECT_FALSE(HlUDIDTools::getBigmageFrompath("x", name));
        HlUDIDTools::deleteSmallABigimg("x", name);
        EXPECT_EQ(snapshot(documents()), before);
    }
}

TEST_F(PageStoreTest, LinksInsideTheStoreAreNeverFollowed)
{
    writeFile(documents() + "/outside/secret.png", plat::ImageCodec::encodePng(solidPicture({10, 10}, Qt::red)));
    writeFile(documents() + "/outside/deep/keep.txt", "keep");
    const QByteArray jpeg = plat::ImageCodec::encodeJpeg(solidPicture({10, 10}, Qt::red), 1.0);
    writeFile(documents() + "/outside/secret.jpg", jpeg);
    ASSERT_TRUE(save(solidPicture({10, 10}, Qt::gray), "A100", "1"));
    // Page files that are links to pictures outside, and a folder link inside the order.
    ASSERT_TRUE(QFile::link(documents() + "/outside/secret.png", store() + "/A100/7_small.png"));
    ASSERT_TRUE(QFile::link(documents() + "/outside/secret.jpg", store() + "/A100/7_big.png"));
    ASSERT_TRUE(QFile::link(documents() + "/outside/deep", store() + "/A100/deep"));
    const Snapshot outside = snapshot(documents() + "/outside");

    EXPECT_EQ(HlUDIDTools::ImagenameFromGrop("A100"), QStringList{"1"});
    EXPECT_FALSE(HlUDIDTools::getSamllImageFrompath("A100", "7"));
    EXPECT_FALSE(HlUDIDTools::getBigmageFrompath("A100", "7"));
    EXPECT_FALSE(HlUDIDTools::createPDFFromImgs({"7"}, "A100"));

    // Saving over a linked page replaces the links, not the files they point to.
    ASSERT_TRUE(save(solidPicture({10, 10}, Qt::green), "A100", "7"));
    EXPECT_FALSE(QFileInfo(store() + "/A100/7_big.png").isSymLink());
    EXPECT_EQ(snapshot(documents() + "/outside"), outside);

    HlUDIDTools::deleteALLWithGrop("A100");
    EXPECT_FALSE(QFileInfo::exists(store() + "/A100"));
    EXPECT_EQ(snapshot(documents() + "/outside"), outside);

    // A store root that is a link is not used, and clearing it removes only the link.
    HlUDIDTools::deleteDocumentImages();
    ASSERT_TRUE(QFile::link(documents() + "/outside", store()));
    EXPECT_FALSE(save(solidPicture({10, 10}, Qt::green), "A100", "8"));
    EXPECT_EQ(HlUDIDTools::folderSizeAtPath(), 0.0f);
    HlUDIDTools::deleteDocumentImages();
    EXPECT_FALSE(QFileInfo(store()).isSymLink());
    EXPECT_EQ(snapshot(documents() + "/outside"), outside);
}

// --- Failed writes ------------------------------------------------------------------------------

struct FailureCase {
    const char* name;
    std::function<void()> prepare; // done before the save
    bool fullDisk;
};

TEST_F(PageStoreTest, AFailedSaveReportsFalseAndLeavesNoHalfPage)
{
    const std::vector<FailureCase> cases = {
        {"a file where the store goes", [] { writeFile(store(), "file"); }, false},
        {"a file where the order folder goes", [] { writeFile(store() + "/A100", "file"); }, false},
        {"a folder where the picture goes", [] { QDir().mkpath(store() + "/A100/5_big.png"); }, false},
        {"a folder where the thumbnail goes", [] { QDir().mkpath(store() + "/A100/5_small.png"); }, false},
        {"a full disk", [] { QDir().mkpath(store() + "/A100"); }, true},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        c.prepare();
        const Snapshot before = snapshot(documents());
        bool saved = true;
        {
            std::optional<FullDisk> full;
            if (c.fullDisk)
                full.emplace();
            saved = save(noisyPicture({64, 64}, 1), "A100", "5");
        }
        EXPECT_FALSE(saved);
        EXPECT_TRUE(HlUDIDTools::ImagenameFromGrop("A100").isEmpty());
        // Nothing is left behind: no picture without its thumbnail, no temporary file.
        EXPECT_EQ(snapshot(documents()), before) << differences(before, snapshot(documents())).join(", ").toStdString();
    }
}

TEST_F(PageStoreTest, AFailedSaveOverAPageKeepsThePageAsItWas)
{
    ASSERT_TRUE(save(noisyPicture({64, 64}, 1), "A100", "5"));
    const Snapshot before = snapshot(documents());
    {
        FullDisk full;
        EXPECT_FALSE(save(noisyPicture({64, 64}, 2), "A100", "5"));
    }
    EXPECT_EQ(snapshot(documents()), before);
    EXPECT_EQ(HlUDIDTools::ImagenameFromGrop("A100"), QStringList{"5"});
}

// --- Saving from many threads -------------------------------------------------------------------

TEST_F(PageStoreTest, PagesSavedFromManyThreadsAtOnceAreAllKept)
{
    constexpr int kThreads = 8;
    constexpr int kPagesEach = 25;
    std::mutex mutex;
    std::map<QString, QColor> savedColour; // page name -> the colour saved under it
    std::atomic<int> failures{0};
    QSemaphore finished;
    for (int t = 0; t < kThreads; ++t) {
        plat::dispatchGlobalAsync([&, t] {
            for (int i = 0; i < kPagesEach; ++i) {
                const QColor colour(t * 30, i * 10, 128);
                const QString name = HlUDIDTools::newPageName("A100");
                if (!save(solidPicture({16, 16}, colour), "A100", name))
                    ++failures;
                std::lock_guard lock(mutex);
                if (!savedColour.emplace(name, colour).second)
                    ++failures; // the name was handed out twice
            }
            finished.release();
        });
    }
    ASSERT_TRUE(finished.tryAcquire(kThreads, 120000));
    EXPECT_EQ(failures.load(), 0);
    ASSERT_EQ(savedColour.size(), size_t(kThreads * kPagesEach));

    QStringList expected;
    for (const auto& [name, colour] : savedColour)
        expected << name;
    std::sort(expected.begin(), expected.end(),
              [](const QString& a, const QString& b) { return a.toLongLong() < b.toLongLong(); });
    EXPECT_EQ(HlUDIDTools::ImagenameFromGrop("A100"), expected);
    // Every page holds the picture saved under its name.
    for (const auto& [name, colour] : savedColour) {
        const std::optional<plat::Image> big = HlUDIDTools::getBigmageFrompath("A100", name);
        ASSERT_TRUE(big) << name.toStdString();
        EXPECT_TRUE(near(big->pixels().pixelColor(8, 8), colour, 4)) << name.toStdString();
    }
}

} // namespace

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <thread>

#include <QElapsedTimer>
#include <QProcess>

#include "PageStoreSupport.h"
#include "Tools/HlUDIDTools.h"
#include "Tools/PageStorePaths.h"
#include "Tools/PageStoreRepair.h"
#include "platform/graphics/ImageCodec.h"
#include "support/TestEnvironment.h"

namespace {

using app::HlUDIDTools;
using app::pagestore::RepairReport;
using namespace pagestoretest;

// Whether a folder set aside for removal lies directly in the folder.
bool holdsSetAside(const QString& folder)
{
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    return std::any_of(names.begin(), names.end(), [](const QString& n) { return app::pagestore::isSetAsideName(n); });
}

bool anySetAside()
{
    return holdsSetAside(documents()) || holdsSetAside(store());
}

int filesIn(const QString& folder)
{
    return int(QDir(folder).entryList(QDir::Files | QDir::Hidden).size());
}

void writePages(const QString& group, int count)
{
    for (int page = 1; page <= count; ++page) {
        const QString base = store() + "/" + group + "/" + QString::number(page);
        writeFile(base + "_big.png", "picture");
        writeFile(base + "_small.png", "thumbnail");
    }
}

// Every listed page has its picture; the pages are all there or none is.
void expectWholeOrGone(const QString& group, int count, const QStringList& listed)
{
    EXPECT_TRUE(listed.isEmpty() || listed.size() == count) << listed.size() << " of " << count << " pages listed";
    for (const QString& name : listed)
        EXPECT_TRUE(QFileInfo::exists(store() + "/" + group + "/" + name + "_big.png")) << "page " << name.toStdString();
}

class PageStoreCrashTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear()
    {
        HlUDIDTools::deleteDocumentImages();
        app::pagestore::repairAfterInterruption();
        QDir(documents() + "/outside").removeRecursively();
    }
};

TEST_F(PageStoreCrashTest, AKillDuringARemovalLeavesNoListedPageWithoutItsPictureAndTheNextStartClearsUp)
{
    constexpr int kPages = 600;
    constexpr int kKillsPerMode = 8;
    struct Mode {
        const char* name;
        QStringList arguments;
    };
    const Mode modes[] = {
        {"deleting an order", {documents(), "delete-order", "A100"}},
        {"clearing the store", {documents(), "clear-store"}},
    };
    int setAsideAtKill = 0;
    int finishedBeforeKill = 0;
    for (const Mode& mode : modes) {
        for (int run = 0; run < kKillsPerMode; ++run) {
            SCOPED_TRACE(testing::Message() << mode.name << ", kill " << run);
            clear();
            writePages("A100", kPages);
            writePages("B200", 3);

            QProcess child;
            child.start(QStringLiteral(WS_PAGE_STORE_CHILD), mode.arguments);
            ASSERT_TRUE(child.waitForStarted(10000));
            ASSERT_TRUE(child.waitForReadyRead(10000));
            ASSERT_EQ(child.readLine().trimmed(), "ready");
            // The kill comes at once, or once the removal has visibly begun and a little later each
            // run.
            if (run > 0) {
                const auto begun = [] {
                    return anySetAside() || filesIn(store() + "/A100") < 2 * kPages || filesIn(store() + "/B200") < 6;
                };
                QElapsedTimer clock;
                clock.start();
                while (!begun() && child.state() == QProcess::Running && !child.waitForFinished(0) && clock.elapsed() < 10000) {
                }
                // Not a wait for a result: it chooses how far the removal gets before the kill.
                std::this_thread::sleep_for(std::chrono::microseconds(400 * (run - 1)));
            }
            if (child.state() == QProcess::Running)
                child.kill();
            ASSERT_TRUE(child.waitForFinished(10000));
            if (child.exitStatus() == QProcess::NormalExit)
                ++finishedBeforeKill;
            if (anySetAside())
                ++setAsideAtKill;

            const QStringList listed = HlUDIDTools::ImagenameFromGrop("A100");
            expectWholeOrGone("A100", kPages, listed);
            const QStringList other = HlUDIDTools::ImagenameFromGrop("B200");
            expectWholeOrGone("B200", 3, other);
            if (mode.arguments.contains("delete-order")) {
                EXPECT_EQ(other.size(), 3) << "another order is left alone";
            }

            // The next start removes what was set aside and changes nothing that is listed.
            app::pagestore::repairAfterInterruption();
            EXPECT_FALSE(anySetAside());
            EXPECT_EQ(HlUDIDTools::ImagenameFromGrop("A100"), listed);
            EXPECT_EQ(HlUDIDTools::ImagenameFromGrop("B200"), other);
        }
    }
    std::cout << "[          ] " << 2 * kKillsPerMode << " kills: " << setAsideAtKill << " left a folder set aside, "
              << finishedBeforeKill << " came after the removal had finished\n";
}

// --- Repair at start-up -------------------------------------------------------------------------

class PageStoreRepairTest : public PageStoreCrashTest {
protected:
    testenv::ScreenProfileScope screen_{QStringLiteral("iphone")}; // scale 2
};

TEST_F(PageStoreRepairTest, TheNextStartFinishesWhatAStoppedProcessLeft)
{
    ASSERT_TRUE(HlUDIDTools::SaveImageBigAndSmal(plat::Image(solidPicture({300, 400}, Qt::red)), "A100", "1"));
    const QString order = store() + "/A100";
    // Stopped between the two writes of a save: a picture without its thumbnail.
    const QByteArray picture = HlUDIDTools::compressOriginalImage(solidPicture({300, 400}, QColor(20, 20, 200)), 800);
    writeFile(order + "/2_big.png", picture);
    // Stopped part-way through a write, an order removal, a store clearing (an old removal that
    // went file by file left a thumbnail without its picture).
    writeFile(order + "/.2_small.png.part-0123456789abcdef", "half a thumbnail");
    writeFile(order + "/3_small.png", plat::ImageCodec::encodePng(solidPicture({10, 10}, Qt::gray)));
    writeFile(store() + "/.deleting-00000000000000aa/9_big.png", "x");
    writeFile(documents() + "/.deleting-00000000000000bb/A100/9_big.png", "x");
    // Left as they are: a picture that cannot be read, a picture that is a link, other files.
    writeFile(order + "/4_big.png", "not a picture");
    writeFile(documents() + "/outside/5.jpg", picture);
    ASSERT_TRUE(QFile::link(documents() + "/outside/5.jpg", order + "/5_big.png"));
    writeFile(order + "/notes.txt", "keep");
    ASSERT_EQ(HlUDIDTools::ImagenameFromGrop("A100"), QStringList({"1", "3"}));

    const RepairReport report = app::pagestore::repairAfterInterruption();
    EXPECT_EQ(report.setAsideRemoved, 2);
    EXPECT_EQ(report.temporaryFilesRemoved, 1);
    EXPECT_EQ(report.thumbnailsMade, 1);
    EXPECT_EQ(report.thumbnailsRemoved, 1);

    EXPECT_EQ(HlUDIDTools::ImagenameFromGrop("A100"), QStringList({"1", "2"}));
    const std::optional<plat::Image> thumbnail = HlUDIDTools::getSamllImageFrompath("A100", "2");
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->pixels().size(), QSize(200, 280));
    EXPECT_TRUE(near(thumbnail->pixels().pixelColor(100, 140), QColor(20, 20, 200)));
    EXPECT_EQ(readFile(order + "/2_big.png"), picture) << "the picture itself is not touched";
    EXPECT_FALSE(anySetAside());
    for (const char* kept : {"4_big.png", "5_big.png", "notes.txt"})
        EXPECT_TRUE(QFileInfo::exists(order + "/" + kept)) << kept;
    EXPECT_FALSE(QFileInfo::exists(order + "/5_small.png"));
    EXPECT_FALSE(QFileInfo::exists(order + "/4_small.png"));

    // A second start finds nothing to do.
    const Snapshot after = snapshot(documents());
    const RepairReport again = app::pagestore::repairAfterInterruption();
    EXPECT_EQ(again.setAsideRemoved + again.temporaryFilesRemoved + again.thumbnailsMade + again.thumbnailsRemoved, 0);
    EXPECT_EQ(snapshot(documents()), after);
}

} // namespace

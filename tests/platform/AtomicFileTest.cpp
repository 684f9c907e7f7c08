/*
 * Checks plat::writeFileAtomically and its leftover helpers on real files in a temporary folder.
 * The tests cover replacing content, the resulting permission bits, a link at the target, failures
 * that must leave the folder untouched, and a concurrent reader that must never see part of a
 * file. The helpers read files back, write files without the atomic path, read permission bits
 * with lstat, and list every entry including hidden ones, so stray temporary files are noticed.
 * The leftover tests fix which names count as remains of an interrupted write, and that removal
 * deletes only regular files with such names.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/core/AtomicFile.h"
#include "support/FullDisk.h"

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, so the same result can be compared before and
    // after a failed write.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writePlain(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(data), data.size());
}

mode_t modeAt(const QString& path)
{
    struct stat st {};
    // lstat reads a link's own mode rather than its target's. Only the permission bits are kept,
    // and 0 is returned when the path cannot be read.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

QStringList entries(const QString& folder)
{
    // Hidden entries are included because the leftover names start with a dot. Sorting by name
    // keeps comparisons of the lists stable.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class AtomicFileTest : public ::testing::Test {
protected:
    // Each test gets its own QTemporaryDir, which is removed together with the fixture.
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir_;
};

TEST_F(AtomicFileTest, WritesANewFileAndReplacesAnOldOne)
{
    ASSERT_TRUE(plat::writeFileAtomically(path("a.data"), "first"));
    EXPECT_EQ(readFile(path("a.data")), "first");
    ASSERT_TRUE(plat::writeFileAtomically(path("a.data"), QByteArray(300000, 'x')));
    EXPECT_EQ(readFile(path("a.data")), QByteArray(300000, 'x'));
    // An empty payload still leaves a regular file of length zero.
    ASSERT_TRUE(plat::writeFileAtomically(path("a.data"), QByteArray()));
    EXPECT_TRUE(QFileInfo(path("a.data")).isFile());
    EXPECT_EQ(QFileInfo(path("a.data")).size(), 0);
    EXPECT_EQ(entries(dir_.path()), QStringList{"a.data"}); // no temporary file is left
}

TEST_F(AtomicFileTest, PermissionsAreTheGivenOnesOrThoseOfTheReplacedFile)
{
    // The umask can only be read by setting it, so the current value is read by setting 022 and is
    // put back at once. With a 022 umask, a new file written without given permissions is expected
    // to have mode 0666 & ~022, which is 0644.
    const mode_t umaskNow = ::umask(022);
    ::umask(umaskNow);
    struct Case {
        const char* name;
        std::optional<mode_t> existing; // the file there before, with these permissions
        std::optional<QFileDevice::Permissions> given;
        mode_t expected;
    };
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Given permissions win even over an existing file's. With none given, an existing file keeps
    // its mode and a new file gets the umask's default.
    const std::vector<Case> cases = {
        {"new, owner only", std::nullopt, ownerOnly, 0600},
        {"over a readable file, owner only", 0644, ownerOnly, 0600},
        {"new, none given: the umask's", std::nullopt, std::nullopt, mode_t(0666 & ~umaskNow)},
        {"over a file, none given: kept", 0640, std::nullopt, 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts either from no file or from a freshly written one set to the case's
        // mode.
        QFile::remove(path("p.data"));
        if (c.existing) {
            writePlain(path("p.data"), "old");
            ASSERT_EQ(::chmod(QFile::encodeName(path("p.data")).constData(), *c.existing), 0);
        }
        ASSERT_TRUE(plat::writeFileAtomically(path("p.data"), "new", c.given));
        EXPECT_EQ(readFile(path("p.data")), "new");
        EXPECT_EQ(modeAt(path("p.data")), c.expected);
    }
}

TEST_F(AtomicFileTest, ALinkAtThePathIsReplacedNotWrittenThrough)
{
    writePlain(path("target.data"), "target");
    ASSERT_TRUE(QFile::link(path("target.data"), path("link.data")));
    ASSERT_TRUE(plat::writeFileAtomically(path("link.data"), "new"));
    // The link itself is replaced by a regular file, so the file it pointed to keeps its old
    // content.
    EXPECT_FALSE(QFileInfo(path("link.data")).isSymLink());
    EXPECT_EQ(readFile(path("link.data")), "new");
    EXPECT_EQ(readFile(path("target.data")), "target");
}

TEST_F(AtomicFileTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    struct Case {
        const char* name;
        const char* file;
        std::function<void(const QString&)> prepare;
        bool fullDisk;
    };
    // The full-disk cases fail for lack of space. The rest fail on the path: a non-empty folder at
    // the target, a missing parent folder, and a path that ends in a slash.
    const std::vector<Case> cases = {
        {"a full disk over an old file", "old.data", [](const QString& p) { writePlain(p, QByteArray(10, 'o')); }, true},
        {"a full disk, no old file", "new.data", [](const QString&) {}, true},
        {"a folder where the file goes", "folder.data", [](const QString& p) { QDir().mkpath(p + "/inside"); }, false},
        {"no such folder", "missing/x.data", [](const QString&) {}, false},
        {"no file name", "", [](const QString&) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty name becomes the folder path with a trailing slash, so there is no file name to
        // write.
        const QString target = *c.file ? path(c.file) : dir_.path() + "/";
        c.prepare(target);
        // The entries and the content are taken before the write so the failed write can be shown
        // to change neither.
        const QStringList before = entries(dir_.path());
        const QByteArray old = readFile(target);
        bool written = true;
        {
            // The FullDisk guard lives only inside this block, so it covers the write alone and
            // not the checks that follow.
            std::optional<testsupport::FullDisk> full;
            if (c.fullDisk)
                full.emplace();
            written = plat::writeFileAtomically(target, QByteArray(100000, 'n'));
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(entries(dir_.path()), before);
        EXPECT_EQ(readFile(target), old);
    }
}

TEST_F(AtomicFileTest, AReaderSeesTheOldOrTheWholeNewFileNeverAPart)
{
    // The two payloads differ in size and byte, so a torn read shows as a wrong length or mixed
    // bytes.
    const QByteArray a(1 << 20, 'a');
    const QByteArray b(1 << 19, 'b');
    const QString target = path("shared.data");
    ASSERT_TRUE(plat::writeFileAtomically(target, a));

    std::atomic<bool> writing{true};
    std::atomic<int> failures{0};
    // The writer makes sixty writes that alternate between b and a, while the main thread keeps
    // reading until it finishes.
    std::thread writer([&] {
        for (int i = 0; i < 60; ++i) {
            if (!plat::writeFileAtomically(target, i % 2 ? a : b))
                ++failures;
        }
        writing = false;
    });
    int torn = 0;
    int reads = 0;
    std::set<QString> others; // names seen beside the file while it is being written
    while (writing) {
        const QByteArray seen = readFile(target);
        // Anything other than one whole payload counts as torn, and a moment with no file at all
        // reads as empty and counts too.
        if (seen != a && seen != b)
            ++torn;
        ++reads;
        for (const QString& name : entries(dir_.path())) {
            if (name != QLatin1String("shared.data"))
                others.insert(name);
        }
    }
    writer.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    for (const QString& name : others)
        EXPECT_TRUE(plat::isAtomicWriteLeftover(name)) << name.toStdString();
    // Once the writer has finished, no temporary file remains beside the target.
    EXPECT_EQ(entries(dir_.path()), QStringList{"shared.data"});
}

TEST_F(AtomicFileTest, LeftoversOfInterruptedWritesAreRecognisedAndRemovedAlone)
{
    // The accepted names start with a dot and end in .part- followed by sixteen lowercase hex
    // digits. The rows with no dot, with four digits or with uppercase digits are refused.
    const QString leftover = ".page_big.png.part-0123456789abcdef";
    const struct {
        QString name;
        bool leftover;
    } names[] = {
        {leftover, true},
        {".cameraaccount.data.part-fedcba9876543210", true},
        {"page_big.png", false},
        {".page_big.png", false},
        {".page_big.png.part-0123", false},
        {"page.part-0123456789abcdef", false},
        {".x.part-0123456789ABCDEF", false},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.name.toStdString());
        EXPECT_EQ(plat::isAtomicWriteLeftover(n.name), n.leftover);
        // Every name is also written as a real file, so removal can be checked against the same
        // table.
        writePlain(dir_.filePath(n.name), "x");
    }
    // Only regular files go: not a folder or a link of such a name.
    QDir().mkpath(dir_.filePath(".sub.part-1111111111111111"));
    ASSERT_TRUE(QFile::link(dir_.filePath("page_big.png"), dir_.filePath(".link.part-2222222222222222")));

    // Only the two leftover regular files are counted and removed. The folder and the link with
    // matching names stay.
    EXPECT_EQ(plat::removeAtomicWriteLeftovers(dir_.path()), 2);
    for (const auto& n : names)
        EXPECT_EQ(QFileInfo::exists(dir_.filePath(n.name)), !n.leftover) << n.name.toStdString();
    EXPECT_TRUE(QFileInfo(dir_.filePath(".sub.part-1111111111111111")).isDir());
    EXPECT_TRUE(QFileInfo(dir_.filePath(".link.part-2222222222222222")).isSymLink());
    // A second pass finds nothing left to remove.
    EXPECT_EQ(plat::removeAtomicWriteLeftovers(dir_.path()), 0);
}

} // namespace

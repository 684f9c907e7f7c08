/*
 * Helpers shared by the page-store tests: folder paths, pictures with known colours, colour
 * comparison, file reading and writing, and folder snapshots. store() is always the "scanimg"
 * folder under documents(). quadrantPicture puts four colours so that they meet at one point, and
 * a test can find where and how large a picture was drawn by sampling around that point. snapshot
 * records each entry below a folder, and differences compares two snapshots to show what a call
 * created, changed or removed.
 */
#pragma once

// Pictures and folder snapshots shared by the page-store and PDF-composition tests.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include "Tools/HlUDIDTools.h"
#include "platform/core/Paths.h"

namespace pagestoretest {

inline QString documents()
{
    return plat::documentsDirectory();
}

inline QString store()
{
    return documents() + QStringLiteral("/scanimg");
}

// Four colours split at a point (pixels): top-left, top-right, bottom-left, bottom-right.
struct Quadrants {
    QColor topLeft{220, 30, 30};
    QColor topRight{30, 200, 40};
    QColor bottomLeft{30, 60, 220};
    QColor bottomRight{240, 220, 20};
};

inline QImage quadrantPicture(QSize size, QPoint split, const Quadrants& q = {})
{
    // The four rectangles cover the whole image only when the split lies inside it. For example,
    // size 100 x 140 with split (40, 25) paints top-right over x 40..99 and y 0..24.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, split.x(), split.y()), q.topLeft);
    painter.fillRect(QRect(split.x(), 0, size.width() - split.x(), split.y()), q.topRight);
    painter.fillRect(QRect(0, split.y(), split.x(), size.height() - split.y()), q.bottomLeft);
    painter.fillRect(QRect(split.x(), split.y(), size.width() - split.x(), size.height() - split.y()), q.bottomRight);
    return image;
}

inline QImage solidPicture(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Grain in every pixel, so that its JPEG is large (a photographed page).
inline QImage noisyPicture(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = random.generate() | 0xFF000000u;
    }
    return image;
}

inline bool near(QColor a, QColor b, int tolerance = 12)
{
    // Each channel, alpha included, may differ by at most the tolerance. At the default of 12,
    // (200,20,20) matches (210,14,20), but it does not match (215,20,20).
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
        std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

inline QString describe(QColor c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing file compares equal to an empty
    // one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed ASSERT in a void helper returns only from writeFile, so the calling test records
    // the failure and keeps running.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(data);
}

// Every item below the folder, links not followed: its relative path and what it is ("folder",
// "link to <target>", or the file's bytes).
using Snapshot = std::map<QString, QByteArray>;

inline Snapshot snapshot(const QString& folder)
{
    Snapshot items;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QByteArray what;
        if (info.isSymLink())
            what = "link to " + QFile::encodeName(info.symLinkTarget());
        else if (info.isDir())
            what = "folder";
        else
            what = readFile(path);
        // Keys are relative to the folder, and std::map keeps them sorted, so a folder comes
        // before everything inside it.
        items[base.relativeFilePath(path)] = what;
    }
    return items;
}

// The paths that differ between two snapshots (added, removed or changed).
inline QStringList differences(const Snapshot& before, const Snapshot& after)
{
    QStringList paths;
    for (const auto& [path, what] : before) {
        const auto it = after.find(path);
        // A path found in both snapshots is added here once, and the second loop adds only paths
        // that are new, so no path is listed twice.
        if (it == after.end() || it->second != what)
            paths << path;
    }
    for (const auto& [path, what] : after) {
        if (!before.count(path))
            paths << path;
    }
    return paths;
}

} // namespace pagestoretest

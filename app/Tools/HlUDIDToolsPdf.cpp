#include "Tools/HlUDIDTools.h"

#include "Tools/PageStorePaths.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/PdfWriter.h"

namespace app {

namespace {

// Every page is the A4 sheet's 595 x 842 points, doubled.
const QRectF kPageRect(0, 0, 1190, 1684);
// The size cap of a page's picture in kilobytes of 1000 bytes.
constexpr double kPageLimitKBytes = 800;

enum class JpegCheck { Damaged, Embeddable, NeedsReencoding };

// Whether the stored bytes can go into the PDF as they are: a whole JPEG that a PDF reader can show,
// within the cap, whose pixels are stored upright. Only the headers are read; the picture is not
// decoded.
JpegCheck checkStoredJpeg(const QByteArray& data)
{
    const std::optional<plat::ImageCodec::JpegInfo> info = plat::ImageCodec::probeJpeg(data);
    if (!info)
        return JpegCheck::Damaged; // not a JPEG, cut short, or of a kind a PDF cannot hold
    // A PDF reader ignores a JPEG's orientation tag, so a turned picture is drawn anew upright.
    if (info->orientation != plat::ImageOrientation::Up)
        return JpegCheck::NeedsReencoding;
    if (data.size() / 1000.0 > kPageLimitKBytes)
        return JpegCheck::NeedsReencoding;
    return JpegCheck::Embeddable;
}

// The picture decoded upright and capped again; empty when it cannot be decoded.
QByteArray reencode(const QByteArray& data)
{
    const plat::Image picture = plat::ImageCodec::decode(data);
    if (picture.isNull())
        return {};
    return HlUDIDTools::compressOriginalImage(picture.uprightPixels(), kPageLimitKBytes);
}

std::optional<QByteArray> failure(QString* reason, const QString& why)
{
    if (reason)
        *reason = why;
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> HlUDIDTools::createPDFFromImgs(const QStringList& names, const QString& group, QString* reason)
{
    if (reason)
        reason->clear();
    if (names.isEmpty())
        return failure(reason, QStringLiteral("no pages to compose"));
    if (!pagestore::orderFolderName(group))
        return failure(reason, QStringLiteral("the order id \"%1\" cannot name a folder of the page store").arg(group));
    const std::optional<QString> folder = pagestore::orderFolder(group, false);
    if (!folder)
        return failure(reason, QStringLiteral("the order \"%1\" has no pages").arg(group));

    plat::PdfWriter writer;
    for (const QString& name : names) {
        if (!pagestore::isPageName(name))
            return failure(reason, QStringLiteral("\"%1\" is not a page name").arg(name));
        const std::optional<QByteArray> stored = pagestore::readRegularFile(
            pagestore::pageFile(*folder, name, pagestore::kPictureSuffix));
        if (!stored)
            return failure(reason, QStringLiteral("the picture of page %1 is missing or cannot be read").arg(name));

        QByteArray jpeg;
        switch (checkStoredJpeg(*stored)) {
        case JpegCheck::Damaged:
            return failure(reason, QStringLiteral("the picture of page %1 is damaged").arg(name));
        case JpegCheck::Embeddable:
            jpeg = *stored;
            break;
        case JpegCheck::NeedsReencoding:
            jpeg = reencode(*stored);
            if (jpeg.isEmpty())
                return failure(reason, QStringLiteral("the picture of page %1 is damaged").arg(name));
            break;
        }

        if (!writer.beginPage(kPageRect.size()))
            return failure(reason, QStringLiteral("cannot add page %1: %2").arg(name, writer.error()));
        if (!writer.drawJpeg(jpeg, kPageRect))
            return failure(reason, QStringLiteral("cannot draw the picture of page %1: %2").arg(name, writer.error()));
    }
    std::optional<QByteArray> pdf = writer.finish();
    if (!pdf)
        return failure(reason, QStringLiteral("cannot write the PDF: %1").arg(writer.error()));
    return pdf;
}

} // namespace app

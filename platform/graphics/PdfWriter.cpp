#include "platform/graphics/PdfWriter.h"

#include <cmath>
#include <limits>

#include <malloc.h>

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <hpdf.h>

#include "platform/graphics/ImageCodec.h"

namespace plat {

namespace {

// The page sizes the PDF writer accepts (points).
constexpr qreal kMinPageSide = HPDF_MIN_PAGE_SIZE;
constexpr qreal kMaxPageSide = HPDF_MAX_PAGE_SIZE;

bool isFinite(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) && std::isfinite(rect.height());
}

} // namespace

struct PdfWriter::Private {
    HPDF_Doc doc = nullptr;
    HPDF_Page page = nullptr;
    qreal pageHeight = 0;
    int pageCount = 0;
    bool finished = false;
    QString error;

    QString libraryError; // what the library reported during the current call

    // The library reports most failures here before its call returns the error.
    static void HPDF_STDCALL onError(HPDF_STATUS errorNo, HPDF_STATUS detailNo, void* userData)
    {
        auto* self = static_cast<Private*>(userData);
        self->libraryError =
            QStringLiteral("PDF library error 0x%1 (detail %2)").arg(uint(errorNo), 4, 16, QLatin1Char('0')).arg(uint(detailNo));
    }

    // Takes the library's message for a failed call (or the given one when it reported nothing)
    // and clears the document's error state so that writing can go on.
    void failed(const QString& what)
    {
        error = libraryError.isEmpty() ? what : what + QStringLiteral(": ") + libraryError;
        libraryError.clear();
        if (doc)
            HPDF_ResetError(doc);
    }

    bool usable()
    {
        if (finished) {
            error = QStringLiteral("the document is finished");
            return false;
        }
        if (!doc) {
            error = QStringLiteral("the PDF document could not be created");
            return false;
        }
        return true;
    }
};

PdfWriter::PdfWriter()
    : d_(std::make_unique<Private>())
{
    d_->doc = HPDF_New(&Private::onError, d_.get());
    if (d_->doc)
        HPDF_SetCompressionMode(d_->doc, HPDF_COMP_NONE); // the pictures are compressed already
}

PdfWriter::~PdfWriter()
{
    if (d_->doc)
        HPDF_Free(d_->doc);
}

bool PdfWriter::beginPage(const QSizeF& size)
{
    if (!d_->usable())
        return false;
    const auto fits = [](qreal side) { return side >= kMinPageSide && side <= kMaxPageSide; };
    if (!fits(size.width()) || !fits(size.height())) { // NaN fails too
        d_->error = QStringLiteral("a page must measure %1 to %2 points each way").arg(kMinPageSide).arg(kMaxPageSide);
        return false;
    }
    HPDF_Page page = HPDF_AddPage(d_->doc);
    if (!page || HPDF_Page_SetWidth(page, HPDF_REAL(size.width())) != HPDF_OK ||
        HPDF_Page_SetHeight(page, HPDF_REAL(size.height())) != HPDF_OK) {
        d_->failed(QStringLiteral("the page could not be added"));
        d_->page = nullptr;
        return false;
    }
    d_->page = page;
    d_->pageHeight = size.height();
    ++d_->pageCount;
    return true;
}

bool PdfWriter::drawJpeg(const QByteArray& jpeg, const QRectF& rect)
{
    if (!d_->usable())
        return false;
    if (!d_->page) {
        d_->error = QStringLiteral("no page to draw on");
        return false;
    }
    if (!isFinite(rect)) {
        d_->error = QStringLiteral("the rectangle is not finite");
        return false;
    }
    // The library reads the frame header only; the probe also turns away data that it would
    // embed but no reader could show.
    if (!ImageCodec::probeJpeg(jpeg) || jpeg.size() > qsizetype(std::numeric_limits<HPDF_UINT>::max())) {
        d_->error = QStringLiteral("the data is not a JPEG picture that a PDF can hold");
        return false;
    }
    if (rect.isEmpty())
        return true; // nothing to see
    HPDF_Image image = HPDF_LoadJpegImageFromMem(d_->doc, reinterpret_cast<const HPDF_BYTE*>(jpeg.constData()),
                                                 HPDF_UINT(jpeg.size()));
    if (!image) {
        d_->failed(QStringLiteral("the PDF library refused the picture"));
        return false;
    }
    // PDF measures from the page's bottom-left corner upwards.
    const qreal bottom = d_->pageHeight - rect.bottom();
    if (HPDF_Page_DrawImage(d_->page, image, HPDF_REAL(rect.x()), HPDF_REAL(bottom), HPDF_REAL(rect.width()),
                            HPDF_REAL(rect.height())) != HPDF_OK) {
        d_->failed(QStringLiteral("the picture could not be drawn"));
        return false;
    }
    return true;
}

int PdfWriter::pageCount() const
{
    return d_->pageCount;
}

std::optional<QByteArray> PdfWriter::finish()
{
    if (!d_->usable())
        return std::nullopt;
    d_->finished = true;
    d_->page = nullptr;
    if (d_->pageCount == 0) {
        d_->error = QStringLiteral("the document has no page");
        return std::nullopt;
    }
    // The document goes to a temporary file rather than to the library's memory stream: the stream
    // would hold a second copy of every picture next to the document's own, and reading it back a
    // third. With the file, the document is freed before its bytes are read in.
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("workshop-scan-pdf-XXXXXX")));
    if (!file.open()) {
        d_->error = QStringLiteral("no temporary file for the PDF: ") + file.errorString();
        return std::nullopt;
    }
    const QByteArray path = QFile::encodeName(file.fileName());
    const HPDF_STATUS saved = HPDF_SaveToFile(d_->doc, path.constData());
    if (saved != HPDF_OK) {
        d_->failed(QStringLiteral("the PDF could not be written"));
        return std::nullopt;
    }
    HPDF_Free(d_->doc);
    d_->doc = nullptr;
    malloc_trim(0); // hand the freed pictures back before the document is read in
    file.seek(0);
    QByteArray bytes = file.readAll();
    if (bytes.isEmpty() || file.error() != QFileDevice::NoError) {
        d_->error = QStringLiteral("the PDF could not be read back: ") + file.errorString();
        return std::nullopt;
    }
    d_->error.clear();
    return bytes;
}

QString PdfWriter::error() const
{
    return d_->error;
}

} // namespace plat

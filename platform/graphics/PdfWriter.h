#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace plat {

// Writes a PDF into memory, page by page. JPEG pictures are embedded with their bytes as they are
// (no second encoding, no further compression); a reader shows their pixels as stored, so an EXIF
// orientation tag is not applied (the app's own JPEGs are written upright and carry none).
// Coordinates are points with the origin at the page's top-left corner. No document information
// is written beyond the library's producer entry. One thread at a time; any thread (each writer has its own document).
class PdfWriter {
public:
    PdfWriter();
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Starts a new page of the size (points); later drawing goes there. False (and no page) for a
    // side outside 3..14400 points, the range a PDF allows.
    bool beginPage(const QSizeF& size);
    // Draws the JPEG data stretched over the rectangle of the current page. False when there is no
    // page, the rectangle is not finite, or the data is not a JPEG the writer can embed (see
    // ImageCodec::probeJpeg); nothing is drawn then and the document stays usable. An empty
    // rectangle draws nothing.
    bool drawJpeg(const QByteArray& jpeg, const QRectF& rect);
    int pageCount() const;
    // Ends the document and gives its bytes; nothing when writing failed or there is no page (a
    // PDF needs one), and the error says why. The writer takes nothing more after it: later calls
    // fail, a second finish() included.
    std::optional<QByteArray> finish();
    // Why the last call that failed did.
    QString error() const;

private:
    struct Private;
    std::unique_ptr<Private> d_;
};

} // namespace plat

/*
 * Builds a one-page PDF by hand: a text content stream with one line per entry, five objects
 * written in order, and a cross-reference table. The table's byte offsets are taken from the
 * output as it grows. Object numbers are the 1-based positions in the list, so the references 2 0
 * R through 5 0 R depend on that order.
 */
#include "DemoPdf.h"

#include <QList>

namespace wsserver {

namespace {

// A PDF string literal of the line: printable ASCII with the three special characters escaped.
QByteArray pdfString(const QString& line)
{
    QByteArray out("(");
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        // Characters outside printable ASCII become '?', so the literal needs no encoding.
        const char ascii = (u >= 0x20 && u < 0x7f) ? static_cast<char>(u) : '?';
        if (ascii == '(' || ascii == ')' || ascii == '\\')
            out.append('\\');
        out.append(ascii);
    }
    return out.append(')');
}

} // namespace

QByteArray demoPdf(const QStringList& lines)
{
    // Text starts 72 points from the left and 770 from the bottom of the 842-point-high page, in
    // 18-point font with 26 points between lines; T* after each Tj moves down one line.
    QByteArray content("BT /F1 18 Tf 72 770 Td 26 TL\n");
    for (const QString& line : lines)
        content.append(pdfString(line)).append(" Tj T*\n");
    content.append("ET\n");

    // /Length must equal the stream's byte count, which content.size() gives because every
    // character written is a single byte.
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };

    QByteArray pdf("%PDF-1.4\n");
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Each offset is recorded before its object is appended, so it points at the object's "n 0
        // obj" line, as the table requires.
        offsets.append(pdf.size());
        pdf.append(QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n");
    }
    const qsizetype xref = pdf.size();
    // The table has one entry more than there are objects: entry 0 is the free-list head, followed
    // by one 20-byte line per object with its offset padded to 10 digits.
    pdf.append("xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n");
    for (const qsizetype offset : offsets)
        pdf.append(QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n");
    // startxref holds the byte offset of the xref keyword, so a reader can find the table from the
    // end of the file.
    pdf.append("trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
               QByteArray::number(xref) + "\n%%EOF\n");
    return pdf;
}

} // namespace wsserver

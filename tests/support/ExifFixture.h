#pragma once

#include <QByteArray>

namespace testsupport {

// The JPEG data with an APP1 Exif segment holding only the orientation tag, right after the start
// marker, as cameras write it.
inline QByteArray withExifOrientation(const QByteArray& jpeg, int orientation)
{
    QByteArray exif("Exif\0\0", 6);
    exif += QByteArray("MM\0\x2A\0\0\0\x08", 8);       // big-endian TIFF header, first IFD at 8
    exif += QByteArray("\0\x01", 2);                   // one entry
    exif += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // Orientation, SHORT, one value
    exif += QByteArray("\0", 1) + char(orientation) + QByteArray(2, '\0');
    exif += QByteArray(4, '\0'); // no next IFD
    const int length = int(exif.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += exif;
    return QByteArray(jpeg).insert(2, segment);
}

} // namespace testsupport

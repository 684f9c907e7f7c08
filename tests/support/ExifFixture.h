#pragma once

#include <QByteArray>

namespace testsupport {

// The JPEG data with an APP1 Exif segment holding only the orientation tag, right after the start
// marker, as cameras write it (big-endian, or little-endian as some write it).
inline QByteArray withExifOrientation(const QByteArray& jpeg, int orientation, bool littleEndian = false)
{
    QByteArray exif("Exif\0\0", 6);
    if (littleEndian) {
        exif += QByteArray("II\x2A\0\x08\0\0\0", 8); // little-endian TIFF header, first IFD at 8
        exif += QByteArray("\x01\0", 2); // one entry
        exif += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8); // Orientation, SHORT, one value
        exif += char(orientation) + QByteArray(3, '\0');
    } else {
        exif += QByteArray("MM\0\x2A\0\0\0\x08", 8);
        exif += QByteArray("\0\x01", 2);
        exif += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);
        exif += QByteArray("\0", 1) + char(orientation) + QByteArray(2, '\0');
    }
    exif += QByteArray(4, '\0'); // no next IFD
    const int length = int(exif.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += exif;
    return QByteArray(jpeg).insert(2, segment);
}

} // namespace testsupport

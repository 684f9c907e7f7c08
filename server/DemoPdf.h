#pragma once

#include <QByteArray>
#include <QStringList>

namespace wsserver {

// A small, valid one-page A4 PDF that shows the given lines (printable ASCII; anything else is
// replaced by '?') in a standard font: the stand-in for a scanned document in the demo data.
QByteArray demoPdf(const QStringList& lines);

} // namespace wsserver

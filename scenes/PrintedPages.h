#pragma once

// Internal to the scenes library: printed content of the kinds of paper that outline searches
// confuse: rules running across the whole page, a printed frame close to the paper's edge, a
// till receipt.

#include <QColor>
#include <QImage>
#include <QSize>

#include "SceneRandom.h"

namespace scenes::detail {

// Tables, form grids or ruled lines whose strong rules run (nearly) from one paper edge to the
// opposite one, and dark bands across the whole width.
QImage ruledContent(Rng& rng, QSize size, QColor paper);

// A certificate-like page: a printed border (single, double or a patterned band) a few
// millimetres inside the paper's edge, centred text within.
QImage framedContent(Rng& rng, QSize size, QColor paper);

// A till receipt: narrow lines of faint print, dashed separators, a total.
QImage receiptContent(Rng& rng, QSize size, QColor paper);

} // namespace scenes::detail

#pragma once

// Internal to the scenes library: surfaces a page lies on that are hard to tell from it, or that
// shine.

#include <QPainter>
#include <QSize>

#include "SceneRandom.h"

namespace scenes::detail {

// A surface almost as light as paper: a mottled light grey, a white table, a grey table, or a
// surface lit so that it grows as light as paper towards one side. Returns the grey level of its
// lightest part; the paper laid on it is lighter than that.
int paintLightSurface(QPainter& p, Rng& rng, QSize size);

// A dark, glossy desk: windows, lamps and screens reflected in it as soft light patches and
// streaks, a laptop's or keyboard's edge.
void paintDarkDesk(QPainter& p, Rng& rng, QSize size);

} // namespace scenes::detail

#pragma once

#include <QImage>

class QWidget;

namespace plat {

// A picture of the widget and its children as they are drawn now, `scale` pixels per point (the
// picture has the widget's size times the scale, rounded). A widget of no area gives a null
// picture. Main thread only.
QImage snapshotOfView(QWidget* widget, qreal scale);

} // namespace plat

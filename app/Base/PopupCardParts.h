#pragma once

#include <QRectF>

#include "platform/ui/View.h"

namespace app {

// What the app's pop-up card dialogs (server address, template chooser, update) share. Main thread
// only.
namespace popupcard {

// The whole screen in points: the frame of a dialog that covers it.
QRectF screenBounds();

// The white card of a dialog: at the frame, with rounded corners that clip its content, named
// "alertview", added to the dialog. The dialog owns it.
plat::View* addCard(plat::View* dialog, const QRectF& frame, qreal cornerRadius);

} // namespace popupcard

} // namespace app

/*
 * Shared parts of the pop-up card dialogs: a full-screen frame taken from the current screen
 * profile, and a white card with clipped, rounded corners added to a dialog.
 */
#include "Base/PopupCardParts.h"

#include "platform/ui/ScreenProfile.h"

namespace app::popupcard {

QRectF screenBounds()
{
    return {QPointF(0, 0), plat::ScreenProfile::current().size};
}

plat::View* addCard(plat::View* dialog, const QRectF& frame, qreal cornerRadius)
{
    auto* card = new plat::View(frame);
    card->setObjectName(QStringLiteral("alertview"));
    card->setBackgroundColor(QColor(Qt::white));
    card->setCornerRadius(cornerRadius);
    card->setClipsToBounds(true);
    dialog->addSubview(card);
    return card;
}

} // namespace app::popupcard

/*
 * Builds the account screens' text fields with one shared look and sets their left text inset;
 * make returns a new field that the caller must place in a view.
 */
#include "Account/AccountTextField.h"

#include <QLineEdit>
#include <QPalette>

#include "platform/ui/Font.h"

namespace app {

plat::TextField* AccountTextField::make(const QString& placeholder, bool secure)
{
    auto* field = new plat::TextField();
    field->setPlaceholder(placeholder);
    QPalette palette = field->lineEdit()->palette();
    palette.setColor(QPalette::PlaceholderText, QColor(180, 180, 180));
    field->lineEdit()->setPalette(palette);
    field->setTextFont(plat::Font::systemFontOfSize(16));
    field->setSecureTextEntry(secure);
    return field;
}

void AccountTextField::setLeftPadding(plat::TextField* field, qreal width)
{
    // A null field is ignored.
    if (field)
        field->setTextInsets(width, 0);
}

} // namespace app

#pragma once

#include <QString>

#include "platform/ui/TextField.h"

namespace app {

// The text fields of the sign-in screen and the server-address dialog.
struct AccountTextField {
    // A field with the placeholder in grey (180, 180, 180), the system font of size 16 (scaled
    // with the screen) and, when secure, its text hidden.
    static plat::TextField* make(const QString& placeholder, bool secure = false);
    // Starts the text `width` points from the field's left edge.
    static void setLeftPadding(plat::TextField* field, qreal width);
};

} // namespace app

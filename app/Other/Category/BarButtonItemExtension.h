#pragma once

#include <functional>

#include <QString>

#include "platform/ui/BarButtonItem.h"

namespace app {

struct BarButtonItemExtension {
    // An item whose custom view is a button with the named background images (normal and
    // highlighted); the action runs on a tap while its target lives. The button is not sized.
    static plat::BarButtonItem* itemWithImage(const QString& image, const QString& highImage, QObject* target,
                                              std::function<void()> action);
};

} // namespace app

/*
 * Builds a bar button item around a plain button that shows one bundle image normally and another
 * while highlighted.
 */
#include "Other/Category/BarButtonItemExtension.h"

#include "platform/core/Bundle.h"
#include "platform/ui/Button.h"

namespace app {

plat::BarButtonItem* BarButtonItemExtension::itemWithImage(const QString& image, const QString& highImage, QObject* target,
                                                           std::function<void()> action)
{
    auto* button = new plat::Button();
    button->setBackgroundImage(plat::Bundle::imageNamed(image), plat::ControlState::Normal);
    button->setBackgroundImage(plat::Bundle::imageNamed(highImage), plat::ControlState::Highlighted);
    // An empty action adds no target, so the button still highlights on touch but runs nothing.
    if (action)
        button->addTarget(target, "action", [action = std::move(action)](plat::Button*) { action(); });
    return new plat::BarButtonItem(button);
}

} // namespace app

#include "platform/ui/KeyboardManager.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include "platform/ui/TextField.h"

namespace plat {

namespace {
TextField* enclosingTextField(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* field = qobject_cast<TextField*>(w))
            return field;
    return nullptr;
}
} // namespace

KeyboardManager& KeyboardManager::shared()
{
    // Lives as long as the process: the application may refer to it until its very end.
    static KeyboardManager* instance = new KeyboardManager;
    instance->ensureInstalled();
    return *instance;
}

KeyboardManager::KeyboardManager() = default;

void KeyboardManager::ensureInstalled()
{
    if (installed_ || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    installed_ = true;
}

void KeyboardManager::setEnable(bool enable)
{
    enable_ = enable;
    ensureInstalled();
}

void KeyboardManager::setShouldResignOnTouchOutside(bool resign)
{
    resignOnTouchOutside_ = resign;
    ensureInstalled();
}

bool KeyboardManager::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) || !enable_ || !resignOnTouchOutside_ ||
        !watched->isWidgetType())
        return false;
    // A press that nobody takes travels up to the parents of the widget under the pointer; judge
    // it always by that widget, however far it has travelled.
    QWidget* top = static_cast<QWidget*>(watched)->window();
    // A pop-up of the field itself (its context menu) is not "outside".
    if (top->windowType() == Qt::Popup)
        return false;
    const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    QWidget* hit = top->childAt(top->mapFromGlobal(global));
    TextField* editing = enclosingTextField(QApplication::focusWidget());
    if (editing && !enclosingTextField(hit ? hit : top))
        editing->resignFirstResponder();
    return false; // the press goes on to where it was aimed
}

} // namespace plat

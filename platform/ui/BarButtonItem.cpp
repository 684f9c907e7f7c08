#include "platform/ui/BarButtonItem.h"

#include "platform/core/Release.h"

namespace plat {

BarButtonItem::BarButtonItem(const QString& imageName, Style style, QObject* target, std::function<void()> action,
                             QObject* parent)
    : QObject(parent)
    , imageName_(imageName)
    , style_(style)
    , action_(target, std::move(action))
{
}

BarButtonItem::BarButtonItem(const QString& title, QObject* target, std::function<void()> action, QObject* parent)
    : QObject(parent)
    , title_(title)
    , action_(target, std::move(action))
{
}

BarButtonItem::BarButtonItem(View* customView, QObject* parent)
    : QObject(parent)
    , customView_(customView)
{
}

BarButtonItem::~BarButtonItem()
{
    // The custom view goes with its item: at once when no bar shows it, else once control is
    // back in the event loop.
    release(customView_);
}

void BarButtonItem::setEnabled(bool enabled)
{
    enabled_ = enabled;
    emit changed();
}

void BarButtonItem::trigger()
{
    if (enabled_)
        action_(); // called on a copy: the action may release the item
}

} // namespace plat

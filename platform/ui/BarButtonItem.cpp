#include "platform/ui/BarButtonItem.h"

namespace plat {

BarButtonItem::BarButtonItem(const QString& imageName, Style style, std::function<void()> action, QObject* parent)
    : QObject(parent)
    , imageName_(imageName)
    , style_(style)
    , action_(std::move(action))
{
}

BarButtonItem::BarButtonItem(const QString& title, std::function<void()> action, QObject* parent)
    : QObject(parent)
    , title_(title)
    , action_(std::move(action))
{
}

BarButtonItem::BarButtonItem(View* customView, QObject* parent)
    : QObject(parent)
    , customView_(customView)
{
}

BarButtonItem::~BarButtonItem()
{
    // A custom view that no bar has taken over goes with its item.
    if (customView_ && !customView_->parentWidget())
        delete customView_.data();
}

void BarButtonItem::setEnabled(bool enabled)
{
    enabled_ = enabled;
    emit changed();
}

void BarButtonItem::trigger()
{
    if (enabled_ && action_) {
        auto action = action_; // the action may release the item
        action();
    }
}

} // namespace plat

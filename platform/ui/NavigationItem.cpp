/*
 * Holds what a view controller shows in the navigation bar and reports every edit through the one
 * changed signal. Bar button items handed in are reparented to the navigation item, and their own
 * changed signals are forwarded, so a single connection to changed covers the title, the buttons
 * and the back-button flag.
 */
#include "platform/ui/NavigationItem.h"

#include "platform/core/Release.h"

namespace plat {

void NavigationItem::setTitle(const QString& title)
{
    title_ = title;
    emit changed();
}

void NavigationItem::setLeftBarButtonItem(BarButtonItem* item)
{
    // Setting the same item again must return here, or it would be released while still set.
    if (left_ == item)
        return;
    release(left_, Release::Later); // possibly the item whose tap is being handled
    left_ = item;
    if (item) {
        item->setParent(this);
        connect(item, &BarButtonItem::changed, this, &NavigationItem::changed);
    }
    emit changed();
}

QList<BarButtonItem*> NavigationItem::rightBarButtonItems() const
{
    // right_ holds QPointers, so an item destroyed elsewhere reads as null and is left out.
    QList<BarButtonItem*> items;
    for (const auto& i : right_)
        if (i)
            items.append(i);
    return items;
}

BarButtonItem* NavigationItem::rightBarButtonItem() const
{
    const auto items = rightBarButtonItems();
    return items.isEmpty() ? nullptr : items.first();
}

void NavigationItem::setRightBarButtonItem(BarButtonItem* item)
{
    setRightBarButtonItems(item ? QList<BarButtonItem*>{item} : QList<BarButtonItem*>{});
}

void NavigationItem::setRightBarButtonItems(const QList<BarButtonItem*>& items)
{
    // Only items missing from the new list are released; kept ones survive, and UniqueConnection
    // below keeps their changed from being forwarded twice.
    for (const auto& old : right_)
        if (old && !items.contains(old.data()))
            release(old, Release::Later);
    right_.clear();
    // Each entry is dereferenced, so the list may hold no null.
    for (BarButtonItem* item : items) {
        item->setParent(this);
        connect(item, &BarButtonItem::changed, this, &NavigationItem::changed, Qt::UniqueConnection);
        right_.append(item);
    }
    emit changed();
}

void NavigationItem::setHidesBackButton(bool hides)
{
    hidesBack_ = hides;
    emit changed();
}

} // namespace plat

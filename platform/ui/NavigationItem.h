#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

namespace plat {

// What a view controller shows in the navigation bar while it is on top.
class NavigationItem : public QObject {
    Q_OBJECT
public:
    explicit NavigationItem(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    QString title() const { return title_; }
    void setTitle(const QString& title);
    BarButtonItem* leftBarButtonItem() const { return left_; }
    // The item becomes the navigation item's child; the one it replaces is released.
    void setLeftBarButtonItem(BarButtonItem* item);
    QList<BarButtonItem*> rightBarButtonItems() const;
    BarButtonItem* rightBarButtonItem() const;
    void setRightBarButtonItem(BarButtonItem* item);
    void setRightBarButtonItems(const QList<BarButtonItem*>& items);
    bool hidesBackButton() const { return hidesBack_; }
    void setHidesBackButton(bool hides);

signals:
    void changed();

private:
    QString title_;
    QPointer<BarButtonItem> left_;
    QList<QPointer<BarButtonItem>> right_;
    bool hidesBack_ = false;
};

} // namespace plat

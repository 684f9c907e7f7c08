#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/core/ContextCallback.h"
#include "platform/ui/View.h"

namespace plat {

// An item of a navigation bar: an image or a title with an action, or a custom view. The action
// belongs to its target: once the target is destroyed a tap does nothing.
class BarButtonItem : public QObject {
    Q_OBJECT
public:
    enum class Style { Plain, Done };

    BarButtonItem(const QString& imageName, Style style, QObject* target, std::function<void()> action,
                  QObject* parent = nullptr);
    BarButtonItem(const QString& title, QObject* target, std::function<void()> action, QObject* parent = nullptr);
    // The item shows the view (the bar takes it over while the item is shown).
    explicit BarButtonItem(View* customView, QObject* parent = nullptr);
    ~BarButtonItem() override;

    QString imageName() const { return imageName_; }
    QString title() const { return title_; }
    Style style() const { return style_; }
    View* customView() const { return customView_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // What a tap on the item does.
    void trigger();

signals:
    void changed();

private:
    QString imageName_;
    QString title_;
    Style style_ = Style::Plain;
    ContextCallback<void()> action_;
    QPointer<View> customView_;
    bool enabled_ = true;
};

// What a view controller shows in the navigation bar while it is on top.
class NavigationItem : public QObject {
    Q_OBJECT
public:
    explicit NavigationItem(QObject* parent = nullptr) : QObject(parent) {}

    QString title() const { return title_; }
    void setTitle(const QString& title);
    View* titleView() const { return titleView_; }
    void setTitleView(View* view);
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
    QPointer<View> titleView_;
    QPointer<BarButtonItem> left_;
    QList<QPointer<BarButtonItem>> right_;
    bool hidesBack_ = false;
};

} // namespace plat

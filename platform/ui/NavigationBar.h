#pragma once

#include <functional>

#include <QPointer>

#include "platform/ui/NavigationBarAppearance.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace plat {

// The 44-point bar of a navigation controller. It shows the top navigation item: its title (or
// title view) centred, its left item and its right items. Above the root, when the top item has
// no left item and does not hide the back button, it offers a default back item: a chevron and
// the title of the item below. The bar follows its items' changes and draws with the
// process-wide appearance, read afresh on every paint.
class NavigationBar : public View {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 44;

    explicit NavigationBar(QWidget* parent = nullptr);
    ~NavigationBar() override;

    // The look shared by every bar. Change it before bars are shown, or call update() on them.
    static NavigationBarAppearance& appearance();
    // The fill of a bar's background (and the status band above it) for the current appearance.
    static QColor backgroundFill();

    // The item shown and the item below it on the stack (null at the root).
    void setItems(NavigationItem* topItem, NavigationItem* backItem);
    NavigationItem* topItem() const { return top_; }
    NavigationItem* backItem() const { return back_; }

    // What the bar shows now.
    QString title() const;
    // Where the title text is drawn, in the bar's coordinates (empty when there is none).
    QRectF titleFrame() const { return titleFrame_; }
    // The top item's left item, the default back item, or null.
    BarButtonItem* shownLeftItem() const { return shownLeft_; }
    bool showsBackItem() const { return shownLeft_ && shownLeft_ == defaultBack_; }
    // The widgets that show the items (a custom view is its own widget); taps on them trigger.
    QWidget* leftItemView() const { return leftView_; }
    QList<QWidget*> rightItemViews() const;

signals:
    // A tap on the default back item.
    void backItemTapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void layoutSubviews() override;

private:
    void reload();
    void releaseItemViews();
    QWidget* makeItemView(BarButtonItem* item, bool back);

    QPointer<NavigationItem> top_;
    QPointer<NavigationItem> back_;
    QMetaObject::Connection topChanged_, backChanged_;
    QPointer<BarButtonItem> defaultBack_;
    QPointer<BarButtonItem> shownLeft_;
    QPointer<QWidget> leftView_;
    QList<QPointer<QWidget>> rightViews_;
    QRectF titleFrame_;
};

} // namespace plat

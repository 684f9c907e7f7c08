#pragma once

#include "Order/OrderModel.h"
#include "platform/ui/TableViewCell.h"

namespace plat {
class ImageView;
class Label;
} // namespace plat

namespace app {

// A row of the order list: plate, order number, entry time and adviser, an arrow at the right and
// a rule along the bottom. The phone and pad cells lay these out differently.
class OrderParentTableViewCell : public plat::TableViewCell {
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("Cell");

    explicit OrderParentTableViewCell(QWidget* parent = nullptr);

    // Fills the four labels from the order; a missing value prints as "(null)".
    void showOrder(const OrderModel& order);

    plat::ImageView* iconright() const { return iconright_; }
    plat::Label* carlab() const { return carlab_; }
    plat::Label* weituolab() const { return weituolab_; }
    plat::Label* jintimelab() const { return jintimelab_; }
    plat::Label* guwenlab() const { return guwenlab_; }
    plat::View* xian() const { return xian_; }

protected:
    // The rule along the bottom edge, the same in both layouts.
    void layoutRule();

private:
    plat::ImageView* iconright_;
    plat::Label* carlab_;
    plat::Label* weituolab_;
    plat::Label* jintimelab_;
    plat::Label* guwenlab_;
    plat::View* xian_;
};

// The phone row: the four values on four lines.
class OrderPhoneTableViewCell : public OrderParentTableViewCell {
    Q_OBJECT
public:
    using OrderParentTableViewCell::OrderParentTableViewCell;

protected:
    void layoutSubviews() override;
};

// The row on other devices: the four values side by side on one line.
class OrderPadTableViewCell : public OrderParentTableViewCell {
    Q_OBJECT
public:
    using OrderParentTableViewCell::OrderParentTableViewCell;

protected:
    void layoutSubviews() override;
};

} // namespace app

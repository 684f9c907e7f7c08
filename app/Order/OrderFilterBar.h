#pragma once

#include <QString>
#include <QStringList>

#include "platform/ui/View.h"

namespace plat {
class Button;
class DropDownMenu;
class ImageView;
class Label;
class TextField;
} // namespace plat

namespace app {

// The white bar above the order list: the status drop-down, the plate search field and the
// "我的工单" check box, a third of the width each. It only reports what the worker does; the list
// view decides what follows.
class OrderFilterBar : public plat::View {
    Q_OBJECT
public:
    // The status menu's titles in menu order, and the status code each one sends.
    static QStringList statusTitles();
    static QString statusCode(int index);

    explicit OrderFilterBar(QWidget* parent = nullptr);

    plat::DropDownMenu* statusMenu() const { return menu_; }
    plat::TextField* carnumfield() const { return field_; }
    plat::Button* checkArea() const { return checkArea_; }
    plat::ImageView* chexbox() const { return chexbox_; }
    plat::Label* checkLabel() const { return checkLabel_; }
    // Shows the ticked or the empty box.
    void setChecked(bool checked);

    // The bar's height for the current screen.
    static qreal barHeight();

signals:
    void statusChosen(int index);
    void checkTapped();
    void searchTextChanged(const QString& text);
    void returnPressed();

protected:
    void layoutSubviews() override;

private:
    plat::DropDownMenu* menu_;
    plat::TextField* field_;
    plat::Button* checkArea_;
    plat::ImageView* chexbox_;
    plat::Label* checkLabel_;
    plat::View* rules_[2];
};

} // namespace app

#pragma once

#include <QString>

#include "platform/ui/View.h"

namespace plat {

// One row of a table. Subclasses put their subviews on contentView(), which fills the cell. A
// selected cell shows the selection colour behind its content.
class TableViewCell : public View {
    Q_OBJECT
public:
    explicit TableViewCell(const QString& reuseIdentifier, QWidget* parent = nullptr);

    const QString& reuseIdentifier() const { return reuseIdentifier_; }
    View* contentView() const { return contentView_; }

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated);
    // Called before the table hands the cell out again.
    virtual void prepareForReuse() {}

protected:
    void layoutSubviews() override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString reuseIdentifier_;
    View* contentView_;
    bool selected_ = false;
};

} // namespace plat

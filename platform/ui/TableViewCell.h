#pragma once

#include <QString>

#include "platform/ui/View.h"

namespace plat {

// How a selected cell shows that it is selected: the selection colour behind its content, or not
// at all.
enum class CellSelectionStyle { Default, None };

// One row of a table. Subclasses put their subviews on contentView(), which fills the cell.
class TableViewCell : public View {
    Q_OBJECT
public:
    explicit TableViewCell(const QString& reuseIdentifier, QWidget* parent = nullptr);

    const QString& reuseIdentifier() const { return reuseIdentifier_; }
    View* contentView() const { return contentView_; }

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated);
    CellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(CellSelectionStyle style);
    // Called before the table hands the cell out again.
    virtual void prepareForReuse() {}

protected:
    void layoutSubviews() override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString reuseIdentifier_;
    View* contentView_;
    bool selected_ = false;
    CellSelectionStyle selectionStyle_ = CellSelectionStyle::Default;
};

} // namespace plat

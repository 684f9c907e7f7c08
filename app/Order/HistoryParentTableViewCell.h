#pragma once

#include "Order/HistoryModel.h"
#include "platform/ui/TableViewCell.h"

namespace plat {
class ImageView;
class Label;
} // namespace plat

namespace app {

// A row of the upload history: an icon, the template name, the uploader and the time, and a rule
// along the bottom. The phone and pad cells lay these out differently. Main thread only.
class HistoryParentTableViewCell : public plat::TableViewCell {
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("Cell");

    explicit HistoryParentTableViewCell(QWidget* parent = nullptr);

    // Fills the labels from the record: the template name as it is (empty when missing), the
    // uploader and the time after their captions ("(null)" when missing).
    void showHistory(const HistoryModel& record);

    plat::Label* ordertypelab() const { return ordertypelab_; }
    plat::Label* upuserlab() const { return upuserlab_; }
    plat::Label* addtimelab() const { return addtimelab_; }
    plat::ImageView* lefticon() const { return lefticon_; }
    plat::View* xian() const { return xian_; }

protected:
    // The rule along the bottom of the content view, the same in both layouts.
    void layoutRule();

private:
    plat::ImageView* lefticon_;
    plat::Label* ordertypelab_;
    plat::Label* upuserlab_;
    plat::Label* addtimelab_;
    plat::View* xian_;
};

// The phone row: title, uploader and time on three lines beside the icon.
class HistoryPhoneTableViewCell : public HistoryParentTableViewCell {
    Q_OBJECT
public:
    using HistoryParentTableViewCell::HistoryParentTableViewCell;

protected:
    void layoutSubviews() override;
};

// The row on other devices: title after the icon, uploader in the middle, time at the right.
class HistoryPadTableViewCell : public HistoryParentTableViewCell {
    Q_OBJECT
public:
    using HistoryParentTableViewCell::HistoryParentTableViewCell;

protected:
    void layoutSubviews() override;
};

} // namespace app

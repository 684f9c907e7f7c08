#pragma once

#include <QPointer>
#include <QStringList>

#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace plat {

// A drop-down menu: shows the chosen title with a small triangle; a tap opens the list of titles
// across the whole window below the menu, over a dimmed cover; a tap on a title chooses it (also
// the one already chosen) and closes the list; a tap on the cover closes it. Main thread only.
class DropDownMenu : public View {
    Q_OBJECT
public:
    static constexpr qreal kRowHeight = 44;

    explicit DropDownMenu(const QStringList& titles, QWidget* parent = nullptr);
    ~DropDownMenu() override;

    const QStringList& titles() const { return titles_; }
    int selectedIndex() const { return selected_; }
    QString currentTitle() const { return titles_.value(selected_); }

    void setTextColor(const Color& color);
    void setTextFont(const Font& font);
    void setSeparatorColor(const Color& color) { separatorColor_ = color; }
    void setCellColor(const Color& color) { cellColor_ = color; }

    bool isListOpen() const { return !list_.isNull(); }
    void openList();
    void closeList();
    // The open list (its rows in title order), or null.
    View* listView() const { return list_; }
    // What a tap on the title at the index does.
    void chooseIndex(int index);

signals:
    void didSelectIndex(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QStringList titles_;
    int selected_ = 0;
    Color textColor_ = QColor(51, 51, 51);
    Font font_ = Font::systemFontOfSize(14);
    Color separatorColor_ = QColor(234, 234, 234);
    Color cellColor_ = QColor(Qt::white);
    QPointer<View> list_; // the cover with the rows, a child of the window while open
};

} // namespace plat

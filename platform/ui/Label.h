#pragma once

#include <QString>

#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace plat {

// A read-only text. Text is always shown as plain text, never interpreted as markup.
class Label : public View {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // The font the text is drawn in (QWidget's font() is not used for it).
    Font textFont() const { return font_; }
    void setTextFont(const Font& font);
    Color textColor() const { return textColor_; }
    void setTextColor(const Color& color);
    // Horizontal alignment: Qt::AlignLeft (natural), Qt::AlignHCenter or Qt::AlignRight.
    Qt::Alignment textAlignment() const { return alignment_; }
    void setTextAlignment(Qt::Alignment alignment);
    // 1 by default; 0 means as many lines as the text needs.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);

    QSizeF sizeThatFits(const QSizeF& size) const override;
    // The size of the text on one line.
    QSizeF intrinsicContentSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    Font font_ = Font::unadjustedSystemFontOfSize(17);
    Color textColor_ = QColor(Qt::black);
    Qt::Alignment alignment_ = Qt::AlignLeft;
    int numberOfLines_ = 1;
};

} // namespace plat

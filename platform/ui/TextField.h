#pragma once

#include <QString>

#include "platform/ui/Font.h"
#include "platform/ui/View.h"

class QLineEdit;

namespace plat {

// A one-line text input. Text and placeholder are plain text.
class TextField : public View {
    Q_OBJECT
public:
    explicit TextField(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QString placeholder() const;
    void setPlaceholder(const QString& placeholder);
    // The font of the text and the placeholder (QWidget's font() is not used for them).
    Font textFont() const { return font_; }
    void setTextFont(const Font& font);
    void setTextColor(const Color& color);
    void setTextAlignment(Qt::Alignment alignment);
    void setSecureTextEntry(bool secure);
    bool isSecureTextEntry() const;
    Color tintColor() const { return tint_; }
    void setTintColor(const Color& color) { tint_ = color; }
    // Horizontal padding inside the field, left and right.
    void setTextInsets(qreal left, qreal right);

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;

    QLineEdit* lineEdit() const { return edit_; }

signals:
    // On every edit by the user or by setText.
    void textChanged(const QString& text);
    void returnPressed();

protected:
    void layoutSubviews() override;

private:
    QLineEdit* edit_;
    Font font_ = Font::unadjustedSystemFontOfSize(17);
    Color tint_ = QColor(0, 122, 255);
    qreal padLeft_ = 0;
    qreal padRight_ = 0;
};

} // namespace plat

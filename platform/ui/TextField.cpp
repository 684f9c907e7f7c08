/*
 * Wraps a frameless, transparent QLineEdit that fills the view minus its left and right insets.
 * Text, placeholder, echo mode, alignment and focus are all kept on the line edit, whose
 * textChanged and returnPressed signals are forwarded as the field's own. The font is also stored
 * here so that textFont() can return it.
 */
#include "platform/ui/TextField.h"

#include <QLineEdit>

namespace plat {

TextField::TextField(QWidget* parent)
    : View(parent)
    , edit_(new QLineEdit(this))
{
    edit_->setFrame(false);
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // The default font is set explicitly, since the line edit would otherwise draw with the
    // widget's font.
    edit_->setFont(font_.toQFont());
    connect(edit_, &QLineEdit::textChanged, this, &TextField::textChanged);
    connect(edit_, &QLineEdit::returnPressed, this, &TextField::returnPressed);
    // Focus given to the field passes on to the line edit.
    setFocusProxy(edit_);
}

QString TextField::text() const
{
    return edit_->text();
}

void TextField::setText(const QString& text)
{
    edit_->setText(text);
}

QString TextField::placeholder() const
{
    return edit_->placeholderText();
}

void TextField::setPlaceholder(const QString& placeholder)
{
    edit_->setPlaceholderText(placeholder);
}

void TextField::setTextFont(const Font& font)
{
    font_ = font;
    edit_->setFont(font.toQFont());
}

void TextField::setTextColor(const Color& color)
{
    QPalette p = edit_->palette();
    // Only the Text role of the palette is changed.
    p.setColor(QPalette::Text, color.resolved());
    edit_->setPalette(p);
}

void TextField::setTextAlignment(Qt::Alignment alignment)
{
    // Vertical centring is always added to whatever alignment is passed.
    edit_->setAlignment(alignment | Qt::AlignVCenter);
}

void TextField::setSecureTextEntry(bool secure)
{
    edit_->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

bool TextField::isSecureTextEntry() const
{
    return edit_->echoMode() == QLineEdit::Password;
}

void TextField::setTextInsets(qreal left, qreal right)
{
    padLeft_ = left;
    padRight_ = right;
    // Laid out at once, because the insets do not change the frame and so would not trigger
    // layoutSubviews.
    layoutSubviews();
}

bool TextField::becomeFirstResponder()
{
    edit_->setFocus(Qt::OtherFocusReason);
    // Always returns true, whether or not the line edit actually took focus.
    return true;
}

bool TextField::resignFirstResponder()
{
    edit_->clearFocus();
    return true;
}

bool TextField::isFirstResponder() const
{
    return edit_->hasFocus();
}

void TextField::layoutSubviews()
{
    // Bounds 200 points wide with insets 8 and 12 place the line edit at x 8, 180 points wide.
    edit_->setGeometry(roundedRect(bounds().adjusted(padLeft_, 0, -padRight_, 0)));
}

} // namespace plat

/*
 * Lays out an optional image above a wrapped description as one block, centred vertically in the
 * view. Mouse events pass through the view to whatever lies beneath.
 */
#include "platform/ui/EmptyDataView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace plat {

namespace {
constexpr qreal kSpacing = 11;
constexpr qreal kSideMargin = 20;
} // namespace

EmptyDataView::EmptyDataView(QWidget* parent)
    : View(parent)
    , imageView_(new ImageView(this))
    , label_(new Label(this))
{
    label_->setNumberOfLines(0);
    label_->setTextAlignment(Qt::AlignHCenter);
    imageView_->setContentMode(ContentMode::ScaleAspectFit);
    // The table under the placeholder keeps getting its presses and drags.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void EmptyDataView::setContent(const QImage& image, const QString& description, const Font& font, const Color& color)
{
    imageView_->setImage(image);
    label_->setText(description);
    label_->setTextFont(font);
    label_->setTextColor(color);
    layoutSubviews();
}

QString EmptyDataView::descriptionText() const
{
    return label_->text();
}

void EmptyDataView::layoutSubviews()
{
    const QSizeF area = frame().size();
    // The image keeps its natural size in points, and with no image it takes no space.
    const QSizeF imageSize = imageView_->image().isNull() ? QSizeF() : imageView_->sizeThatFits(area);
    const qreal textWidth = std::max<qreal>(0, area.width() - 2 * kSideMargin);
    const QSizeF textSize = label_->sizeThatFits(QSizeF(textWidth, 1e6));
    // The spacing applies only when both parts have a size. For example, height 400, image 100,
    // text 40 and gap 11 give a total of 151 and a block top at 124.5.
    const qreal gap = imageSize.isEmpty() || textSize.isEmpty() ? 0 : kSpacing;
    const qreal total = imageSize.height() + gap + textSize.height();
    qreal y = (area.height() - total) / 2;
    imageView_->setFrame(QRectF((area.width() - imageSize.width()) / 2, y, imageSize.width(), imageSize.height()));
    y += imageSize.height() + gap;
    label_->setFrame(QRectF(kSideMargin, y, textWidth, textSize.height()));
}

} // namespace plat

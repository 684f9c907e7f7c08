#pragma once

#include <functional>

#include <QImage>
#include <QString>

#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace plat {

class ImageView;
class Label;

// What an empty table shows, asked afresh at every reload.
struct EmptyDataSource {
    std::function<QImage()> image;
    // The description: plain text, centred and wrapped by words in this font and colour.
    std::function<QString()> description;
    Font descriptionFont = Font::systemFontOfSize(14);
    Color descriptionColor = QColor(170, 170, 170);
    // Whether the placeholder may show at all (it shows only while the table has no rows).
    std::function<bool()> shouldDisplay;
    // Whether the table may still be dragged while the placeholder shows.
    std::function<bool()> allowScroll;
};

// The placeholder of an empty table: an image above a description, centred in its bounds.
class EmptyDataView : public View {
    Q_OBJECT
public:
    explicit EmptyDataView(QWidget* parent = nullptr);

    void setContent(const QImage& image, const QString& description, const Font& font, const Color& color);
    QString descriptionText() const;
    ImageView* imageView() const { return imageView_; }
    Label* descriptionLabel() const { return label_; }

protected:
    void layoutSubviews() override;

private:
    ImageView* imageView_;
    Label* label_;
};

} // namespace plat

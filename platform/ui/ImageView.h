#pragma once

#include <QImage>

#include "platform/ui/ContentMode.h"
#include "platform/ui/View.h"

namespace plat {

class ImageView : public View {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);
    explicit ImageView(const QImage& image, QWidget* parent = nullptr);

    QImage image() const { return image_; }
    void setImage(const QImage& image);
    ContentMode contentMode() const { return mode_; }
    void setContentMode(ContentMode mode);

    // The image's size in points.
    QSizeF sizeThatFits(const QSizeF& size) const override;
    // Where the image is drawn for the current bounds and content mode.
    QRectF imageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    ContentMode mode_ = ContentMode::ScaleToFill;
};

} // namespace plat

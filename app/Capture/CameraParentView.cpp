/*
 * Builds the capture screen's controls around a preview area and sizes most of them from the
 * screen's size rather than the view's. The constructor adds each child, loads the strip's list,
 * shows or hides delete and upload to match, sets the plate label and lays everything out before
 * the strip's first reload. layoutSubviews puts the strip along the bottom, a row of square
 * buttons just above it and the label above the back button. The shutter sits centred above the
 * strip on a phone and halfway down the right edge on a tablet.
 */
#include "Capture/CameraParentView.h"

#include "Capture/BottomCollectView.h"
#include "Other/Category/LabelExtension.h"
#include "platform/core/Bundle.h"
#include "platform/ui/Font.h"
#include "platform/ui/ScreenProfile.h"

namespace app {

namespace {

// A4: 297 high for 210 wide.
constexpr qreal kA4Aspect = 297.0 / 210.0;
constexpr qreal kShutterSide = 70;
constexpr qreal kAboveStrip = 8;
constexpr qreal kAboveBackButton = 5;
constexpr qreal kShutterRightMargin = 15;

plat::Button* imageButton(const QString& imageName)
{
    auto* button = new plat::Button();
    button->setBackgroundImage(plat::Bundle::imageNamed(imageName));
    return button;
}

} // namespace

QRectF CameraParentView::guideFrame()
{
    const plat::ScreenProfile& screen = plat::ScreenProfile::current();
    const qreal w = screen.size.width();
    // Example on a 375-wide phone: about 288.5 wide and 408 high, from x about 43.3 at y 0, so it
    // is centred horizontally.
    if (screen.isPhone())
        return QRectF(w / 2 - w / 2.6, 0, w / 1.3, (w / 1.3) * kA4Aspect);
    return QRectF(w / 2 - w / 2.7, 0, w / 1.35, (w / 1.35) * kA4Aspect);
}

CameraParentView::CameraParentView(const QRectF& frame, const OrderModel& order, QWidget* parent)
    : ZbView(frame, parent)
    , order_(order)
    , mykuangrect_(guideFrame())
    , preview_(new plat::View())
    , carnumberlab_(LabelExtension::labelWithText(QString(), plat::Font::systemFontOfSize(16), plat::Color(Qt::white)))
    , backBtn_(imageButton(QStringLiteral("backicon")))
    , caidanBtn_(imageButton(QStringLiteral("caidan")))
    , deleteallBtn_(imageButton(QStringLiteral("deleteicon")))
    , upbtn_(imageButton(QStringLiteral("upicon")))
    , takePhotoBtn_(imageButton(QStringLiteral("camp")))
    , bottomview_(new BottomCollectView(QRectF(), order.orderid().value_or(QString())))
{
    for (QWidget* view : {static_cast<QWidget*>(preview_), static_cast<QWidget*>(carnumberlab_), static_cast<QWidget*>(backBtn_),
                          static_cast<QWidget*>(caidanBtn_), static_cast<QWidget*>(deleteallBtn_), static_cast<QWidget*>(upbtn_),
                          static_cast<QWidget*>(takePhotoBtn_)})
        addSubview(view);
    bottomview_->setBackgroundColor(plat::Color(QColor(40, 60, 70)));
    addSubview(bottomview_);
    // Reading the strip's list here loads it from the page store, so the reload below finds it
    // filled.
    switchBottombtn();
    carnumberlab_->setText(order.car_number().value_or(QString()));
    // Layout comes before the reload so the cells are made at the strip's real height.
    layoutSubviews();
    bottomview_->reloadData();
}

void CameraParentView::switchBottombtn()
{
    const bool empty = bottomview_->imagenamearray().isEmpty();
    deleteallBtn_->setHidden(empty);
    upbtn_->setHidden(empty);
}

void CameraParentView::layoutSubviews()
{
    const plat::ScreenProfile& screen = plat::ScreenProfile::current();
    const bool phone = screen.isPhone();
    const qreal W = screen.size.width();
    const qreal H = screen.size.height();
    const qreal viewW = bounds().width();
    const qreal viewH = bounds().height();
    // On a 768-wide tablet s is 35, while a 414-wide phone gives about 38.6.
    const qreal s = phone ? W * 35 / 375 : W * 35 / 768;
    const qreal margin = W * 15 / 375;
    const qreal gap = W * 20 / 375;

    // Phones keep the preview at 520/667 of the screen height and give the rest of the view to the
    // strip; tablets let the preview fill the view and use a strip 150/1024 of the screen height.
    const qreal previewH = H * 520 / 667;
    preview_->setFrame(phone ? QRectF(0, 0, viewW, previewH) : bounds());
    const qreal stripH = phone ? viewH - previewH : H * 150 / 1024;
    // The strip is as wide as the screen, not the view.
    bottomview_->setFrame(QRectF(0, viewH - stripH, W, stripH));

    // Example on a 375×667 phone whose view fills the screen: strip 147 high, so the buttons sit
    // at y 667 - 147 - 8 - 35 = 477.
    const qreal buttonY = viewH - stripH - kAboveStrip - s;
    backBtn_->setFrame(QRectF(margin, buttonY, s, s));
    caidanBtn_->setFrame(QRectF(backBtn_->frame().right() + gap, buttonY, s, s));
    upbtn_->setFrame(QRectF(viewW - margin - s, buttonY, s, s));
    // The right pair mirrors the left: upload at the right margin, delete-all one gap and one side
    // to its left.
    deleteallBtn_->setFrame(QRectF(upbtn_->frame().left() - gap - s, buttonY, s, s));

    const QSizeF label = carnumberlab_->sizeThatFits(QSizeF(viewW, viewH));
    // The label takes its fitted size and sits 5 above the button row at the left margin.
    carnumberlab_->setFrame(QRectF(QPointF(margin, buttonY - kAboveBackButton - label.height()), label));

    if (phone)
        takePhotoBtn_->setFrame(
            QRectF(viewW / 2 - kShutterSide / 2, viewH - stripH - kAboveStrip - kShutterSide, kShutterSide, kShutterSide));
    else
        takePhotoBtn_->setFrame(
            QRectF(viewW - kShutterRightMargin - kShutterSide, viewH / 2 - kShutterSide / 2, kShutterSide, kShutterSide));
}

} // namespace app

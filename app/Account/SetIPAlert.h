#pragma once

#include <functional>

#include <QPointer>
#include <QString>

#include "Base/ZbView.h"
#include "platform/core/ContextCallback.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/TextField.h"

namespace plat {
class PopupCard;
}

namespace app {

// The server-address dialog: a modal card in which the worker types the server's address, a work
// number and a password. It only collects the three texts: when all three are filled, "确定"
// hands them to shureipblock and closes the card. The card dims the screen, pops in, and moves up
// when the keyboard would cover it.
//
// Made with ZbView::make<SetIPAlert>() (its frame initialiser builds it), then shown: showing the
// dialog (show(), setVisible(true)) while it is in no view fades the cover in, adds the dialog to
// the key window and pops the card in; without a key window nothing is shown.
class SetIPAlert : public ZbView {
    Q_OBJECT
public:
    // (address, work number, password), each exactly as typed.
    using ShureIpBlock = std::function<void(const QString& address, const QString& workNumber, const QString& password)>;

    // The frame initialiser: the view, then loadview.
    explicit SetIPAlert(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~SetIPAlert() override;

    // The block belongs to its context: once the context is gone the dialog has no block.
    ShureIpBlock shureipblock() const;
    void setShureipblock(QObject* context, ShureIpBlock block) { shureipblock_ = {context, std::move(block)}; }
    // The dimming cover over the key window and the white card.
    plat::View* coverView() const;
    plat::View* alertview() const { return alertview_; }
    // Made on first use.
    plat::TextField* iptextfield();
    plat::TextField* usernamefield();
    plat::TextField* paswordfield();

    // Builds the dialog (the cover goes into the key window at once, at alpha 0) and starts
    // following the keyboard notifications.
    void loadview();
    // The application's key window (null when there is none).
    static plat::View* topView();
    void setVisible(bool visible) override;
    // "确定": with any text empty shows "输入框不能为空" and stays; otherwise, when shureipblock is
    // set, calls it with the three texts and then closes.
    void nextaction();
    // "取消": closes.
    void dismiss();
    void showAnimation();
    // Fades cover and card out in 0.4 s, then removes the dialog and its cover.
    void hideAnimation();
    // The main screen's bounds, at origin (0, 0).
    static QRectF screenBounds();
    void setTextFieldLeftPadding(plat::TextField* field, qreal width);
    // The card sits 20 points above a keyboard that would cover it, centred otherwise.
    void keyboardWillShow(const plat::Notification& notification);
    void keyboardWillHide(const plat::Notification& notification);

private:
    void moveCard(qreal y);

    plat::ContextCallback<void(const QString&, const QString&, const QString&)> shureipblock_;
    plat::View* alertview_ = nullptr;
    QPointer<plat::TextField> iptextfield_;
    QPointer<plat::TextField> usernamefield_;
    QPointer<plat::TextField> paswordfield_;
    plat::PopupCard* popup_ = nullptr;
};

} // namespace app

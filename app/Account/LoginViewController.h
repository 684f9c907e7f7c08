#pragma once

#include <QPointer>
#include <QString>

#include "Base/ZbViewController.h"
#include "Network/NetworkModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

namespace app {

// The sign-in screen: the root of the window while nobody is signed in. The worker types a work
// number and a password and signs in against the workshop server; the server's address is set
// beforehand through the server-address dialog (the button at the top left), which checks it by
// signing in with the credentials typed there and keeps it when that succeeds.
//
// The password leaves the screen only as the upper-case MD5 text of its UTF-8 bytes, in the
// sign-in form; it is never stored or logged.
class LoginViewController : public ZbViewController {
    Q_OBJECT
public:
    explicit LoginViewController(QObject* parent = nullptr);

    // Made on first use.
    plat::TextField* username();
    plat::TextField* password();
    plat::Button* nextbtn() const { return nextbtn_; }
    void setNextbtn(plat::Button* button) { nextbtn_ = button; }

    void setTextFieldLeftPadding(plat::TextField* field, qreal width);
    // The sign-in button is enabled and red while both fields hold text, disabled and grey
    // otherwise; it follows every change of either text.
    void zb_bindViewModel() override;
    // The server button: opens the server-address dialog; a successful check stores
    // "http://" + the typed address as the server address.
    void setaction(plat::Button* sender);
    // The sign-in button: signs in against the server address, or asks for one first.
    void nextaction();

    // The form of a sign-in request for these credentials: "username" as typed, "password" as the
    // upper-case MD5 text.
    static RequestParams signInParameters(const QString& workNumber, const QString& password);

protected:
    void viewDidLoad() override;

private:
    void updateNextButton();

    QPointer<plat::TextField> username_;
    QPointer<plat::TextField> password_;
    QPointer<plat::Button> nextbtn_;
};

} // namespace app

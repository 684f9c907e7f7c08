#pragma once

#include <functional>

#include <QObject>
#include <QPointer>

#include "platform/ui/View.h"

namespace plat {

// The behaviour shared by the modal pop-up cards: a dialog view that fills its host (the key
// window, or a view of it) above a black cover, and a white card inside the dialog.
//
// - Showing: the cover fades from alpha 0 to 0.5 in 0.5 s; the dialog is added to the host above
//   the cover; the card pops in with a 0.4 s keyframe scale through 0.01, 1.1, 0.9 and 1.0 at
//   0.2, 0.5, 0.75 and 1.0 of the time, each segment eased in and out. The first key time is
//   0.2, so for the first fifth of the time (80 ms) the card holds the first value, 0.01: it is
//   all but invisible until it starts to grow.
// - Closing: the cover and the card fade to alpha 0 in 0.4 s; then the dialog and the cover are
//   removed from the host and released once control is back in the event loop, never while
//   their own code runs. From the moment closing starts, the dialog and everything in it ignore
//   input (mouse, keys, wheel, touch), so a second tap on a button that closes the card does
//   nothing, and nothing beneath the dialog is reached either. Closing twice closes once.
//
// The pop-up belongs to its dialog; the cover goes when the dialog goes. Main thread only.
class PopupCard : public QObject {
    Q_OBJECT
public:
    static constexpr double kCoverAlpha = 0.5;
    static constexpr double kCoverFadeDuration = 0.5; // seconds
    static constexpr double kPopDuration = 0.4;
    static constexpr double kCloseDuration = 0.4;
    // The pop-in: 0.01, 1.1, 0.9, 1.0 at 0.2, 0.5, 0.75, 1.0, eased in and out.
    static ScaleKeyframes popKeyframes();

    // The dialog and its card (a subview of the dialog). Makes the cover: black, alpha 0, not in
    // any view yet.
    PopupCard(View* dialog, View* card);
    ~PopupCard() override;

    View* dialog() const { return dialog_; }
    View* card() const { return card_; }
    View* cover() const { return cover_; }

    // Puts the cover into the host, over its whole bounds and following its size, beneath the
    // dialog when the dialog is there already.
    void attachCover(View* host);
    // The three steps of showing, in this order: fade the cover in, add the dialog to the host
    // (the cover first, when it is not there yet), pop the card in. Nothing without a host.
    void show(View* host);
    void fadeInCover();
    void present(View* host);
    void popIn();
    // Fades cover and card out, then removes both and calls `closed` (on the main queue) and
    // emits closed(). Ignored when closing has started already.
    void close(std::function<void()> closed = {});
    bool isClosing() const { return closing_; }

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isInputEvent(const QEvent* event) const;
    bool belongsToPopup(QObject* object) const;

    QPointer<View> dialog_;
    QPointer<View> card_;
    QPointer<View> cover_;
    // Held as a plain widget: its events still come in while it is being torn down, when it is
    // no longer a View.
    QPointer<QWidget> host_;
    bool closing_ = false;
};

} // namespace plat

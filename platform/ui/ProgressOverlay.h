#pragma once

#include <optional>

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace plat {

class Window;

// The process's one progress overlay: a busy spinner, a progress ring, an information or an error
// message in a rounded box at the centre of the key window. It covers the whole window and stays
// above every other view of it, also views added while it shows. One message shows at a time; a
// new one replaces it. Information and error messages go away by themselves after their display
// time; busy and progress messages stay until dismissed or replaced.
//
// The static functions that change the style or the message may be called from any thread: they
// take effect on the main thread in the order in which they were called. On the main thread a
// call acts at once, after the calls made earlier on other threads that are still waiting for the
// main queue; on another thread it goes to the main queue and returns without waiting. Everything
// else (shared(), style() and the overlay's own members) is for the main thread only.
// When there is no key window, a message is not shown at all.
class ProgressOverlay : public View {
    Q_OBJECT
public:
    enum class Mode { Hidden, Status, Progress, Info, Error };
    // What the overlay does with touches on the window outside its box.
    enum class MaskType {
        None, // they pass through to the views beneath
        Clear, // they are blocked; the views beneath are not dimmed
    };

    struct Style {
        Color backgroundColor = QColor(240, 240, 240, 235);
        Color foregroundColor = QColor(0, 0, 0, 210); // text, icons, spinner and ring
        double minimumDismissTimeInterval = 5.0; // seconds, information and error messages
        Font font = Font::unadjustedSystemFontOfSize(16);
        qreal cornerRadius = 14;
        QPointF offsetFromCenter{0, 0};
        MaskType maskType = MaskType::Clear;
    };

    // The overlay, made on first use; nullptr off the main thread. The widget belongs to the window
    // it shows on, so keep no pointer to it: ask again each time.
    static ProgressOverlay* shared();

    // The look of every message (QWidget's style() is Qt's widget style, not this).
    static Style defaultStyle();
    static void setDefaultStyle(const Style& style);
    static void setOffsetFromCenter(const QPointF& offset);

    static void showStatus(const QString& text);
    // The fraction is clamped to 0..1 (NaN counts as 0).
    static void showProgress(const QString& text, double fraction);
    static void showInfo(const QString& text);
    static void showError(const QString& text);
    static void dismiss();

    // How long an information or error message with this text stays: longer texts a little
    // longer, from 0.5 s + 0.06 s per character up to 5 s, never below the minimum.
    static double displayDuration(const QString& text, double minimum);

    Mode mode() const { return mode_; }
    bool isShowing() const { return mode_ != Mode::Hidden; }
    QString text() const { return text_; }
    double progress() const { return progress_; }
    // Seconds until the pending automatic dismissal, as scheduled; none while nothing is pending.
    std::optional<double> scheduledDismissDelay() const;

    // Where the parts are drawn, in the overlay's coordinates (the overlay covers the window).
    QRectF boxFrame() const;
    QRectF indicatorFrame() const;
    QRectF textFrame() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Parts {
        QRectF box, indicator, text;
    };

    ProgressOverlay();
    void present(Mode mode, const QString& text, double fraction);
    void hideNow();
    void attachTo(Window* window);
    void detach();
    void applyMask();
    Parts layoutParts() const;
    void paintIndicator(QPainter& painter, const QRectF& r, const QColor& color) const;

    Mode mode_ = Mode::Hidden;
    QString text_;
    double progress_ = 0;
    int spinnerStep_ = 0;
    QTimer dismissTimer_;
    QTimer spinnerTimer_;
    // The window it shows in, held as a plain widget: its events still come in while the window
    // is being torn down, when it is no longer a Window.
    QPointer<QWidget> host_;
};

} // namespace plat

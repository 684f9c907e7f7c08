/*
 * Presents view controllers modally over a window and dismisses them. Presenting adds the view to
 * a host window and gives the controller a Modal record holding the host, a resize filter and the
 * transition state. It then sends the appearance callbacks and hands Modal::run a progress
 * function from placement. run either finishes at once or animates progress from 0 to 1, and
 * finish applies the last step and calls the stored completion at most once. A set Modal::done
 * marks a transition still running. Dismissing unlinks the chain above the presenter and animates
 * only the top view out. Its completion detaches every view, resets their records and releases the
 * dismissed controller later.
 */
#include "platform/ui/detail/ModalPresentation.h"

#include <algorithm>

#include <QEvent>

#include "platform/core/Release.h"

namespace plat {

// Tells when a presented view's window changes size.
class ViewController::Modal::CoverFilter : public QObject {
public:
    CoverFilter(Window* host, std::function<void()> onResize)
        : host_(host)
        , onResize_(std::move(onResize))
    {
        host->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == host_ && event->type() == QEvent::Resize)
            onResize_();
        // Returning false lets the window handle its resize as usual; the filter only observes.
        return false;
    }

private:
    // Held as a plain object: its events still come in while the window is being torn down, when
    // it is no longer a Window.
    QPointer<QObject> host_;
    std::function<void()> onResize_;
};

ViewController::Modal::~Modal() = default;

void ViewController::Modal::finish(ViewController* vc)
{
    // A second call, for example from the animation's finished signal after an early finish, finds
    // done cleared and returns here.
    if (!vc || !vc->modal_ || !vc->modal_->done)
        return;
    Modal& m = *vc->modal_;
    // The animation is disconnected before stopping so its finished signal cannot re-enter finish.
    // It is released later because finish may be running inside that signal.
    if (m.animation) {
        m.animation->disconnect();
        m.animation->stop();
        release(m.animation, Release::Later);
    }
    // done is moved into a local and the field cleared before it runs, because the dismissal
    // completion resets vc->modal_ and destroys m. A cleared done also tells the resize filter
    // that the transition is over.
    const auto done = std::move(m.done);
    m.done = nullptr;
    // Progress 1 puts the view in its final place, also when no animation ran.
    if (m.apply)
        m.apply(1);
    done();
}

void ViewController::Modal::run(ViewController* vc, bool animate, std::function<void(qreal)> apply, std::function<void()> done)
{
    Modal& m = *vc->modal_;
    m.apply = std::move(apply);
    m.done = std::move(done);
    // Without animation, finish applies progress 1 and calls done before run returns.
    if (!animate) {
        finish(vc);
        return;
    }
    // Progress 0 is applied first, so the view starts from its entering or leaving state rather
    // than where it was last placed.
    m.apply(0);
    auto* a = new QVariantAnimation(vc);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    a->setDuration(kModalTransitionMilliseconds);
    a->setEasingCurve(QEasingCurve::OutCubic);
    // The lambdas hold a QPointer and use vc as their context, so they stop with the controller.
    // modal_ and apply are checked again because a dismissal may reset the record mid-animation.
    QPointer<ViewController> guard(vc);
    QObject::connect(a, &QVariantAnimation::valueChanged, vc, [guard](const QVariant& v) {
        if (guard && guard->modal_ && guard->modal_->apply)
            guard->modal_->apply(v.toReal());
    });
    QObject::connect(a, &QAbstractAnimation::finished, vc, [guard] { finish(guard); });
    m.animation = a;
    a->start();
}

// Returns the progress function for a view coming in or going out. p runs from 0 to 1 either way,
// and shown is the share of the view on screen.
std::function<void(qreal)> ViewController::Modal::placement(ViewController* vc, bool in)
{
    QPointer<ViewController> guard(vc);
    return [guard, in](qreal p) {
        if (!guard || !guard->modal_ || !guard->modal_->host || !guard->view_)
            return;
        const qreal shown = in ? p : 1 - p; // how much of the view is in
        const QRectF all = guard->modal_->host->bounds();
        View* v = guard->view_;
        if (guard->transitionStyle_ == ModalTransitionStyle::CrossDissolve) {
            v->setFrame(all);
            v->setAlpha(shown);
        } else {
            // Cover styles slide vertically. Example: in a window 800 high, shown 0.25 puts the
            // view's top at 800 × 0.75 = 600.
            v->setFrame(all.translated(0, all.height() * (1 - shown)));
        }
    };
}

bool ViewController::Modal::isInUse(const ViewController* vc)
{
    // Any of these makes presentViewController refuse the controller: it presents or is presented,
    // has a Modal record, has a parent controller, or its view sits in another widget.
    return vc->presenting_ || vc->modal_ || vc->parent_ || (vc->view_ && vc->view_->parentWidget());
}

bool ViewController::presentViewController(ViewController* controller, bool animated, std::function<void()> completion)
{
    if (!controller || controller == this || Modal::isInUse(controller)) {
        qWarning("ViewController: a controller that is shown elsewhere cannot be presented");
        return false;
    }
    // The host is the window of this controller's loaded view, or else the key window.
    Window* host = isViewLoaded() ? qobject_cast<Window*>(view_->window()) : nullptr;
    if (!host)
        host = Window::keyWindow();
    if (presented_ || !host) {
        qWarning(presented_ ? "ViewController: already presenting a controller" : "ViewController: no window to present in");
        if (!controller->parent())
            release(controller, Release::Later); // the caller may still hold it
        return false;
    }

    presented_ = controller;
    controller->presenting_ = this;
    // The presented controller becomes a QObject child of its presenter.
    controller->setParent(this);
    controller->modal_ = std::make_unique<Modal>();
    controller->modal_->host = host;
    View* v = controller->view();
    host->addSubview(v);
    v->setFrame(host->bounds());
    v->show();
    v->raise();
    QPointer<ViewController> guard(controller);
    // On each window resize the view is set to fill the window again, but only when no transition
    // is running.
    controller->modal_->filter = std::make_unique<Modal::CoverFilter>(host, [guard] {
        // A running transition places the view again at its next step.
        if (guard && guard->modal_ && guard->modal_->host && guard->view_ && !guard->modal_->done)
            guard->view_->setFrame(guard->modal_->host->bounds());
    });

    // Only a full-screen presentation hides the presenter, so only then does the presenter get its
    // disappear callbacks.
    const bool hidesPresenter = controller->presentationStyle_ == ModalPresentationStyle::FullScreen;
    QPointer<ViewController> self(this);
    if (hidesPresenter)
        viewWillDisappear(animated);
    if (guard)
        guard->viewWillAppear(animated);
    if (!self || !guard || presented_ != controller || !guard->modal_)
        return true; // a callback has already moved on
    // The entrance animates only when asked and when the host window is visible; otherwise the
    // view is placed and done runs at once.
    Modal::run(controller, animated && host->isVisible(), Modal::placement(controller, true),
               [self, guard, hidesPresenter, animated, completion = std::move(completion)] {
                   if (hidesPresenter && self)
                       self->viewDidDisappear(animated);
                   if (guard)
                       guard->viewDidAppear(animated);
                   if (completion)
                       completion();
               });
    return true;
}

void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion)
{
    // A presentation still coming in ends first; its completion may change what is presented.
    for (ViewController* c = presented_ ? presented_.data() : this; c; c = c->presented_)
        Modal::finish(c);

    // With a controller of its own on show, this controller is the presenter; otherwise it is
    // dismissed by the controller that presented it.
    ViewController* presenter = presented_ ? this : presenting_.data();
    if (!presenter)
        return;
    QList<QPointer<ViewController>> chain; // the dismissed controller and those it presents
    for (ViewController* c = presenter->presented_; c; c = c->presented_)
        chain.append(c);
    // Who the user sees: the controllers from the last full-screen one up. The presenter comes
    // back into sight when any of them is full screen.
    qsizetype lastFullScreen = -1;
    // Example: chain A (full screen), B, C gives lastFullScreen 0 and seen A, B, C. Chain A, B
    // (full screen), C gives 1 and seen B, C. With no full-screen controller the index stays -1,
    // seen is the whole chain and the presenter gets no appear callbacks.
    for (qsizetype i = 0; i < chain.size(); ++i)
        if (chain[i]->presentationStyle_ == ModalPresentationStyle::FullScreen)
            lastFullScreen = i;
    const bool presenterReappears = lastFullScreen >= 0;
    const QList<QPointer<ViewController>> seen = chain.mid(std::max<qsizetype>(lastFullScreen, 0));

    // The links are cut before any callback runs, so a callback that presents again finds the
    // presenter free.
    presenter->presented_ = nullptr;
    for (const auto& c : chain) {
        c->presented_ = nullptr;
        c->presenting_ = nullptr;
    }
    // Only the top view goes away animated; the ones beneath it leave at once.
    QPointer<ViewController> top = chain.last();
    for (const auto& c : chain)
        if (c != top && c->view_)
            c->view_->hide();

    QPointer<ViewController> presenterGuard(presenter);
    QPointer<ViewController> dismissed(chain.first());
    // The disappear callbacks run from the top controller down.
    for (auto it = seen.crbegin(); it != seen.crend(); ++it)
        if (*it)
            (*it)->viewWillDisappear(animated);
    if (presenterReappears && presenterGuard)
        presenterGuard->viewWillAppear(animated);
    if (!top || !top->modal_)
        return;

    // The exit animates only when the window and the top view are both visible.
    const bool animate = animated && top->modal_->host && top->modal_->host->isVisible() && top->view_ && top->view_->isVisible();
    Modal::run(top, animate, Modal::placement(top, false),
               [chain, seen, dismissed, presenterGuard, presenterReappears, animated, completion = std::move(completion)] {
                   for (const auto& c : chain) {
                       if (!c)
                           continue;
                       if (c->view_) {
                           c->view_->hide();
                           c->view_->setAlpha(1);
                           c->view_->setParent(nullptr); // out of the window: it may be presented again
                       }
                       c->modal_.reset();
                   }
                   for (auto it = seen.crbegin(); it != seen.crend(); ++it)
                       if (*it)
                           (*it)->viewDidDisappear(animated);
                   if (presenterReappears && presenterGuard)
                       presenterGuard->viewDidAppear(animated);
                   if (completion)
                       completion();
                   // Released once control is back in the event loop, unless presented again.
                   if (dismissed && !dismissed->presenting_)
                       release(dismissed, Release::Later);
               });
}

} // namespace plat

/*
 * Keeps a stack of child view controllers and shows the top one's view under a navigation bar,
 * sliding the views on push and pop. Private holds the stack, the container, content area, status
 * band and bar, and at most one Transition. beginSlide installs the incoming view, sends the
 * will-callbacks, then animates progress from 0 to 1 or completes at once. complete hides the
 * outgoing view, sends the did-callbacks and releases a popped controller. A left-edge swipe
 * drives a pop by hand and either commits or springs back. Each push, pop and disappearance first
 * ends a running slide through finishNow, and the views exist only after loadView.
 */
#include "platform/ui/NavigationController.h"

#include <cmath>
#include <optional>

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "platform/core/Release.h"
#include "platform/ui/EdgeSwipeRecognizer.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/Window.h"

namespace plat {

namespace {

// Example: at width 375, the view underneath moves 0.3 × 375 = 112.5 points over a whole slide.
constexpr qreal kParallax = 0.3; // the view underneath moves this share of the width
constexpr qreal kFlickVelocity = 1000; // points per second to the right that pop at any distance

// The navigation controller's own view: it tells its owner when it is laid out, shown or hidden.
class ContainerView : public View {
public:
    using View::View;
    std::function<void()> onLayout;
    std::function<void(bool)> onShown;

protected:
    void layoutSubviews() override
    {
        if (onLayout)
            onLayout();
    }
    void showEvent(QShowEvent* event) override
    {
        View::showEvent(event);
        // Spontaneous show and hide events, which come from the window system, do not count as
        // appearing or disappearing.
        if (!event->spontaneous() && onShown)
            onShown(true);
    }
    void hideEvent(QHideEvent* event) override
    {
        View::hideEvent(event);
        if (!event->spontaneous() && onShown)
            onShown(false);
    }
};

// Holds the controllers' views. Mouse events that none of them takes end here.
class ContentArea : public View {
public:
    using View::View;

protected:
    // Accepting every mouse event keeps a press on empty content from reaching the parent widgets.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

// The strip above the bar, under the status bar, in the bar's colour.
class StatusBand : public View {
public:
    using View::View;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), NavigationBar::backgroundFill());
    }
};

} // namespace

struct NavigationController::Private {
    struct Transition {
        int id = 0;
        bool push = true;
        QPointer<ViewController> from; // the old top (push) or the controller going away (pop)
        QPointer<ViewController> to; // the new top
        bool animated = false; // what the caller asked for, passed on to the callbacks
        bool slides = false; // the views slide (animated and on screen)
        bool notify = false; // appearance callbacks are due
        bool interactive = false; // driven by an edge swipe
        bool dragging = false; // the finger is still down
        bool cancelled = false; // an edge swipe that springs back
        // 0 is the start and 1 the end of the slide, for push and pop alike.
        qreal progress = 0;
    };

    NavigationController* q;
    QList<QPointer<ViewController>> stack;
    QPointer<ContainerView> container;
    QPointer<ContentArea> content;
    QPointer<StatusBand> band;
    QPointer<NavigationBar> bar;
    bool barHidden = false;
    // Whether this controller counts as on screen; new slides send appearance callbacks only then.
    bool appeared = false;
    std::optional<Transition> transition;
    // Ids let code that has called out tell whether its slide ended or was replaced meanwhile.
    int nextTransitionId = 1;
    QPointer<QVariantAnimation> animation;
    std::unique_ptr<EdgeSwipeRecognizer> edgeSwipe;

    explicit Private(NavigationController* owner)
        : q(owner)
    {
    }

    // Drops entries whose controllers have been destroyed.
    void prune() { stack.removeAll(QPointer<ViewController>()); }
    ViewController* top() const
    {
        // Takes the last live entry, so a destroyed top is skipped even without pruning.
        for (auto it = stack.crbegin(); it != stack.crend(); ++it)
            if (*it)
                return *it;
        return nullptr;
    }

    qreal statusBandHeight() const
    {
        if (auto* window = container ? qobject_cast<Window*>(container->window()) : nullptr)
            return window->windowSafeAreaInsets().top();
        return ScreenProfile::current().safeArea.top();
    }

    QRectF contentFrameFor(ViewController* vc) const
    {
        const QRectF all = container->bounds();
        if (barHidden)
            return all;
        const qreal barBottom = statusBandHeight() + NavigationBar::kHeight;
        // A view extends under the bar only when the bar is translucent and its controller extends
        // its top edge. Otherwise it starts below the bar. Example: band 20 plus bar 44 put the
        // view at y 64, with height all.height() − 64, clamped at 0.
        const bool underBar = NavigationBar::appearance().translucent && (vc->edgesForExtendedLayout() & RectEdgeTop);
        if (underBar)
            return all;
        return {0, barBottom, all.width(), std::max(0.0, all.height() - barBottom)};
    }

    void placeView(ViewController* vc, qreal dx)
    {
        if (vc && vc->isViewLoaded())
            vc->view()->setFrame(contentFrameFor(vc).translated(dx, 0));
    }

    void installView(ViewController* vc)
    {
        View* v = vc->view();
        // The view is added only once, so installing it again keeps its place in the stacking
        // order.
        if (v->parentWidget() != content)
            content->addSubview(v);
        v->show();
    }

    void updateBar()
    {
        if (!bar)
            return;
        // viewControllers skips destroyed entries, so the back item belongs to the live controller
        // below the top.
        const QList<ViewController*> all = q->viewControllers();
        ViewController* t = all.isEmpty() ? nullptr : all.last();
        ViewController* below = all.size() > 1 ? all.at(all.size() - 2) : nullptr;
        bar->setItems(t ? t->navigationItem() : nullptr, below ? below->navigationItem() : nullptr);
    }

    void layout()
    {
        if (!container)
            return;
        const QRectF all = container->bounds();
        const qreal bandHeight = statusBandHeight();
        content->setFrame(all);
        band->setFrame(QRectF(0, 0, all.width(), bandHeight));
        bar->setFrame(QRectF(0, bandHeight, all.width(), NavigationBar::kHeight));
        band->setHidden(barHidden);
        bar->setHidden(barHidden);
        band->raise();
        bar->raise();
        // During a slide the views keep the slide's offsets; otherwise only the top view is
        // placed, at offset 0.
        if (transition)
            applyProgress(transition->progress);
        else
            placeView(top(), 0);
    }

    // The top controller's view in place and the others' hidden, outside a slide.
    void showTop()
    {
        // Does nothing during a slide, because the slide places the views itself.
        if (!container || transition)
            return;
        ViewController* t = top();
        if (t)
            installView(t);
        for (const auto& vc : stack)
            if (vc && vc != t && vc->isViewLoaded())
                vc->view()->hide();
        updateBar();
        layout();
    }

    void applyProgress(qreal p)
    {
        Transition& t = *transition;
        t.progress = p;
        const qreal w = container->bounds().width();
        if (t.push) {
            // Example: a push at p 0.5 and width 375 puts the new view at x 187.5 and the old one
            // at −56.25.
            placeView(t.to, w * (1 - p));
            placeView(t.from, -kParallax * w * p);
        } else {
            placeView(t.from, w * p);
            // Example: a pop at p 0.5 and width 375 puts the leaving view at 187.5 and the
            // revealed one at −56.25.
            placeView(t.to, -kParallax * w * (1 - p));
        }
    }

    void beginSlide(bool push, ViewController* from, ViewController* to, bool animated, bool interactive)
    {
        Transition t;
        t.id = nextTransitionId++;
        t.push = push;
        t.from = from;
        t.to = to;
        t.animated = animated;
        // The views slide only when animation is asked for and the container is visible.
        t.slides = animated && container->isVisible();
        t.notify = appeared;
        t.interactive = interactive;
        t.dragging = interactive;
        installView(to);
        // A pushed view goes on top. On a pop the revealed view goes under the leaving one, so the
        // leaving view slides off over it.
        if (from && from->isViewLoaded()) {
            if (push)
                to->view()->raise();
            else
                to->view()->stackUnder(from->view());
        }
        transition = t;
        applyProgress(0);
        // An edge swipe leaves the bar as it is until swipeEnded commits to the pop.
        if (!interactive)
            updateBar();
        const int id = t.id;
        if (t.notify) {
            if (from)
                from->viewWillDisappear(animated);
            to->viewWillAppear(animated);
        }
        if (!transition || transition->id != id)
            return; // a callback has already moved on to another slide
        // An interactive slide waits for swipeChanged and swipeEnded to move it.
        if (interactive)
            return;
        if (transition->slides)
            animateTo(1, kSlideMilliseconds);
        else
            complete();
    }

    void animateTo(qreal target, int ms)
    {
        // A zero duration, as for a swipe released at its end, jumps to the target and completes
        // at once.
        if (ms <= 0) {
            applyProgress(target);
            complete();
            return;
        }
        auto* a = new QVariantAnimation(q);
        a->setStartValue(transition->progress);
        a->setEndValue(target);
        a->setDuration(ms);
        a->setEasingCurve(QEasingCurve::OutCubic);
        // The lambdas capture this and use q as their context, so they stop with the controller.
        QObject::connect(a, &QVariantAnimation::valueChanged, q, [this](const QVariant& v) {
            if (transition)
                applyProgress(v.toReal());
        });
        QObject::connect(a, &QAbstractAnimation::finished, q, [this, target] {
            // A slide already ended by finishNow must not complete a second time.
            if (!transition)
                return;
            applyProgress(target);
            complete();
        });
        animation = a;
        a->start();
    }

    void complete()
    {
        // The transition is copied and cleared first, so callbacks below can start a new slide
        // without this one counting as running.
        const Transition t = *transition;
        transition.reset();
        // This may run from the animation's own finished signal, so the animation is released
        // later rather than deleted.
        if (animation) {
            animation->stop();
            release(animation, Release::Later);
        }
        if (t.cancelled) {
            // An edge swipe that sprang back: the top stays.
            if (t.to && t.to->isViewLoaded())
                t.to->view()->hide();
            placeView(t.from, 0);
            // The will-callbacks sent at the start are balanced: the revealed controller
            // disappears again and the top one reappears, both reported as animated.
            if (t.notify && t.from && t.to) {
                t.to->viewWillDisappear(true);
                t.from->viewWillAppear(true);
                t.to->viewDidDisappear(true);
                t.from->viewDidAppear(true);
            }
            return;
        }
        if (t.from && t.from->isViewLoaded())
            t.from->view()->hide();
        placeView(t.to, 0);
        // A popped controller is removed as a child and released after its callbacks.
        if (!t.push && t.from)
            t.from->removeFromParentViewController();
        if (t.notify) {
            if (t.from)
                t.from->viewDidDisappear(t.animated);
            if (t.to)
                t.to->viewDidAppear(t.animated);
        }
        if (!t.push && t.from)
            release(t.from, Release::Later);
    }

    // Ends a running slide at once (a new push or pop, or the view going away).
    void finishNow()
    {
        if (!transition)
            return;
        // A swipe still under the finger is cancelled, so the top stays, and the recogniser is
        // reset.
        if (transition->dragging) {
            transition->dragging = false;
            transition->cancelled = true;
            if (edgeSwipe)
                edgeSwipe->reset();
        }
        applyProgress(transition->cancelled ? 0 : 1);
        complete();
    }

    // --- Edge swipe -------------------------------------------------------------------------

    void swipeBegan()
    {
        ViewController* from = top();
        const QList<ViewController*> all = q->viewControllers();
        // shouldBegin lets a swipe start only with two or more controllers, so all.size() − 2
        // indexes the one beneath the top.
        beginSlide(false, from, all.at(all.size() - 2), true, true);
        // If the will-callbacks ended or replaced the slide, the swipe is dropped.
        if (!transition || !transition->interactive)
            edgeSwipe->reset();
    }

    void swipeChanged(qreal dx)
    {
        if (transition && transition->dragging)
            applyProgress(std::clamp(dx / content->bounds().width(), 0.0, 1.0));
    }

    void swipeEnded(qreal dx, qreal velocity)
    {
        if (!transition || !transition->dragging)
            return;
        const qreal width = content->bounds().width();
        // Pops past a third of the width, or at any distance on a rightward flick faster than
        // kFlickVelocity. Example: width 375 pops once dx exceeds 125.
        const bool pop = dx > width / 3 || velocity > kFlickVelocity;
        transition->dragging = false;
        const qreal p = transition->progress;
        if (pop) {
            // The popped controller leaves the stack now, so the bar and viewControllers show the
            // new top during the animation; complete still removes and releases it.
            stack.removeAll(transition->from);
            updateBar();
            // The remaining time scales with the distance left: at p 0.6 it is 40% of
            // kSlideMilliseconds.
            animateTo(1, int(std::lround(kSlideMilliseconds * (1 - p))));
        } else {
            transition->cancelled = true;
            animateTo(0, int(std::lround(kSlideMilliseconds * p)));
        }
    }
};

NavigationController::NavigationController(ViewController* root, QObject* parent)
    : ViewController(parent)
    , d_(std::make_unique<Private>(this))
{
    // The top controller's view loads once this controller's viewDidLoad has fully returned.
    connect(this, &ViewController::viewDidLoadReturned, this, [this] { d_->showTop(); });
    // The root is pushed without animation; with no container yet, it is only added to the stack.
    if (root)
        pushViewController(root, false);
}

NavigationController::~NavigationController()
{
    d_->edgeSwipe.reset();
    // The animation is deleted now rather than later, so its lambdas, which reach d_, cannot run
    // after this destructor.
    if (d_->animation)
        delete d_->animation.data();
    if (d_->container) {
        // The container's callbacks capture this, so they are cleared before this controller goes.
        d_->container->onLayout = nullptr;
        d_->container->onShown = nullptr;
    }
    if (d_->bar) {
        disconnect(d_->bar, nullptr, this, nullptr);
        // The bar's items are cleared so it stops following them before it is released.
        d_->bar->setItems(nullptr, nullptr);
        release(d_->bar);
    }
}

QList<ViewController*> NavigationController::viewControllers() const
{
    QList<ViewController*> result;
    for (const auto& c : d_->stack)
        if (c)
            result.append(c);
    return result;
}

ViewController* NavigationController::topViewController() const
{
    return d_->top();
}

ViewController* NavigationController::visibleViewController() const
{
    if (ViewController* presented = presentedViewController())
        return presented;
    return topViewController();
}

NavigationBar* NavigationController::navigationBar()
{
    // The bar is made on first use, and its back item pops with animation.
    if (!d_->bar) {
        d_->bar = new NavigationBar();
        connect(d_->bar, &NavigationBar::backItemTapped, this, [this] { popViewControllerAnimated(true); });
        d_->updateBar();
    }
    return d_->bar;
}

void NavigationController::pushViewController(ViewController* controller, bool animated)
{
    if (!controller || controller == this || viewControllers().contains(controller)) {
        qWarning("NavigationController: a controller can be pushed only once and not onto itself");
        return;
    }
    // A running slide ends before the stack changes.
    d_->finishNow();
    d_->prune();
    ViewController* from = d_->top();
    d_->stack.append(controller);
    addChildViewController(controller);
    // Before the view loads, the stack only grows and no callbacks are sent; showTop puts the top
    // in place once the view has loaded.
    if (!d_->container)
        return; // shown when this controller's view loads
    d_->beginSlide(true, from, controller, animated, false);
}

ViewController* NavigationController::popViewControllerAnimated(bool animated)
{
    d_->finishNow();
    d_->prune();
    // The root is never popped: with fewer than two controllers nothing happens and null is
    // returned.
    if (d_->stack.size() < 2)
        return nullptr;
    ViewController* from = d_->stack.takeLast();
    if (!d_->container) {
        from->removeFromParentViewController();
        release(from, Release::Later); // the caller gets it back
        d_->updateBar();
        return from;
    }
    d_->beginSlide(false, from, d_->top(), animated, false);
    return from;
}

bool NavigationController::isNavigationBarHidden() const
{
    return d_->barHidden;
}

// The bar shows or hides at once, through layout, whatever the second argument.
void NavigationController::setNavigationBarHidden(bool hidden, bool)
{
    if (d_->barHidden == hidden)
        return;
    d_->barHidden = hidden;
    d_->layout();
}

bool NavigationController::interactivePopShouldBegin() const
{
    if (!popEnabled_)
        return false;
    // A gate, when set, replaces the default check that more than one controller is on the stack.
    return popGate_ ? popGate_() : viewControllers().size() > 1;
}

bool NavigationController::isTransitioning() const
{
    return d_->transition.has_value();
}

void NavigationController::viewWillAppear(bool animated)
{
    // appeared is set first, so slides started from the callbacks send their own appearance
    // callbacks.
    d_->appeared = true;
    d_->showTop();
    if (ViewController* t = d_->top())
        t->viewWillAppear(animated);
}

void NavigationController::viewDidAppear(bool animated)
{
    if (ViewController* t = d_->top())
        t->viewDidAppear(animated);
}

void NavigationController::viewWillDisappear(bool animated)
{
    // A running slide ends before the top controller hears that it will disappear.
    d_->finishNow();
    d_->appeared = false;
    if (ViewController* t = d_->top())
        t->viewWillDisappear(animated);
}

void NavigationController::viewDidDisappear(bool animated)
{
    if (ViewController* t = d_->top())
        t->viewDidDisappear(animated);
}

void NavigationController::loadView()
{
    auto* container = new ContainerView(QRectF(QPointF(), ScreenProfile::current().size));
    d_->container = container;
    d_->content = new ContentArea(container->bounds(), container);
    d_->band = new StatusBand(container);
    container->addSubview(navigationBar());
    container->onLayout = [this] { d_->layout(); };
    // Showing or hiding the container sends the appearance callbacks only when they have not been
    // sent already; appeared keeps them from doubling.
    container->onShown = [this](bool shown) {
        if (shown && !d_->appeared) {
            viewWillAppear(false);
            viewDidAppear(false);
        } else if (!shown && d_->appeared) {
            viewWillDisappear(false);
            viewDidDisappear(false);
        }
    };
    setView(container);
    d_->edgeSwipe = std::make_unique<EdgeSwipeRecognizer>(d_->content, kEdgeSwipeWidth);
    // Presses are ignored while a slide runs, and a swipe begins only when a pop is possible and
    // allowed.
    d_->edgeSwipe->setShouldReceivePress([this] { return !d_->transition; });
    d_->edgeSwipe->setShouldBegin(
        [this] { return !d_->transition && viewControllers().size() >= 2 && interactivePopShouldBegin(); });
    connect(d_->edgeSwipe.get(), &EdgeSwipeRecognizer::began, this, [this] { d_->swipeBegan(); });
    connect(d_->edgeSwipe.get(), &EdgeSwipeRecognizer::changed, this, [this](qreal dx) { d_->swipeChanged(dx); });
    connect(d_->edgeSwipe.get(), &EdgeSwipeRecognizer::ended, this,
            [this](qreal dx, qreal velocity) { d_->swipeEnded(dx, velocity); });
    d_->layout();
}

void NavigationController::viewDidLoad()
{
    ViewController::viewDidLoad();
}

} // namespace plat

#pragma once

#include <QPointer>

#include "platform/ui/View.h"

namespace plat {

class Label;
class ScrollView;

// The pull-to-refresh header of a scroll view: it sits above the content; pulled down beyond its
// height and let go, it starts refreshing, stays in view and sends refreshingStarted (its action)
// until endRefreshing. Main thread only.
class RefreshHeader : public View {
    Q_OBJECT
public:
    enum class State { Idle, Pulling, ReleaseToRefresh, Refreshing };
    static constexpr qreal kHeight = 54;

    explicit RefreshHeader(QWidget* parent = nullptr);

    State state() const { return state_; }
    bool isRefreshing() const { return state_ == State::Refreshing; }
    // Starts refreshing as if pulled. Ignored while refreshing; made before the header is shown
    // in a window, it waits until then.
    void beginRefreshing();
    // Ends refreshing and gives the room back; allowed from inside the action.
    void endRefreshing();
    // Whether a start waits for the header to be shown.
    bool isStartPending() const { return pendingStart_; }

    // The scroll view it serves (the scroll view calls this when the header is attached).
    void attachTo(ScrollView* scrollView);

signals:
    // The action: a refresh has started.
    void refreshingStarted();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void layoutSubviews() override;

private:
    void scrolled();
    void dragEnded();
    void setState(State state);

    QPointer<ScrollView> scrollView_;
    Label* label_;
    State state_ = State::Idle;
    bool pendingStart_ = false;
};

} // namespace plat

#pragma once

#include <QObject>
#include <QPointer>

#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/View.h"

namespace app {

// Base of the app's views. The constructor is the frame initialiser and runs no hook; init() and
// initWithViewModel() build the subviews (zb_setSubViews) and then bind (zb_bindViewModel).
// A subclass that keeps a view model stores it in its initWithViewModel override before it calls
// the base's.
class ZbView : public plat::View {
    Q_OBJECT
public:
    explicit ZbView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    // Makes a view of class T with a zero frame and runs init().
    template <typename T, typename... Args>
    static T* make(Args&&... args)
    {
        T* view = new T(std::forward<Args>(args)...);
        view->init();
        return view;
    }
    // Makes a view of class T and runs initWithViewModel(viewModel).
    template <typename T>
    static T* makeWithViewModel(QObject* viewModel)
    {
        T* view = new T();
        view->initWithViewModel(viewModel);
        return view;
    }

    void init();
    // The argument is not kept by the base.
    virtual void initWithViewModel(QObject* viewModel);

    // Made on first use: the pull-to-refresh header whose action is loadfreshData, and the load-more
    // footer that loads by itself when the end of the table comes into view, action loadMoreData.
    // The subclass attaches them to its table, which then owns them.
    plat::RefreshHeader* freshHeader();
    plat::LoadMoreFooter* freshFooter();

    // Hooks; the base's do nothing.
    virtual void zb_setSubViews() {}
    virtual void zb_bindViewModel() {}
    virtual void loadfreshData() {}
    virtual void loadMoreData() {}

private:
    void runHooks();

    QPointer<plat::RefreshHeader> freshHeader_;
    QPointer<plat::LoadMoreFooter> freshFooter_;
};

} // namespace app

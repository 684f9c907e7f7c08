#pragma once

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>

#include <QPointer>
#include <QSize>
#include <QString>

#include "platform/ui/PagingZoomView.h"

namespace plat {

// The pictures of a paging zoom viewer: loaded on the global queue, kept for the few pages last
// asked for. Main thread only; the loader itself runs on worker threads.
class PageImageCache {
public:
    explicit PageImageCache(int capacity)
        : capacity_(capacity)
    {
    }

    // A new loader forgets every picture, and pictures still loading with the old one are dropped.
    void setLoader(PagingZoomView::PageLoader loader);
    // The picture of the page, when it has arrived; asking marks it as the most recently used.
    const ZoomPagePicture* find(const QString& page);
    const ZoomPagePicture* peek(const QString& page) const;
    // Starts loading the page unless it is cached or loading; `arrived` runs on the main thread
    // with the page's name once the picture is in the cache, while `receiver` lives.
    void request(const QString& page, const QSize& maxPixels, QObject* receiver, std::function<void(const QString&)> arrived);
    int size() const { return int(pictures_.size()); }

private:
    void store(const QString& page, ZoomPagePicture picture);

    int capacity_;
    std::shared_ptr<const PagingZoomView::PageLoader> loader_;
    quint64 generation_ = 0;
    std::map<QString, ZoomPagePicture> pictures_;
    std::list<QString> recent_; // most recent first
    std::set<QString> loading_;
};

} // namespace plat

/*
 * Keeps a bounded cache of page pictures keyed by page name, with least recently used eviction.
 * request runs the loader on a background queue and stores the result back on the main thread,
 * then tells the caller. find counts as a use and refreshes recency; peek does not. setLoader
 * starts a new generation so that loads begun under an older loader are dropped when they return.
 */
#include "platform/ui/detail/PageImageCache.h"

#include <algorithm>

#include "platform/core/Dispatch.h"

namespace plat {

void PageImageCache::setLoader(PagingZoomView::PageLoader loader)
{
    // Shared so a load in flight keeps its own loader alive after it is replaced here.
    loader_ = loader ? std::make_shared<const PagingZoomView::PageLoader>(std::move(loader)) : nullptr;
    // Clearing loading_ too lets every page be requested again under the new loader.
    ++generation_;
    pictures_.clear();
    recent_.clear();
    loading_.clear();
}

const ZoomPagePicture* PageImageCache::find(const QString& page)
{
    const auto it = pictures_.find(page);
    if (it == pictures_.end())
        return nullptr;
    // The page moves to the front of recent_, the end that is evicted last.
    recent_.remove(page);
    recent_.push_front(page);
    return &it->second;
}

const ZoomPagePicture* PageImageCache::peek(const QString& page) const
{
    const auto it = pictures_.find(page);
    return it == pictures_.end() ? nullptr : &it->second;
}

void PageImageCache::request(const QString& page, const QSize& maxPixels, QObject* receiver,
                             std::function<void(const QString&)> arrived)
{
    // A page already stored or loading is not requested twice; the callback of such a repeat
    // request is never called.
    if (!loader_ || pictures_.count(page) || loading_.count(page))
        return;
    loading_.insert(page);
    QPointer<QObject> guard(receiver);
    // The loader and generation are captured by value, so a later setLoader cannot change what
    // this load uses.
    dispatchGlobalAsync([this, loader = loader_, generation = generation_, page, maxPixels, guard, arrived = std::move(arrived)] {
        ZoomPagePicture picture = (*loader)(page, maxPixels);
        dispatchMainAsync([this, generation, page, guard, arrived, picture = std::move(picture)]() mutable {
            // The cache lives as long as its view: gone with the receiver, and a new loader
            // started a new generation.
            if (!guard || generation != generation_)
                return;
            loading_.erase(page);
            store(page, std::move(picture));
            arrived(page);
        });
    });
}

void PageImageCache::store(const QString& page, ZoomPagePicture picture)
{
    pictures_[page] = std::move(picture);
    recent_.remove(page);
    recent_.push_front(page);
    // Evicts from the back until the count fits; with capacity 3, storing a fourth page drops the
    // one used longest ago.
    while (int(recent_.size()) > capacity_) {
        pictures_.erase(recent_.back());
        recent_.pop_back();
    }
}

} // namespace plat

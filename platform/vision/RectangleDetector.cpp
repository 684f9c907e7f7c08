/*
 * Holds the process-wide detector behind a mutex. shared() builds a DocumentDetector when the slot
 * is empty. setShared replaces the detector; after a null one, the next shared() call builds a
 * fresh default.
 */
#include "platform/vision/RectangleDetector.h"

#include <mutex>

#include "platform/vision/DocumentDetector.h"

namespace plat {

namespace {
std::mutex sharedMutex;
std::unique_ptr<RectangleDetector>& sharedSlot()
{
    static std::unique_ptr<RectangleDetector> slot;
    return slot;
}
} // namespace

RectangleDetector& RectangleDetector::shared()
{
    std::lock_guard lock(sharedMutex);
    auto& slot = sharedSlot();
    if (!slot)
        slot = std::make_unique<DocumentDetector>();
    return *slot;
}

void RectangleDetector::setShared(std::unique_ptr<RectangleDetector> detector)
{
    std::lock_guard lock(sharedMutex);
    sharedSlot() = std::move(detector);
}

} // namespace plat

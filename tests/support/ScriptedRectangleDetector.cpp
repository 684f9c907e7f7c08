/*
 * Each search returns the scripted rectangles unchanged, after counting the call and recording the
 * searched image's size.
 */
#include "support/ScriptedRectangleDetector.h"

namespace plat {

ScriptedRectangleDetector::ScriptedRectangleDetector(QList<RectangleFeature> answer)
    : answer_(std::move(answer))
{
}

QList<RectangleFeature> ScriptedRectangleDetector::featuresInImage(const QImage& image)
{
    ++searchCount_;
    lastImageSize_ = image.size();
    return answer_;
}

} // namespace plat

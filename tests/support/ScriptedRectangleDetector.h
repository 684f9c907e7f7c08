#pragma once

#include "platform/vision/RectangleDetector.h"

namespace plat {

// A detector that answers every search with the rectangles it was given (tests), and counts the
// searches and remembers the size of the last picture searched.
class ScriptedRectangleDetector : public RectangleDetector {
public:
    explicit ScriptedRectangleDetector(QList<RectangleFeature> answer = {});
    QList<RectangleFeature> featuresInImage(const QImage& image) override;

    void setAnswer(QList<RectangleFeature> answer) { answer_ = std::move(answer); }
    int searchCount() const { return searchCount_; }
    QSize lastImageSize() const { return lastImageSize_; }

private:
    QList<RectangleFeature> answer_;
    int searchCount_ = 0;
    QSize lastImageSize_;
};

} // namespace plat

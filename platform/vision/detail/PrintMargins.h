#pragma once

// Internal to platform/vision: a paper's edge found from the print running along just inside it.

#include <vector>

#include <opencv2/core.hpp>

#include "platform/vision/detail/OutlineLines.h"

namespace plat::vision_detail {

// The paper's edge beyond a narrow margin: where print runs along a page's side a pixel or two
// inside it (a receipt's columns on a small picture), the smoothing merges the paper's faint step
// onto the surface into the print's strong one, and the edge map holds only the print's. Along each
// of `lines` (their support measured) whose steps have, on their lighter side, a light band at most
// a few pixels wide and then something darker (on `picture`, the search picture before smoothing),
// the band's outer ends count as steps up towards the print: on the lines already through them, or
// else on a new line through them, appended to `lines`.
void addPrintMargins(std::vector<Line>& lines, const cv::Mat& picture, const cv::Mat& edges, const cv::Mat& dx, const cv::Mat& dy,
                     int minVotes);

} // namespace plat::vision_detail

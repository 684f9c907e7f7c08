#pragma once

#include <QImage>

namespace plat {

// Box blur: every pixel becomes the mean of the kernel × kernel square around it, the four
// channels alike, with the picture's edge pixels repeated outwards. The kernel is odd; an even one
// is taken one smaller, and below 1 it counts as 1 (the picture unchanged). The result keeps the
// picture's size and, for 32-bit formats, its format (others become ARGB32). A null picture gives
// a null picture. Any thread.
QImage boxBlur(const QImage& image, int kernel);

} // namespace plat

/*
 * Sets the overlay's default line colour: white at 60% opacity.
 */
#include "Capture/zRectangleBorderUIParam.h"

namespace app {

// Line width and vertex radius keep their in-class defaults.
zRectangleBorderUIParam::zRectangleBorderUIParam()
    : lineColor_(QColor::fromRgbF(1, 1, 1, 0.6f))
{
}

} // namespace app

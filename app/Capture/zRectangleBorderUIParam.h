#pragma once

#include "platform/ui/Color.h"

namespace app {

// How the corner-adjustment overlay draws a quad: line colour, line width and corner circle radius.
class zRectangleBorderUIParam {
public:
    zRectangleBorderUIParam();

    plat::Color lineColor() const { return lineColor_; }
    void setLineColor(const plat::Color& color) { lineColor_ = color; }
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width) { lineWidth_ = width; }
    double vertexRadius() const { return vertexRadius_; }
    void setVertexRadius(double radius) { vertexRadius_ = radius; }

private:
    plat::Color lineColor_;
    double lineWidth_ = 1.5;
    double vertexRadius_ = 6.0;
};

} // namespace app

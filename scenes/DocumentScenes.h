#pragma once

#include <cstdint>
#include <vector>

#include <QImage>
#include <QPolygonF>
#include <QSize>
#include <QString>

// Synthetic photographs of document pages with their true corners, for the detector's tests and
// benchmark. Every scene is made from its class and a seed alone, so a failing scene can be made
// again exactly.
namespace scenes {

enum class SceneClass {
    Plain, // a page on a plain surface
    Wood, // on a wooden table (grain and plank seams)
    Fabric, // on a checked cloth
    Desk, // on a desk with other papers and things
    LightSurface, // on a surface almost as light as the page
    Finger, // a finger over one of the page's sides, on any surface
    PartlyOutside, // the page's lower part beyond the frame, on any surface
    NoPage, // any surface (a dark desk too), no page
    Rules, // a page whose tables, grids or ruled lines run across it from edge to edge
    PrintedFrame, // a page with a printed border a little inside its paper edge
    Receipt, // a long narrow receipt whose long sides bow a little
    DarkDesk, // on a dark glossy desk with reflections of windows and lamps
};

QString className(SceneClass sceneClass);
std::vector<SceneClass> allClasses();

struct Scene {
    QImage image; // Format_RGB32
    bool hasPage = false;
    // The page's corners as seen (a receipt's sides bow between them) (top-left, top-right, bottom-right, bottom-left), in pixels
    // with the origin at the picture's top-left corner; empty without a page.
    QPolygonF corners;
    // The part of the page inside the frame (the corners clipped to the picture).
    QPolygonF visiblePage;
};

// Optional nuisances are chosen from the seed: uneven light, a shadow, blur, noise, JPEG artifacts.
// `plain` leaves them all out (a clean picture).
Scene makeScene(SceneClass sceneClass, std::uint32_t seed, QSize size = QSize(1280, 720), bool plain = false);

// Area of a simple polygon.
double polygonArea(const QPolygonF& polygon);
// Intersection of a polygon with a convex one (either orientation).
QPolygonF clipToConvex(const QPolygonF& subject, const QPolygonF& convexClip);
// Intersection over union of two convex polygons; 0 when either is empty.
double jaccard(const QPolygonF& a, const QPolygonF& b);

} // namespace scenes

#pragma once

#include <functional>

#include <QFont>

namespace plat {

// A font request in points. The system font is the platform's sans-serif face.
struct Font {
    qreal pointSize = 17;
    bool bold = false;

    // The regular system font of a size. Every request passes through the installed size
    // adjuster, if any (the app scales fonts with the screen width); bold fonts are never adjusted.
    static Font systemFontOfSize(qreal size);
    static Font boldSystemFontOfSize(qreal size);
    // The platform's own, unadjusted regular system font.
    static Font unadjustedSystemFontOfSize(qreal size);
    // The body text style's font (not adjusted).
    static Font preferredBodyFont();

    using SizeAdjuster = std::function<qreal(qreal)>;
    // Installs the process-wide adjuster of systemFontOfSize (empty: none).
    static void setSystemFontSizeAdjuster(SizeAdjuster adjuster);

    // The Qt font for drawing: one point is one device-independent pixel.
    QFont toQFont() const;
    bool operator==(const Font&) const = default;
};

} // namespace plat

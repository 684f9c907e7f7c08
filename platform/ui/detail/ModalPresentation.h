#pragma once

// Internal to platform/ui: the state a presented view controller carries while its view is up.

#include <functional>
#include <memory>

#include <QPointer>
#include <QVariantAnimation>

#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace plat {

// What a presented controller needs while its view is up in the window: the window, and the
// transition that is running (it moves the view; done ends it).
struct ViewController::Modal {
    class CoverFilter;

    QPointer<Window> host;
    std::unique_ptr<CoverFilter> filter;
    QPointer<QVariantAnimation> animation;
    std::function<void(qreal)> apply; // places the view for a progress from 0 to 1
    std::function<void()> done; // what is due when the transition has ended

    ~Modal();

    // Ends the running transition at once, at its end state.
    static void finish(ViewController* vc);
    // Runs a transition of the view of vc; done follows at once when there is nothing to show.
    static void run(ViewController* vc, bool animate, std::function<void(qreal)> apply, std::function<void()> done);
    // How the view of vc stands at progress p of coming in (or, reversed, of going away).
    static std::function<void(qreal)> placement(ViewController* vc, bool in);
    static bool isInUse(const ViewController* vc);
};

} // namespace plat

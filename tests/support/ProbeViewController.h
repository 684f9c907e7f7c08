#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

namespace testenv {

// A screen that writes down its appearance callbacks in a log the test keeps: "name:willAppear",
// "name:didDisappear" and so on, with "*" when animated. With Notes::LoadAndAppearance it also
// writes "name:didLoad" when its view has loaded; either way it keeps the navigation stack it saw
// then.
class ProbeViewController : public plat::ViewController {
public:
    enum class Notes { Appearance, LoadAndAppearance };

    ProbeViewController(const QString& name, QStringList* log, Notes notes = Notes::Appearance)
        : name_(name)
        , log_(log)
        , notes_(notes)
    {
    }

    // The navigation stack when the view loaded, and whether there was a navigation controller.
    QList<plat::ViewController*> stackSeenWhenLoaded;
    bool hadNavigationControllerWhenLoaded = false;

    void viewWillAppear(bool animated) override { note("willAppear", animated); }
    void viewDidAppear(bool animated) override { note("didAppear", animated); }
    void viewWillDisappear(bool animated) override { note("willDisappear", animated); }
    void viewDidDisappear(bool animated) override { note("didDisappear", animated); }

protected:
    void viewDidLoad() override
    {
        plat::NavigationController* nav = navigationController();
        hadNavigationControllerWhenLoaded = nav != nullptr;
        if (nav)
            stackSeenWhenLoaded = nav->viewControllers();
        if (notes_ == Notes::LoadAndAppearance)
            *log_ << name_ + ":didLoad";
    }

private:
    void note(const char* what, bool animated) { *log_ << name_ + ":" + what + (animated ? "*" : ""); }

    QString name_;
    QStringList* log_;
    Notes notes_;
};

} // namespace testenv

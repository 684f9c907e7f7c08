#include "Capture/TakePDfViewController.h"

namespace app {

TakePDfViewController::TakePDfViewController(QObject* parent)
    : ZbViewController(parent)
{
}

void TakePDfViewController::viewDidLoad()
{
    ZbViewController::viewDidLoad();
    view()->setBackgroundColor(QColor(Qt::white));
}

} // namespace app

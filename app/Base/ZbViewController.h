#pragma once

#include <QVariant>

#include "platform/ui/ViewController.h"

namespace app {

// Base of the app's screens. Each time the view has loaded (after the whole of the subclass's
// viewDidLoad), zb_addSubviews and then zb_bindViewModel run. A screen that is not the first on
// its navigation stack gets the "backimg" back item, which pops it.
class ZbViewController : public plat::ViewController {
    Q_OBJECT
public:
    explicit ZbViewController(QObject* parent = nullptr);

    // The plain initialiser; the argument is not kept.
    virtual void initWithViewModel(const QVariant& viewModel) { Q_UNUSED(viewModel) }

    // Hooks; the base's do nothing.
    virtual void zb_addSubviews() {}
    virtual void zb_bindViewModel() {}

    void backBtn();

protected:
    void viewDidLoad() override;
};

} // namespace app

/*
 * Checks the order of the two app base-class hooks. ZbViewModel::make runs zb_initialize before
 * initWithModel. A ZbView built through make or initWithViewModel runs zb_setSubViews and then
 * zb_bindViewModel, while plain construction runs neither. Each test subclass records what it saw,
 * so the order can be compared.
 */
#include <gtest/gtest.h>

#include "Base/ZbView.h"
#include "Base/ZbViewModel.h"

namespace {

struct DefaultsViewModel : app::ZbViewModel {
    QString status;
    QString seenInInit;
    void zb_initialize() override { status = QStringLiteral("ready"); }
    // Copies status at initialiser time, so it reads "ready" only if the hook has already run.
    void initWithModel(const QVariant&) override { seenInInit = status; }
};

TEST(ZbViewModel, DefaultsSetInTheHookAreThereWhenTheInitialiserRuns)
{
    std::unique_ptr<DefaultsViewModel> vm(app::ZbViewModel::make<DefaultsViewModel>());
    EXPECT_EQ(vm->seenInInit, QStringLiteral("ready"));
}

struct HookedView : app::ZbView {
    QStringList* log;
    QObject* viewModel = nullptr;
    explicit HookedView(QStringList* l = nullptr)
        : log(l)
    {
    }
    void initWithViewModel(QObject* vm) override
    {
        viewModel = vm; // kept before the base builds and binds
        app::ZbView::initWithViewModel(vm);
    }
    void zb_setSubViews() override { *log << QStringLiteral("setSubViews"); }
    void zb_bindViewModel() override { *log << (viewModel ? QStringLiteral("bind with model") : QStringLiteral("bind")); }
};

TEST(ZbView, BuildsItsSubviewsThenBindsAndAFrameOnlyViewRunsNoHook)
{
    QStringList log;
    std::unique_ptr<HookedView> plain(app::ZbView::make<HookedView>(&log));
    EXPECT_EQ(log, (QStringList{"setSubViews", "bind"}));

    log.clear();
    QObject model;
    auto* withModel = new HookedView(&log);
    withModel->initWithViewModel(&model);
    std::unique_ptr<HookedView> owner(withModel);
    EXPECT_EQ(log, (QStringList{"setSubViews", "bind with model"}));

    log.clear();
    // Constructed directly, without make or initWithViewModel, so no hook fires.
    HookedView frameOnly(&log);
    EXPECT_TRUE(log.isEmpty());
}

} // namespace

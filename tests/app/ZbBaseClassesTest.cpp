#include <gtest/gtest.h>

#include "Base/ZbViewModel.h"

namespace {

struct DefaultsViewModel : app::ZbViewModel {
    QString status;
    QString seenInInit;
    void zb_initialize() override { status = QStringLiteral("ready"); }
    void initWithModel(const QVariant&) override { seenInInit = status; }
};

TEST(ZbViewModel, DefaultsSetInTheHookAreThereWhenTheInitialiserRuns)
{
    std::unique_ptr<DefaultsViewModel> vm(app::ZbViewModel::make<DefaultsViewModel>());
    EXPECT_EQ(vm->seenInInit, QStringLiteral("ready"));
}

} // namespace

#pragma once

#include "platform/ui/View.h"

namespace plat {
class Button;
class ImageView;
class Label;
} // namespace plat

namespace app {

// The content of the account panel: logo, the worker's name and work number, the sign-out button,
// the app version and the cache label. Name and work number are read from the shared account
// when the panel is made. It reports taps; the order-list screen acts on them.
class AccountPanelView : public plat::View {
    Q_OBJECT
public:
    explicit AccountPanelView(QWidget* parent = nullptr);

    plat::ImageView* logo() const { return logo_; }
    plat::Label* nameLabel() const { return name_; }
    plat::View* rule() const { return rule_; }
    plat::Label* workNumberLabel() const { return workNumber_; }
    plat::Button* signOutButton() const { return signOut_; }
    plat::Label* versionLabel() const { return version_; }
    plat::Label* clearlab() const { return clearlab_; }
    // Shows "清除缓存文件(<mebibytes>M)".
    void showCacheSize(int mebibytes);

signals:
    void signOutTapped();
    void clearTapped();

protected:
    void layoutSubviews() override;

private:
    plat::ImageView* logo_;
    plat::Label* name_;
    plat::View* rule_;
    plat::Label* workNumber_;
    plat::Button* signOut_;
    plat::Label* version_;
    plat::Label* clearlab_;
};

} // namespace app

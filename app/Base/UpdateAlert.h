#pragma once

#include <optional>

#include <QString>
#include <QStringList>
#include <QUrl>

#include "platform/ui/View.h"

namespace plat {
class Button;
class Label;
class PopupCard;
} // namespace plat

namespace app {

// The update dialog: a card announcing a newer build with its version name and up to five note
// rows, and "立即更新", which closes the dialog and opens the download link. An optional update
// has a close button above the card; a forced one has none and shows a red warning line instead.
//
// Made with its frame initialiser (which builds it), then show(version, notes, link, forced): the
// cover fades in over the current root's view, the dialog is added above it and the card pops in.
// Once in a view it shows and hides as any view; closing removes the dialog and its cover and
// releases both. Main thread only.
class UpdateAlert : public plat::View {
    Q_OBJECT
public:
    static constexpr int kMaxNoteRows = 5;

    // The frame initialiser: the view, then loadview.
    explicit UpdateAlert(const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    // The rows the notes give: the pieces between full-width semicolons "；", the first five.
    static QStringList noteRows(const QString& note);
    // The link as it may be opened: an http or https URL with a host; nothing otherwise.
    static std::optional<QUrl> openableLink(const QString& link);

    // Builds the dialog.
    void loadview();
    // The view of the key window's current root, or the key window itself before it has a root;
    // null without a key window.
    static plat::View* topView();
    // Fills the dialog (a missing version name or notes leave theirs empty) and shows it over
    // topView(). Without a key window nothing shows and the dialog releases itself.
    void show(const std::optional<QString>& versionName, const std::optional<QString>& content, const std::optional<QString>& url,
              bool must);
    using plat::View::show;
    void setVisible(bool visible) override;
    void dismiss();
    void showAnimation();
    // Fades the close button, the cover and the card out in 0.4 s, then removes the dialog and its
    // cover.
    void hideAnimation();
    // The main screen's bounds, at origin (0, 0).
    static QRectF screenBounds();
    // "立即更新": closes the dialog, then opens the link when it is openableLink, forced or not.
    void shureaction();
    // The close button: closes the dialog.
    void deleteaction();

    plat::View* coverView() const;
    plat::View* alertview() const { return alertview_; }
    plat::Label* versionlab() const { return versionlab_; }
    plat::View* centerview() const { return centerview_; }
    plat::Label* mustlab() const { return mustlab_; }
    plat::Button* deletebtn() const { return deletebtn_; }
    const std::optional<QString>& ipaurl() const { return ipaurl_; }

private:
    // Places what depends on the texts' sizes: the title, the version, the caption, the notes area
    // and the warning line.
    void layoutCardContent();

    plat::View* alertview_ = nullptr;
    plat::Label* title_ = nullptr;
    plat::Label* versionlab_ = nullptr;
    plat::Label* caption_ = nullptr;
    plat::View* centerview_ = nullptr;
    plat::Label* mustlab_ = nullptr;
    plat::Button* deletebtn_ = nullptr;
    plat::PopupCard* popup_ = nullptr;
    std::optional<QString> ipaurl_;
};

} // namespace app

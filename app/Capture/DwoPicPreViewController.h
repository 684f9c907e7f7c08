#pragma once

#include <QPointer>
#include <QStringList>

#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"

namespace plat {
class Button;
class Label;
class PagingZoomView;
} // namespace plat

namespace app {

// The page pager: the big pictures of an order's pages side by side, full screen, under a white
// top bar with a back button, the counter "<page>/<pages>" and "删除". A single tap on a page hides
// or shows the bar; a double tap or a pinch zooms the page.
//
// The pager never touches the page files: after a confirmed delete it drops the page from its
// own list and emits pageDeleted with the page's name; its owner deletes the page. Set the order
// (filegropname), the page names (photos) and the first page (DwoPiccurrentIndex) before the view
// loads, then present it full screen. Main thread only.
class DwoPicPreViewController : public plat::ViewController {
    Q_OBJECT
public:
    explicit DwoPicPreViewController(QObject* parent = nullptr);
    ~DwoPicPreViewController() override;

    // The order whose pages are shown.
    QString filegropname() const { return filegropname_; }
    void setFilegropname(const QString& group) { filegropname_ = group; }
    // The page names, in strip order; the pager's own copy.
    QStringList photos() const { return photos_; }
    void setPhotos(const QStringList& names) { photos_ = names; }
    // At opening the page shown first; afterwards the page on screen.
    int DwoPiccurrentIndex() const { return currentIndex_; }
    void setDwoPiccurrentIndex(int index) { currentIndex_ = index; }

    plat::PagingZoomView* DwoPiccollectionView() const { return collectionView_; }
    plat::View* naviBar() const { return naviBar_; }
    plat::Button* backButton() const { return backButton_; }
    plat::Button* deleteoneButton() const { return deleteoneButton_; }
    plat::Label* displayLabel() const { return displayLabel_; }
    // The delete question while it shows.
    plat::AlertView* deleteQuestion() const { return question_; }

    // "删除": asks "你确实要删除这张图片吗？".
    void select();
    // The back button: dismisses the pager.
    void back();
    // The answer to the delete question: "确定" (index 1) deletes the page on screen.
    void alertViewClickedButtonAtIndex(int buttonIndex);
    // The page tracking of every scroll: the page whose centre is nearest, and the counter.
    void scrollViewDidScroll();

signals:
    // A page the worker deleted, by name; it has left photos() already.
    void pageDeleted(const QString& imagename);

protected:
    void viewDidLoad() override;

private:
    void configCollectionView();
    void configCustomNaviBar();
    void okButtonClick(const QString& deleted);
    void updateCounter();

    QString filegropname_;
    QStringList photos_;
    int currentIndex_ = 0;
    plat::PagingZoomView* collectionView_ = nullptr;
    plat::View* naviBar_ = nullptr;
    plat::Button* backButton_ = nullptr;
    plat::Button* deleteoneButton_ = nullptr;
    plat::Label* displayLabel_ = nullptr;
    QPointer<plat::AlertView> question_;
};

} // namespace app

#pragma once

#include <functional>

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>

#include "Capture/ImgModel.h"
#include "platform/core/ContextCallback.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class QScrollArea;

namespace app {

class BottomViewCell;

// The page strip: one order's pages as a horizontal row of thumbnails, each as wide as the strip
// is high ÷ 1.4, side by side without gaps. Each thumbnail's tick mark toggles that page's tick;
// a tap elsewhere on a thumbnail calls imgtolookblock. With no page the strip shows
// "请将文档至于框中并扫描".
//
// The list is loaded from the page store on first use (the order's pages in capture order,
// unticked); afterwards the capture screen edits it and calls reloadData(). Thumbnails are read
// once per page and kept while the page is listed. Main thread only.
class BottomCollectView : public plat::View {
    Q_OBJECT
public:
    using LookBlock = std::function<void(ImgModelList& entries, int index)>;

    BottomCollectView(const QRectF& frame, const QString& filegropname, QWidget* parent = nullptr);

    const QString& filegropname() const { return filegropname_; }
    // The strip's own list (not a copy); the caller reloads after editing it.
    ImgModelList& imagenamearray();
    void setImgtolookblock(QObject* context, LookBlock block) { imgtolookblock_ = {context, std::move(block)}; }

    // Shows the list as it is now.
    void reloadData();
    // Scrolls so that the last item's right edge meets the strip's.
    void scrollToLastItem(bool animated);

    // The item size for the strip's height.
    QSizeF itemSize() const;
    int numberOfItems() const { return int(imagenamearray().size()); }
    // The cell showing the item, or null (tests).
    BottomViewCell* cellForItem(int index) const;
    bool isShowingEmptyMessage() const;
    // Toggles the tick of the item at the index: a new entry in the old one's place.
    void itemAction(int index);
    // The thumbnails read from the store so far (tests and benchmarks).
    int thumbnailReads() const { return thumbnailReads_; }

protected:
    void layoutSubviews() override;

private:
    ImgModelList& imagenamearray() const;
    QImage thumbnail(const QString& name);
    void layoutCells();

    QString filegropname_;
    mutable std::optional<ImgModelList> entries_;
    plat::ContextCallback<void(ImgModelList&, int)> imgtolookblock_;
    QScrollArea* scroll_;
    QWidget* content_;
    plat::Label* emptyMessage_;
    QList<BottomViewCell*> cells_;
    QHash<QString, QImage> thumbnails_;
    int thumbnailReads_ = 0;
};

} // namespace app

#pragma once

#include <functional>

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>

#include "Base/ZbView.h"
#include "platform/core/ContextCallback.h"

namespace plat {
class PopupCard;
class TableView;
class TableViewCell;
} // namespace plat

namespace app {

// The template chooser: a pop-up card that loads the server's document templates when it opens,
// lists them, marks the row the worker taps and, on "确认", hands the chosen template's id to
// shureupblock and closes. Pulling the list down loads it again and forgets the choice.
//
// Made with ZbView::make<ChoosePDFType>() (its frame initialiser builds it; the cover is in the key
// window at alpha 0 from then on), then shown: showing it (show(), setVisible(true)) while it is in
// no view fades the cover in, adds the chooser to the key window, pops the card in and starts
// loading. Without a key window nothing is shown. Main thread only.
class ChoosePDFType : public ZbView {
    Q_OBJECT
public:
    // The template id as the server sent it: a text or a number.
    using ShureUpBlock = std::function<void(const QJsonValue& templateId)>;

    explicit ChoosePDFType(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~ChoosePDFType() override;

    // Called once, after the chooser has started to hide; it belongs to its context.
    void setShureupblock(QObject* context, ShureUpBlock block) { shureupblock_ = {context, std::move(block)}; }
    bool hasShureupblock() const { return shureupblock_.isSet(); }

    plat::View* coverView() const;
    plat::View* alertview() const { return alertview_; }
    plat::TableView* table() const { return table_; }
    // The rows of the last list the server sent; elements that were not objects are left out.
    const QList<QJsonObject>& temparry() const { return temparry_; }
    // Whether a row has been chosen since the list was last loaded, and which one.
    bool chooseable() const { return chooseable_; }
    int chooseInt() const { return chooseInt_; }
    // Whether closing has started (after "取消" or a confirmed choice): taps are ignored from then on.
    bool isClosing() const;

    // Builds the card and its table (the cover goes into the key window at once, at alpha 0).
    void loadview();
    // Sends the template-list request. The refreshing ends when the reply has been taken in, when
    // it failed, and at once when the request could not leave (no connection).
    void loadfreshData() override;
    void setVisible(bool visible) override;
    // "确认": without a chosen row, or when the chosen row has no id, warns "请先选择上传单据的模板类型"
    // and stays open; otherwise closes and then calls shureupblock with the row's "templateid".
    // Ignored once closing has started, so a double tap confirms once.
    void shureaction();
    // "取消": closes without a choice.
    void dismiss();
    void showAnimation();
    void hideAnimation();
    static plat::View* topView();
    static QRectF screenBounds();

    // The height of a template row on the current screen profile.
    static qreal rowHeight();

private:
    plat::TableViewCell* cellForRow(plat::TableView& table, int row);
    void rowSelected(int row);
    void takeInReply(const QJsonValue& responseData);

    plat::ContextCallback<void(const QJsonValue&)> shureupblock_;
    plat::View* alertview_ = nullptr;
    plat::TableView* table_ = nullptr;
    plat::PopupCard* popup_ = nullptr;
    QList<QJsonObject> temparry_;
    bool chooseable_ = false;
    int chooseInt_ = 0;
};

} // namespace app

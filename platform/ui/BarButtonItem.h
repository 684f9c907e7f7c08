#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/core/ContextCallback.h"
#include "platform/ui/View.h"

namespace plat {

// An item of a navigation bar: an image or a title with an action, or a custom view. The action
// belongs to its target: once the target is destroyed a tap does nothing.
class BarButtonItem : public QObject {
    Q_OBJECT
public:
    enum class Style { Plain, Done };

    BarButtonItem(const QString& imageName, Style style, QObject* target, std::function<void()> action,
                  QObject* parent = nullptr);
    BarButtonItem(const QString& title, QObject* target, std::function<void()> action, QObject* parent = nullptr);
    // The item shows the view (the bar takes it over while the item is shown).
    explicit BarButtonItem(View* customView, QObject* parent = nullptr);
    ~BarButtonItem() override;

    QString imageName() const { return imageName_; }
    QString title() const { return title_; }
    Style style() const { return style_; }
    View* customView() const { return customView_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // What a tap on the item does.
    void trigger();

signals:
    void changed();

private:
    QString imageName_;
    QString title_;
    Style style_ = Style::Plain;
    ContextCallback<void()> action_;
    QPointer<View> customView_;
    bool enabled_ = true;
};

} // namespace plat

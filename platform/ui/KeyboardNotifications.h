#pragma once

#include <QRectF>
#include <QString>
#include <QVariantMap>

#include "platform/core/NotificationCenter.h"

namespace plat {

// Posted on the default notification centre just before the on-screen keyboard appears or goes.
// The notification's object is a QVariantMap under the keys below. A desktop has no on-screen
// keyboard, so nothing posts them there; a touch back end does (and tests do, to drive the
// views that make room for the keyboard).
inline const QString kKeyboardWillShowNotification = QStringLiteral("UIKeyboardWillShowNotification");
inline const QString kKeyboardWillHideNotification = QStringLiteral("UIKeyboardWillHideNotification");
// The keyboard's frame in screen points before and after the change (QRectF).
inline const QString kKeyboardFrameBeginUserInfoKey = QStringLiteral("UIKeyboardFrameBeginUserInfoKey");
inline const QString kKeyboardFrameEndUserInfoKey = QStringLiteral("UIKeyboardFrameEndUserInfoKey");
// The duration of the keyboard's own animation in seconds (double).
inline const QString kKeyboardAnimationDurationUserInfoKey = QStringLiteral("UIKeyboardAnimationDurationUserInfoKey");

// What a keyboard notification carries.
struct KeyboardInfo {
    QRectF frameBegin;
    QRectF frameEnd;
    double animationDuration = 0.25;

    QVariantMap toUserInfo() const
    {
        return {{kKeyboardFrameBeginUserInfoKey, frameBegin},
                {kKeyboardFrameEndUserInfoKey, frameEnd},
                {kKeyboardAnimationDurationUserInfoKey, animationDuration}};
    }
    // Missing or unreadable entries give empty frames and the default duration.
    static KeyboardInfo from(const Notification& notification)
    {
        const QVariantMap info = notification.object.toMap();
        KeyboardInfo k;
        k.frameBegin = info.value(kKeyboardFrameBeginUserInfoKey).toRectF();
        k.frameEnd = info.value(kKeyboardFrameEndUserInfoKey).toRectF();
        if (const QVariant d = info.value(kKeyboardAnimationDurationUserInfoKey); d.canConvert<double>())
            k.animationDuration = d.toDouble();
        return k;
    }
};

} // namespace plat

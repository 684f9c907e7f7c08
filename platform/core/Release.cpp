/*
 * Chooses between deleting at once and deleteLater() from the requested policy and whether the
 * object has a parent.
 */
#include "platform/core/Release.h"

#include <QObject>

namespace plat {

void release(QObject* object, Release when)
{
    if (!object)
        return;
    if (when == Release::AtOnceWhenUnparented && !object->parent())
        delete object;
    else
        object->deleteLater();
}

} // namespace plat

#include "platform/core/JsonText.h"

#include <cmath>

#include <QLocale>
#include <QVariant>

namespace plat {

std::optional<QString> jsonNumberText(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // The parser keeps whole numbers that fit 64 bits as integers, so no digit is lost to a double.
    const QVariant exact = value.toVariant();
    if (exact.typeId() == QMetaType::LongLong)
        return QString::number(exact.toLongLong());
    const double number = value.toDouble();
    if (std::trunc(number) == number && std::abs(number) < 9007199254740992.0)
        return QString::number(qint64(number));
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

std::optional<QString> jsonScalarText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    return jsonNumberText(value);
}

} // namespace plat

#pragma once

#include <optional>

#include <QJsonValue>
#include <QString>

namespace plat {

// The decimal text of a JSON number: whole numbers as integers, exactly up to 2^63 ("12", not
// "12.0"; ids beyond 2^53 keep every digit), other numbers in their shortest exact form.
// Nothing for a value that is not a number.
std::optional<QString> jsonNumberText(const QJsonValue& value);

// A JSON text as it is, a JSON number as its decimal text; nothing for anything else (missing,
// null, booleans, arrays, objects).
std::optional<QString> jsonScalarText(const QJsonValue& value);

} // namespace plat

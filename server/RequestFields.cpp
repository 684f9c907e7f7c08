/*
 * Reads request fields through one shared set of checks. text() gives a non-empty field as UTF-8,
 * number() accepts only plain decimal digits, and the id readers add a lower bound of 1. Each
 * check throws ApiError with a missing or malformed message that names the field.
 */
#include "RequestFields.h"

#include <charconv>

#include <httplib.h>

#include "ApiReply.h"

namespace wsserver {

namespace {

QString missing(const char* name)
{
    return QStringLiteral("缺少参数：%1").arg(QString::fromUtf8(name));
}

QString malformed(const char* name)
{
    return QStringLiteral("参数格式错误：%1").arg(QString::fromUtf8(name));
}

} // namespace

RequestFields::RequestFields(std::multimap<std::string, std::string> fields)
    : fields_(std::move(fields))
{
}

RequestFields RequestFields::fromForm(const httplib::Request& request)
{
    return RequestFields(request.params);
}

RequestFields RequestFields::fromFormBody(const httplib::Request& request)
{
    std::multimap<std::string, std::string> fields;
    // This is a prefix test, so a charset parameter after the type still passes. Any other type
    // yields no fields, and each required field then reads as missing.
    if (request.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
        httplib::detail::parse_query_text(request.body, fields);
    return RequestFields(std::move(fields));
}

std::optional<QString> RequestFields::text(const char* name) const
{
    const auto found = fields_.find(name);
    if (found == fields_.end() || found->second.empty())
        return std::nullopt;
    return QString::fromUtf8(found->second.data(), static_cast<qsizetype>(found->second.size()));
}

QString RequestFields::requiredText(const char* name) const
{
    auto value = text(name);
    if (!value)
        throw ApiError(kMissingField, missing(name));
    return *value;
}

std::optional<std::int64_t> RequestFields::number(const char* name) const
{
    const auto found = fields_.find(name);
    if (found == fields_.end() || found->second.empty())
        return std::nullopt;
    const std::string& digits = found->second;
    std::int64_t value = 0;
    const char* end = digits.data() + digits.size();
    // "12a" stops early and "99999999999999999999" overflows, so both are malformed. The front
    // check also rejects "-5", which from_chars would take. Empty text never gets here, so front()
    // always has a character.
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    // Decimal digits only: no sign, no blanks, nothing after the number, no overflow.
    if (digits.front() < '0' || digits.front() > '9' || ec != std::errc() || ptr != end)
        throw ApiError(kBadField, malformed(name));
    return value;
}

std::int64_t RequestFields::requiredId(const char* name) const
{
    const auto id = optionalId(name);
    if (!id)
        throw ApiError(kMissingField, missing(name));
    return *id;
}

std::optional<std::int64_t> RequestFields::optionalId(const char* name) const
{
    const auto id = number(name);
    // 0 is present but is not an id, so it counts as malformed rather than missing.
    if (id && *id < 1)
        throw ApiError(kBadField, malformed(name));
    return id;
}

} // namespace wsserver

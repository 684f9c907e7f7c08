#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <QString>

namespace httplib {
struct Request;
}

namespace wsserver {

// The named text fields of a request (a form, or the plain fields of a multipart upload), read
// with the checks every endpoint shares. A check that fails throws ApiError with a message that
// names the field. A field that is present but empty counts as missing.
class RequestFields {
public:
    explicit RequestFields(std::multimap<std::string, std::string> fields);
    // The fields of a form-encoded request, from the URL's query and the body.
    static RequestFields fromForm(const httplib::Request& request);
    // The fields of a form-encoded body only.
    static RequestFields fromFormBody(const httplib::Request& request);

    // The field's text, or nothing when it is missing or empty.
    std::optional<QString> text(const char* name) const;
    // The field's text; missing → error.
    QString requiredText(const char* name) const;

    // A whole number written in decimal digits only; missing → nothing, anything else → error.
    std::optional<std::int64_t> number(const char* name) const;
    // A record id (a positive whole number); missing → error.
    std::int64_t requiredId(const char* name) const;
    // A record id, or nothing when the field is missing.
    std::optional<std::int64_t> optionalId(const char* name) const;

private:
    std::multimap<std::string, std::string> fields_;
};

} // namespace wsserver

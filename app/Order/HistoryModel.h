#pragma once

#include <optional>

#include <QJsonValue>
#include <QString>

namespace app {

// One document uploaded for a work order, as the history request lists it. Made once from a
// reply element and never changed.
class HistoryModel {
public:
    using Text = std::optional<QString>;

    // The record of one element of the reply's "responseData": each property takes the value of
    // the key of its own name (a text as it is, a number as its decimal text); a key that is
    // missing, null or of another kind leaves the property nothing; other keys are ignored.
    // Nothing for an element that is not an object.
    static std::optional<HistoryModel> fromJson(const QJsonValue& element);

    // The name of the template the PDF was filed under.
    const Text& templatename() const { return templatename_; }
    // The name of the worker who uploaded it.
    const Text& realname() const { return realname_; }
    // The upload time as the server formats it.
    const Text& upload_datetime() const { return upload_datetime_; }

    bool operator==(const HistoryModel&) const = default;

private:
    Text templatename_, realname_, upload_datetime_;
};

} // namespace app

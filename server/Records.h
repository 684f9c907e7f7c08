#pragma once

#include <cstdint>
#include <optional>

#include <QList>
#include <QString>

namespace wsserver {

// The rows the server keeps. Times are local times as text "yyyy-MM-dd HH:mm:ss", which sort
// as they read.

struct User {
    std::int64_t id = 0;
    QString username; // the work number
    QString realname;
    QString passwordHash; // hashPassword()'s stored form of the MD5 text the app sends
};

struct WorkOrder {
    std::int64_t id = 0;
    QString workordernum;
    QString carNumber;
    QString adviser; // the service adviser's name
    QString entryTime; // the vehicle's time of entry
    int status = 0; // 0..6 in the workshop, 7 archived
    std::optional<std::int64_t> workerId; // the worker the order is assigned to
};

struct Template {
    std::int64_t id = 0;
    QString name;
};

struct Upload {
    std::int64_t id = 0;
    std::int64_t workOrderId = 0;
    std::int64_t templateId = 0;
    std::int64_t userId = 0;
    QString storedName; // file name inside the uploads folder, made by the server
    std::int64_t size = 0;
    QString uploadedAt;
};

// One upload as the history lists it.
struct HistoryEntry {
    std::int64_t id = 0;
    std::int64_t templateId = 0;
    QString templateName;
    std::int64_t userId = 0;
    QString uploaderName;
    QString uploaderUsername;
    QString uploadedAt;
    std::int64_t size = 0;
};

// The order-list filters and the page asked for.
struct OrderQuery {
    QString plate; // substring of the plate; empty = all
    std::optional<int> status; // exactly this status
    std::optional<int> maxStatus; // status at most this
    std::optional<std::int64_t> workerId;
    std::int64_t offset = 0;
    std::int64_t limit = 20;
};

template <typename T>
struct Page {
    QList<T> rows;
    std::int64_t total = 0; // rows matching, over all pages
};

// The statuses of a work order, by code.
inline constexpr int kLowestStatus = 0;
inline constexpr int kHighestStatus = 7;

} // namespace wsserver

#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include <QSet>
#include <QString>

#include "Records.h"

struct sqlite3;

namespace wsserver {

// The server's SQLite database: users, work orders, templates and uploads. One connection,
// used by one thread at a time; every statement binds its values.
class Database {
public:
    // Opens (and creates when missing) the database file; throws DatabaseError when it cannot.
    explicit Database(const QString& file);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Whether no user, order, template or upload has been stored yet.
    bool isEmpty();
    // Runs the work as one transaction: all of it is stored, or nothing when it throws.
    void transaction(const std::function<void()>& work);

    std::int64_t addUser(const User& user);
    std::optional<User> userByUsername(const QString& username);
    std::optional<User> userById(std::int64_t id);

    std::int64_t addTemplate(const QString& name);
    std::optional<Template> templateById(std::int64_t id);
    Page<Template> templates(std::int64_t offset, std::int64_t limit);

    std::int64_t addWorkOrder(const WorkOrder& order);
    std::optional<WorkOrder> workOrderById(std::int64_t id);
    // Newest first (time of entry, then id).
    Page<WorkOrder> workOrders(const OrderQuery& query);

    std::int64_t addUpload(const Upload& upload);
    // Newest first.
    QList<HistoryEntry> uploadsOfOrder(std::int64_t workOrderId);
    // The stored file names of all uploads.
    QSet<QString> storedNames();

private:
    std::recursive_mutex mutex_;
    sqlite3* db_ = nullptr;
};

} // namespace wsserver

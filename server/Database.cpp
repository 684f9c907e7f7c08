/*
 * Stores users, templates, work orders and uploads in one SQLite connection and reads them back as
 * the record types. The constructor opens the file, turns on foreign keys and write-ahead logging,
 * and creates any missing tables and indexes. After that, each method takes the recursive mutex,
 * prepares an SqlStatement with numbered parameters, binds its values and steps through the rows.
 * Because the mutex is recursive, the work passed to transaction can call the other methods on the
 * same thread while the lock is held. The add methods return the row id SQLite assigned to the new
 * row.
 */
#include "Database.h"

#include <sqlite3.h>

#include "SqlStatement.h"

namespace wsserver {

namespace {

// Runs at every open; IF NOT EXISTS makes it a no-op for tables that already exist, so editing a
// column here does not change an existing file. The two indexes follow the ORDER BY of workOrders
// and uploadsOfOrder.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS users (
    id            INTEGER PRIMARY KEY,
    username      TEXT NOT NULL UNIQUE,
    realname      TEXT NOT NULL,
    password_hash TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS templates (
    id           INTEGER PRIMARY KEY,
    templatename TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS workorders (
    id           INTEGER PRIMARY KEY,
    workordernum TEXT NOT NULL UNIQUE,
    car_number   TEXT NOT NULL,
    adviser      TEXT,
    entry_time   TEXT NOT NULL,
    status       INTEGER NOT NULL CHECK (status BETWEEN 0 AND 7),
    worker_id    INTEGER REFERENCES users(id)
);
CREATE INDEX IF NOT EXISTS workorders_by_entry ON workorders(entry_time DESC, id DESC);
CREATE TABLE IF NOT EXISTS uploads (
    id           INTEGER PRIMARY KEY,
    workorder_id INTEGER NOT NULL REFERENCES workorders(id),
    template_id  INTEGER NOT NULL REFERENCES templates(id),
    user_id      INTEGER NOT NULL REFERENCES users(id),
    stored_name  TEXT NOT NULL UNIQUE,
    size         INTEGER NOT NULL,
    uploaded_at  TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS uploads_by_order ON uploads(workorder_id, uploaded_at DESC, id DESC);
)sql";

// The order-list filters, shared by the row and the count query. The plate is compared without
// its middle dot and blanks and without regard to the case of Latin letters.
constexpr const char* kOrderFilter = " WHERE (?1 = '' OR instr(lower(replace(replace(car_number, '·', ''), ' ', '')),"
                                     "                         lower(replace(replace(?1, '·', ''), ' ', ''))) > 0)"
                                     "   AND (?2 IS NULL OR status = ?2)"
                                     "   AND (?3 IS NULL OR status <= ?3)"
                                     "   AND (?4 IS NULL OR worker_id = ?4)";

// The column order here is the order readWorkOrder reads by index 0 to 6, so the two must change
// together.
constexpr const char* kOrderColumns =
    "SELECT id, workordernum, car_number, adviser, entry_time, status, worker_id FROM workorders";

// An empty optional becomes SQL NULL, which the filter reads as "no condition" (for example ?2 IS
// NULL) and worker_id stores as "nobody".
void bindOptional(SqlStatement& statement, int index, const std::optional<std::int64_t>& value)
{
    if (value)
        statement.bind(index, *value);
    else
        statement.bindNull(index);
}

// Binds only parameters 1 to 4. The row query adds its own ?5 and ?6 afterwards, and the count
// query uses these four alone, so both apply the same filter. An empty plate matches every row.
void bindOrderFilter(SqlStatement& statement, const OrderQuery& query)
{
    statement.bind(1, query.plate);
    bindOptional(statement, 2, query.status);
    bindOptional(statement, 3, query.maxStatus);
    bindOptional(statement, 4, query.workerId);
}

// Expects the columns in the order id, username, realname, password_hash, as both user queries
// select them.
User readUser(const SqlStatement& row)
{
    return User{row.integer(0), row.text(1), row.text(2), row.text(3)};
}

WorkOrder readWorkOrder(const SqlStatement& row)
{
    WorkOrder order;
    order.id = row.integer(0);
    order.workordernum = row.text(1);
    order.carNumber = row.text(2);
    // A NULL adviser becomes a null QString, so addWorkOrder, which tests isNull, writes it back
    // as NULL rather than as empty text.
    order.adviser = row.isNull(3) ? QString() : row.text(3);
    order.entryTime = row.text(4);
    // The CHECK limits status to 0..7, so narrowing to int keeps the value.
    order.status = static_cast<int>(row.integer(5));
    if (!row.isNull(6))
        order.workerId = row.integer(6);
    return order;
}

} // namespace

Database::Database(const QString& file)
{
    const QByteArray path = file.toUtf8();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    // Even on failure, sqlite3_open_v2 usually hands back a handle that carries the error message
    // and must still be closed. Only when allocation failed is db_ null, hence the fixed text.
    if (sqlite3_open_v2(path.constData(), &db_, flags, nullptr) != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError("cannot open the database: " + message);
    }
    try {
        // A statement blocked by another connection's lock retries for up to 5000 ms before
        // failing as busy.
        sqlite3_busy_timeout(db_, 5000);
        execute(db_, "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
        execute(db_, kSchema);
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

Database::~Database()
{
    sqlite3_close(db_);
}

// Sums the four table counts in one query, so any single row in any table, such as one template,
// makes the database non-empty.
bool Database::isEmpty()
{
    std::lock_guard lock(mutex_);
    SqlStatement statement(db_,
                           "SELECT (SELECT count(*) FROM users) + (SELECT count(*) FROM workorders)"
                           " + (SELECT count(*) FROM templates) + (SELECT count(*) FROM uploads)");
    statement.step();
    return statement.integer(0) == 0;
}

// BEGIN IMMEDIATE takes the write lock up front, so the work cannot fail midway on a lock upgrade
// against another writer. The mutex is held throughout, so no other thread's statement lands
// inside the transaction. Calls must not be nested, because SQLite rejects a BEGIN inside an open
// transaction.
void Database::transaction(const std::function<void()>& work)
{
    std::lock_guard lock(mutex_);
    execute(db_, "BEGIN IMMEDIATE");
    try {
        work();
        execute(db_, "COMMIT");
    } catch (...) {
        // The rollback's own result is ignored so that the original exception, not a rollback
        // error, reaches the caller.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::int64_t Database::addUser(const User& user)
{
    std::lock_guard lock(mutex_);
    SqlStatement statement(db_, "INSERT INTO users (username, realname, password_hash) VALUES (?1, ?2, ?3)");
    // A duplicate username violates the UNIQUE column, and no row is inserted.
    statement.bind(1, user.username).bind(2, user.realname).bind(3, user.passwordHash).run();
    // The row id is read under the same lock as the insert, so another thread's insert through
    // this object cannot change it in between.
    return sqlite3_last_insert_rowid(db_);
}

std::optional<User> Database::userByUsername(const QString& username)
{
    std::lock_guard lock(mutex_);
    SqlStatement statement(db_, "SELECT id, username, realname, password_hash FROM users WHERE username = ?1");
    statement.bind(1, username);
    // username is UNIQUE, so at most one row comes back; no row means no such user.
    if (!statement.step())
        return std::nullopt;
    return readUser(statement);
}

std::optional<User> Database::userById(std::int64_t id)
{
    std::lock_guard lock(mutex_);
    SqlStatement statement(db_, "SELECT id, username, realname, password_hash FROM users WHERE id = ?1");
    statement.bind(1, id);
    if (!statement.step())
        return std::nullopt;
    return readUser(statement);
}

std::int64_t Database::addTemplate(const QString& name)
{
    std::lock_guard lock(mutex_);
    SqlStatement statement(db_, "INSERT INTO templates (templatename) VALUES (?1)");
    statement.bind(1, name).run();
    return sqlite3_last_insert_rowid(db_);
}

std::optional<Template> Database::templateById(std::int64_t id)
{
    std::lock_guard lock(mutex_);
    SqlStatement statement(db_, "SELECT id, templatename FROM templates WHERE id = ?1");
    statement.bind(1, id);
    if (!statement.step())
        return std::nullopt;
    return Template{statement.integer(0), statement.text(1)};
}

// Rows and total come from two statements under one lock. The total counts every template
// regardless of paging: with 25 templates, offset 20 and limit 10 give 5 rows and a total of 25.
Page<Template> Database::templates(std::int64_t offset, std::int64_t limit)
{
    std::lock_guard lock(mutex_);
    Page<Template> page;
    SqlStatement rows(db_, "SELECT id, templatename FROM templates ORDER BY id LIMIT ?1 OFFSET ?2");
    rows.bind(1, limit).bind(2, offset);
    while (rows.step())
        page.rows.append(Template{rows.integer(0), rows.text(1)});
    SqlStatement count(db_, "SELECT count(*) FROM templates");
    count.step();
    page.total = count.integer(0);
    return page;
}

std::int64_t Database::addWorkOrder(const WorkOrder& order)
{
    std::lock_guard lock(mutex_);
    SqlStatement statement(db_,
                           "INSERT INTO workorders (workordernum, car_number, adviser, entry_time, status, worker_id)"
                           " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    // Parameter 3 is bound separately below so that a null adviser is stored as NULL.
    statement.bind(1, order.workordernum).bind(2, order.carNumber).bind(4, order.entryTime).bind(5, std::int64_t(order.status));
    if (order.adviser.isNull())
        statement.bindNull(3);
    else
        statement.bind(3, order.adviser);
    bindOptional(statement, 6, order.workerId);
    statement.run();
    return sqlite3_last_insert_rowid(db_);
}

std::optional<WorkOrder> Database::workOrderById(std::int64_t id)
{
    std::lock_guard lock(mutex_);
    const std::string sql = std::string(kOrderColumns) + " WHERE id = ?1";
    SqlStatement statement(db_, sql.c_str());
    statement.bind(1, id);
    if (!statement.step())
        return std::nullopt;
    return readWorkOrder(statement);
}

// Both statements bind the same filter, so total counts matches across all pages while rows holds
// one page. For example, 45 matches with limit 20 and offset 40 give 5 rows and a total of 45.
// Sorting by id after entry_time keeps the page order fixed when two orders share an entry time.
Page<WorkOrder> Database::workOrders(const OrderQuery& query)
{
    std::lock_guard lock(mutex_);
    Page<WorkOrder> page;
    const std::string rowsSql = std::string(kOrderColumns) + kOrderFilter +
        " ORDER BY entry_time DESC, id DESC LIMIT ?5 OFFSET ?6";
    SqlStatement rows(db_, rowsSql.c_str());
    bindOrderFilter(rows, query);
    rows.bind(5, query.limit).bind(6, query.offset);
    while (rows.step())
        page.rows.append(readWorkOrder(rows));
    const std::string countSql = std::string("SELECT count(*) FROM workorders") + kOrderFilter;
    SqlStatement count(db_, countSql.c_str());
    bindOrderFilter(count, query);
    count.step();
    page.total = count.integer(0);
    return page;
}

std::int64_t Database::addUpload(const Upload& upload)
{
    std::lock_guard lock(mutex_);
    SqlStatement statement(db_,
                           "INSERT INTO uploads (workorder_id, template_id, user_id, stored_name, size, uploaded_at)"
                           " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    statement.bind(1, upload.workOrderId)
        .bind(2, upload.templateId)
        .bind(3, upload.userId)
        .bind(4, upload.storedName)
        .bind(5, upload.size)
        .bind(6, upload.uploadedAt)
        .run();
    return sqlite3_last_insert_rowid(db_);
}

QList<HistoryEntry> Database::uploadsOfOrder(std::int64_t workOrderId)
{
    std::lock_guard lock(mutex_);
    QList<HistoryEntry> entries;
    // The inner joins drop any upload whose template or user row is missing, which foreign keys
    // prevent for rows inserted with them on.
    SqlStatement rows(db_,
                      "SELECT u.id, u.template_id, t.templatename, u.user_id, s.realname, s.username, u.uploaded_at, u.size"
                      " FROM uploads u JOIN templates t ON t.id = u.template_id JOIN users s ON s.id = u.user_id"
                      " WHERE u.workorder_id = ?1 ORDER BY u.uploaded_at DESC, u.id DESC");
    rows.bind(1, workOrderId);
    while (rows.step()) {
        HistoryEntry entry;
        entry.id = rows.integer(0);
        entry.templateId = rows.integer(1);
        entry.templateName = rows.text(2);
        entry.userId = rows.integer(3);
        entry.uploaderName = rows.text(4);
        entry.uploaderUsername = rows.text(5);
        entry.uploadedAt = rows.text(6);
        entry.size = rows.integer(7);
        entries.append(entry);
    }
    return entries;
}

// Loads the whole stored_name column into memory as one set.
QSet<QString> Database::storedNames()
{
    std::lock_guard lock(mutex_);
    QSet<QString> names;
    SqlStatement rows(db_, "SELECT stored_name FROM uploads");
    while (rows.step())
        names.insert(rows.text(0));
    return names;
}

} // namespace wsserver

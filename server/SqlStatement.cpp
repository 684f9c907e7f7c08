/*
 * Wraps one SQLite prepared statement: it is prepared from SQL text, bound with values, stepped
 * through its rows, read by column and finalized on destruction. Every failing SQLite call becomes
 * a DatabaseError carrying the connection's error message.
 */
#include "SqlStatement.h"

#include <sqlite3.h>

namespace wsserver {

SqlStatement::SqlStatement(sqlite3* db, const char* sql)
    : db_(db)
{
    // A failed prepare throws from the constructor, so no object is left holding a bad statement.
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK)
        fail("prepare");
}

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(stmt_);
}

SqlStatement& SqlStatement::bind(int index, std::int64_t value)
{
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK)
        fail("bind");
    return *this;
}

SqlStatement& SqlStatement::bind(int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes. This is needed because utf8 is destroyed when
    // this method returns.
    if (sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail("bind");
    return *this;
}

SqlStatement& SqlStatement::bindNull(int index)
{
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK)
        fail("bind");
    return *this;
}

bool SqlStatement::step()
{
    // Any result other than a row or done, such as a busy or constraint error, throws.
    switch (sqlite3_step(stmt_)) {
    case SQLITE_ROW:
        return true;
    case SQLITE_DONE:
        return false;
    default:
        fail("step");
    }
}

void SqlStatement::run()
{
    while (step()) {
    }
}

std::int64_t SqlStatement::integer(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

QString SqlStatement::text(int column) const
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    // A SQL NULL gives a null QString, not an empty one.
    return data ? QString::fromUtf8(data, size) : QString();
}

bool SqlStatement::isNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

void SqlStatement::fail(const char* what) const
{
    throw DatabaseError(std::string("database ") + what + " failed: " + sqlite3_errmsg(db_));
}

void execute(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // The message is allocated by SQLite, so its text is copied before sqlite3_free releases
        // it.
        std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw DatabaseError("database statement failed: " + text);
    }
}

} // namespace wsserver

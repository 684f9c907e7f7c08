#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace wsserver {

// A failure of the database; the message names the statement's error, never a bound value.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One prepared SQLite statement. Values from outside only ever enter through bind(); the SQL
// text is always a constant of the program.
class SqlStatement {
public:
    SqlStatement(sqlite3* db, const char* sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    // Parameters are numbered from 1, as in SQLite.
    SqlStatement& bind(int index, std::int64_t value);
    SqlStatement& bind(int index, const QString& value);
    SqlStatement& bindNull(int index);

    // Advances to the next row: true when there is one, false when the statement is done.
    bool step();
    // Runs a statement that returns no rows.
    void run();

    // Columns are numbered from 0.
    std::int64_t integer(int column) const;
    QString text(int column) const;
    bool isNull(int column) const;

private:
    [[noreturn]] void fail(const char* what) const;

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Runs SQL text of the program itself (schema, pragmas, transaction control) that binds nothing.
void execute(sqlite3* db, const char* sql);

} // namespace wsserver

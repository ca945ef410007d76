// SQLite access from the request threads: one connection per thread on one WAL database file.
#pragma once

#include <sqlite3.h>

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace demo {

class DbError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class Database
{
public:
    // Creates the schema; call once before any request thread runs.
    static void open(const QString &path);
    // This thread's connection, opened on first use.
    static sqlite3 *connection();
    static void exec(const char *sql);
};

// A prepared statement; binds are 1-based like SQLite's.
class Statement
{
public:
    explicit Statement(const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, const QString &value);
    Statement &bind(int index, std::int64_t value);
    Statement &bind(int index, int value) { return bind(index, std::int64_t(value)); }
    Statement &bindNull(int index);
    Statement &bind(int index, const std::optional<QString> &value);

    // True while a row is available.
    bool step();
    // Runs a statement that returns no rows.
    void run();

    std::int64_t integer(int column) const;
    QString text(int column) const;
    std::optional<QString> optionalText(int column) const;
    bool isNull(int column) const;

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT, rolled back when left by an exception.
class Transaction
{
public:
    Transaction();
    ~Transaction();
    void commit();

private:
    bool m_done = false;
};

} // namespace demo

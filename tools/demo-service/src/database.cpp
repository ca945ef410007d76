/*
 * Gives each thread its own SQLite connection to one database file and turns failures into
 * DbError. Database::open has to come first, before other threads connect, because it stores the
 * path that later connections read and creates the tables. Statements and transactions both pick
 * up the calling thread's connection, so a statement made while a Transaction is alive on that
 * thread belongs to it. A query is prepared, bound, then stepped, and its columns are read only
 * after step() returns true.
 */
#include "database.h"

#include <QByteArray>

namespace demo {

namespace {

std::string g_path;

// IF NOT EXISTS lets this run at every start, but it also means that editing a column here leaves
// an existing table unchanged. Deleting a user removes the rows that cascade, while comments stay
// with a null user_id. In progress, episode_id is NOT NULL because SQLite treats NULLs in such a
// key as distinct, which would allow duplicate rows.
const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  email TEXT NOT NULL UNIQUE COLLATE NOCASE,
  phone TEXT,
  password_hash TEXT NOT NULL,
  password_salt TEXT NOT NULL,
  verified INTEGER NOT NULL DEFAULT 0,
  blocked INTEGER NOT NULL DEFAULT 0,
  plan_name TEXT,
  subscription_ends_at INTEGER,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS tokens (
  token_hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS codes (
  email TEXT NOT NULL COLLATE NOCASE,
  purpose TEXT NOT NULL,
  code TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (email, purpose)
);
CREATE TABLE IF NOT EXISTS code_sends (
  email TEXT NOT NULL COLLATE NOCASE,
  sent_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS code_failures (
  email TEXT NOT NULL COLLATE NOCASE,
  failed_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS sign_in_tries (
  email TEXT NOT NULL COLLATE NOCASE,
  client TEXT NOT NULL,
  tried_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS library_items (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  list TEXT NOT NULL,
  media_type TEXT NOT NULL,
  media_id INTEGER NOT NULL,
  PRIMARY KEY (user_id, list, media_type, media_id)
);
CREATE TABLE IF NOT EXISTS progress (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  media_type TEXT NOT NULL,
  media_id INTEGER NOT NULL,
  episode_id INTEGER NOT NULL DEFAULT 0,
  position INTEGER NOT NULL,
  duration INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (user_id, media_type, media_id, episode_id)
);
CREATE TABLE IF NOT EXISTS notifications (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  title_fa TEXT NOT NULL,
  title_en TEXT NOT NULL,
  body_fa TEXT NOT NULL,
  body_en TEXT NOT NULL,
  target_type TEXT,
  target_slug TEXT,
  created_at INTEGER NOT NULL,
  read INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS comments (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  media_type TEXT NOT NULL,
  media_id INTEGER NOT NULL,
  user_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
  author TEXT NOT NULL,
  body TEXT NOT NULL,
  spoiler INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS comments_by_title ON comments (media_type, media_id, created_at);
CREATE TABLE IF NOT EXISTS comment_seeds (
  media_type TEXT NOT NULL,
  media_id INTEGER NOT NULL,
  PRIMARY KEY (media_type, media_id)
);
CREATE TABLE IF NOT EXISTS votes (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  media_type TEXT NOT NULL,
  media_id INTEGER NOT NULL,
  recommends INTEGER NOT NULL,
  PRIMARY KEY (user_id, media_type, media_id)
);
CREATE TABLE IF NOT EXISTS payments (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  plan_slug TEXT NOT NULL,
  plan_name TEXT NOT NULL,
  days INTEGER NOT NULL,
  amount INTEGER NOT NULL,
  status TEXT NOT NULL,
  reference_id TEXT,
  gateway_key TEXT NOT NULL UNIQUE,
  created_at INTEGER NOT NULL,
  paid_at INTEGER
);
CREATE TABLE IF NOT EXISTS tickets (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  subject TEXT NOT NULL,
  status TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS ticket_messages (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  ticket_id INTEGER NOT NULL REFERENCES tickets(id) ON DELETE CASCADE,
  sender TEXT NOT NULL,
  body TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS ticket_seeds (
  user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS notification_seeds (
  user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE
);
)sql";

// Must follow the failing call directly, since sqlite3_errmsg describes the connection's latest
// call. ROW and DONE are normal results of a step, not errors.
void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw DbError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}

struct ThreadConnection {
    sqlite3 *db = nullptr;
    // Runs at thread exit. The v2 close tolerates statements not yet finalized and delays the real
    // close until they are.
    ~ThreadConnection()
    {
        if (db)
            sqlite3_close_v2(db);
    }
};

} // namespace

void Database::open(const QString &path)
{
    // Set before the first exec, which opens this thread's connection from it.
    g_path = path.toStdString();
    // WAL mode is recorded in the database file, so connections opened later get it without
    // asking.
    exec("PRAGMA journal_mode=WAL");
    exec(kSchema);
}

sqlite3 *Database::connection()
{
    thread_local ThreadConnection conn;
    if (!conn.db) {
        // NOMUTEX drops SQLite's own lock on the connection, so this pointer must not be shared
        // between threads.
        int rc = sqlite3_open_v2(g_path.c_str(), &conn.db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            // A failed open usually still yields a handle, which holds the message and must be
            // closed. Resetting it to null makes the next call try again.
            std::string msg = conn.db ? sqlite3_errmsg(conn.db) : sqlite3_errstr(rc);
            sqlite3_close_v2(conn.db);
            conn.db = nullptr;
            throw DbError("cannot open database: " + msg);
        }
        // Writers from other threads wait rather than fail.
        sqlite3_busy_timeout(conn.db, 10000);
        // Foreign keys are a per-connection setting; without it the ON DELETE rules in the schema
        // do nothing.
        sqlite3_exec(conn.db, "PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    return conn.db;
}

// Runs several statements separated by semicolons; if one fails outside a transaction, the earlier
// ones stay applied.
void Database::exec(const char *sql)
{
    sqlite3 *db = connection();
    char *err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        throw DbError(msg);
    }
}

Statement::Statement(const char *sql) : m_db(Database::connection())
{
    // Only the first statement in the text is compiled. On failure m_stmt is null, so nothing
    // leaks though the destructor won't run.
    check(sqlite3_prepare_v2(m_db, sql, -1, &m_stmt, nullptr), m_db, "prepare");
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

Statement &Statement::bind(int index, const QString &value)
{
    QByteArray utf8 = value.toUtf8();
    // Parameters count from 1. TRANSIENT makes SQLite copy the bytes, because utf8 is gone when
    // this returns.
    check(sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT), m_db, "bind");
    return *this;
}

Statement &Statement::bind(int index, std::int64_t value)
{
    check(sqlite3_bind_int64(m_stmt, index, value), m_db, "bind");
    return *this;
}

Statement &Statement::bindNull(int index)
{
    check(sqlite3_bind_null(m_stmt, index), m_db, "bind");
    return *this;
}

Statement &Statement::bind(int index, const std::optional<QString> &value)
{
    return value ? bind(index, *value) : bindNull(index);
}

bool Statement::step()
{
    int rc = sqlite3_step(m_stmt);
    check(rc, m_db, "step");
    return rc == SQLITE_ROW;
}

// Discards any rows and steps to the end, so the statement completes.
void Statement::run()
{
    while (step()) {
    }
}

// Columns count from 0, unlike parameters, and NULL reads as 0.
std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

QString Statement::text(int column) const
{
    // The text is fetched before its byte count because fetching may convert the value to UTF-8
    // and change its length.
    auto p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column)) : QString();
}

std::optional<QString> Statement::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

bool Statement::isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

// IMMEDIATE takes the write lock up front, so waiting happens here rather than midway. SQLite does
// not nest BEGIN, so a second Transaction on the same thread throws.
Transaction::Transaction() { Database::exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction()
{
    // Calls SQLite directly because Database::exec could throw from a destructor.
    if (!m_done)
        sqlite3_exec(Database::connection(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    Database::exec("COMMIT");
    // Reached only if COMMIT succeeded; otherwise the destructor rolls back.
    m_done = true;
}

} // namespace demo

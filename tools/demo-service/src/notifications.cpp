/*
 * Gives an account its starting notifications and serves the routes that list them and mark them
 * read. The list and read-all routes call ensureSeeded() before touching the table, so the entries
 * exist from the first of those requests on. All state is in the database, where a row in
 * notification_seeds marks an account as done. Both languages are stored with an entry, and the
 * choice between them is made when the list is read.
 */
#include "notifications.h"

#include "accounts.h"
#include "database.h"
#include "http_util.h"

#include <QDateTime>

namespace demo {

namespace {

std::int64_t unreadCount(std::int64_t userId)
{
    // COUNT(*) without GROUP BY yields exactly one row, 0 for an account without entries, so the
    // result of step() needs no check.
    Statement s("SELECT COUNT(*) FROM notifications WHERE user_id = ? AND read = 0");
    s.bind(1, userId);
    s.step();
    return s.integer(0);
}

// The most recently touched title of a kind: what a "new on the service" notice would point at.
const TitleRec *latest(const Catalog &catalog, bool series)
{
    const TitleRec *best = nullptr;
    // The comparison is strict, so of two titles with the same updatedAt the one that comes first
    // in the catalog wins.
    for (const TitleRec &t : catalog.titles())
        if (t.series == series && (!best || t.updatedAt > best->updatedAt))
            best = &t;
    return best;
}

} // namespace

// Only a reference is kept, so the catalog must outlive this object; the routes capture this, so
// the object must outlive the server's use of them.
Notifications::Notifications(const Catalog &catalog) : m_catalog(catalog) {}

void Notifications::ensureSeeded(std::int64_t userId) const
{
    // The marker row and the entries are committed together after the last insert, so no account
    // ends up marked as seeded with part of its entries missing.
    Transaction tx;
    Statement("INSERT OR IGNORE INTO notification_seeds (user_id) VALUES (?)").bind(1, userId).run();
    // An ignored insert changes 0 rows, which means that the account was seeded before. The count
    // belongs to the latest insert, update or delete on this connection, so no such statement may
    // come between the two lines.
    if (sqlite3_changes(Database::connection()) == 0)
        return;
    struct Seed {
        QString titleFa, titleEn, bodyFa, bodyEn;
        const TitleRec *target;
        std::int64_t age; // seconds before now
        bool read;
    };
    const TitleRec *movie = latest(m_catalog, false);
    const TitleRec *series = latest(m_catalog, true);
    // Taken once, so that the ages below keep their distances to each other.
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    const Seed seeds[] = {
        {QStringLiteral("به‌روزرسانی سرویس"), QStringLiteral("Service update"),
         QStringLiteral("کیفیت پخش روی اینترنت‌های کند بهتر شد."), QStringLiteral("Playback on slow connections has improved."),
         nullptr, 5 * 86400, true},
        {QStringLiteral("به لومورا خوش آمدید"), QStringLiteral("Welcome to Lumora"),
         QStringLiteral("فیلم‌ها و سریال‌های دلخواهتان را به علاقه‌مندی‌ها بیفزایید تا همیشه در دسترس باشند."),
         QStringLiteral("Add films and series to your favourites to keep them close at hand."), nullptr, 3 * 86400, false},
        {QStringLiteral("فیلم تازه: ") + movie->title.fa, QStringLiteral("New film: ") + movie->title.en,
         QStringLiteral("همین حالا تماشا کنید."), QStringLiteral("Watch it now."), movie, 86400, false},
        {QStringLiteral("قسمت‌های تازه‌ی ") + series->title.fa, QStringLiteral("New episodes of ") + series->title.en,
         QStringLiteral("قسمت‌های جدید منتشر شد."), QStringLiteral("New episodes are out."), series, 2 * 3600, false},
    };
    for (const Seed &s : seeds) {
        Statement insert("INSERT INTO notifications (user_id, title_fa, title_en, body_fa, body_en, target_type, target_slug, "
                         "created_at, read) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.bind(1, userId).bind(2, s.titleFa).bind(3, s.titleEn).bind(4, s.bodyFa).bind(5, s.bodyEn);
        // Type and slug go together: both are set for an entry that points at a title and both are
        // null for a plain notice.
        if (s.target)
            insert.bind(6, s.target->series ? QStringLiteral("series") : QStringLiteral("movie")).bind(7, s.target->slug);
        else
            insert.bindNull(6).bindNull(7);
        // Back-dating gives the list its order: episodes (two hours old), film (one day), welcome
        // (three days), service update (five days). With the update already read, a new account
        // starts with three unread.
        insert.bind(8, now - s.age).bind(9, s.read ? 1 : 0).run();
    }
    tx.commit();
}

void Notifications::registerRoutes(httplib::Server &server, const std::string &p) const
{
    using httplib::Request;
    using httplib::Response;

    server.Get(p + "/me/notifications", [this](const Request &req, Response &res) {
        // With no user the handler returns without writing a reply of its own; the reply is left
        // to authenticate(), which gets res for it.
        const auto user = Accounts::authenticate(req, res);
        if (!user)
            return;
        ensureSeeded(*user);
        const bool persian = wantsPersian(req);
        // The id settles the order of entries created in the same second.
        Statement s("SELECT id, title_fa, title_en, body_fa, body_en, target_type, target_slug, created_at, read "
                    "FROM notifications WHERE user_id = ? ORDER BY created_at DESC, id DESC");
        s.bind(1, *user);
        json::array data;
        while (s.step()) {
            // Columns 1 and 2 hold the Persian and English title, 3 and 4 the two bodies; a change
            // to the SELECT list has to be carried over to these numbers.
            data.push_back(json::object{
                {"id", s.integer(0)},
                {"title", js(s.text(persian ? 1 : 2))},
                {"body", js(s.text(persian ? 3 : 4))},
                {"target_type", jsOrNull(s.optionalText(5))},
                {"target_slug", jsOrNull(s.optionalText(6))},
                {"created_at", js(QDateTime::fromSecsSinceEpoch(s.integer(7), Qt::UTC).toString(Qt::ISODate))},
                {"read", s.integer(8) != 0}});
        }
        sendJson(res, 200, json::object{{"data", std::move(data)}, {"unread", unreadCount(*user)}});
    });

    // Registered before the one-entry route so that "read-all" is never taken for an id.
    server.Post(p + "/me/notifications/read-all", [this](const Request &req, Response &res) {
        const auto user = Accounts::authenticate(req, res);
        if (!user)
            return;
        // Seeding comes first here too: otherwise the entries would be added by a later list
        // request and show up as unread after everything had been marked read.
        ensureSeeded(*user);
        Statement("UPDATE notifications SET read = 1 WHERE user_id = ?").bind(1, *user).run();
        sendJson(res, 200, json::object{{"message", "OK"}, {"unread", 0}});
    });

    server.Post(p + R"(/me/notifications/(\d{1,18})/read)", [](const Request &req, Response &res) {
        const auto user = Accounts::authenticate(req, res);
        if (!user)
            return;
        // At most 18 digits pass the route's pattern, so the number fits in 64 bits.
        const std::int64_t id = capture(req, 1).toLongLong();
        // Another account's entry is as unknown as a missing one.
        Statement find("SELECT 1 FROM notifications WHERE id = ? AND user_id = ?");
        find.bind(1, id).bind(2, *user);
        if (!find.step())
            return sendMessage(res, 404, QStringLiteral("Notification not found."));
        // The id alone is enough here because the query above has tied it to this account. Marking
        // an entry that is already read changes nothing and gets the same answer.
        Statement("UPDATE notifications SET read = 1 WHERE id = ?").bind(1, id).run();
        sendJson(res, 200, json::object{{"message", "OK"}, {"unread", unreadCount(*user)}});
    });
}

} // namespace demo

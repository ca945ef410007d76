/*
 * Serves the comments and recommendation votes of catalogue titles as JSON and keeps both in
 * SQLite, keyed by media type and title id. The handlers collect validation errors first and use
 * the target only once there are none. Both comment routes give a title its starter comments
 * before touching the table. Vote figures are the catalogue's own counts plus the stored votes,
 * and addVotes() puts the same figures on a title object that was built elsewhere.
 */
#include "social.h"

#include "accounts.h"
#include "database.h"
#include "http_util.h"
#include "library.h"

#include <QDateTime>

namespace demo {

namespace {

Text T(const char *fa, const char *en) { return {QString::fromUtf8(fa), QString::fromUtf8(en)}; }

// Sets the LIMIT, the offset and the last page together, and is reported to the client as
// per_page.
constexpr int kCommentsPerPage = 20;

QString iso(std::int64_t secs) { return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(Qt::ISODate); }

// Reads by position, so both SELECTs that feed it must keep this column order. Columns count from
// 0, whereas bind() counts from 1. Starter comments have no user_id and get a null user id next to
// their author name.
json::object commentJson(Statement &s)
{
    // Columns: id, user_id, author, body, spoiler, created_at.
    json::object user{{"id", s.isNull(1) ? json::value(nullptr) : json::value(s.integer(1))}, {"name", js(s.text(2))}};
    return json::object{{"id", s.integer(0)},
                        {"body", js(s.text(3))},
                        {"is_spoiler", s.integer(4) != 0},
                        {"user", std::move(user)},
                        {"created_at", js(iso(s.integer(5)))}};
}

json::object stats(const TitleRec &t)
{
    // SUM over no rows is NULL, hence the COALESCE. An aggregate without GROUP BY yields one row
    // even for a title nobody voted on, so there is a row to read after step().
    Statement s("SELECT COALESCE(SUM(recommends), 0), COUNT(*) FROM votes WHERE media_type = ? AND media_id = ?");
    s.bind(1, t.series ? QStringLiteral("series") : QStringLiteral("movie")).bind(2, t.id);
    s.step();
    const std::int64_t likes = t.likes + s.integer(0);
    // COUNT minus SUM is the number of votes against. With 80 likes and 20 dislikes in the
    // catalogue and three votes, two of them in favour, the result is 82 likes, 21 dislikes and a
    // percent of 8200 / 103 = 79, rounded down.
    const std::int64_t dislikes = t.dislikes + (s.integer(1) - s.integer(0));
    const std::int64_t total = likes + dislikes;
    return json::object{{"total", total}, {"likes", likes}, {"dislikes", dislikes}, {"percent", total ? likes * 100 / total : 0}};
}

// Has three outcomes: true, false, or null when the user has not voted. Callers test for null or
// bool before using the value.
json::value myVote(std::int64_t userId, const TitleRec &t)
{
    Statement s("SELECT recommends FROM votes WHERE user_id = ? AND media_type = ? AND media_id = ?");
    s.bind(1, userId).bind(2, t.series ? QStringLiteral("series") : QStringLiteral("movie")).bind(3, t.id);
    if (s.step())
        return s.integer(0) != 0;
    return nullptr;
}

} // namespace

// Only a reference is kept, so the catalogue must outlive this object.
Social::Social(const Catalog &catalog) : m_catalog(catalog) {}

// Adds the starter comments the first time a title's comments are read or written. The row in
// comment_seeds marks the title as done; it is committed together with the comments, so the mark
// and the comments belong to one transaction.
void Social::ensureSeeded(const TitleRec &t) const
{
    const QString type = t.series ? QStringLiteral("series") : QStringLiteral("movie");
    Transaction tx;
    Statement("INSERT OR IGNORE INTO comment_seeds (media_type, media_id) VALUES (?, ?)").bind(1, type).bind(2, t.id).run();
    // An ignored insert changes no row, which means the title was seeded before. The count belongs
    // to the latest write on this connection, so it has to be read before any other statement
    // writes.
    if (sqlite3_changes(Database::connection()) == 0)
        return;
    // A few voices per title, older than anything a user writes; the ending is a spoiler.
    struct Seed {
        const char *author;
        const char *body;
        bool spoiler;
        std::int64_t age;
    };
    const Seed seeds[] = {
        {"Sara", "One of the best things I have watched this year.", false, 9 * 86400},
        {"Reza", "The ending, where the narrator turns out to be the villain, caught me off guard.", true, 6 * 86400},
        {"نگار", "موسیقی متن فوق‌العاده بود.", false, 2 * 86400},
    };
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    for (const Seed &s : seeds) {
        // The id shifts the times by less than an hour so that titles do not all show the same
        // ones: id 7325 moves them back 7325 % 3600 = 125 seconds. The ages lie days apart, so the
        // order of the three stays the same.
        Statement("INSERT INTO comments (media_type, media_id, user_id, author, body, spoiler, created_at) "
                  "VALUES (?, ?, NULL, ?, ?, ?, ?)")
            .bind(1, type)
            .bind(2, t.id)
            .bind(3, QString::fromUtf8(s.author))
            .bind(4, QString::fromUtf8(s.body))
            .bind(5, s.spoiler ? 1 : 0)
            .bind(6, now - s.age - t.id % 3600)
            .run();
    }
    tx.commit();
}

// Leaves the object unchanged when it lacks an integer id or a string type, or when the catalogue
// does not know the title.
void Social::addVotes(const httplib::Request &req, json::object &title) const
{
    const json::value *id = title.if_contains("id");
    const json::value *type = title.if_contains("type");
    if (!id || !id->is_int64() || !type || !type->is_string())
        return;
    // Any type other than "series" is looked up as a movie.
    const TitleRec *t = m_catalog.titleById(type->as_string() == "series", int(id->as_int64()));
    if (!t)
        return;
    title["recommendations"] = stats(*t);
    // Without an Authorization header no account is looked up. The key is left out both for
    // anonymous readers and for users who have not voted.
    if (!req.get_header_value("Authorization").empty())
        if (const auto user = Accounts::optionalUser(req)) {
            json::value mine = myVote(*user, *t);
            if (!mine.is_null())
                title["my_recommendation"] = mine;
        }
}

// The handlers capture this, so the object must live as long as the server can call them.
void Social::registerRoutes(httplib::Server &server, const std::string &p) const
{
    using httplib::Request;
    using httplib::Response;

    server.Get(p + "/comments", [this](const Request &req, Response &res) {
        Validation errors;
        // The target is dereferenced only after the error check below, which relies on
        // targetFromQuery() recording an error whenever it returns nothing.
        const auto target = targetFromQuery(req, m_catalog, errors);
        const std::int64_t page = intParam(req, "page", errors).value_or(1);
        if (!errors.empty())
            return errors.send(res);
        if (page < 1) {
            errors.add("page", pick(req, T("شماره صفحه باید دست‌کم ۱ باشد.", "The page must be at least 1.")));
            return errors.send(res);
        }
        ensureSeeded(*target->title);
        Statement count("SELECT COUNT(*) FROM comments WHERE media_type = ? AND media_id = ?");
        count.bind(1, target->type()).bind(2, target->title->id);
        count.step();
        const std::int64_t total = count.integer(0);
        // Rounds up: 41 comments give (41 + 19) / 20 = 3 pages. The lower bound of 1 keeps an
        // empty list on page 1 of 1.
        const std::int64_t lastPage = std::max<std::int64_t>(1, (total + kCommentsPerPage - 1) / kCommentsPerPage);
        json::array data;
        // Pages past the last are empty; compared before multiplying, so no page number overflows the offset.
        if (page <= lastPage) {
            // The id settles the order of comments written in the same second, so the paging has a
            // fixed order to cut. Page 2 starts at offset 20.
            Statement s("SELECT id, user_id, author, body, spoiler, created_at FROM comments WHERE media_type = ? AND media_id = ? "
                        "ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?");
            s.bind(1, target->type()).bind(2, target->title->id).bind(3, kCommentsPerPage).bind(4, (page - 1) * kCommentsPerPage);
            while (s.step())
                data.push_back(commentJson(s));
        }
        sendJson(res, 200,
                 json::object{{"data", std::move(data)},
                              {"meta", json::object{{"current_page", page},
                                                    {"per_page", kCommentsPerPage},
                                                    {"total", total},
                                                    {"last_page", lastPage}}}});
    });

    server.Post(p + "/comments", [this](const Request &req, Response &res) {
        const auto user = Accounts::authenticate(req, res);
        if (!user)
            return;
        const json::object body = bodyObject(req);
        Validation errors;
        const auto target = targetFromBody(req, m_catalog, body, false, errors);
        // A missing text becomes an empty string and gets the same "required" error as one made of
        // blanks. The length limit applies after trimming and counts UTF-16 units, so an emoji
        // outside the basic plane counts as two.
        const QString text = stringField(body, "body").value_or(QString()).trimmed();
        const json::value *spoiler = body.if_contains("is_spoiler");
        if (text.isEmpty())
            errors.add("body", pick(req, T("متن نظر الزامی است.", "The body field is required.")));
        else if (text.size() > 2000)
            errors.add("body", pick(req, T("متن نظر بیش از حد بلند است.", "The body may not be greater than 2000 characters.")));
        if (spoiler && !spoiler->is_null() && !spoiler->is_bool())
            errors.add("is_spoiler", pick(req, T("مقدار اسپویلر باید درست یا نادرست باشد.", "The is spoiler field must be true or false.")));
        if (!errors.empty())
            return errors.send(res);
        ensureSeeded(*target->title);
        // The name is copied into the comment row, and the listing reads it from there without
        // joining users.
        Statement name("SELECT name FROM users WHERE id = ?");
        name.bind(1, *user);
        name.step();
        Statement("INSERT INTO comments (media_type, media_id, user_id, author, body, spoiler, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)")
            .bind(1, target->type())
            .bind(2, target->title->id)
            .bind(3, *user)
            .bind(4, name.text(0))
            .bind(5, text)
            .bind(6, spoiler && spoiler->is_bool() && spoiler->as_bool() ? 1 : 0)
            .bind(7, std::int64_t(QDateTime::currentSecsSinceEpoch()))
            .run();
        // Reads the new row back so that the answer has the same shape as an entry of the list.
        // The row id must be fetched before anything else is inserted on this connection.
        Statement s("SELECT id, user_id, author, body, spoiler, created_at FROM comments WHERE id = ?");
        s.bind(1, std::int64_t(sqlite3_last_insert_rowid(Database::connection())));
        s.step();
        sendJson(res, 201, json::object{{"data", commentJson(s)}});
    });

    // The same vote again withdraws it, so a second tap on the selected button clears the choice.
    server.Post(p + "/recommendations", [this](const Request &req, Response &res) {
        const auto user = Accounts::authenticate(req, res);
        if (!user)
            return;
        const json::object body = bodyObject(req);
        Validation errors;
        const auto target = targetFromBody(req, m_catalog, body, false, errors);
        // Points into body, which therefore has to stay alive until the value is read below.
        const json::value *recommends = body.if_contains("recommends");
        if (!recommends || recommends->is_null())
            errors.add("recommends", pick(req, T("نظر شما الزامی است.", "The recommends field is required.")));
        else if (!recommends->is_bool())
            errors.add("recommends", pick(req, T("مقدار باید درست یا نادرست باشد.", "The recommends field must be true or false.")));
        if (!errors.empty())
            return errors.send(res);
        const bool yes = recommends->as_bool();
        {
            // The old vote is read and changed in one transaction. With true stored, sending true
            // deletes the row and the answer carries null; sending false replaces it.
            Transaction tx;
            const json::value before = myVote(*user, *target->title);
            if (before.is_bool() && before.as_bool() == yes)
                Statement("DELETE FROM votes WHERE user_id = ? AND media_type = ? AND media_id = ?")
                    .bind(1, *user).bind(2, target->type()).bind(3, target->title->id).run();
            else
                Statement("INSERT OR REPLACE INTO votes (user_id, media_type, media_id, recommends) VALUES (?, ?, ?, ?)")
                    .bind(1, *user).bind(2, target->type()).bind(3, target->title->id).bind(4, yes ? 1 : 0).run();
            tx.commit();
        }
        // Both values are queried again after the commit, so the client sees the stored state and
        // not what it sent.
        sendJson(res, 200, json::object{{"my_recommendation", myVote(*user, *target->title)},
                                        {"recommendations", stats(*target->title)}});
    });
}

} // namespace demo

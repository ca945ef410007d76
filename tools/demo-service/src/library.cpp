/*
 * Serves a signed-in user's title lists and watch progress, and adds that progress to answers
 * built elsewhere. Route handlers authenticate first, resolve the requested title against the
 * catalogue where one is named, and then read or write the user's database rows. Progress rows are
 * read newest first, and both the per-title lookup and continue-watching depend on that order.
 * Titles are stored only as type and id, so their details come from the catalogue on each request.
 */
#include "library.h"

#include "accounts.h"
#include "database.h"
#include "http_util.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace demo {

namespace {

// A title counts as finished from this watched fraction on; finished titles leave continue-watching.
constexpr double kFinished = 0.95;
// Counts the titles answered, not the rows examined.
constexpr int kContinueLimit = 20;

Text T(const char *fa, const char *en) { return {QString::fromUtf8(fa), QString::fromUtf8(en)}; }

// Position and duration are in seconds.
struct ProgressRow {
    QString type;
    std::int64_t mediaId = 0;
    std::int64_t episodeId = 0; // 0: the title as a whole
    std::int64_t position = 0;
    std::int64_t duration = 0;
};

// With a duration of 1000, position 960 is finished and 940 is not. A duration of 0 never counts
// as finished, however far the position is.
bool finished(const ProgressRow &p) { return p.duration > 0 && p.position >= kFinished * double(p.duration); }

json::object progressJson(const ProgressRow &p)
{
    // "percent" is a fraction from 0 to 1: position 300 of 1200 gives 0.25. A zero duration gives
    // 0 instead of a division by zero.
    json::object o{{"position", p.position},
                   {"duration", p.duration},
                   {"percent", p.duration > 0 ? std::min(1.0, double(p.position) / double(p.duration)) : 0.0}};
    if (p.episodeId)
        o["episode_id"] = p.episodeId;
    o["completed"] = finished(p);
    return o;
}

// The user's rows, most recently saved first.
QList<ProgressRow> progressRows(std::int64_t userId)
{
    // The rowid decides between rows saved in the same millisecond.
    Statement s("SELECT media_type, media_id, episode_id, position, duration FROM progress WHERE user_id = ? "
                "ORDER BY updated_at DESC, rowid DESC");
    s.bind(1, userId);
    QList<ProgressRow> rows;
    while (s.step())
        rows.push_back({s.text(0), s.integer(1), s.integer(2), s.integer(3), s.integer(4)});
    return rows;
}

// The type is part of the key so that movie 7 and series 7 stay apart.
QString titleKey(const QString &type, std::int64_t id) { return type + u':' + QString::number(id); }

// A title's progress is its latest save, whether for the whole title or one of its episodes.
QHash<QString, ProgressRow> latestPerTitle(const QList<ProgressRow> &rows)
{
    QHash<QString, ProgressRow> out;
    // The first row seen for a title wins, which is the latest only because the rows come newest
    // first. If episode 3 was saved after episode 2 of one series, only the row for episode 3 is
    // kept.
    for (const ProgressRow &r : rows) {
        const QString key = titleKey(r.type, r.mediaId);
        if (!out.contains(key))
            out.insert(key, r);
    }
    return out;
}

// Walks the whole answer, however deeply nested, and adds "progress" in place to each title that
// has a saved row. Titles without one are left as they are.
void attach(json::value &v, const QHash<QString, ProgressRow> &latest)
{
    if (json::array *a = v.if_array()) {
        for (json::value &e : *a)
            attach(e, latest);
        return;
    }
    json::object *o = v.if_object();
    if (!o)
        return;
    const json::value *type = o->if_contains("type");
    const json::value *id = o->if_contains("id");
    // An object is taken for a title when it has a string type, an integer id and a slug. An
    // answer that drops one of these from its titles loses their progress.
    if (type && type->is_string() && id && id->is_int64() && o->contains("slug")) {
        const auto &t = type->get_string();
        const QString key = titleKey(QString::fromUtf8(t.data(), qsizetype(t.size())), id->get_int64());
        auto it = latest.constFind(key);
        // Adding the member can move the object's storage, so type and id must not be used after
        // this, and the loop over the members starts only afterwards.
        if (it != latest.constEnd())
            (*o)["progress"] = progressJson(*it);
    }
    for (auto &member : *o)
        if (member.key() != "progress")
            attach(member.value(), latest);
}

} // namespace

// A JSON whole number, for bodies.
std::optional<std::int64_t> integerField(const json::object &body, std::string_view key)
{
    // A missing key, null, a string and a fraction all give nothing, and so does 7.0, which is
    // parsed as a double.
    const json::value *v = body.if_contains(key);
    if (v && v->is_int64())
        return v->get_int64();
    // Unsigned values are accepted up to the largest signed one, so the conversion cannot wrap to
    // a negative number.
    if (v && v->is_uint64() && v->get_uint64() <= std::uint64_t(INT64_MAX))
        return std::int64_t(v->get_uint64());
    return std::nullopt;
}

namespace {

// Checks "media_type" and "media_id" (and an optional episode of that series) and finds the title.
std::optional<Target> findTarget(const httplib::Request &req, const Catalog &catalog, const std::optional<QString> &type,
                                 std::optional<std::int64_t> mediaId, bool mediaIdMalformed,
                                 std::optional<std::int64_t> episodeId, bool episodeMalformed, Validation &errors)
{
    // The checks up to the lookup don't stop at the first failure, so one answer can name all the
    // missing or malformed fields.
    if (!type || type->isEmpty())
        errors.add("media_type", pick(req, T("نوع محتوا الزامی است.", "The media type field is required.")));
    else if (*type != u"movie" && *type != u"series")
        errors.add("media_type", pick(req, T("نوع محتوا نامعتبر است.", "The selected media type is invalid.")));
    // Tested before the missing case because mediaId is empty in both, and the flag is what
    // separates them.
    if (mediaIdMalformed)
        errors.add("media_id", pick(req, T("شناسه محتوا باید عدد صحیح باشد.", "The media id must be an integer.")));
    else if (!mediaId)
        errors.add("media_id", pick(req, T("شناسه محتوا الزامی است.", "The media id field is required.")));
    if (episodeMalformed)
        errors.add("episode_id", pick(req, T("شناسه قسمت باید عدد صحیح باشد.", "The episode id must be an integer.")));
    // Entries the caller put into errors earlier also end the search here.
    if (!errors.empty())
        return std::nullopt;

    const bool series = *type == u"series";
    // The range is checked before narrowing to int: 4294967303 would otherwise typically become 7
    // and find an unrelated title.
    const TitleRec *title = (*mediaId > 0 && *mediaId < INT_MAX) ? catalog.titleById(series, int(*mediaId)) : nullptr;
    if (!title) {
        errors.add("media_id", pick(req, T("محتوای انتخاب‌شده وجود ندارد.", "The selected media id is invalid.")));
        return std::nullopt;
    }
    Target target{title, 0};
    if (episodeId) {
        const EpisodeRec *e = (*episodeId > 0 && *episodeId < INT_MAX) ? catalog.episodeById(int(*episodeId)) : nullptr;
        // The episode must belong to this very title. Its series field is an index into titles(),
        // and the comparison is by address, so titleById has to return pointers into that same
        // list. A movie with an episode is refused too.
        if (!series || !e || &catalog.titles()[e->series] != title) {
            errors.add("episode_id", pick(req, T("این قسمت از این سریال نیست.", "The selected episode id is invalid.")));
            return std::nullopt;
        }
        target.episodeId = *episodeId;
    }
    return target;
}

} // namespace

std::optional<Target> targetFromBody(const httplib::Request &req, const Catalog &catalog, const json::object &body,
                                     bool withEpisode, Validation &errors)
{
    const auto mediaId = integerField(body, "media_id");
    // The raw values are kept to tell apart what integerField merges: a missing or null media_id
    // is reported as required, while "abc" is reported as not an integer.
    const json::value *rawId = body.if_contains("media_id");
    // Without withEpisode an episode_id in the body is ignored, even a malformed one.
    const json::value *rawEpisode = withEpisode ? body.if_contains("episode_id") : nullptr;
    const bool episodeGiven = rawEpisode && !rawEpisode->is_null();
    const auto episodeId = episodeGiven ? integerField(body, "episode_id") : std::nullopt;
    return findTarget(req, catalog, stringField(body, "media_type"), mediaId, rawId && !rawId->is_null() && !mediaId,
                      episodeId, episodeGiven && !episodeId, errors);
}

std::optional<Target> targetFromQuery(const httplib::Request &req, const Catalog &catalog, Validation &errors)
{
    // A scratch list: only the names of the failed fields are used. Its English texts are dropped,
    // and findTarget writes them in the request's language.
    Validation numbers;
    const auto mediaId = intParam(req, "media_id", numbers);
    const auto episodeId = intParam(req, "episode_id", numbers);
    const auto type = req.has_param("media_type") ? std::optional(QString::fromStdString(req.get_param_value("media_type")))
                                                  : std::nullopt;
    return findTarget(req, catalog, type, mediaId, numbers.has("media_id"), episodeId, numbers.has("episode_id"), errors);
}


Library::Library(const Catalog &catalog, QString base, const MediaLinks &paidMedia)
    : m_catalog(catalog), m_base(std::move(base)), m_paidMedia(paidMedia)
{
}

View Library::view(const httplib::Request &req) const
{
    // The paid links are passed by pointer, so they have to stay alive as long as the View is
    // used; a request without a subscription gets null.
    return View{wantsPersian(req), m_base, Accounts::subscribed(req) ? &m_paidMedia : nullptr};
}

void Library::addProgress(const httplib::Request &req, json::value &answer) const
{
    // Anonymous requests leave here without an account lookup.
    if (req.get_header_value("Authorization").empty())
        return;
    if (const auto user = Accounts::optionalUser(req))
        addProgress(*user, answer);
}

void Library::addProgress(std::int64_t userId, json::value &answer) const
{
    const QList<ProgressRow> rows = progressRows(userId);
    // Without saved rows there is nothing to attach, and the walk through the answer is spared.
    if (!rows.isEmpty())
        attach(answer, latestPerTitle(rows));
}

json::array Library::titleList(const httplib::Request &req, std::int64_t userId, const char *list) const
{
    const View v = view(req);
    // The latest additions come first. Removing a title and adding it again inserts a new row and
    // moves it to the front.
    Statement s("SELECT media_type, media_id FROM library_items WHERE user_id = ? AND list = ? ORDER BY rowid DESC");
    s.bind(1, userId).bind(2, QString::fromLatin1(list));
    json::array out;
    while (s.step()) {
        // Titles that left the catalogue (another seed) are skipped, not answered half-empty.
        if (const TitleRec *t = m_catalog.titleById(s.text(0) == u"series", int(s.integer(1))))
            out.push_back(m_catalog.summary(v, *t));
    }
    return out;
}

json::array Library::continueWatching(const httplib::Request &req, std::int64_t userId) const
{
    const View v = view(req);
    const QList<ProgressRow> rows = progressRows(userId);
    QHash<QString, ProgressRow> latest = latestPerTitle(rows);
    json::array out;
    QSet<QString> seen;
    for (const ProgressRow &r : rows) {
        const QString key = titleKey(r.type, r.mediaId);
        if (seen.contains(key))
            continue;
        // Marked before the checks below, so the latest row alone decides about a title. If the
        // last episode was finished most recently, an older half-watched episode does not bring
        // the series back.
        seen.insert(key);
        const TitleRec *t = m_catalog.titleById(r.type == u"series", int(r.mediaId));
        if (!t)
            continue;
        // A finished episode keeps its series here while episodes remain after it.
        bool done = finished(r);
        if (done && t->series && r.episodeId) {
            const EpisodeRec *e = m_catalog.episodeById(int(r.episodeId));
            // Only the last episode in the series' list completes it: of ten, finishing the ninth
            // keeps the series here and finishing the tenth removes it. An episode no longer in
            // the catalogue counts as done. A row for the series as a whole skips this test and
            // goes by its own position.
            done = !e || t->episodes.isEmpty() || &m_catalog.episodes()[t->episodes.last()] == e;
        }
        if (done)
            continue;
        json::object item = m_catalog.summary(v, *t);
        item["progress"] = progressJson(r);
        out.push_back(std::move(item));
        if (int(out.size()) == kContinueLimit)
            break;
    }
    return out;
}

// The handlers capture this, so the Library has to outlive the server's use of them.
void Library::registerRoutes(httplib::Server &server, const std::string &p) const
{
    using httplib::Request;
    using httplib::Response;

    // The handlers keep the bare pointer, which works because string literals live as long as the
    // program.
    for (const char *list : {"favorites", "watchlist"}) {
        const std::string path = p + "/me/" + list;
        server.Get(path, [this, list](const Request &req, Response &res) {
            const auto user = Accounts::authenticate(req, res);
            if (!user)
                return;
            json::value data = titleList(req, *user, list);
            addProgress(*user, data);
            sendJson(res, 200, json::object{{"data", std::move(data)}});
        });
        server.Post(path, [this, list](const Request &req, Response &res) {
            const auto user = Accounts::authenticate(req, res);
            if (!user)
                return;
            Validation errors;
            // Resolved before the transaction begins, so a refused request never takes the
            // database's write lock.
            const auto target = targetFromBody(req, m_catalog, bodyObject(req), false, errors);
            if (!target)
                return errors.send(res);
            // The request names no wanted state: membership flips, and the answer says where it ended.
            Transaction tx;
            Statement("DELETE FROM library_items WHERE user_id = ? AND list = ? AND media_type = ? AND media_id = ?")
                .bind(1, *user).bind(2, QString::fromLatin1(list)).bind(3, target->type()).bind(4, target->title->id).run();
            // Counts the rows of the DELETE just run on this thread's connection, so it must be
            // read before the INSERT. No row deleted means the title was not in the list and is
            // now added.
            const bool inList = sqlite3_changes(Database::connection()) == 0;
            if (inList)
                Statement("INSERT INTO library_items (user_id, list, media_type, media_id) VALUES (?, ?, ?, ?)")
                    .bind(1, *user).bind(2, QString::fromLatin1(list)).bind(3, target->type()).bind(4, target->title->id).run();
            // Committed before the answer is sent, so the client is not told of a change that
            // failed to be stored.
            tx.commit();
            const bool favorites = std::string_view(list) == "favorites";
            const Text message = inList ? (favorites ? T("به علاقه‌مندی‌ها افزوده شد.", "Added to favourites.")
                                                     : T("به فهرست تماشا افزوده شد.", "Added to your watchlist."))
                                        : (favorites ? T("از علاقه‌مندی‌ها حذف شد.", "Removed from favourites.")
                                                     : T("از فهرست تماشا حذف شد.", "Removed from your watchlist."));
            sendJson(res, 200, json::object{{"in_list", inList}, {"message", js(pick(req, message))}});
        });
    }

    server.Get(p + "/me/continue-watching", [this](const Request &req, Response &res) {
        const auto user = Accounts::authenticate(req, res);
        if (!user)
            return;
        sendJson(res, 200, json::object{{"data", continueWatching(req, *user)}});
    });

    server.Get(p + "/me/progress", [this](const Request &req, Response &res) {
        const auto user = Accounts::authenticate(req, res);
        if (!user)
            return;
        Validation errors;
        const auto target = targetFromQuery(req, m_catalog, errors);
        if (!target)
            return errors.send(res);
        // Looks up exactly the requested item: without an episode_id this finds the row saved for
        // the title as a whole, not the latest episode.
        Statement s("SELECT position, duration FROM progress "
                    "WHERE user_id = ? AND media_type = ? AND media_id = ? AND episode_id = ?");
        s.bind(1, *user).bind(2, target->type()).bind(3, target->title->id).bind(4, target->episodeId);
        // Nothing saved yet is a normal answer, 200 with null.
        if (!s.step())
            return sendJson(res, 200, json::object{{"progress", nullptr}});
        sendJson(res, 200, json::object{{"progress", progressJson({target->type(), target->title->id, target->episodeId,
                                                                   s.integer(0), s.integer(1)})}});
    });

    server.Post(p + "/me/progress", [this](const Request &req, Response &res) {
        const auto user = Accounts::authenticate(req, res);
        if (!user)
            return;
        const json::object body = bodyObject(req);
        Validation errors;
        const auto target = targetFromBody(req, m_catalog, body, true, errors);
        // Checked even when the target was refused, so that its errors and those of the numbers go
        // out together.
        const auto position = integerField(body, "position");
        const auto duration = integerField(body, "duration");
        if (!position || *position < 0)
            errors.add("position", pick(req, T("موقعیت باید عدد صحیح نامنفی باشد.", "The position must be a whole number of seconds, at least 0.")));
        if (!duration || *duration < 0)
            errors.add("duration", pick(req, T("مدت باید عدد صحیح نامنفی باشد.", "The duration must be a whole number of seconds, at least 0.")));
        if (!target || !errors.empty())
            return errors.send(res);
        // A player can report a position a moment past the end it announced.
        const std::int64_t at = *duration > 0 ? std::min(*position, *duration) : *position;
        // Position 1203 with duration 1200 is stored as 1200; with duration 0 the position is kept
        // as sent. The time is in milliseconds, unlike the two values, and is what progressRows
        // sorts by, so each save brings its title to the front.
        Statement("INSERT OR REPLACE INTO progress (user_id, media_type, media_id, episode_id, position, duration, updated_at) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?)")
            .bind(1, *user)
            .bind(2, target->type())
            .bind(3, target->title->id)
            .bind(4, target->episodeId)
            .bind(5, at)
            .bind(6, *duration)
            .bind(7, std::int64_t(QDateTime::currentMSecsSinceEpoch()))
            .run();
        // Answers with the stored position, which can be lower than the one sent.
        sendJson(res, 200, json::object{{"progress", progressJson({target->type(), target->title->id, target->episodeId, at, *duration})}});
    });
}

} // namespace demo

/*
 * Lets signed-in users open support tickets, read them and write back, while the staff side is
 * played by the service itself. No timer runs: a due reply is written when its user next lists,
 * opens or answers tickets. A message from the user sets a ticket to 'open' and a reply sets it to
 * 'answered', while a 'closed' one takes neither. Lookups for a client filter by owner as well as
 * by ticket id. Times are stored in milliseconds.
 */
#include "tickets.h"

#include "accounts.h"
#include "database.h"
#include "http_util.h"

#include <QDateTime>

namespace demo {

namespace {

Text T(const char *fa, const char *en) { return {QString::fromUtf8(fa), QString::fromUtf8(en)}; }

std::int64_t nowMs() { return QDateTime::currentMSecsSinceEpoch(); }
// The text form drops the milliseconds, so messages of one second look simultaneous to the client;
// sorting uses the stored values.
QString iso(std::int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate); }

// Only adds the row: the ticket's status is left to the caller, which also holds the transaction.
// The sender is "user" or "admin", and deliverReplies() depends on that exact spelling.
std::int64_t insertMessage(std::int64_t ticketId, const char *sender, const QString &body, std::int64_t atMs)
{
    Statement("INSERT INTO ticket_messages (ticket_id, sender, body, created_at) VALUES (?, ?, ?, ?)")
        .bind(1, ticketId)
        .bind(2, QString::fromLatin1(sender))
        .bind(3, body)
        .bind(4, atMs)
        .run();
    return sqlite3_last_insert_rowid(Database::connection());
}

// Gives nothing both for a missing ticket and for one of another user, so callers cannot tell the
// two apart.
std::optional<json::object> ticketJson(std::int64_t userId, std::int64_t ticketId, bool withMessages)
{
    // The LEFT JOIN keeps a ticket that has no messages. COUNT(m.id) is then 0, where COUNT(*)
    // would say 1, and MAX is NULL, which becomes a null last_reply_at. That field is the time of
    // the latest message from either side, not just from staff.
    Statement t("SELECT t.id, t.subject, t.status, t.created_at, COUNT(m.id), MAX(m.created_at) FROM tickets t "
                "LEFT JOIN ticket_messages m ON m.ticket_id = t.id WHERE t.id = ? AND t.user_id = ? GROUP BY t.id");
    t.bind(1, ticketId).bind(2, userId);
    if (!t.step())
        return std::nullopt;
    json::object o{{"id", t.integer(0)},
                   {"subject", js(t.text(1))},
                   {"status", js(t.text(2))},
                   {"messages_count", t.integer(4)},
                   {"last_reply_at", t.isNull(5) ? json::value(nullptr) : json::value(js(iso(t.integer(5))))},
                   {"created_at", js(iso(t.integer(3)))}};
    if (withMessages) {
        // The id keeps messages with equal times in the order they were inserted.
        Statement m("SELECT id, sender, body, created_at FROM ticket_messages WHERE ticket_id = ? ORDER BY created_at, id");
        m.bind(1, ticketId);
        json::array messages;
        while (m.step())
            messages.push_back(json::object{{"id", m.integer(0)},
                                            {"sender", js(m.text(1))},
                                            {"body", js(m.text(2))},
                                            {"created_at", js(iso(m.integer(3)))}});
        o["messages"] = std::move(messages);
    }
    return o;
}

} // namespace

// With a delay of 0 a reply is due at the very next look.
Tickets::Tickets(std::int64_t staffReplyDelayMs) : m_delayMs(staffReplyDelayMs) {}

// Gives a user two sample tickets once, when the ticket list is first requested. The request only
// supplies the language; the chosen texts are stored, so a later change of language does not
// translate them.
void Tickets::ensureSeeded(const httplib::Request &req, std::int64_t userId) const
{
    Transaction tx;
    Statement("INSERT OR IGNORE INTO ticket_seeds (user_id) VALUES (?)").bind(1, userId).run();
    // No changed row means the user already has the mark in ticket_seeds. This must directly
    // follow the insert, since a later write would replace the count.
    if (sqlite3_changes(Database::connection()) == 0)
        return;
    // Two finished conversations in the language of the first look, so that both a closed and an answered thread
    // are there to see.
    const auto seed = [&](const Text &subject, const char *status, std::int64_t at, const Text &asked, const Text &answer) {
        Statement("INSERT INTO tickets (user_id, subject, status, created_at) VALUES (?, ?, ?, ?)")
            .bind(1, userId)
            .bind(2, pick(req, subject))
            .bind(3, QString::fromLatin1(status))
            .bind(4, at)
            .run();
        // Taken before the messages are added, because each of those inserts sets a new last row
        // id.
        const std::int64_t id = sqlite3_last_insert_rowid(Database::connection());
        insertMessage(id, "user", pick(req, asked), at);
        // The answer comes an hour after the question. With the admin message as the latest one,
        // deliverReplies() finds nothing to add to the sample that is still open to replies.
        insertMessage(id, "admin", pick(req, answer), at + 3600 * 1000LL);
    };
    const std::int64_t now = nowMs();
    seed(T("زیرنویس هماهنگ نیست", "Subtitles out of sync"), "closed", now - 12 * 86400 * 1000LL,
         T("زیرنویس قسمت اول دو ثانیه دیرتر از صدا نمایش داده می‌شود.", "The subtitles of the first episode run two seconds late."),
         T("از گزارش شما سپاسگزاریم؛ زیرنویس اصلاح شد.", "Thanks for the report: the subtitles have been corrected."));
    seed(T("پرداخت انجام شد ولی اشتراک فعال نشد", "Paid but the subscription is not active"), "answered",
         now - 2 * 86400 * 1000LL,
         T("مبلغ از حسابم کم شد اما هنوز اشتراک ندارم. لطفاً بررسی کنید.",
           "The amount was taken from my account but I still have no subscription. Please have a look."),
         T("اشتراک شما فعال شد. اگر باز هم مشکلی دیدید، همین‌جا بنویسید.",
           "Your subscription is active now. If anything is still wrong, write here."));
    tx.commit();
}

// Writes the staff replies that have fallen due since the user's last visit. With a delay of 5000,
// a message at 100000 is left alone at 104000; a request at 109000 adds a reply dated 105000, as
// if it had arrived on time. Running it again adds nothing, because the latest sender is then
// "admin".
void Tickets::deliverReplies(const httplib::Request &req, std::int64_t userId) const
{
    // The reply is stored in the language of the request that triggers it, which may differ from
    // that of the ticket.
    const QString reply = pick(req, T("پیام شما را دریافت کردیم؛ همکاران ما در حال بررسی هستند.",
                                      "We have received your message and are looking into it."));
    Transaction tx;
    // Tickets whose latest message is the user's and old enough to have been answered.
    Statement due("SELECT t.id, MAX(m.created_at) FROM tickets t JOIN ticket_messages m ON m.ticket_id = t.id "
                  "WHERE t.user_id = ? AND t.status != 'closed' GROUP BY t.id "
                  "HAVING (SELECT sender FROM ticket_messages WHERE ticket_id = t.id ORDER BY created_at DESC, id DESC LIMIT 1) = 'user' "
                  "AND MAX(m.created_at) + ? <= ?");
    // In the HAVING clause the higher id wins between equal times. This matters with a delay of 0,
    // where the reply carries the same time as the message it answers and must still count as the
    // later one.
    due.bind(1, userId).bind(2, m_delayMs).bind(3, nowMs());
    while (due.step()) {
        insertMessage(due.integer(0), "admin", reply, due.integer(1) + m_delayMs);
        Statement("UPDATE tickets SET status = 'answered' WHERE id = ?").bind(1, due.integer(0)).run();
    }
    tx.commit();
}

void Tickets::registerRoutes(httplib::Server &server, const std::string &p) const
{
    using httplib::Request;
    using httplib::Response;

    server.Get(p + "/me/tickets", [this](const Request &req, Response &res) {
        const auto user = Accounts::authenticate(req, res);
        if (!user)
            return;
        // The order matters: samples first, then due replies, and only then the query, so that the
        // list shows current states and sorts by the newest messages.
        ensureSeeded(req, *user);
        deliverReplies(req, *user);
        // Most recent activity first.
        Statement s("SELECT t.id FROM tickets t LEFT JOIN ticket_messages m ON m.ticket_id = t.id WHERE t.user_id = ? "
                    "GROUP BY t.id ORDER BY MAX(m.created_at) DESC, t.id DESC");
        s.bind(1, *user);
        json::array data;
        // Fetches only the ids here and lets ticketJson() build each entry, without the messages
        // but with their count.
        while (s.step())
            if (auto t = ticketJson(*user, s.integer(0), false))
                data.push_back(std::move(*t));
        sendJson(res, 200, json::object{{"data", std::move(data)}});
    });

    server.Post(p + "/me/tickets", [](const Request &req, Response &res) {
        const auto user = Accounts::authenticate(req, res);
        if (!user)
            return;
        const json::object body = bodyObject(req);
        // Missing fields turn into empty strings, so they fall under the "required" checks below.
        // Both fields are checked before answering, so one response can report both.
        const QString subject = stringField(body, "subject").value_or(QString()).trimmed();
        const QString text = stringField(body, "body").value_or(QString()).trimmed();
        Validation errors;
        if (subject.isEmpty())
            errors.add("subject", pick(req, T("موضوع الزامی است.", "The subject field is required.")));
        else if (subject.size() > 150)
            errors.add("subject", pick(req, T("موضوع بیش از حد بلند است.", "The subject may not be greater than 150 characters.")));
        if (text.isEmpty())
            errors.add("body", pick(req, T("متن پیام الزامی است.", "The body field is required.")));
        else if (text.size() > 5000)
            errors.add("body", pick(req, T("متن پیام بیش از حد بلند است.", "The body may not be greater than 5000 characters.")));
        if (!errors.empty())
            return errors.send(res);
        const std::int64_t at = nowMs();
        std::int64_t id = 0;
        {
            // Ticket and first message share one transaction and one timestamp, so a ticket is not
            // committed without its opening message. The block ends the transaction before the
            // answer is built.
            Transaction tx;
            Statement("INSERT INTO tickets (user_id, subject, status, created_at) VALUES (?, ?, 'open', ?)")
                .bind(1, *user)
                .bind(2, subject)
                .bind(3, at)
                .run();
            id = sqlite3_last_insert_rowid(Database::connection());
            insertMessage(id, "user", text, at);
            tx.commit();
        }
        // Dereferenced without a check because the ticket was just committed for this same user.
        sendJson(res, 201, json::object{{"data", *ticketJson(*user, id, true)}});
    });

    // Eighteen digits fit a signed 64-bit number, so the conversion cannot overflow; a longer id
    // does not match the route at all.
    server.Get(p + R"(/me/tickets/(\d{1,18}))", [this](const Request &req, Response &res) {
        const auto user = Accounts::authenticate(req, res);
        if (!user)
            return;
        // Comes before the ticket is read so that a reply falling due now is already in the
        // thread.
        deliverReplies(req, *user);
        // Another account's ticket is as unknown as a missing one.
        if (auto t = ticketJson(*user, capture(req, 1).toLongLong(), true))
            return sendJson(res, 200, json::object{{"data", std::move(*t)}});
        sendMessage(res, 404, QStringLiteral("Ticket not found."));
    });

    server.Post(p + R"(/me/tickets/(\d{1,18})/reply)", [this](const Request &req, Response &res) {
        const auto user = Accounts::authenticate(req, res);
        if (!user)
            return;
        const std::int64_t id = capture(req, 1).toLongLong();
        // Must run before the new message is stored. That message would become the latest one and
        // restart the delay, and the due reply to the earlier message would not be written now.
        deliverReplies(req, *user);
        Statement find("SELECT status FROM tickets WHERE id = ? AND user_id = ?");
        find.bind(1, id).bind(2, *user);
        if (!find.step())
            return sendMessage(res, 404, QStringLiteral("Ticket not found."));
        const QString text = stringField(bodyObject(req), "body").value_or(QString()).trimmed();
        Validation errors;
        // Comes first in the chain, so a closed ticket reports only that, whatever the text is.
        if (find.text(0) == u"closed")
            errors.add("body", pick(req, T("این تیکت بسته شده است.", "This ticket is closed.")));
        else if (text.isEmpty())
            errors.add("body", pick(req, T("متن پیام الزامی است.", "The body field is required.")));
        else if (text.size() > 5000)
            errors.add("body", pick(req, T("متن پیام بیش از حد بلند است.", "The body may not be greater than 5000 characters.")));
        if (!errors.empty())
            return errors.send(res);
        {
            Transaction tx;
            insertMessage(id, "user", text, nowMs());
            // The ticket counts as waiting again. deliverReplies() goes by the latest sender and
            // skips only 'closed', so this status is for the client to see.
            Statement("UPDATE tickets SET status = 'open' WHERE id = ?").bind(1, id).run();
            tx.commit();
        }
        sendJson(res, 200, json::object{{"data", *ticketJson(*user, id, true)}});
    });
}

} // namespace demo

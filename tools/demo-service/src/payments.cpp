/*
 * Lists the subscription plans, records payments and plays the part of the payment gateway. A
 * payment starts as a pending row under a random key; the client opens the gateway page by that
 * key, and pressing a button there settles the row as paid or cancelled, extends the subscription
 * if paid, and redirects to the client's own link scheme. The client's routes identify the account
 * through authenticate(), while the gateway routes know a payment only by its key. The payments
 * table is the shared state, and a status leaves "pending" once.
 */
#include "payments.h"

#include "accounts.h"
#include "database.h"
#include "http_util.h"
#include "library.h"

#include <QDateTime>
#include <QLocale>
#include <QRandomGenerator>

#include <algorithm>

namespace demo {

namespace {

Text T(const char *fa, const char *en) { return {QString::fromUtf8(fa), QString::fromUtf8(en)}; }

std::int64_t now() { return QDateTime::currentSecsSinceEpoch(); }
QString iso(std::int64_t secs) { return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(Qt::ISODate); }

// One plan on offer. The texts are held in both languages and chosen per request; the slug is what
// a client sends to buy the plan and what the payment row keeps.
struct Plan {
    int id;
    const char *slug;
    Text name;
    Text description;
    std::int64_t price; // IRR
    int days;
    QList<Text> features;
};

// The texts make claims about the prices: three monthly plans cost 4,470,000 and the quarterly one
// 3,990,000, about 10.7% less. Check the wording when a price changes.
const QList<Plan> &plans()
{
    // Built once, on the first call, and kept until the program ends, so the pointers that
    // planBySlug() returns stay valid.
    static const QList<Plan> all{
        {1, "monthly", T("یک‌ماهه", "Monthly"), T("برای شروع", "To get started"), 1'490'000, 30,
         {T("کیفیت Full HD", "Full HD quality"), T("تماشا روی دو دستگاه", "Watch on two devices")}},
        {2, "quarterly", T("سه‌ماهه", "Quarterly"), T("۱۰٪ ارزان‌تر", "10% cheaper"), 3'990'000, 90,
         {T("کیفیت Full HD", "Full HD quality"), T("تماشا روی دو دستگاه", "Watch on two devices"),
          T("دانلود برای تماشای آفلاین", "Downloads for offline viewing")}},
        {3, "yearly", T("اشتراک یک‌ساله", "Yearly"), T("بهترین قیمت", "Best value"), 14'900'000, 365,
         {T("کیفیت 4K", "4K quality"), T("تماشا روی چهار دستگاه", "Watch on four devices"),
          T("دانلود برای تماشای آفلاین", "Downloads for offline viewing")}},
    };
    return all;
}

// An exact, case-sensitive match; null for a slug that no plan has, the empty one included.
const Plan *planBySlug(const QString &slug)
{
    for (const Plan &p : plans())
        if (slug == QLatin1String(p.slug))
            return &p;
    return nullptr;
}

// Four 32-bit words from the system's generator are 16 bytes, or 32 lower-case hex digits. The
// gateway routes match exactly that form, so a change of length or case here must be made in their
// patterns as well.
QString randomKey()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

// Columns: id, amount, status, reference_id, paid_at, created_at, plan_slug, plan_name.
json::object transactionJson(Statement &s)
{
    // A time that is not set becomes JSON null, as paid_at is for a payment that is pending or
    // cancelled.
    auto time = [&s](int column) { return s.isNull(column) ? json::value(nullptr) : json::value(js(iso(s.integer(column)))); };
    return json::object{{"id", s.integer(0)},
                        {"amount", s.integer(1)},
                        {"currency", "IRR"},
                        {"gateway", "demo"},
                        {"status", js(s.text(2))},
                        {"reference_id", jsOrNull(s.optionalText(3))},
                        {"paid_at", time(4)},
                        {"created_at", time(5)},
                        {"plan", json::object{{"slug", js(s.text(6))}, {"name", js(s.text(7))}}}};
}

// The column order is what transactionJson() reads by number. The space at the end lets a caller
// append its WHERE clause directly.
const char *kPaymentColumns = "SELECT id, amount, status, reference_id, paid_at, created_at, plan_slug, plan_name FROM payments ";

// The gateway runs in a browser: it speaks HTML and hands the result back to the client through its link scheme.
QString gatewayPage(std::int64_t id, const QString &key, const QString &planName, std::int64_t amount, const QString &status)
{
    const QString action = QStringLiteral("/gateway/%1").arg(key);
    QString body;
    // Only a pending payment gets the two buttons; a settled one shows its outcome and a link back
    // to the client.
    if (status == u"pending") {
        body = QStringLiteral("<p>Amount: <b>%1 IRR</b></p>"
                              "<form method=\"post\" action=\"%2/pay\"><button type=\"submit\" id=\"pay\">Pay</button></form>"
                              "<form method=\"post\" action=\"%2/cancel\"><button type=\"submit\" id=\"cancel\">Cancel</button></form>")
                   .arg(QLocale::c().toString(amount))
                   .arg(action);
    } else {
        // %1 stands in the text twice and one arg() call fills both places. Inside the attribute
        // the ampersand has to be written as &amp;.
        body = QStringLiteral("<p>This payment is %1. <a href=\"lumora://payment?status=%1&amp;payment_id=%2\">Back to Lumora</a></p>")
                   .arg(status.toHtmlEscaped())
                   .arg(id);
    }
    // Name and body go in with one arg() call, which replaces both in a single pass; with two
    // calls, a "%3" inside a plan name would be taken for the body's place.
    return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>Demo payment #%1</title></head>"
                          "<body><h1>%2</h1>%3</body></html>")
        .arg(id)
        .arg(planName.toHtmlEscaped(), body);
}

} // namespace

Payments::Payments(QString base) : m_base(std::move(base)) {}

void Payments::registerRoutes(httplib::Server &server, const std::string &p) const
{
    using httplib::Request;
    using httplib::Response;

    // Open to callers without an account, so that plans can be shown before signing in.
    server.Get(p + "/plans", [](const Request &req, Response &res) {
        json::array data;
        for (const Plan &plan : plans()) {
            json::array features;
            for (const Text &f : plan.features)
                features.push_back(js(pick(req, f)));
            data.push_back(json::object{{"id", plan.id},
                                        {"name", js(pick(req, plan.name))},
                                        {"slug", plan.slug},
                                        {"description", js(pick(req, plan.description))},
                                        {"price", plan.price},
                                        {"currency", "IRR"},
                                        {"duration_days", plan.days},
                                        {"features", std::move(features)}});
        }
        sendJson(res, 200, json::object{{"data", std::move(data)}});
    });

    server.Post(p + "/payments/initiate", [this](const Request &req, Response &res) {
        const auto user = Accounts::authenticate(req, res);
        if (!user)
            return;
        const json::object body = bodyObject(req);
        Validation errors;
        // A missing slug is turned into an empty one, so both cases get the "required" message
        // below, while a non-empty slug that matches no plan gets the "invalid" one.
        const QString slug = stringField(body, "plan_slug").value_or(QString());
        const Plan *plan = planBySlug(slug);
        if (slug.isEmpty())
            errors.add("plan_slug", pick(req, T("انتخاب طرح الزامی است.", "The plan slug field is required.")));
        else if (!plan)
            errors.add("plan_slug", pick(req, T("طرح انتخاب‌شده وجود ندارد.", "The selected plan slug is invalid.")));
        if (!errors.empty())
            return errors.send(res);
        const QString key = randomKey();
        // Name, days and price are copied into the row, so a payment keeps the terms it was
        // started with even if the plan table changes. The name is stored in the language of this
        // request and stays in it in the history.
        Statement("INSERT INTO payments (user_id, plan_slug, plan_name, days, amount, status, gateway_key, created_at) "
                  "VALUES (?, ?, ?, ?, ?, 'pending', ?, ?)")
            .bind(1, *user)
            .bind(2, slug)
            .bind(3, pick(req, plan->name))
            .bind(4, plan->days)
            .bind(5, plan->price)
            .bind(6, key)
            .bind(7, now())
            .run();
        // Gives the id of the last insert on this connection, so it has to be read before anything
        // else is inserted there.
        const std::int64_t id = sqlite3_last_insert_rowid(Database::connection());
        sendJson(res, 200, json::object{{"payment_id", id}, {"redirect_url", js(m_base + QStringLiteral("/gateway/") + key)}});
    });

    server.Get(p + "/payments", [](const Request &req, Response &res) {
        const auto user = Accounts::authenticate(req, res);
        if (!user)
            return;
        // Ids grow with each payment, so this lists the newest first.
        Statement s((std::string(kPaymentColumns) + "WHERE user_id = ? ORDER BY id DESC").c_str());
        s.bind(1, *user);
        json::array data;
        while (s.step())
            data.push_back(transactionJson(s));
        sendJson(res, 200, json::object{{"data", std::move(data)}});
    });

    server.Get(p + R"(/payments/(\d{1,18})/status)", [](const Request &req, Response &res) {
        const auto user = Accounts::authenticate(req, res);
        if (!user)
            return;
        // Another account's payment is as unknown as a missing one.
        Statement s("SELECT status FROM payments WHERE id = ? AND user_id = ?");
        // The pattern's limit of 18 digits keeps the number within 64 bits.
        s.bind(1, std::int64_t(capture(req, 1).toLongLong())).bind(2, *user);
        if (!s.step())
            return sendMessage(res, 404, QStringLiteral("Payment not found."));
        sendJson(res, 200, json::object{{"payment_id", std::int64_t(capture(req, 1).toLongLong())}, {"status", js(s.text(0))}});
    });

    // The gateway paths are registered without the API prefix, because redirect_url and the page's
    // forms name them that way. Opening the page changes nothing; only the POST below settles a
    // payment.
    server.Get(R"(/gateway/([0-9a-f]{32}))", [](const Request &req, Response &res) {
        Statement s("SELECT id, plan_name, amount, status FROM payments WHERE gateway_key = ?");
        s.bind(1, capture(req, 1));
        if (!s.step()) {
            res.status = 404;
            return res.set_content("<!doctype html><p>Unknown payment.</p>", "text/html; charset=utf-8");
        }
        // Without this a browser could show a stored copy that still has the buttons after the
        // payment was settled.
        res.set_header("Cache-Control", "no-store");
        res.set_content(gatewayPage(s.integer(0), capture(req, 1), s.text(1), s.integer(2), s.text(3)).toStdString(),
                        "text/html; charset=utf-8");
    });

    server.Post(R"(/gateway/([0-9a-f]{32})/(pay|cancel))", [](const Request &req, Response &res) {
        const bool pay = req.matches[2] == "pay";
        // Both are declared outside the block because the redirect needs them after the
        // transaction has ended.
        std::int64_t id = 0;
        QString status;
        {
            // Reading the status, settling the payment and extending the subscription form one
            // transaction, so a payment is not committed as paid without its days being added.
            Transaction tx;
            Statement s("SELECT id, user_id, plan_name, days, status FROM payments WHERE gateway_key = ?");
            s.bind(1, capture(req, 1));
            if (!s.step()) {
                res.status = 404;
                return res.set_content("<!doctype html><p>Unknown payment.</p>", "text/html; charset=utf-8");
            }
            id = s.integer(0);
            status = s.text(4);
            // A second press (or the back button) changes nothing: the first outcome stands.
            if (status == u"pending") {
                const std::int64_t t = now();
                if (pay) {
                    status = QStringLiteral("paid");
                    // The reference shown to the user comes from a fresh random key, cut to 12
                    // digits, and so gives away nothing of the gateway key.
                    Statement("UPDATE payments SET status = 'paid', paid_at = ?, reference_id = ? WHERE id = ?")
                        .bind(1, t)
                        .bind(2, QStringLiteral("DEMO-") + randomKey().left(12).toUpper())
                        .bind(3, id)
                        .run();
                    // A renewal adds to the time still left.
                    Statement u("SELECT subscription_ends_at FROM users WHERE id = ?");
                    u.bind(1, s.integer(1));
                    u.step();
                    // With ten days left, a 30-day plan ends 40 days from now. A subscription that
                    // has run out, or was never set, counts from t, so the time that passed in
                    // between is not charged.
                    const std::int64_t from = u.isNull(0) ? t : std::max(t, u.integer(0));
                    // The plan name, days and user id are still read from the current row of s, so
                    // s must not be stepped again before this point.
                    Statement("UPDATE users SET plan_name = ?, subscription_ends_at = ? WHERE id = ?")
                        .bind(1, s.text(2))
                        .bind(2, from + s.integer(3) * 86400)
                        .bind(3, s.integer(1))
                        .run();
                } else {
                    status = QStringLiteral("cancelled");
                    Statement("UPDATE payments SET status = 'cancelled' WHERE id = ?").bind(1, id).run();
                }
            }
            tx.commit();
        }
        // 303 makes the browser follow with a GET instead of repeating the POST. The status is the
        // stored one: pressing Cancel on a payment that is already paid reports "paid".
        res.set_redirect(QStringLiteral("lumora://payment?status=%1&payment_id=%2").arg(status).arg(id).toStdString(), 303);
    });
}

} // namespace demo

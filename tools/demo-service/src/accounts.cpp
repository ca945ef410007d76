/*
 * Serves registration, sign-in, password reset and profile routes over HTTP, with its state in
 * SQLite tables. A handler reads the JSON body, gathers field errors in a Validation and answers
 * them together before it changes anything. Registering stores an unverified user and sends a
 * code; trading that code in, or signing in once verified, yields a bearer token. Later requests
 * carry the token, which is looked up by its digest and its age. Tables of recent sends, wrong
 * codes and sign-in tries hold the counts behind the 429 answers.
 */
#include "accounts.h"

#include "database.h"
#include "http_util.h"
#include "request_parse.h"
#include "secrets.h"

#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <cstdio>

namespace demo {

namespace {

// In seconds. takeCode refuses a code only when more than this has passed, so one aged exactly 900
// seconds still works.
constexpr std::int64_t kCodeLifetime = 15 * 60;
// At most this many codes per address per window; more is answered 429.
constexpr int kSendsPerWindow = 2;
// In seconds, and also sent as Retry-After. The refusal text says "a minute" in both languages, so
// the two must change together.
constexpr std::int64_t kSendWindow = 60;
// Counted in UTF-16 units, as QString::size does. The number is also written out in both texts of
// checkNewPassword.
constexpr int kMinPassword = 8;
// Wrong codes an address may send in a window; past that every try is answered 429 until the window moves on,
// so a six-digit code cannot be guessed by trying them all.
constexpr int kWrongCodesPerWindow = 5;
constexpr std::int64_t kWrongCodeWindow = 15 * 60;
// Failed sign-ins an address may have, and one client may make, in a window; past either, sign-in answers 429
// (the right password included) until the window moves on. A client gets more: one machine may hold several
// people's accounts, and a mistyped password is not an attack.
constexpr int kFailedSignInsPerAddress = 5;
constexpr int kFailedSignInsPerClient = 20;
constexpr std::int64_t kFailedSignInWindow = 15 * 60;

// Whole seconds since the epoch, the unit of every time stored or compared here.
std::int64_t now() { return QDateTime::currentSecsSinceEpoch(); }

// Set once at start, before any request thread runs.
std::int64_t g_tokenLifetime = Accounts::kDefaultTokenLifetime;

// Despite the name this only copies the bytes into a QByteArray; callers pass the result on to
// tokenDigest.
QByteArray digestOf(std::string_view token) { return QByteArray(token.data(), qsizetype(token.size())); }

// Stores only the token's digest and returns the token itself, so this is the one moment its text
// is available to hand to the client.
QString issueToken(std::int64_t userId)
{
    // 32 random bytes become 43 characters once the padding is left off, in an alphabet without
    // plus or slash.
    QByteArray token = randomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // Clears expired tokens of all users. The <= is the exact opposite of the > in the lookups, so
    // no token that is still accepted gets deleted.
    Statement("DELETE FROM tokens WHERE created_at <= ?").bind(1, now() - g_tokenLifetime).run();
    Statement("INSERT INTO tokens (token_hash, user_id, created_at) VALUES (?, ?, ?)")
        .bind(1, tokenDigest(token))
        .bind(2, userId)
        .bind(3, now())
        .run();
    return QString::fromLatin1(token);
}

bool validEmail(const QString &email)
{
    static const QRegularExpression re(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s.]+$)"));
    return email.size() <= 254 && re.match(email).hasMatch();
}

// One row of users as readUser fills it. The salt is kept as hex text, and an absent endsAt means
// no subscription was ever set.
struct UserRow {
    std::int64_t id = 0;
    QString name;
    QString email;
    std::optional<QString> phone;
    QString hash;
    QString salt;
    bool verified = false;
    bool blocked = false;
    std::optional<QString> planName;
    std::optional<std::int64_t> endsAt;
};

// The order of these columns is what readUser's indexes rely on, so both change together. The
// trailing space lets the callers append their WHERE.
const char *kUserColumns =
    "SELECT id, name, email, phone, password_hash, password_salt, verified, blocked, plan_name, subscription_ends_at "
    "FROM users ";

// The statement must already stand on a row, that is, after a step() that returned true.
UserRow readUser(const Statement &s)
{
    UserRow u;
    u.id = s.integer(0);
    u.name = s.text(1);
    u.email = s.text(2);
    u.phone = s.optionalText(3);
    u.hash = s.text(4);
    u.salt = s.text(5);
    u.verified = s.integer(6) != 0;
    u.blocked = s.integer(7) != 0;
    u.planName = s.optionalText(8);
    // Keeps NULL apart from 0: a zero would turn "no subscription" into one that ended in 1970.
    if (!s.isNull(9))
        u.endsAt = s.integer(9);
    return u;
}

// Looks up the text as given, so callers pass it trimmed and in lower case, the form in which
// addresses are stored.
std::optional<UserRow> userByEmail(const QString &email)
{
    Statement s((std::string(kUserColumns) + "WHERE email = ?").c_str());
    s.bind(1, email);
    if (!s.step())
        return std::nullopt;
    return readUser(s);
}

std::optional<UserRow> userById(std::int64_t id)
{
    Statement s((std::string(kUserColumns) + "WHERE id = ?").c_str());
    s.bind(1, id);
    if (!s.step())
        return std::nullopt;
    return readUser(s);
}

// The user as clients see it; the hash, the salt and the blocked flag stay out.
json::object userJson(const UserRow &u)
{
    json::object o{{"id", u.id},
                   {"name", js(u.name)},
                   {"email", js(u.email)},
                   {"phone", jsOrNull(u.phone)},
                   {"is_verified", u.verified}};
    // Strictly later than now, so a subscription ending at this very second is already over.
    // subscribed() draws the same line in SQL.
    const bool active = u.endsAt && *u.endsAt > now();
    o["is_subscribed"] = active;
    // A subscription that has run out is still described, with status "expired", while
    // is_subscribed is false. Without a plan name or an end the key is present but null.
    if (u.planName && u.endsAt) {
        o["subscription"] = json::object{
            {"status", active ? "active" : "expired"},
            {"is_active", active},
            {"ends_at", js(QDateTime::fromSecsSinceEpoch(*u.endsAt, Qt::UTC).toString(Qt::ISODate))},
            {"plan", json::object{{"name", js(*u.planName)}}}};
    } else {
        o["subscription"] = nullptr;
    }
    return o;
}

QString normalEmail(const json::object &body)
{
    return stringField(body, "email").value_or(QString()).trimmed().toLower();
}

// Takes the Persian text first and the English second; pick then chooses between them for the
// request.
Text T(const char *fa, const char *en) { return {QString::fromUtf8(fa), QString::fromUtf8(en)}; }

// Adds the password rules' failures under "password".
void checkNewPassword(const httplib::Request &req, const json::object &body, Validation &errors)
{
    const auto password = stringField(body, "password");
    if (!password || password->isEmpty()) {
        // Stops here, so a missing password gets this one message and not the length and
        // confirmation ones too.
        errors.add("password", pick(req, T("رمز عبور الزامی است.", "The password field is required.")));
        return;
    }
    if (password->size() < kMinPassword)
        errors.add("password", pick(req, T("رمز عبور باید دست‌کم ۸ نویسه باشد.", "The password must be at least 8 characters.")));
    // Compares optionals, so a missing confirmation differs from a given password and is reported
    // as well. A short password with a wrong confirmation gets both messages.
    if (stringField(body, "password_confirmation") != password)
        errors.add("password", pick(req, T("تکرار رمز عبور مطابقت ندارد.", "The password confirmation does not match.")));
}

} // namespace

// Creates the folder with its parents if needed, since sendCode writes its files there without
// checking.
Accounts::Accounts(QString codesFolder) : m_codes(std::move(codesFolder)) { QDir().mkpath(m_codes); }

// Applies to tokens already issued too, because they store when they were made and not when they
// end.
void Accounts::setTokenLifetime(std::int64_t seconds) { g_tokenLifetime = seconds; }

// An empty result means the answer, 401 or 403, is already written, so the caller must return
// without touching the response.
std::optional<std::int64_t> Accounts::authenticate(const httplib::Request &req, httplib::Response &res)
{
    const std::string header = req.get_header_value("Authorization");
    if (const auto token = parse::bearerToken(header)) {
        // The join drops tokens whose user is gone, and the age test drops expired ones that
        // issueToken has not cleared yet.
        Statement s("SELECT users.id, users.blocked FROM tokens JOIN users ON users.id = tokens.user_id "
                    "WHERE tokens.token_hash = ? AND tokens.created_at > ?");
        s.bind(1, tokenDigest(digestOf(*token))).bind(2, now() - g_tokenLifetime);
        if (s.step()) {
            // A blocked account keeps its tokens and is refused on each request instead, so
            // unblocking makes unexpired sessions work again. The code field lets a client tell
            // this 403 from the others.
            if (s.integer(1)) {
                sendJson(res, 403, json::object{{"message", js(pick(req, T("حساب شما مسدود شده است.", "Your account has been blocked.")))},
                                                {"code", "account_blocked"}});
                return std::nullopt;
            }
            return s.integer(0);
        }
    }
    // Reached alike for a missing header, an unknown token and an expired one.
    sendMessage(res, 401, QStringLiteral("Unauthenticated."));
    return std::nullopt;
}

// For routes that also serve guests: it writes no answer, and a bad token or a blocked account
// simply counts as nobody.
std::optional<std::int64_t> Accounts::optionalUser(const httplib::Request &req)
{
    const std::string header = req.get_header_value("Authorization");
    const auto token = parse::bearerToken(header);
    if (!token)
        return std::nullopt;
    Statement s("SELECT users.id FROM tokens JOIN users ON users.id = tokens.user_id "
                "WHERE tokens.token_hash = ? AND tokens.created_at > ? AND users.blocked = 0");
    s.bind(1, tokenDigest(digestOf(*token))).bind(2, now() - g_tokenLifetime);
    if (!s.step())
        return std::nullopt;
    return s.integer(0);
}

// One query covers token, block and subscription end, so a guest and a user without a subscription
// both get false. A NULL end date never compares as later, so it yields no row.
bool Accounts::subscribed(const httplib::Request &req)
{
    const std::string header = req.get_header_value("Authorization");
    const auto token = parse::bearerToken(header);
    if (!token)
        return false;
    Statement s("SELECT 1 FROM tokens JOIN users ON users.id = tokens.user_id WHERE tokens.token_hash = ? "
                "AND tokens.created_at > ? AND users.blocked = 0 AND users.subscription_ends_at > ?");
    s.bind(1, tokenDigest(digestOf(*token))).bind(2, now() - g_tokenLifetime).bind(3, now());
    return s.step();
}

// Returns whether an account has that address. SQLite counts a matched row even if its value stays
// the same, so blocking twice returns true both times.
bool Accounts::setBlocked(const QString &email, bool blocked)
{
    Statement s("UPDATE users SET blocked = ? WHERE email = ?");
    s.bind(1, blocked ? 1 : 0).bind(2, email.trimmed().toLower()).run();
    // Has to follow the UPDATE directly on the same connection, because the next write would
    // replace the count.
    return sqlite3_changes(Database::connection()) > 0;
}

void Accounts::seedDemoAccounts()
{
    struct Demo {
        const char *email, *name;
        bool subscribed;
    };
    const Demo demos[] = {{"demo@lumora.local", "کاربر نمایشی", true}, {"free@lumora.local", "کاربر رایگان", false}};
    for (const Demo &d : demos) {
        // Accounts that exist are left alone, so seeding at each start does not undo changes made
        // to them.
        if (userByEmail(QString::fromLatin1(d.email)))
            continue;
        const QByteArray salt = randomBytes(16);
        // The literal 1 marks the account verified, so it can sign in without a code.
        Statement s("INSERT INTO users (name, email, password_hash, password_salt, verified, plan_name, "
                    "subscription_ends_at, created_at) VALUES (?, ?, ?, ?, 1, ?, ?, ?)");
        s.bind(1, QString::fromUtf8(d.name))
            .bind(2, QString::fromLatin1(d.email))
            .bind(3, hashPassword(QStringLiteral("demo12345"), salt))
            .bind(4, QString::fromLatin1(salt.toHex()));
        // The year runs from the moment of seeding and is not renewed later. Both columns are set
        // or both NULL, as userJson needs the pair.
        if (d.subscribed)
            s.bind(5, QStringLiteral("اشتراک یک‌ساله")).bind(6, now() + 365 * 86400);
        else
            s.bindNull(5).bindNull(6);
        s.bind(7, now()).run();
    }
}

// The handlers copy the helper lambdas below, and sendCode holds this for the codes folder, so the
// Accounts object must outlive the server's use of these routes.
void Accounts::registerRoutes(httplib::Server &server, const std::string &p)
{
    using httplib::Request;
    using httplib::Response;

    // Rate-limited: false (and a 429 answer when res is given) when the address had too many codes lately.
    // deliver false: counted against the limit like a code, but nothing is made or sent.
    auto sendCode = [this](const Request &req, Response *res, const QString &email, const char *purpose, bool deliver = true) {
        // Holds the count, the record of the send and the new code together. The refusing path has
        // only read, so it leaves without a commit.
        Transaction tx;
        Statement count("SELECT COUNT(*) FROM code_sends WHERE email = ? AND sent_at > ?");
        // The window slides and covers all purposes together. After sends at seconds 0 and 10, a
        // third at 30 is refused, while at 60 the first has dropped out and it passes.
        count.bind(1, email).bind(2, now() - kSendWindow);
        count.step();
        if (count.integer(0) >= kSendsPerWindow) {
            if (res) {
                // The full window is the longest wait possible; the oldest send may drop out
                // sooner.
                res->set_header("Retry-After", std::to_string(kSendWindow));
                sendMessage(*res, 429, pick(req, T("درخواست‌ها زیاد است. یک دقیقه دیگر دوباره تلاش کنید.",
                                                   "Too many requests. Please wait a minute and try again.")));
            }
            return false;
        }
        // Written before deliver is looked at, so an address without an account reaches the limit
        // after as many requests as one with an account.
        Statement("INSERT INTO code_sends (email, sent_at) VALUES (?, ?)").bind(1, email).bind(2, now()).run();
        // An hour is well past kSendWindow; it must never be shorter, or sends that still count
        // would be lost.
        Statement("DELETE FROM code_sends WHERE sent_at < ?").bind(1, now() - 3600).run();
        if (!deliver) {
            // The send record must be kept here too, and returning true makes the caller give its
            // usual answer.
            tx.commit();
            return true;
        }
        // Uniform from 0 to 999999 and padded with zeros, so 42 becomes "000042" and the length is
        // always six.
        const QString code = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QChar(u'0'));
        // REPLACE only works through a unique key, here on address and purpose. It makes a new
        // code void the earlier one, while a "verify" and a "reset" code can stand side by side.
        Statement("INSERT OR REPLACE INTO codes (email, purpose, code, created_at) VALUES (?, ?, ?, ?)")
            .bind(1, email)
            .bind(2, QString::fromLatin1(purpose))
            .bind(3, code)
            .bind(4, now())
            .run();
        // Committed before the file is written, so disk work does not hold the transaction, and a
        // failed write leaves the code valid and readable in the log.
        tx.commit();

        // The "mail": the log and a file per address.
        std::fprintf(stderr, "[mail] %s code for %s: %s\n", purpose, qPrintable(email), qPrintable(code));
        std::fflush(stderr);
        QString safe = email;
        // A slash turns into an underscore, so the address stays one file name in the folder.
        // Different addresses can end up with the same name, and the later code then replaces the
        // earlier file.
        safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9@._+-]")), QStringLiteral("_"));
        // QSaveFile puts the new content in place only at commit, so a reader finds the old code
        // or the whole new one, never half a file.
        QSaveFile file(m_codes + u'/' + safe + QStringLiteral(".txt"));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(code.toLatin1() + '\n');
            file.commit();
        }
        return true;
    };

    // Accepts the code if it is the latest one of that purpose for the address and still fresh; otherwise answers
    // 422, or 429 once the address has sent too many wrong codes lately (then even the right one waits).
    auto takeCode = [](const Request &req, Response &res, const QString &email, const char *purpose, const QString &code) {
        Transaction tx;
        // Failures count per address over both purposes. MIN is the oldest one still in the
        // window, which decides when the next try is possible.
        Statement failures("SELECT COUNT(*), MIN(failed_at) FROM code_failures WHERE email = ? AND failed_at > ?");
        failures.bind(1, email).bind(2, now() - kWrongCodeWindow);
        failures.step();
        if (failures.integer(0) >= kWrongCodesPerWindow) {
            // With the oldest failure at 1000 and now at 1300, the wait is 1000 + 900 - 1300 = 600
            // seconds. The floor of 1 covers the clock ticking on between the query and this line.
            res.set_header("Retry-After", std::to_string(std::max<std::int64_t>(1, failures.integer(1) + kWrongCodeWindow - now())));
            sendMessage(res, 429, pick(req, T("تلاش‌های نادرست زیاد است. کمی بعد دوباره تلاش کنید.",
                                              "Too many wrong codes. Please wait a while and try again.")));
            return false;
        }
        Statement s("SELECT code, created_at FROM codes WHERE email = ? AND purpose = ?");
        s.bind(1, email).bind(2, QString::fromLatin1(purpose));
        // No code at all, a different one and an outdated one are treated alike, and each counts
        // as a failure. The row test comes first because the columns can only be read after a
        // successful step.
        if (!s.step() || s.text(0) != code.trimmed() || s.integer(1) + kCodeLifetime < now()) {
            Statement("INSERT INTO code_failures (email, failed_at) VALUES (?, ?)").bind(1, email).bind(2, now()).run();
            Statement("DELETE FROM code_failures WHERE failed_at < ?").bind(1, now() - kWrongCodeWindow).run();
            // The refusal has to commit as well, or the failure would not count towards the limit.
            tx.commit();
            Validation errors;
            errors.add("code", pick(req, T("کد نادرست است یا منقضی شده است.", "The code is invalid or has expired.")));
            errors.send(res);
            return false;
        }
        // A code works once. Success also clears the address's failures, so earlier typing
        // mistakes do not count against its next code.
        Statement("DELETE FROM codes WHERE email = ? AND purpose = ?").bind(1, email).bind(2, QString::fromLatin1(purpose)).run();
        Statement("DELETE FROM code_failures WHERE email = ?").bind(1, email).run();
        tx.commit();
        return true;
    };

    // Adds at most one message, so an empty address is not also called invalid.
    auto requireEmail = [](const Request &req, const QString &email, Validation &errors) {
        if (email.isEmpty())
            errors.add("email", pick(req, T("ایمیل الزامی است.", "The email field is required.")));
        else if (!validEmail(email))
            errors.add("email", pick(req, T("ایمیل معتبر نیست.", "The email must be a valid email address.")));
    };
    // Resend and forgot-password need an address that belongs to an account.
    auto requireAccount = [requireEmail](const Request &req, const QString &email, Validation &errors) {
        requireEmail(req, email, errors);
        // Looks up only when there are no errors yet, so callers pass a fresh Validation. An empty
        // result always comes with an error in the list.
        const auto user = errors.empty() ? userByEmail(email) : std::nullopt;
        if (errors.empty() && !user)
            errors.add("email", pick(req, T("حسابی با این ایمیل پیدا نشد.", "We can't find a user with that email address.")));
        return user;
    };

    server.Post(p + "/auth/register", [=](const Request &req, Response &res) {
        const json::object body = bodyObject(req);
        const QString name = stringField(body, "name").value_or(QString()).trimmed();
        const QString email = normalEmail(body);
        Validation errors;
        if (name.isEmpty())
            errors.add("name", pick(req, T("نام الزامی است.", "The name field is required.")));
        else if (name.size() > 100)
            errors.add("name", pick(req, T("نام طولانی است.", "The name may not be greater than 100 characters.")));
        requireEmail(req, email, errors);
        // With a bad address there is nothing to look up. Errors in the name do not prevent it, so
        // a taken address is reported in the same answer.
        const auto existing = errors.has("email") ? std::nullopt : userByEmail(email);
        if (existing && existing->verified)
            errors.add("email", pick(req, T("این ایمیل قبلاً ثبت شده است.", "The email has already been taken.")));
        checkNewPassword(req, body, errors);
        if (!errors.empty())
            return errors.send(res);

        const QByteArray salt = randomBytes(16);
        // The field may be dereferenced here because checkNewPassword has added an error for a
        // missing password, which returned above.
        const QString hash = hashPassword(*stringField(body, "password"), salt);
        if (existing) {
            // An unfinished registration is taken over by the newer one.
            Statement("UPDATE users SET name = ?, password_hash = ?, password_salt = ? WHERE id = ?")
                .bind(1, name).bind(2, hash).bind(3, QString::fromLatin1(salt.toHex())).bind(4, existing->id).run();
        } else {
            Statement("INSERT INTO users (name, email, password_hash, password_salt, created_at) VALUES (?, ?, ?, ?, ?)")
                .bind(1, name).bind(2, email).bind(3, hash).bind(4, QString::fromLatin1(salt.toHex())).bind(5, now()).run();
        }
        // The user is already stored at this point. When the limit refuses the code, sendCode has
        // answered 429 and the registration remains, to be finished through resend.
        if (!sendCode(req, &res, email, "verify"))
            return;
        sendJson(res, 201, json::object{{"message", js(pick(req, T("کد تأیید به ایمیل شما فرستاده شد.", "A verification code has been sent to your email.")))},
                                        {"email", js(email)}});
    });

    server.Post(p + "/auth/verify", [=](const Request &req, Response &res) {
        const json::object body = bodyObject(req);
        const QString email = normalEmail(body);
        const QString code = stringField(body, "code").value_or(QString());
        Validation errors;
        requireEmail(req, email, errors);
        if (code.trimmed().isEmpty())
            errors.add("code", pick(req, T("کد الزامی است.", "The code field is required.")));
        if (!errors.empty())
            return errors.send(res);
        // takeCode has written its own answer when it refuses. From here on the code is used up.
        if (!takeCode(req, res, email, "verify", code))
            return;
        const auto user = userByEmail(email);
        if (!user) {
            errors.add("code", pick(req, T("کد نادرست است یا منقضی شده است.", "The code is invalid or has expired.")));
            return errors.send(res);
        }
        Statement("UPDATE users SET verified = 1 WHERE id = ?").bind(1, user->id).run();
        const QString token = issueToken(user->id);
        // Read again after the UPDATE, since the row fetched earlier would still say is_verified
        // false.
        sendJson(res, 200, json::object{{"token", js(token)}, {"user", userJson(*userById(user->id))}});
    });

    server.Post(p + "/auth/resend", [=](const Request &req, Response &res) {
        const QString email = normalEmail(bodyObject(req));
        Validation errors;
        const auto user = requireAccount(req, email, errors);
        // user is empty whenever requireAccount found an error, so this adds its message only for
        // a real account.
        if (user && user->verified)
            errors.add("email", pick(req, T("این حساب قبلاً تأیید شده است.", "This account is already verified.")));
        if (!errors.empty())
            return errors.send(res);
        if (sendCode(req, &res, email, "verify"))
            sendMessage(res, 200, pick(req, T("کد تازه فرستاده شد.", "A new code has been sent.")));
    });

    server.Post(p + "/auth/login", [=](const Request &req, Response &res) {
        const json::object body = bodyObject(req);
        const QString email = normalEmail(body);
        const QString password = stringField(body, "password").value_or(QString());
        Validation errors;
        requireEmail(req, email, errors);
        if (password.isEmpty())
            errors.add("password", pick(req, T("رمز عبور الزامی است.", "The password field is required.")));
        if (!errors.empty())
            return errors.send(res);
        // Each try is written down before the password is checked and taken back when it was right, so tries made
        // at the same moment are counted too.
        {
            // Counting and recording share one transaction, which ends before the slow password
            // check, so hashing does not hold it open.
            Transaction tx;
            std::int64_t wait = 0;
            // Each entry is a query with the key to count by and its limit: first the address,
            // then the client's network address.
            const std::pair<const char *, std::pair<QString, int>> bounds[] = {
                {"SELECT COUNT(*), MIN(tried_at) FROM sign_in_tries WHERE email = ? AND tried_at > ?", {email, kFailedSignInsPerAddress}},
                {"SELECT COUNT(*), MIN(tried_at) FROM sign_in_tries WHERE client = ? AND tried_at > ?",
                 {QString::fromStdString(req.remote_addr), kFailedSignInsPerClient}}};
            // Both limits are checked and the longer wait wins. With five tries for an address,
            // the oldest at 0, a sixth at 300 is told to wait 0 + 900 - 300 = 600 seconds.
            for (const auto &[sql, bound] : bounds) {
                Statement count(sql);
                count.bind(1, bound.first).bind(2, now() - kFailedSignInWindow);
                count.step();
                if (count.integer(0) >= bound.second)
                    wait = std::max(wait, count.integer(1) + kFailedSignInWindow - now());
            }
            if (wait > 0) {
                // A refused try is not recorded, so knocking again does not prolong the wait.
                res.set_header("Retry-After", std::to_string(wait));
                return sendMessage(res, 429, pick(req, T("تلاش‌های ناموفق ورود زیاد است. کمی بعد دوباره تلاش کنید.",
                                                         "Too many failed sign-in attempts. Please wait a while and try again.")));
            }
            Statement("DELETE FROM sign_in_tries WHERE tried_at <= ?").bind(1, now() - kFailedSignInWindow).run();
            Statement("INSERT INTO sign_in_tries (email, client, tried_at) VALUES (?, ?, ?)")
                .bind(1, email)
                .bind(2, QString::fromStdString(req.remote_addr))
                .bind(3, now())
                .run();
            tx.commit();
        }
        const auto user = userByEmail(email);
        // An unknown address costs the same hashing, so the time of the answer does not tell it from a known one.
        const bool matches = user ? passwordMatches(password, user->hash, user->salt) : (spendPasswordCheck(password), false);
        if (!matches) {
            errors.add("email", pick(req, T("ایمیل یا رمز عبور نادرست است.", "These credentials do not match our records.")));
            return errors.send(res);
        }
        // A right password ends the address's failures (this try's too); the client's tries at other addresses stay.
        Statement("DELETE FROM sign_in_tries WHERE email = ?").bind(1, email).run();
        // Checked only after the password matched, so someone without it sees the ordinary
        // credentials error and not the account's state. The same goes for the unverified case
        // below.
        if (user->blocked) {
            return sendJson(res, 403, json::object{{"message", js(pick(req, T("حساب شما مسدود شده است.", "Your account has been blocked.")))},
                                                   {"code", "account_blocked"}});
        }
        if (!user->verified) {
            // A fresh code unless one went out moments ago.
            sendCode(req, nullptr, email, "verify");
            // Sent whether or not a code went out: the null response above keeps sendCode from
            // writing a 429 of its own.
            return sendJson(res, 403, json::object{{"message", js(pick(req, T("ابتدا ایمیل خود را تأیید کنید.", "Please verify your email address first.")))},
                                                   {"needs_verification", true},
                                                   {"email", js(user->email)}});
        }
        // Sign-in is where the plain password is at hand, so a hash that needs renewing is
        // replaced here, with a new salt.
        if (needsRehash(user->hash)) {
            const QByteArray salt = randomBytes(16);
            Statement("UPDATE users SET password_hash = ?, password_salt = ? WHERE id = ?")
                .bind(1, hashPassword(password, salt))
                .bind(2, QString::fromLatin1(salt.toHex()))
                .bind(3, user->id)
                .run();
        }
        const QString token = issueToken(user->id);
        // The row from before the rehash will do, because userJson uses neither hash nor salt.
        sendJson(res, 200, json::object{{"token", js(token)}, {"user", userJson(*user)}});
    });

    // The same answer whether or not the address has an account, so that it cannot be used to find accounts out;
    // only an account's address is sent a code, and the sending limit counts every address alike.
    server.Post(p + "/auth/forgot-password", [=](const Request &req, Response &res) {
        const QString email = normalEmail(bodyObject(req));
        Validation errors;
        requireEmail(req, email, errors);
        if (!errors.empty())
            return errors.send(res);
        // The lookup result only sets deliver and does not reach the answer. On false the 429 has
        // already been written.
        if (sendCode(req, &res, email, "reset", userByEmail(email).has_value()))
            sendMessage(res, 200, pick(req, T("اگر حسابی با این ایمیل باشد، کد بازیابی به آن فرستاده شد.",
                                              "If an account uses this email, a password reset code has been sent to it.")));
    });

    server.Post(p + "/auth/reset-password", [=](const Request &req, Response &res) {
        const json::object body = bodyObject(req);
        const QString email = normalEmail(body);
        const QString code = stringField(body, "code").value_or(QString());
        Validation errors;
        requireEmail(req, email, errors);
        if (code.trimmed().isEmpty())
            errors.add("code", pick(req, T("کد الزامی است.", "The code field is required.")));
        // Checked before the code is taken, so a password that breaks the rules does not use the
        // code up.
        checkNewPassword(req, body, errors);
        if (!errors.empty())
            return errors.send(res);
        if (!takeCode(req, res, email, "reset", code))
            return;
        const auto user = userByEmail(email);
        if (!user) {
            errors.add("code", pick(req, T("کد نادرست است یا منقضی شده است.", "The code is invalid or has expired.")));
            return errors.send(res);
        }
        const QByteArray salt = randomBytes(16);
        // Opened after takeCode has committed its own transaction. The new password and the end of
        // the old sessions take effect together.
        Transaction tx;
        // The code proves the address, so the account counts as verified; old sessions end.
        Statement("UPDATE users SET password_hash = ?, password_salt = ?, verified = 1 WHERE id = ?")
            .bind(1, hashPassword(*stringField(body, "password"), salt))
            .bind(2, QString::fromLatin1(salt.toHex()))
            .bind(3, user->id)
            .run();
        // No new token is issued, so the client signs in afterwards with the new password.
        Statement("DELETE FROM tokens WHERE user_id = ?").bind(1, user->id).run();
        tx.commit();
        sendMessage(res, 200, pick(req, T("رمز عبور تغییر کرد.", "Your password has been reset.")));
    });

    server.Get(p + "/auth/me", [](const Request &req, Response &res) {
        const auto id = authenticate(req, res);
        if (!id)
            return;
        sendJson(res, 200, json::object{{"user", userJson(*userById(*id))}});
    });

    server.Patch(p + "/auth/profile", [](const Request &req, Response &res) {
        const auto id = authenticate(req, res);
        if (!id)
            return;
        const UserRow user = *userById(*id);
        const json::object body = bodyObject(req);
        Validation errors;
        const QString name = stringField(body, "name").value_or(QString()).trimmed();
        // The name is required even though this is a PATCH: a request that only changes the phone
        // must send the name along.
        if (name.isEmpty())
            errors.add("name", pick(req, T("نام الزامی است.", "The name field is required.")));
        else if (name.size() > 100)
            errors.add("name", pick(req, T("نام طولانی است.", "The name may not be greater than 100 characters.")));
        // A missing or empty phone clears the stored number, as it is written as NULL below.
        const QString phone = stringField(body, "phone").value_or(QString()).trimmed();
        // After an optional plus, 6 to 20 digits, spaces or hyphens: "+12 345" passes with its six
        // characters, "12345" does not.
        static const QRegularExpression phoneRe(QStringLiteral(R"(^\+?[0-9 \-]{6,20}$)"));
        if (!phone.isEmpty() && !phoneRe.match(phone).hasMatch())
            errors.add("phone", pick(req, T("شماره تلفن معتبر نیست.", "The phone format is invalid.")));
        const QString password = stringField(body, "password").value_or(QString());
        // An empty password means "leave it as it is", so the current one is asked for only when a
        // new one is given.
        const bool changePassword = !password.isEmpty();
        if (changePassword) {
            const QString current = stringField(body, "current_password").value_or(QString());
            if (current.isEmpty())
                errors.add("current_password", pick(req, T("رمز عبور فعلی الزامی است.", "The current password field is required.")));
            else if (!passwordMatches(current, user.hash, user.salt))
                errors.add("current_password", pick(req, T("رمز عبور فعلی نادرست است.", "The current password is incorrect.")));
            checkNewPassword(req, body, errors);
        }
        if (!errors.empty())
            return errors.send(res);
        // Reached only when the password fields passed too, so a wrong current password leaves
        // name and phone unchanged.
        Statement("UPDATE users SET name = ?, phone = ? WHERE id = ?")
            .bind(1, name)
            .bind(2, phone.isEmpty() ? std::optional<QString>() : std::optional<QString>(phone))
            .bind(3, *id)
            .run();
        if (changePassword) {
            const QByteArray salt = randomBytes(16);
            // Read again to find the digest of the token in use, which the DELETE below has to
            // spare.
            const std::string header = req.get_header_value("Authorization");
            Transaction tx;
            Statement("UPDATE users SET password_hash = ?, password_salt = ? WHERE id = ?")
                .bind(1, hashPassword(password, salt))
                .bind(2, QString::fromLatin1(salt.toHex()))
                .bind(3, *id)
                .run();
            // Whoever knew the old password is signed out everywhere but here.
            Statement("DELETE FROM tokens WHERE user_id = ? AND token_hash != ?")
                .bind(1, *id)
                .bind(2, tokenDigest(digestOf(*parse::bearerToken(header))))
                .run();
            tx.commit();
        }
        // Fetched afresh, because user still holds the name and phone from before the update.
        sendJson(res, 200, json::object{{"user", userJson(*userById(*id))}});
    });

    server.Post(p + "/auth/logout", [](const Request &req, Response &res) {
        // Beyond refusing strangers, this makes sure that the header holds a token, which the
        // dereference below depends on.
        if (!authenticate(req, res))
            return;
        const std::string header = req.get_header_value("Authorization");
        // Ends this session only; the user's other tokens keep working.
        Statement("DELETE FROM tokens WHERE token_hash = ?").bind(1, tokenDigest(digestOf(*parse::bearerToken(header)))).run();
        sendMessage(res, 200, QStringLiteral("Logged out."));
    });
}

} // namespace demo

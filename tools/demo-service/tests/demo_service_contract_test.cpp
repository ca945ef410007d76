// Starts the real demo service on a free port with a fresh data folder and drives it over HTTP.
#include "await.h"
#include "core/api_client.h"
#include "core/json_cache.h"
#include "engine/mpv_engine.h"
#include "models/media_item.h"
#include "models/recommend_stats.h"
#include "models/watch_progress.h"
#include "services/catalog_repository.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTest>
#include <QUrlQuery>

#include <boost/json.hpp>

#include <sys/stat.h>

#include <clocale>
#include <limits>
#include <cmath>

namespace json = boost::json;

namespace {

// An HTTP answer copied out of its connection, so it can be read after the reply object is gone.
// The defaults carry meaning: status 0 says that no HTTP answer came, and a null json says that
// the body was not JSON or did not parse.
struct Answer {
    int status = 0;
    QByteArray body;
    // One value per name: a later header of the same name replaces the earlier one.
    QMap<QByteArray, QByteArray> headers; // lower-case names
    json::value json;
    // Throws when the body is not a JSON object. The result is a reference into this Answer, so
    // take it from a named Answer or copy the part you need; a reference into a temporary one
    // would dangle after the statement.
    const json::object &obj() const { return json.as_object(); }
};

// The length is passed along, so the text need not end in a zero byte. A value of another kind,
// null included, throws instead of reading as an empty string.
QString str(const json::value &v) { return QString::fromUtf8(v.as_string().data(), qsizetype(v.as_string().size())); }

} // namespace

// Qt Test runs the slots in the order they are declared, and one service, one data folder and one
// set of accounts serve nearly all of them. Some slots leave ids, counts and list entries that
// later ones read, and the last three restart the service with other flags. Moving a slot, or
// running a late one by itself, can therefore break it without any change in the service.
class DemoServiceContractTest : public QObject
{
    Q_OBJECT

private:
    // Holds everything the shared service keeps, and stays the same across stop() and start(),
    // which is what the restart tests rely on. It is declared before m_service and so destroyed
    // after it: the process is gone before its folder is deleted.
    QTemporaryDir m_data;
    QProcess m_service;
    // Filled in by start() and different after each restart, because the port is chosen anew. What
    // must outlive a restart is therefore kept as a path, not as a full address.
    QString m_base; // http://127.0.0.1:PORT
    QNetworkAccessManager m_net;

    // Launches the service and reads its standard output until the line with its address appears,
    // which goes to m_base. Returns false when the program cannot be launched, ends early or stays
    // silent for too long. The extra arguments let the restart tests add flags on the same data
    // folder.
    bool start(const QStringList &extra = {})
    {
        // Another build of the service (a sanitizer one) can be put under test.
        m_service.setProgram(qEnvironmentVariable("LUMORA_DEMO_SERVICE", QStringLiteral(DEMO_SERVICE_BINARY)));
        // Port 0 asks the system for a free port, so the real number has to be learnt from the
        // output. The small reply delay lets the ticket test see a staff answer within the default
        // wait of QTRY_COMPARE.
        m_service.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"),
                                           m_data.path(), QStringLiteral("--quiet"), QStringLiteral("--media-dir"),
                                           QStringLiteral(DEMO_MEDIA_DIR), QStringLiteral("--quick-media"),
                                           QStringLiteral("--staff-reply-delay"), QStringLiteral("1")}
                               + extra);
        // Keeps the error output apart, so the address is searched in standard output alone and
        // the warning below can show both.
        m_service.setProcessChannelMode(QProcess::SeparateChannels);
        m_service.start();
        if (!m_service.waitForStarted(10000))
            return false;
        QByteArray out;
        // The "/api/v1" after the digits is needed: output can arrive in pieces, and without it a
        // port cut short, say 543 of 54321, would already match.
        static const QRegularExpression re(QStringLiteral(R"(listening on (http://127\.0\.0\.1:\d+)/api/v1)"));
        // The first run generates the clips before listening.
        for (int i = 0; i < 1200; ++i) {
            // Running out of time here is no failure, just another round. With 200 ms a round the
            // loop waits up to 1200 × 0.2 = 240 seconds, and less when output keeps arriving.
            m_service.waitForReadyRead(200);
            // Pieces are collected and the whole text is matched again, because the line can be
            // split between two reads.
            out += m_service.readAllStandardOutput();
            auto m = re.match(QString::fromUtf8(out));
            if (m.hasMatch()) {
                m_base = m.captured(1);
                return true;
            }
            // Tested after the match, so output that came just before an exit still counts.
            // Without this a service that died at once would be waited for until the rounds ran
            // out.
            if (m_service.state() != QProcess::Running)
                break;
        }
        qWarning() << "service did not start:" << out << m_service.readAllStandardError();
        return false;
    }

    void stop()
    {
        // Asks the process to end, so the data is left by an ordinary shutdown, and kills it when
        // it is still there after ten seconds. m_base keeps the old address until the next
        // start().
        m_service.terminate();
        if (!m_service.waitForFinished(10000))
            m_service.kill();
    }

    Answer request(const QByteArray &method, const QString &pathOrUrl, const std::optional<json::object> &body = {},
                   const QString &token = {}, const QByteArray &lang = "fa", const QByteArray &ifNoneMatch = {})
    {
        // API paths are sent as written (percent-escapes included); anything else is a full URL from a record.
        const QUrl url = pathOrUrl.startsWith(u'/') ? QUrl(m_base + QStringLiteral("/api/v1") + pathOrUrl, QUrl::StrictMode)
                                                    : QUrl(pathOrUrl);
        // Strict parsing above keeps an escape such as %2F as it was written, which the tests of
        // odd paths depend on.
        QNetworkRequest req(url);
        req.setRawHeader("Accept", "application/json");
        // Set on each request, since Qt would otherwise fill in the language of the machine's
        // locale and the texts in the answers would depend on where the test runs.
        req.setRawHeader("Accept-Language", lang);
        if (!token.isEmpty())
            req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        // Used to ask again for a picture with the tag of the first answer, where 304 is expected.
        if (!ifNoneMatch.isEmpty())
            req.setRawHeader("If-None-Match", ifNoneMatch);
        QByteArray payload;
        // No body and an empty object are different requests: the first sends nothing and names no
        // content type, the second sends "{}".
        if (body) {
            payload = QByteArray::fromStdString(json::serialize(*body));
            req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        }
        // Takes the method as text, so PATCH goes the same way as GET and POST.
        QNetworkReply *reply = m_net.sendCustomRequest(req, method, payload);
        QEventLoop loop;
        // The finished signal is delivered by the event loop, so connecting after the request was
        // sent cannot miss it. The local loop makes the call blocking and lets a test read from
        // top to bottom; it has no time limit of its own.
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        Answer a;
        // The attribute is missing when no HTTP answer came, and toInt() turns that into 0. Error
        // statuses such as 422 are ordinary results here.
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.body = reply->readAll();
        // Names are put in lower case, so a look-up does not depend on how the server spells them.
        for (const auto &pair : reply->rawHeaderPairs())
            a.headers[pair.first.toLower()] = pair.second;
        reply->deleteLater();
        // A prefix test, because a charset may follow the type. With the error code given, broken
        // JSON leaves a null value instead of throwing.
        if (a.headers.value("content-type").startsWith("application/json")) {
            boost::system::error_code ec;
            a.json = json::parse(std::string_view(a.body.constData(), size_t(a.body.size())), ec);
        }
        return a;
    }
    // A visitor's request: no token is sent, so what depends on an account must be missing from
    // the answer.
    Answer get(const QString &path, const QByteArray &lang = "fa") { return request("GET", path, {}, {}, lang); }

    // The service writes each code it would mail to a file named after the address. An address
    // that was sent nothing gives an empty string, and the forgot-password check counts on that.
    QString readCode(const QString &email)
    {
        QFile f(m_data.path() + QStringLiteral("/codes/") + email + QStringLiteral(".txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed() : QString();
    }

    // Registers, reads the code the service wrote while answering, and confirms the address with
    // it. Returns the session token, or an empty string when either step is refused, so callers
    // have to check for emptiness.
    QString registerAndVerify(const QString &email, const QString &password)
    {
        Answer reg = request("POST", "/auth/register",
                             json::object{{"name", "Test User"}, {"email", email.toStdString()},
                                          {"password", password.toStdString()},
                                          {"password_confirmation", password.toStdString()}});
        if (reg.status != 201)
            return {};
        Answer ok = request("POST", "/auth/verify", json::object{{"email", email.toStdString()}, {"code", readCode(email).toStdString()}});
        return ok.status == 200 ? str(ok.obj().at("token")) : QString();
    }

    // One fresh account per name, created on first use and kept for the run (and across restarts).
    QMap<QString, QString> m_accounts;
    // Set by notificationsListReadAndReadAll() and compared after a restart, where a second
    // seeding would make the number grow.
    qsizetype m_notificationCount = 0;
    // The newest comment on the first movie, left by commentsListAndPost() for the restart test.
    qint64 m_commentId = 0;
    // The list that holds m_commentId. It is a path without host and port, as those change with a
    // restart.
    QString m_commentPath;
    // The path of the title that the account "voter" ends up recommending.
    QString m_votedTitle;
    // Form addresses by lower-case button label, from the last payment that went all the way
    // through. The payment test uses them to press the other button of a payment that is already
    // settled.
    QMap<QString, QString> m_lastGatewayActions;
    qint64 m_ticketId = 0;
    // A failed registration is remembered as an empty token and not tried again, so the tests that
    // use the name fail on a 401. The name "other" plays the stranger in several tests, which
    // expect it to own no list entries, progress, votes or payments: do not write anything with
    // it.
    QString account(const QString &name)
    {
        if (!m_accounts.contains(name))
            m_accounts[name] = registerAndVerify(name + QStringLiteral("@example.com"), QStringLiteral("library-pass1"));
        return m_accounts[name];
    }

    // Starts another service beside the shared one (on its own data) and answers its address, or "" when it did not
    // come up.
    static QString startAnother(QProcess &service, const QStringList &args)
    {
        // No data folder is among the fixed arguments, so the caller has to pass one, or this
        // service would not be kept apart from the shared one.
        service.start(qEnvironmentVariable("LUMORA_DEMO_SERVICE", QStringLiteral(DEMO_SERVICE_BINARY)),
                      QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--quiet")} + args);
        static const QRegularExpression re(QStringLiteral(R"(listening on (http://127\.0\.0\.1:\d+)/api/v1)"));
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        // Bounded by a clock instead of a number of rounds, so output that keeps coming cannot
        // stretch it far beyond 30 seconds. A process that has ended also stops the loop.
        while (clock.elapsed() < 30000 && service.state() != QProcess::NotRunning) {
            service.waitForReadyRead(100);
            out += service.readAllStandardOutput();
            if (const auto m = re.match(QString::fromUtf8(out)); m.hasMatch())
                return m.captured(1);
        }
        qWarning() << "service did not start:" << out << service.readAllStandardError();
        return {};
    }

    static void stopAnother(QProcess &service)
    {
        // The same ending as stop(), for a process the caller owns.
        service.terminate();
        if (!service.waitForFinished(10000))
            service.kill();
    }

    // A connection of the test's own from a chosen loopback address (all of 127.0.0.0/8 reaches the service, and
    // the service bounds some things per client address), with the request written on it.
    std::unique_ptr<QTcpSocket> connectFrom(const QString &from, const QByteArray &request)
    {
        // Returns null when the source address cannot be bound or the connection does not come up
        // in ten seconds. The caller owns the socket, and the connection lasts as long as the
        // object does.
        auto socket = std::make_unique<QTcpSocket>();
        // Binding has to come before connecting, since it fixes the source address the service
        // sees and counts by.
        if (!socket->bind(QHostAddress(from)))
            return {};
        socket->connectToHost(QHostAddress::LocalHost, quint16(QUrl(m_base).port()));
        if (!socket->waitForConnected(10000))
            return {};
        // This puts the request in the socket's buffer; it goes out while a later call waits on
        // the socket.
        socket->write(request);
        return socket;
    }

    // What came back on such a connection within ten seconds: everything that came, once its head is complete or
    // the service closed the connection; status 0 when no head came.
    static Answer readAnswer(QTcpSocket &socket)
    {
        // Blocks without an event loop. On a connection that stays open it returns as soon as the
        // head is complete, so the body may be partial or empty then; a listener needs no more
        // than the status.
        QByteArray in;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            in += socket.readAll();
            // The blank line ends the head. A closed connection also ends the wait, as nothing
            // more can come.
            if (in.contains("\r\n\r\n") || socket.state() != QAbstractSocket::ConnectedState)
                break;
            socket.waitForReadyRead(100);
        }
        in += socket.readAll();
        Answer a;
        const qsizetype end = in.indexOf("\r\n\r\n");
        // Leaves status 0, which no expected status equals.
        if (end < 0)
            return a;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed() takes
        // off the headers. In the first line the status is the second word: "HTTP/1.1 429 Too Many
        // Requests" gives 429.
        const QList<QByteArray> lines = in.left(end).split('\n');
        a.status = lines.first().split(' ').value(1).toInt();
        // Lines without a name before the colon are passed over. Cutting at the first colon keeps
        // a value that has colons of its own, such as a URL, whole.
        for (const QByteArray &line : lines.mid(1))
            if (const qsizetype colon = line.indexOf(':'); colon > 0)
                a.headers[line.left(colon).trimmed().toLower()] = line.mid(colon + 1).trimmed();
        // Skips the four bytes of the blank line that was just found.
        a.body = in.mid(end + 4);
        if (a.headers.value("content-type").startsWith("application/json")) {
            boost::system::error_code ec;
            a.json = json::parse(std::string_view(a.body.constData(), size_t(a.body.size())), ec);
        }
        return a;
    }

    // One API request from a chosen loopback address, on a connection that closes after it.
    Answer requestFrom(const QString &from, const QByteArray &method, const QByteArray &path, const json::object &body)
    {
        // Serialized first because the header needs its length, counted in bytes of UTF-8 and not
        // in characters.
        const QByteArray payload = QByteArray::fromStdString(json::serialize(body));
        auto socket = connectFrom(from, method + " /api/v1" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                            "Accept-Language: fa\r\nContent-Type: application/json\r\nContent-Length: "
                                            + QByteArray::number(payload.size()) + "\r\n\r\n" + payload);
        if (!socket)
            return {};
        // The request asks for the connection to be closed, so its end marks the end of the
        // answer. Waiting for that first means readAnswer() gets the whole body and not just the
        // part that came with the head.
        socket->waitForDisconnected(10000);
        return readAnswer(*socket);
    }

    // A demo account's session, signed in once for the run.
    QMap<QByteArray, QString> m_demoSessions;
    // Every demo account used here has the same password. A refused sign-in is remembered as an
    // empty token, so a caller that needs the session checks for that.
    QString signIn(const QByteArray &email)
    {
        if (!m_demoSessions.contains(email)) {
            Answer login = request("POST", "/auth/login", json::object{{"email", email.constData()}, {"password", "demo12345"}});
            m_demoSessions[email] = login.status == 200 ? str(login.obj().at("token")) : QString();
        }
        return m_demoSessions[email];
    }

    // The first title of a kind, free or not, that has a trailer.
    json::object titleWhere(bool series, bool free)
    {
        // Looks at the first hundred titles and returns a copy. When none fits it returns an empty
        // object, which the caller can test with empty().
        for (const auto &t : page(series ? QStringLiteral("/series?per_page=100") : QStringLiteral("/movies?per_page=100")))
            if (t.at("is_free").as_bool() == free && t.contains("trailer_url"))
                return t;
        return {};
    }

    // The (type, id) pairs of a title list answer, in order.
    QStringList keysOf(const QString &path, const QString &token)
    {
        // Reads the titles with the client's own class, so the keys have the form the client uses,
        // such as "movie:12".
        Answer a = request("GET", path, {}, token);
        QStringList keys;
        // A refusal becomes a one-entry list like "status 401", so a failed comparison prints the
        // reason instead of an empty list.
        if (a.status != 200)
            return {QStringLiteral("status %1").arg(a.status)};
        for (const auto &v : a.obj().at("data").as_array())
            keys << lu::MediaItem::fromJson(v.as_object()).libraryKey();
        return keys;
    }

    // For request bodies written by hand in the data tables, where the exact spelling matters: 1,
    // 1.0 and "1" are three different values. Malformed text throws.
    static json::object parseObject(const QByteArray &text)
    {
        return json::parse(std::string_view(text.constData(), size_t(text.size()))).as_object();
    }

    // Asks as a visitor in Persian and copies the objects, so they outlive the answer. A refused
    // request and an empty page both give an empty list, so this cannot prove that a request was
    // accepted.
    QList<json::object> page(const QString &path)
    {
        Answer a = get(path);
        QList<json::object> out;
        if (a.status == 200)
            for (const auto &v : a.obj().at("data").as_array())
                out.push_back(v.as_object());
        return out;
    }

    Answer getRange(const QString &url, const QByteArray &range)
    {
        // The braces matter: with parentheses this line would declare a function instead of a
        // request.
        QNetworkRequest req{QUrl(url)};
        // The header is sent just as given, so callers can ask for ranges that are impossible or
        // far too many. Any JSON body stays unparsed here.
        req.setRawHeader("Range", range);
        QNetworkReply *r = m_net.get(req);
        QEventLoop loop;
        connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        Answer a;
        a.status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.body = r->readAll();
        for (const auto &pair : r->rawHeaderPairs())
            a.headers[pair.first.toLower()] = pair.second;
        r->deleteLater();
        return a;
    }

    // What a browser does with one of the gateway's buttons: post the form, and report where it is sent next.
    Answer submitForm(const QString &action)
    {
        // The action is resolved against the service's address, so a relative one works as it
        // would in a browser.
        QNetworkRequest req(QUrl(m_base).resolved(QUrl(action)));
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        // Qt 6 follows redirects unless told otherwise. The redirect here leads to a link of the
        // client's own scheme, so it must be kept and not followed.
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // The form has no fields, hence the empty body.
        QNetworkReply *reply = m_net.post(req, QByteArray());
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        Answer a;
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Empty when the answer carries no Location.
        a.headers["location"] = reply->rawHeader("Location");
        reply->deleteLater();
        return a;
    }

    // Starts a payment for a plan and presses one of the gateway page's buttons; answers the link it returns to.
    QString payThroughGateway(const QString &token, const char *plan, const char *button, qint64 *paymentId = nullptr)
    {
        // Walks the whole way: start the payment, open the gateway page, find the buttons, press
        // one. Each step that goes wrong returns a short text naming it, so the caller's
        // comparison with the expected link shows where it stopped.
        Answer intent = request("POST", "/payments/initiate", json::object{{"plan_slug", plan}}, token);
        if (intent.status != 200)
            return QStringLiteral("initiate %1").arg(intent.status);
        // Stored before the gateway is opened, so the caller has the number even when a later step
        // fails.
        if (paymentId)
            *paymentId = intent.obj().at("payment_id").as_int64();
        const QString url = str(intent.obj().at("redirect_url"));
        // The page must belong to the service under test; a foreign address is reported and never
        // opened.
        if (!url.startsWith(m_base + QStringLiteral("/gateway/")))
            return QStringLiteral("gateway elsewhere: ") + url;
        // No token is sent: the page has to open in a browser that knows nothing of the client's
        // session.
        Answer page = request("GET", url);
        if (page.status != 200 || !page.headers.value("content-type").startsWith("text/html"))
            return QStringLiteral("gateway page %1").arg(page.status);
        // Captures the address of each form and the label of its button. The page has to keep this
        // order of attributes and elements to be understood here.
        static const QRegularExpression form(QStringLiteral("<form method=\"post\" action=\"([^\"]+)\"><button[^>]*>([^<]+)</button>"));
        QMap<QString, QString> actions;
        for (auto it = form.globalMatch(QString::fromUtf8(page.body)); it.hasNext();) {
            auto m = it.next();
            actions[m.captured(2).toLower()] = m.captured(1);
        }
        // QMap gives its keys sorted, so this asks for exactly the two buttons whatever their
        // order on the page.
        if (actions.keys() != QStringList{QStringLiteral("cancel"), QStringLiteral("pay")})
            return QStringLiteral("buttons: ") + actions.keys().join(u',');
        // The button must be "pay" or "cancel"; another word would find an empty address.
        Answer done = submitForm(actions.value(QString::fromLatin1(button)));
        if (done.status != 303)
            return QStringLiteral("form %1").arg(done.status);
        // Kept after a complete run only, so the addresses belong to a payment that has been
        // settled.
        m_lastGatewayActions = actions;
        return QString::fromUtf8(done.headers.value("location"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // When a check in this slot fails, Qt Test runs none of the other tests.
        QVERIFY(m_data.isValid());
        QVERIFY(start());
    }

    // Stops whichever process is running at the end, which after a full run is the one
    // zzTokensExpire() started.
    void cleanupTestCase() { stop(); }

    // With the full set, the episode-length clip is made before the service listens (the short clips are already
    // there): the first answer for the first episode is the whole forty minutes, and nothing partial is left.
    void everyClipPlaysOnceListening()
    {
        // Folders of its own, so the clips made here do not mix with the ones the shared service
        // uses.
        QTemporaryDir data;
        QTemporaryDir media;
        for (int i = 1; i <= 3; ++i) {
            QFile clip(media.filePath(QStringLiteral("clip-%1.mp4").arg(i)));
            // A short known text takes the place of each clip, so a served body shows at once
            // whether it came from one of these files.
            QVERIFY(clip.open(QIODevice::WriteOnly) && clip.write("stand-in clip") > 0);
            QVERIFY(QDir().mkpath(media.filePath(QStringLiteral("channels/%1").arg(i))));
            QFile list(media.filePath(QStringLiteral("channels/%1/segments.m3u8").arg(i)));
            // Opening for writing is enough to create the list, which stays empty.
            QVERIFY(list.open(QIODevice::WriteOnly));
        }
        QProcess service;
        service.start(qEnvironmentVariable("LUMORA_DEMO_SERVICE", QStringLiteral(DEMO_SERVICE_BINARY)),
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"), data.path(),
                       QStringLiteral("--media-dir"), media.path()});
        QByteArray out;
        static const QRegularExpression re(QStringLiteral(R"(listening on (http://127\.0\.0\.1:\d+)/api/v1)"));
        QString base;
        QElapsedTimer clock;
        clock.start();
        // Until the line is complete there is no match and captured(1) is empty, so base itself
        // tells the loop whether to go on.
        while (base.isEmpty() && clock.elapsed() < 15000 && service.state() != QProcess::NotRunning) {
            service.waitForReadyRead(100);
            out += service.readAllStandardOutput();
            base = re.match(QString::fromUtf8(out)).captured(1);
        }
        QVERIFY2(!base.isEmpty(), out.constData());

        // As a subscriber sees them: the episode-length clip is the one episode that is not a stand-in.
        Answer login = request("POST", base + QStringLiteral("/api/v1/auth/login"),
                               json::object{{"email", "demo@lumora.local"}, {"password", "demo12345"}});
        // This service is not the one at m_base, so the requests here use full addresses, which
        // request() takes as they are.
        QCOMPARE(login.status, 200);
        const QString token = str(login.obj().at("token"));
        // Returns the array by value, since the answer it is taken from ends with the lambda.
        const auto titles = [&](const char *kind) {
            return request("GET", base + QStringLiteral("/api/v1/%1?per_page=100").arg(QLatin1String(kind)), {}, token).obj().at("data").as_array();
        };
        // Declared outside the loops, because its body is probed after them.
        Answer episode;
        for (const auto &series : titles("series")) {
            const auto full = request("GET", base + QStringLiteral("/api/v1/series/") + str(series.at("slug")), {}, token);
            for (const auto &e : full.obj().at("data").at("episodes").as_array()) {
                // Sent without a token: the address from the record has to be enough.
                episode = request("GET", str(e.at("video_url")));
                QCOMPARE(episode.status, 200);
                if (episode.body != "stand-in clip")
                    break;
            }
            if (episode.body != "stand-in clip")
                break;
        }
        Answer movie = request("GET", str(titles("movies").at(0).at("video_url")));
        QCOMPARE(movie.status, 200);
        QCOMPARE(movie.body, QByteArray("stand-in clip"));
        service.terminate();
        // The process has to be gone before its media folder is listed below.
        QVERIFY(service.waitForFinished(10000));

        // What was served is a playable forty-minute file.
        QTemporaryFile served;
        // Opening gives the file its name; close() then writes out what is buffered and leaves the
        // file in place for the probe until the object goes.
        QVERIFY(served.open());
        served.write(episode.body);
        served.close();
        QProcess probe;
        // Needs ffprobe on the search path. It prints one line per stream type and one for the
        // duration.
        probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                                QStringLiteral("format=duration:stream=codec_type"), QStringLiteral("-of"),
                                                QStringLiteral("default=nw=1"), served.fileName()});
        QVERIFY(probe.waitForFinished(30000));
        const QString facts = QString::fromUtf8(probe.readAllStandardOutput());
        QVERIFY2(facts.contains(QStringLiteral("codec_type=video")) && facts.contains(QStringLiteral("codec_type=audio")),
                 qPrintable(facts));
        static const QRegularExpression durationRe(QStringLiteral(R"(duration=([\d.]+))"));
        const double seconds = durationRe.match(facts).captured(1).toDouble();
        // Forty minutes are 2400 seconds. A few seconds either way are allowed, so 2403 passes and
        // 2406 does not.
        QVERIFY2(std::abs(seconds - 2400) < 5, qPrintable(facts));
        const QStringList left = QDir(media.path()).entryList(QDir::Files);
        // Both endings mark files that belong to work in progress, so none may remain once the
        // service has listened and stopped.
        QVERIFY2(left.filter(QStringLiteral(".part")).isEmpty() && left.filter(QStringLiteral(".list")).isEmpty(),
                 qPrintable(left.join(u' ')));
    }

    void homeHasFeaturedAndEveryRail()
    {
        // Asks as a visitor, which is why no item may carry a watching position.
        Answer home = get("/home");
        QCOMPARE(home.status, 200);
        const auto &o = home.obj();
        QVERIFY(o.at("featured").is_object());
        QVERIFY(o.at("featured").at("id").is_int64());
        // A set, so neither the order of the rails nor a repeated key matters for the comparison
        // below.
        QSet<QString> keys;
        for (const auto &rail : o.at("rails").as_array()) {
            keys.insert(str(rail.at("key")));
            QVERIFY(!str(rail.at("title")).isEmpty());
            QVERIFY(!rail.at("items").as_array().empty());
            for (const auto &item : rail.at("items").as_array())
                QVERIFY2(!item.as_object().contains("progress"), "progress must be absent for anonymous requests");
        }
        const QSet<QString> known{"recent_updates", "trending_movies", "trending_series", "new_movies", "top_rated", "popular_series"};
        QVERIFY(keys.contains(known));
        // All six known keys were found, so a larger set holds at least one that is not among
        // them.
        QVERIFY2(keys.size() > known.size(), "an unknown rail key is expected too");
    }

    void pagesAreFullAndDistinct()
    {
        // Walks the movie pages as a scrolling client would and remembers each id. Going through
        // the whole catalogue shows that pages neither overlap nor come up short.
        QSet<qint64> seen;
        int pages = 0, last = 0;
        // The limit keeps a service that repeats itself from holding the loop forever; it allows
        // 19 pages, or 399 titles.
        for (int p = 1; p < 20; ++p) {
            auto items = page(QStringLiteral("/movies?page=%1&per_page=21").arg(p));
            last = int(items.size());
            if (items.isEmpty())
                break;
            ++pages;
            // The whole page is compared with the earlier ones before any of it is remembered, so
            // a hit means a title shown on another page.
            for (const auto &item : items)
                QVERIFY2(!seen.contains(item.at("id").as_int64()), "a title appeared on two pages");
            for (const auto &item : items)
                seen.insert(item.at("id").as_int64());
            // A short page can only be the last one. A page longer than asked falls through to the
            // comparison below and fails.
            if (items.size() < 21)
                break;
            QCOMPARE(items.size(), 21);
        }
        QVERIFY(seen.size() >= 150);
        // Follows from the count: 150 titles at 21 a page fill seven pages and leave three titles
        // for an eighth.
        QVERIFY(pages >= 8);
        // Shows that the loop met the end of the list and did not just run into its own limit. It
        // is 0 when the titles fill their pages exactly.
        QVERIFY(last < 21);
        QVERIFY(page(QStringLiteral("/movies?page=99&per_page=21")).isEmpty());
        // The page number is 2 to the power of 62, so multiplying it by the page size leaves the
        // 64-bit range. The answer must be an empty page, not one reached through a wrapped
        // offset.
        QVERIFY(page(QStringLiteral("/movies?page=4611686018427387904&per_page=100")).isEmpty());
        QVERIFY(page(QStringLiteral("/series?page=1&per_page=21")).size() == 21);
        QVERIFY(page(QStringLiteral("/series?page=1&per_page=100")).size() >= 40);
    }

    void sortsAndFilters_data()
    {
        QTest::addColumn<QString>("query");
        // A small code that the test takes apart: an ending "-desc" asks for falling order, and a
        // prefix up to the colon names the field to compare with what follows it.
        QTest::addColumn<QString>("check");
        QTest::newRow("rating") << "sort=rating" << "rating-desc";
        QTest::newRow("year") << "sort=year" << "year-desc";
        QTest::newRow("updated") << "sort=updated" << "updated-desc";
        // An empty query must sort by year as well.
        QTest::newRow("newest default") << "" << "year-desc";
        QTest::newRow("genre") << "genre=drama" << "genre:drama";
        QTest::newRow("category") << "category=classics" << "category:classics";
        QTest::newRow("years") << "year_min=2015&year_max=2020" << "years:2015-2020";
        // Escaped by hand, because request() parses its paths strictly.
        QTest::newRow("search persian") << "q=" + QString::fromUtf8(QUrl::toPercentEncoding(QStringLiteral("شب"))) << "q:شب";
        QTest::newRow("search english") << "q=night" << "q:Night";
        // Verifies the genre alone; the order and the lower year of the query are not looked at.
        QTest::newRow("combined") << "genre=drama&sort=rating&year_min=2010" << "genre:drama";
    }

    void sortsAndFilters()
    {
        QFETCH(QString, query);
        QFETCH(QString, check);
        for (const char *kind : {"/movies", "/series"}) {
            // Titles come in the language of the request, so the English search has to read
            // English titles and the other rows Persian ones.
            const QByteArray lang = check == "q:Night" ? "en" : "fa";
            Answer a = get(QStringLiteral("%1?%2&page=1&per_page=100").arg(QLatin1String(kind), query), lang);
            QCOMPARE(a.status, 200);
            const auto &items = a.obj().at("data").as_array();
            // A filter that finds nothing would pass each check below unseen, so movies must have
            // a match. For series an empty result is allowed.
            if (!check.contains(u"desc"))
                QVERIFY2(!items.empty() || QLatin1String(kind) == "/series", qPrintable(query));
            for (size_t i = 0; i < items.size(); ++i) {
                const auto &it = items[i].as_object();
                // Wants a number with a fraction part: 8.0 passes and a bare 8, which parses as an
                // integer, does not.
                QVERIFY(it.at("rating").is_double());
                // Compares each title with the one before it. Equal neighbours are in order, and
                // the first title has nothing to be compared with.
                if (i > 0 && check.endsWith(u"desc")) {
                    const auto &prev = items[i - 1].as_object();
                    if (check == "rating-desc")
                        QVERIFY(prev.at("rating").as_double() >= it.at("rating").as_double());
                    else if (check == "year-desc")
                        QVERIFY(prev.at("year").as_int64() >= it.at("year").as_int64());
                    else
                        QVERIFY(str(prev.at("updated_at")) >= str(it.at("updated_at")));
                } else if (check.startsWith(u"genre:")) {
                    bool has = false;
                    // One matching genre is enough, since a title can have several. mid(6) drops
                    // the six characters of "genre:".
                    for (const auto &g : it.at("genres").as_array())
                        has |= str(g.at("slug")) == check.mid(6);
                    QVERIFY(has);
                } else if (check.startsWith(u"category:")) {
                    // Nine characters make up "category:", and the rest is the slug that was asked
                    // for.
                    QCOMPARE(str(it.at("category").at("slug")), check.mid(9));
                } else if (check.startsWith(u"years:")) {
                    QVERIFY(it.at("year").as_int64() >= 2015 && it.at("year").as_int64() <= 2020);
                } else if (check.startsWith(u"q:")) {
                    QVERIFY2(str(it.at("title")).contains(check.mid(2), Qt::CaseInsensitive), qPrintable(str(it.at("title"))));
                }
            }
        }
    }

    void badQueriesAre422()
    {
        // Pages count from one, so 0 is refused, and "19x" must not be read as 19. An oversized
        // page and an unknown order are refused too, not quietly replaced by a default.
        for (const char *q : {"page=0", "page=abc", "per_page=1000", "sort=bogus", "year_min=19x"}) {
            Answer a = get(QStringLiteral("/movies?") + QLatin1String(q));
            QCOMPARE(a.status, 422);
            QVERIFY(a.obj().at("errors").is_object());
            // Each field in the errors leads to a list of messages, and the first one must hold at
            // least one.
            QVERIFY(!a.obj().at("errors").as_object().begin()->value().as_array().empty());
        }
    }

    void fullMovieSeriesActorAndLists()
    {
        auto movies = page("/movies?per_page=5");
        QVERIFY(!movies.isEmpty());
        Answer movie = get("/movies/" + str(movies[0].at("slug")));
        QCOMPARE(movie.status, 200);
        // A reference into the answer above, which therefore has to stay in a variable of its own
        // for the rest of the test.
        const auto &m = movie.obj().at("data").as_object();
        QCOMPARE(str(m.at("type")), QStringLiteral("movie"));
        QVERIFY(m.at("duration").is_int64() && m.at("year").is_int64());
        QVERIFY(!m.at("cast").as_array().empty());
        QVERIFY(!m.at("subtitles").as_array().empty());
        QVERIFY(m.at("recommendations").at("percent").is_int64());
        // Absent and not null for a visitor: readers of the record test for the key.
        QVERIFY(!m.contains("progress"));

        auto series = page("/series?per_page=5");
        Answer full = get("/series/" + str(series[0].at("slug")));
        QCOMPARE(full.status, 200);
        const auto &s = full.obj().at("data").as_object();
        const auto &episodes = s.at("episodes").as_array();
        QVERIFY(episodes.size() >= 6);
        int withIntro = 0;
        for (const auto &e : episodes) {
            QVERIFY(e.at("id").is_int64() && e.at("season").is_int64() && e.at("episode_number").is_int64());
            QVERIFY(str(e.at("still_url")).startsWith(m_base + "/media/"));
            // Adds 1 for an episode with the key and 0 for one without.
            withIntro += e.as_object().contains("intro_end");
        }
        // More than half of the episodes: out of six, at least four.
        QVERIFY(withIntro * 2 > int(episodes.size()));

        Answer related = get("/series/" + str(s.at("slug")) + "/related");
        QCOMPARE(related.status, 200);
        // Suggestions for a series are series as well.
        for (const auto &r : related.obj().at("data").as_array())
            QCOMPARE(str(r.at("type")), QStringLiteral("series"));

        // Follows the cast list to the person and back, so the two directions have to agree on the
        // title.
        const qint64 actorId = m.at("cast").as_array()[0].at("id").as_int64();
        Answer actor = get(QStringLiteral("/actors/%1").arg(actorId));
        QCOMPARE(actor.status, 200);
        QVERIFY(!str(actor.obj().at("actor").at("bio")).isEmpty());
        bool listed = false;
        for (const auto &t : actor.obj().at("titles").as_array())
            listed |= t.at("id") == m.at("id") && t.at("type") == m.at("type");
        QVERIFY2(listed, "the filmography lists the title the actor is cast in");

        // Language follows Accept-Language.
        Answer en = get("/movies/" + str(m.at("slug")), "en");
        QVERIFY(str(en.obj().at("data").at("title")) != str(m.at("title")));
        // Letters, apostrophes and spaces only, so a Persian title sent in place of the English
        // one fails here.
        QVERIFY(str(en.obj().at("data").at("title")).contains(QRegularExpression(QStringLiteral("^[A-Za-z' ]+$"))));

        Answer genres = get("/genres");
        QVERIFY(genres.obj().at("data").as_array().size() >= 8);
        for (const auto &g : genres.obj().at("data").as_array())
            QVERIFY(str(g.at("color")).contains(QRegularExpression(QStringLiteral("^#[0-9A-Fa-f]{6}$"))));
        Answer categories = get("/categories");
        for (const auto &c : categories.obj().at("data").as_array())
            QVERIFY(!str(c.at("description")).isEmpty());
        Answer byGenre = get("/genres/drama");
        QVERIFY(!byGenre.obj().at("movies").as_array().empty());
        // The list may be empty but must be there, while the movies of this genre must not be
        // empty.
        QVERIFY(byGenre.obj().at("series").is_array());

        Answer tv = get("/tv");
        QVERIFY(!tv.obj().at("data").as_array().empty());
        for (const auto &c : tv.obj().at("data").as_array())
            QVERIFY(c.at("id").is_int64() && c.at("logo_url").is_string() && c.at("stream_url").is_string());
    }

    void unknownThingsAre404Json()
    {
        // The last two paths are escapes for ".." and for a slash inside a name. They have to be
        // looked up as plain names that do not exist, not taken as steps in a path.
        for (const char *path : {"/movies/no-such-title", "/series/no-such-title/related", "/genres/none",
                                 "/actors/999999", "/actors/abc", "/nothing/here", "/movies/%2E%2E", "/movies/a%2Fb"}) {
            Answer a = get(QLatin1String(path));
            QCOMPARE(a.status, 404);
            // Even for a path that no route knows, the body has to be JSON with a message the
            // client can show.
            QVERIFY2(a.obj().at("message").is_string(), path);
        }
    }

    void imagesAreRealWithCacheHeaders_data()
    {
        // Qt Test calls this after initTestCase(), so the rows can be filled with addresses from
        // the running service.
        QTest::addColumn<QString>("url");
        QTest::addColumn<double>("aspect");
        QTest::addColumn<QByteArray>("type");
        // The record is copied, as the answers it comes from are gone after the statement.
        auto movie = get("/movies/" + str(page("/movies?per_page=1")[0].at("slug"))).obj().at("data").as_object();
        auto series = get("/series/" + str(page("/series?per_page=1")[0].at("slug"))).obj().at("data").as_object();
        QTest::newRow("poster") << str(movie.at("poster_url")) << 2.0 / 3.0 << QByteArray("image/jpeg");
        QTest::newRow("backdrop") << str(movie.at("backdrop_url")) << 16.0 / 9.0 << QByteArray("image/jpeg");
        QTest::newRow("still") << str(series.at("episodes").as_array()[0].at("still_url")) << 16.0 / 9.0 << QByteArray("image/jpeg");
        QTest::newRow("photo") << str(movie.at("cast").as_array()[0].at("photo_url")) << 3.0 / 4.0 << QByteArray("image/jpeg");
        QTest::newRow("logo") << str(get("/tv").obj().at("data").as_array()[0].at("logo_url")) << 1.0 << QByteArray("image/png");
    }

    void imagesAreRealWithCacheHeaders()
    {
        QFETCH(QString, url);
        QFETCH(double, aspect);
        QFETCH(QByteArray, type);
        QVERIFY(url.startsWith(m_base + "/media/"));
        Answer a = request("GET", url);
        QCOMPARE(a.status, 200);
        QCOMPARE(a.headers.value("content-type"), type);
        QVERIFY(a.headers.value("cache-control").contains("max-age"));
        QVERIFY(!a.headers.value("etag").isEmpty());
        QImage image = QImage::fromData(a.body);
        QVERIFY(!image.isNull());
        // The expected shape is a ratio of width to height, so the pictures may change size
        // without touching the table.
        QVERIFY(qAbs(double(image.width()) / image.height() - aspect) < 0.01);
        // Not a blank field: many distinct colours.
        QSet<QRgb> colours;
        // Looks at about 80 points per row: a picture 800 pixels wide is read in steps of 10. The
        // lower bound of 2 keeps small pictures from being read at each pixel.
        const int step = qMax(2, image.width() / 80);
        for (int y = 0; y < image.height(); y += step)
            for (int x = 0; x < image.width(); x += step)
                colours.insert(image.pixel(x, y));
        // Counts the colours among the points read. A flat or two-coloured placeholder stays far
        // below the limit.
        QVERIFY(colours.size() > 200);
        // Sends the tag back to the same address, so an unchanged picture costs no second
        // transfer.
        Answer again = request("GET", url, {}, {}, "fa", a.headers.value("etag"));
        QCOMPARE(again.status, 304);
    }

    void postersDifferPerTitle()
    {
        // Compares the tags as well: two pictures sharing a tag would each be taken for the
        // other's unchanged copy only if addresses were ignored, but a tag made from the content
        // has to differ here.
        auto items = page("/movies?per_page=2");
        Answer a = request("GET", str(items[0].at("poster_url")));
        Answer b = request("GET", str(items[1].at("poster_url")));
        QVERIFY(a.body != b.body);
        QVERIFY(a.headers.value("etag") != b.headers.value("etag"));
    }

    // One id, one name, one stored file: other spellings of the number are not pictures.
    void imageNamesHaveOneSpelling()
    {
        // Takes an id that exists, so the plain spelling answers 200 and the refusals below are
        // about the spelling alone.
        const qint64 id = page("/movies?per_page=1")[0].at("id").as_int64();
        QCOMPARE(request("GET", m_base + QStringLiteral("/media/posters/movie-%1.jpg").arg(id)).status, 200);
        // The third entry is already filled in and arg() leaves it as it is. It is the id plus 2
        // to the power of 32, 4294967297 for id 1, which shrinks to the same id when read into 32
        // bits.
        for (const QString &spelling : {QStringLiteral("0%1"), QStringLiteral("0000%1"), QStringLiteral("%1").arg(id + (qint64(1) << 32))})
            QCOMPARE(request("GET", m_base + QStringLiteral("/media/posters/movie-%1.jpg").arg(spelling.arg(id))).status, 404);
        QCOMPARE(request("GET", m_base + QStringLiteral("/media/actors/0%1.jpg").arg(1)).status, 404);
        // The pattern finds any stored movie poster whose name ends in the id, so a padded copy
        // would be listed too. A test before this one must not fetch the poster of another movie
        // whose id ends in the same digits.
        const QStringList stored = QDir(m_data.path() + QStringLiteral("/images/42"))
                                       .entryList({QStringLiteral("posters-movie-*%1.jpg").arg(id)}, QDir::Files);
        QCOMPARE(stored, QStringList{QStringLiteral("posters-movie-%1.jpg").arg(id)});
    }

    void accountLifecycle()
    {
        // zBlockedAccount() and zzTokensExpire() sign in with this address and the last password
        // set here, so keep both in step with them.
        const QString email = QStringLiteral("lifecycle@example.com");
        QString token = registerAndVerify(email, QStringLiteral("first-pass1"));
        QVERIFY(!token.isEmpty());

        Answer me = request("GET", "/auth/me", {}, token);
        QCOMPARE(me.status, 200);
        QCOMPARE(str(me.obj().at("user").at("email")), email);
        QVERIFY(me.obj().at("user").at("id").is_int64());
        QCOMPARE(me.obj().at("user").at("is_subscribed").as_bool(), false);

        // Profile: a wrong current password is refused; a right one changes it.
        Answer wrong = request("PATCH", "/auth/profile",
                               json::object{{"name", "Renamed"}, {"phone", "+98 912 000 0000"}, {"current_password", "nope-nope"},
                                            {"password", "second-pass2"}, {"password_confirmation", "second-pass2"}},
                               token);
        QCOMPARE(wrong.status, 422);
        // The form can mark the field only if the error is filed under its name.
        QVERIFY(wrong.obj().at("errors").as_object().contains("current_password"));
        // Another session of the account ends with the password change; the one that changed it goes on.
        Answer elsewhere = request("POST", "/auth/login", json::object{{"email", email.toStdString()}, {"password", "first-pass1"}});
        // Signed in before the change, so there is a second session to end.
        QCOMPARE(elsewhere.status, 200);
        Answer changed = request("PATCH", "/auth/profile",
                                 json::object{{"name", "Renamed"}, {"phone", ""}, {"current_password", "first-pass1"},
                                              {"password", "second-pass2"}, {"password_confirmation", "second-pass2"}},
                                 token);
        QCOMPARE(changed.status, 200);
        // A changed password ends the sessions held elsewhere, while the one that sent the change
        // stays usable, as the next line checks.
        QCOMPARE(request("GET", "/auth/me", {}, str(elsewhere.obj().at("token"))).status, 401);
        QCOMPARE(request("GET", "/auth/me", {}, token).status, 200);
        QCOMPARE(str(changed.obj().at("user").at("name")), QStringLiteral("Renamed"));
        // An empty phone number is how the form clears it, and it has to come back as null.
        QVERIFY(changed.obj().at("user").at("phone").is_null());

        // The old password is refused like a wrong one, with 422. The 401 is kept for requests
        // whose token is not accepted.
        QCOMPARE(request("POST", "/auth/login", json::object{{"email", email.toStdString()}, {"password", "first-pass1"}}).status, 422);
        Answer login = request("POST", "/auth/login", json::object{{"email", email.toStdString()}, {"password", "second-pass2"}});
        QCOMPARE(login.status, 200);
        QVERIFY(login.obj().at("token").is_string());

        QCOMPARE(request("POST", "/auth/logout", {}, token).status, 200);
        QCOMPARE(request("GET", "/auth/me", {}, token).status, 401);
        // Signing out ends the one session whose token was sent; the later sign-in goes on.
        QCOMPARE(request("GET", "/auth/me", {}, str(login.obj().at("token"))).status, 200);

        // Forgot and reset: the old password stops working, the new one signs in.
        QCOMPARE(request("POST", "/auth/forgot-password", json::object{{"email", email.toStdString()}}).status, 200);
        Answer reset = request("POST", "/auth/reset-password",
                               json::object{{"email", email.toStdString()}, {"code", readCode(email).toStdString()},
                                            {"password", "third-pass3"}, {"password_confirmation", "third-pass3"}});
        QCOMPARE(reset.status, 200);
        // A reset ends the existing sessions, without an exception for any of them.
        QCOMPARE(request("GET", "/auth/me", {}, str(login.obj().at("token"))).status, 401);
        QCOMPARE(request("POST", "/auth/login", json::object{{"email", email.toStdString()}, {"password", "third-pass3"}}).status, 200);

        // Passwords are never stored in clear.
        QFile db(m_data.path() + "/state.db");
        QVERIFY(db.open(QIODevice::ReadOnly));
        // Reads the raw bytes of the database, so it does not matter in which table or column the
        // text might have landed.
        QVERIFY(!db.readAll().contains("third-pass3"));
    }

    // Neither a password nor a token is kept in clear: not in the database file, not in its write-ahead log.
    // What is kept of a token is its digest, which the files must hold (so the right files are being read).
    void secretsAreNeverStoredInClear()
    {
        // An address used nowhere else, with a password unlikely to be found by chance in the
        // stored bytes.
        const QString email = QStringLiteral("vault@example.com");
        const QByteArray password = "vault-Secret-9817";
        const QString first = registerAndVerify(email, QString::fromLatin1(password));
        QVERIFY(!first.isEmpty());
        Answer login = request("POST", "/auth/login", json::object{{"email", email.toStdString()}, {"password", password.constData()}});
        QCOMPARE(login.status, 200);
        // Two tokens are looked for, one from the confirmation and one from the sign-in, as they
        // are issued at different places.
        const QByteArray second = str(login.obj().at("token")).toLatin1();
        QByteArray stored;
        // Recent writes can still be in the write-ahead log and not yet in the main file, so both
        // are read. A file that is missing is passed over.
        for (const char *name : {"/state.db", "/state.db-wal"}) {
            QFile f(m_data.path() + QLatin1String(name));
            if (f.open(QIODevice::ReadOnly))
                stored += f.readAll();
        }
        // Without this an unreadable folder would give no bytes at all, and the searches for what
        // must be absent would pass.
        QVERIFY(stored.size() > 4096);
        QVERIFY(!stored.contains(password));
        for (const QByteArray &token : {first.toLatin1(), second}) {
            QVERIFY(!stored.contains(token));
            // The digest is compared in lower-case hexadecimal, the form toHex() produces.
            QVERIFY(stored.contains(QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex()));
        }
    }

    void demoAccountIsSubscribed()
    {
        Answer login = request("POST", "/auth/login", json::object{{"email", "demo@lumora.local"}, {"password", "demo12345"}});
        QCOMPARE(login.status, 200);
        const auto &user = login.obj().at("user").as_object();
        QCOMPARE(user.at("is_subscribed").as_bool(), true);
        QCOMPARE(user.at("subscription").at("is_active").as_bool(), true);
        // The seeded subscription ends on a date, so the field is a text here and not null.
        QVERIFY(user.at("subscription").at("ends_at").is_string());
    }

    void errorShapes()
    {
        // 401 on /auth/me and /me paths without a usable token.
        for (const char *path : {"/auth/me", "/me/favorites", "/me/progress"}) {
            // Having no token and having an unknown one are answered alike.
            QCOMPARE(request("GET", QLatin1String(path)).status, 401);
            QCOMPARE(request("GET", QLatin1String(path), {}, "not-a-token").status, 401);
        }
        // 422 names each failing field.
        Answer bad = request("POST", "/auth/register",
                             json::object{{"name", ""}, {"email", "not-an-email"}, {"password", "short"}, {"password_confirmation", "other"}});
        QCOMPARE(bad.status, 422);
        // All three faults are in one request and all must be named in one answer, so a form can
        // mark them together.
        for (const char *field : {"name", "email", "password"})
            QVERIFY2(bad.obj().at("errors").as_object().contains(field), field);
        QVERIFY(bad.obj().at("message").is_string());
        // Malformed bodies are validation failures, not crashes.
        QCOMPARE(request("POST", "/auth/login", json::object{{"email", 5}, {"password", json::array{}}}).status, 422);
        // Sent directly, because request() serializes an object and cannot produce broken JSON.
        QNetworkRequest raw(QUrl(m_base + "/api/v1/auth/login"));
        raw.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *r = m_net.post(raw, "{not json");
        QEventLoop loop;
        connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // A body that does not parse counts as a failed validation, the same status as a wrong
        // field.
        QCOMPARE(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 422);
        r->deleteLater();

        // Unverified sign-in asks for the code; hammering resend is 429.
        const QString email = QStringLiteral("pending@example.com");
        // Registered and deliberately not confirmed.
        QCOMPARE(request("POST", "/auth/register",
                         json::object{{"name", "P"}, {"email", email.toStdString()}, {"password", "pending-1"}, {"password_confirmation", "pending-1"}})
                     .status,
                 201);
        Answer unverified = request("POST", "/auth/login", json::object{{"email", email.toStdString()}, {"password", "pending-1"}});
        QCOMPARE(unverified.status, 403);
        // These two fields let the client go on to the code entry without asking for the address
        // again.
        QCOMPARE(unverified.obj().at("needs_verification").as_bool(), true);
        QCOMPARE(str(unverified.obj().at("email")), email);
        int last = 0;
        // Only the last status is kept: the test does not fix at which of the four requests the
        // limit sets in.
        for (int i = 0; i < 4; ++i)
            last = request("POST", "/auth/resend", json::object{{"email", email.toStdString()}}).status;
        QCOMPARE(last, 429);
        // Seven characters and a letter: wrong in its form, so it can never be the right code by
        // chance.
        QCOMPARE(request("POST", "/auth/verify", json::object{{"email", email.toStdString()}, {"code", "000000x"}}).status, 422);
    }

    void wrongCodesAreLimited_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("verification") << false;
        QTest::newRow("password reset") << true;
    }

    // A six-digit code must not be guessable: after a few wrong ones the address waits, even with the right one.
    void wrongCodesAreLimited()
    {
        QFETCH(bool, reset);
        // One address per row, because the wait set off by the first row would otherwise reach
        // into the second.
        const QString email = reset ? QStringLiteral("guess-reset@example.com") : QStringLiteral("guess-verify@example.com");
        QCOMPARE(request("POST", "/auth/register",
                         json::object{{"name", "G"}, {"email", email.toStdString()}, {"password", "guess-pass1"}, {"password_confirmation", "guess-pass1"}})
                     .status,
                 201);
        if (reset) {
            // A password can be reset for a confirmed account. The reset code is written to the
            // same file as the first one, so readCode() below has to run after this request.
            QCOMPARE(request("POST", "/auth/verify", json::object{{"email", email.toStdString()}, {"code", readCode(email).toStdString()}}).status, 200);
            QCOMPARE(request("POST", "/auth/forgot-password", json::object{{"email", email.toStdString()}}).status, 200);
        }
        const QString right = readCode(email);
        QVERIFY(!right.isEmpty());
        auto attempt = [&](const QString &code) {
            json::object body{{"email", email.toStdString()}, {"code", code.toStdString()}};
            // A reset needs the new password as well. Without it the 422 would come from the
            // missing fields and say nothing about the code.
            if (reset) {
                body["password"] = "guess-pass2";
                body["password_confirmation"] = "guess-pass2";
            }
            return request("POST", reset ? "/auth/reset-password" : "/auth/verify", body);
        };
        // Makes sure that the wrong code really is wrong, even if the right one happens to be all
        // zeros.
        const QString wrong = right == u"000000" ? QStringLiteral("000001") : QStringLiteral("000000");
        // Five wrong codes are answered as wrong. The sixth attempt carries the right one and
        // still has to wait, so guessing on cannot succeed.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(attempt(wrong).status, 422);
        Answer limited = attempt(right);
        QCOMPARE(limited.status, 429);
        QVERIFY(limited.headers.value("retry-after").toInt() > 0);
        QVERIFY(limited.obj().at("message").is_string());
    }

    // Sign-in guesses are limited per address and per client, and an unknown address is answered as a known one:
    // the same text, after the same hashing. Forgot-password does not tell them apart either. Each part comes from
    // loopback addresses of its own, so the rest of the run signs in undisturbed.
    void signInGuessesAreLimited()
    {
        // Copies of limits that the service sets for itself; when they change there, these have to
        // follow.
        constexpr int kPerAddress = 5, kPerClient = 20; // the service's bounds
        // Goes through requestFrom(), since the failures are counted by the address a connection
        // comes from and request() has no choice of its own there.
        auto login = [this](const char *from, const QString &email, const char *password) {
            return requestFrom(QString::fromLatin1(from), "POST", "/auth/login",
                               json::object{{"email", email.toStdString()}, {"password", password}});
        };
        const QString email = QStringLiteral("guarded@example.com");
        QVERIFY(!registerAndVerify(email, QStringLiteral("guarded-pass1")).isEmpty());

        // One address: after its failures even the right password waits, from any client.
        for (int i = 0; i < kPerAddress; ++i)
            QCOMPARE(login("127.0.0.50", email, "wrong-pass").status, 422);
        // The second client has not failed once, so its refusal shows that the limit belongs to
        // the account's address. The first has failed five times, far from its own limit of
        // twenty.
        for (const char *from : {"127.0.0.50", "127.0.0.51"}) {
            const Answer limited = login(from, email, "guarded-pass1");
            QCOMPARE(limited.status, 429);
            QVERIFY(limited.headers.value("retry-after").toInt() > 0);
            QVERIFY(!str(limited.obj().at("message")).isEmpty());
        }
        // One client trying many addresses: stopped, the right password included; other clients are not.
        for (int i = 0; i < kPerClient; ++i)
            QCOMPARE(login("127.0.0.52", QStringLiteral("nobody-%1@example.com").arg(i), "wrong-pass").status, 422);
        // The twenty failures were spread over twenty addresses, so none of those reached its
        // limit of five. What stops this sign-in is the client's own count.
        QCOMPARE(login("127.0.0.52", QStringLiteral("demo@lumora.local"), "demo12345").status, 429);
        // The same account signs in from another client, so the refusal before was not about the
        // account.
        QCOMPARE(login("127.0.0.53", QStringLiteral("demo@lumora.local"), "demo12345").status, 200);

        // An unknown address gets a known one's answer to a wrong password, after as much work: the least time of a
        // few tries each, so that a busy machine can only slow both (without the hashing it is a hundredth).
        auto fastest = [&](const char *from, const QString &address, Answer *answer) {
            qint64 least = std::numeric_limits<qint64>::max();
            // Three wrong attempts stay below the five an address may have, so the account used
            // here is not locked for the tests that follow.
            for (int i = 0; i < 3; ++i) {
                QElapsedTimer clock;
                clock.start();
                *answer = login(from, address, "wrong-pass");
                // The smallest time is the one least disturbed by other work on the machine.
                least = std::min(least, clock.elapsed());
            }
            return least;
        };
        Answer known, unknown;
        const qint64 knownMs = fastest("127.0.0.54", QStringLiteral("demo@lumora.local"), &known);
        const qint64 unknownMs = fastest("127.0.0.55", QStringLiteral("nobody@example.com"), &unknown);
        QCOMPARE(known.status, 422);
        QCOMPARE(unknown.status, known.status);
        // Compared byte for byte, since any difference in the text would tell whether an account
        // exists.
        QCOMPARE(unknown.body, known.body);
        // The unknown address must take at least a third of the known one's time: with 90 ms for
        // the known one, 30 ms passes and 10 ms does not.
        QVERIFY2(unknownMs * 3 >= knownMs, qPrintable(QStringLiteral("unknown %1 ms, known %2 ms").arg(unknownMs).arg(knownMs)));

        // Forgot-password: the same answer for an address without an account, which is sent nothing.
        Answer forgotKnown = request("POST", "/auth/forgot-password", json::object{{"email", email.toStdString()}});
        Answer forgotUnknown = request("POST", "/auth/forgot-password", json::object{{"email", "nobody-else@example.com"}});
        QCOMPARE(forgotKnown.status, 200);
        QCOMPARE(forgotUnknown.status, forgotKnown.status);
        QCOMPARE(forgotUnknown.body, forgotKnown.body);
        QVERIFY(!readCode(email).isEmpty());
        // The answers are the same, but nothing was written for the address that has no account.
        QVERIFY(readCode(QStringLiteral("nobody-else@example.com")).isEmpty());
    }

    // A paid film through the signed address a subscriber is given.
    void videoIsH264AacWithRanges()
    {
        // A movie that is not free, so its address has to be signed.
        const auto paid = titleWhere(false, false);
        const auto movie = request("GET", "/movies/" + str(paid.at("slug")), {}, signIn("demo@lumora.local")).obj().at("data").as_object();
        const QString url = str(movie.at("video_url"));
        QVERIFY(url.contains(QStringLiteral("signature=")));
        // No token is sent along: the signature in the address is the whole permission, as a
        // player passes on nothing else.
        Answer full = request("GET", url);
        QCOMPARE(full.status, 200);
        QCOMPARE(full.headers.value("content-length").toLongLong(), full.body.size());
        // An MP4 file starts with a four-byte size followed by the type of its first box, which is
        // "ftyp".
        QCOMPARE(full.body.mid(4, 4), QByteArray("ftyp"));

        QNetworkRequest ranged{QUrl(url)};
        ranged.setRawHeader("Range", "bytes=1000-1999");
        QNetworkReply *r = m_net.get(ranged);
        QEventLoop loop;
        connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        QCOMPARE(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 206);
        // Both ends of a range count, so 1000-1999 is a thousand bytes, which is what the next
        // check cuts out of the full body.
        QCOMPARE(r->rawHeader("Content-Range"), QByteArray("bytes 1000-1999/") + QByteArray::number(full.body.size()));
        QCOMPARE(r->readAll(), full.body.mid(1000, 1000));
        r->deleteLater();

        // Ranges the file cannot satisfy, or too many of them, are 416 with the real length; an end past the file
        // is cut to it.
        const QByteArray total = QByteArray::number(full.body.size());
        // Builds 300 ranges such as 0-0, 10-15 and 20-25. They have gaps between them, so they
        // cannot be joined into a few.
        QByteArray many = "bytes=0-0";
        for (int i = 1; i < 300; ++i)
            many += "," + QByteArray::number(i * 10) + "-" + QByteArray::number(i * 10 + 5);
        // In turn: a start at the length, one byte past the last; a start far beyond it; the last
        // zero bytes; and too many ranges at once.
        for (const QByteArray &range : {"bytes=" + total + "-", "bytes=" + QByteArray::number(full.body.size() + 1000) + "-" + QByteArray::number(full.body.size() + 2000), QByteArray("bytes=-0"), many}) {
            Answer refused = getRange(url, range);
            QVERIFY2(refused.status == 416, range.left(40).constData());
            // Too many ranges are refused before the file is looked at.
            if (range != many)
                QCOMPARE(refused.headers.value("content-range"), "bytes */" + total);
        }
        // Asks from 100 bytes before the end up to four times the length. For a file of 5000 bytes
        // that is 4900-20000, answered as 4900-4999/5000.
        Answer tail = getRange(url, "bytes=" + QByteArray::number(full.body.size() - 100) + "-" + QByteArray::number(full.body.size() * 4));
        QCOMPARE(tail.status, 206);
        QCOMPARE(tail.headers.value("content-range"),
                 "bytes " + QByteArray::number(full.body.size() - 100) + "-" + QByteArray::number(full.body.size() - 1) + "/" + total);
        QCOMPARE(tail.body, full.body.right(100));
        // A request for the last bytes with a number larger than the file means all of it, still
        // answered as a part.
        Answer suffix = getRange(url, "bytes=-" + QByteArray::number(full.body.size() * 2));
        QCOMPARE(suffix.status, 206);
        QCOMPARE(suffix.body, full.body);
        // A few ranges are served as parts of one answer.
        Answer parts = getRange(url, "bytes=0-9,100-109");
        QCOMPARE(parts.status, 206);
        QVERIFY(parts.headers.value("content-type").startsWith("multipart/byteranges"));

        // The download route streams the same bytes without announcing a length.
        Answer chunked = request("GET", QString(url).replace(QStringLiteral("/media/video/"), QStringLiteral("/media/chunked/")));
        // The two routes differ in one piece of the address and accept the same signature, so it
        // can be swapped in place.
        QCOMPARE(chunked.status, 200);
        QVERIFY(!chunked.headers.contains("content-length"));
        QVERIFY(chunked.body == full.body);
        // It has no ranges to offer: a Range header is ignored (200, everything), never a 206 that is not one.
        Answer chunkedRange = getRange(QString(url).replace(QStringLiteral("/media/video/"), QStringLiteral("/media/chunked/")), "bytes=1000-1999");
        QCOMPARE(chunkedRange.status, 200);
        QVERIFY(chunkedRange.body == full.body);

        QProcess probe;
        // The probe opens the address itself, so an independent media reader has to cope with the
        // service's ranges as well.
        probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                                QStringLiteral("stream=codec_name"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), url});
        QVERIFY(probe.waitForFinished(30000));
        const QByteArray codecs = probe.readAllStandardOutput();
        QVERIFY2(codecs.contains("h264") && codecs.contains("aac"), codecs.constData());
    }

    // Paid media plays only through an address given to a subscriber: visitors, accounts without a subscription
    // and stale sessions are given none, and the media routes refuse a paid item without its valid signature.
    // Free titles and trailers stay open.
    void paidMediaPlaysOnlyThroughSignedAddresses()
    {
        // Covers both kinds, paid and free. All four have a trailer, which the last checks need.
        const json::object paidMovie = titleWhere(false, false), freeMovie = titleWhere(false, true);
        const json::object paidSeries = titleWhere(true, false), freeSeries = titleWhere(true, true);
        // An empty object means the catalogue has no such title, and the checks below would fail
        // for the wrong reason.
        for (const auto *t : {&paidMovie, &freeMovie, &paidSeries, &freeSeries})
            QVERIFY(!t->empty());
        // The title's own address and its episodes', "" where one is missing.
        auto addresses = [&](const json::object &title, const QString &token) {
            const bool series = title.at("type") == "series";
            Answer a = request("GET", (series ? QStringLiteral("/series/") : QStringLiteral("/movies/")) + str(title.at("slug")), {}, token);
            QStringList out;
            // A refusal comes back as text and not as an address, so it is not mistaken for a
            // title without addresses.
            if (a.status != 200)
                return QStringList{QStringLiteral("status %1").arg(a.status)};
            const auto &full = a.obj().at("data").as_object();
            // Turns a missing key into an empty string, so a list still has one entry per episode
            // and its size can be checked.
            const auto address = [](const json::object &o) { return o.contains("video_url") ? str(o.at("video_url")) : QString(); };
            if (!series)
                out << address(full);
            // Gives a null pointer when the record has no episodes, which is the case for a movie.
            if (const json::value *list = full.if_contains("episodes"))
                for (const auto &e : list->as_array())
                    out << address(e.as_object());
            return out;
        };
        // A hundred bytes are enough to show that an address opens, without moving whole films.
        auto plays = [&](const QString &url) {
            Answer a = getRange(url, "bytes=0-99");
            return a.status == 206 && a.body.size() == 100;
        };
        const QString subscriber = signIn("demo@lumora.local");
        const QString unsubscribed = signIn("free@lumora.local");
        QVERIFY(!subscriber.isEmpty() && !unsubscribed.isEmpty());

        // Three viewers that must be treated alike: nobody, an account without a subscription, and
        // a token the service does not know.
        for (const QString &token : {QString(), unsubscribed, QStringLiteral("not-a-token")}) {
            for (const auto *paid : {&paidMovie, &paidSeries}) {
                const QStringList none = addresses(*paid, token);
                // The pattern matches any string of at least one character, so an empty result
                // means that no address was given. A refusal text would remain and be printed.
                QVERIFY2(!none.isEmpty() && none.filter(QRegularExpression(QStringLiteral("."))).isEmpty(), qPrintable(none.join(u' ')));
            }
            // Lists must follow the same rule as single titles: an address is there exactly when
            // the title is free.
            Answer list = request("GET", "/movies?per_page=100", {}, token);
            for (const auto &t : list.obj().at("data").as_array())
                QCOMPARE(t.as_object().contains("video_url"), t.at("is_free").as_bool());
            for (const auto *free : {&freeMovie, &freeSeries})
                for (const QString &url : addresses(*free, token)) {
                    // An address without a query carries no signature and no end time, so it can
                    // be kept and shared.
                    QVERIFY2(!url.contains(u'?'), qPrintable(url));
                    QVERIFY2(plays(url), qPrintable(url));
                }
        }

        const QStringList movie = addresses(paidMovie, subscriber);
        const QStringList episodes = addresses(paidSeries, subscriber);
        QCOMPARE(movie.size(), 1);
        // Two episodes or more, so each has to come with a working address of its own.
        QVERIFY(episodes.size() >= 2);
        for (const QString &url : movie + episodes) {
            const QUrlQuery query{QUrl(url)};
            QVERIFY2(query.hasQueryItem(QStringLiteral("expires")) && query.hasQueryItem(QStringLiteral("signature")), qPrintable(url));
            QVERIFY2(plays(url), qPrintable(url));
        }
        Answer subscriberList = request("GET", "/movies?per_page=100", {}, subscriber);
        QVERIFY2(subscriberList.status == 200, subscriberList.body.left(300).constData());
        for (const auto &t : subscriberList.obj().at("data").as_array()) {
            QVERIFY2(t.as_object().contains("video_url"), json::serialize(t).c_str());
            // The comparison works as an exclusive or: a paid title must be signed and a free one
            // must not be, for subscribers too.
            QVERIFY(str(t.at("video_url")).contains(QStringLiteral("signature=")) != t.at("is_free").as_bool());
        }

        // Forged addresses: none opens the film, on either route, with or without a range.
        const QUrl signedUrl(movie[0]);
        const QUrlQuery query(signedUrl);
        // Rebuilds an address with the given parameters. A null string leaves its parameter out
        // altogether, which is not the same as sending it empty.
        auto withQuery = [&](QUrl url, const QString &expires, const QString &signature) {
            QUrlQuery q;
            if (!expires.isNull())
                q.addQueryItem(QStringLiteral("expires"), expires);
            if (!signature.isNull())
                q.addQueryItem(QStringLiteral("signature"), signature);
            url.setQuery(q);
            return url.toString();
        };
        const QString expires = query.queryItemValue(QStringLiteral("expires"));
        QString signature = query.queryItemValue(QStringLiteral("signature"));
        QString flipped = signature;
        // Replaces the first character by one that is certain to differ: A becomes B, and anything
        // else becomes A.
        flipped[0] = flipped[0] == u'A' ? u'B' : u'A';
        QUrl otherItem = QUrl(episodes[0]);
        // In turn: no parameters, no signature, an altered signature, an end time one day (86400
        // seconds) later, and the film's signature on an episode. The last two show that the
        // signature covers both the time and the item.
        const QStringList forged{
            withQuery(signedUrl, {}, {}),
            withQuery(signedUrl, expires, {}),
            withQuery(signedUrl, expires, flipped),
            withQuery(signedUrl, QString::number(expires.toLongLong() + 86400), signature),
            withQuery(otherItem, expires, signature),
        };
        for (const QString &url : forged) {
            // Both routes serve the same files, so each has to do its own check.
            for (const QString &route : {url, QString(url).replace(QStringLiteral("/media/video/"), QStringLiteral("/media/chunked/"))}) {
                QCOMPARE(request("GET", route).status, 403);
                Answer ranged = getRange(route, "bytes=0-99");
                QCOMPARE(ranged.status, 403);
                // The refusal must not carry the start of the film; that mark is found in the
                // first bytes of any clip.
                QVERIFY(!ranged.body.contains("ftyp"));
            }
        }

        // Trailers of paid titles stay open.
        QVERIFY(plays(str(paidMovie.at("trailer_url"))));
        QVERIFY(plays(str(paidSeries.at("trailer_url"))));
    }

    void subtitlesAreServed()
    {
        const auto movie = get("/movies/" + str(page("/movies?per_page=1")[0].at("slug"))).obj().at("data").as_object();
        for (const auto &sub : movie.at("subtitles").as_array()) {
            Answer vtt = request("GET", str(sub.at("url")));
            QCOMPARE(vtt.status, 200);
            // The signature line that a WebVTT file has to begin with.
            QVERIFY(vtt.body.startsWith("WEBVTT"));
            // Persian subtitles must contain letters of the Arabic block, so a file with the wrong
            // language or a broken encoding is noticed.
            if (str(sub.at("language")) == "fa")
                QVERIFY(QString::fromUtf8(vtt.body).contains(QRegularExpression(QStringLiteral("[\\x{0600}-\\x{06FF}]"))));
        }
    }

    // A channel is a live playlist: no end, a media sequence that moves on with the clock, never cached; the
    // segments it lists are MPEG-TS, and names it cannot list are refused.
    void liveChannelsSlide()
    {
        const auto channels = get("/tv").obj().at("data").as_array();
        const QString stream = str(channels[0].at("stream_url"));
        // Reads the number of the first listed segment. Multiline matching lets ^ and $ stand for
        // single lines; -1 means that the line is missing.
        auto sequence = [](const Answer &a) {
            static const QRegularExpression re(QStringLiteral("^#EXT-X-MEDIA-SEQUENCE:(\\d+)$"), QRegularExpression::MultilineOption);
            const auto m = re.match(QString::fromLatin1(a.body));
            return m.hasMatch() ? m.captured(1).toLongLong() : -1;
        };
        // In a playlist, lines that are neither empty nor start with # are the addresses of
        // segments.
        auto uris = [](const Answer &a) {
            QStringList out;
            for (const QString &line : QString::fromLatin1(a.body).split(u'\n'))
                if (!line.isEmpty() && !line.startsWith(u'#'))
                    out << line;
            return out;
        };

        for (const auto &channel : channels) {
            Answer playlist = request("GET", str(channel.at("stream_url")));
            QCOMPARE(playlist.status, 200);
            QVERIFY(playlist.headers.value("content-type").startsWith("application/vnd.apple.mpegurl"));
            // The list changes all the time, so a stored copy would hold a player at an old
            // position. The segments themselves may be cached, as checked further down.
            QCOMPARE(playlist.headers.value("cache-control"), QByteArray("no-store"));
            QVERIFY(playlist.body.startsWith("#EXTM3U\n"));
            // An end mark or a playlist type would tell a player that the list is finished, and it
            // would stop asking for new segments.
            QVERIFY2(!playlist.body.contains("#EXT-X-ENDLIST") && !playlist.body.contains("#EXT-X-PLAYLIST-TYPE"),
                     playlist.body.constData());
            QVERIFY(sequence(playlist) >= 0);
            QVERIFY(uris(playlist).size() >= 3);
        }

        const Answer first = request("GET", stream);
        static const QRegularExpression targetRe(QStringLiteral("#EXT-X-TARGETDURATION:(\\d+)"));
        // Stays 0 when the line is missing, which the next check catches.
        const int target = targetRe.match(QString::fromLatin1(first.body)).captured(1).toInt();
        QVERIFY(target >= 1);
        static const QRegularExpression extinf(QStringLiteral("#EXTINF:([0-9.]+),"));
        // HLS demands that no segment, rounded to whole seconds, is longer than the announced
        // target.
        for (auto it = extinf.globalMatch(QString::fromLatin1(first.body)); it.hasNext();)
            QVERIFY2(qRound(it.next().captured(1).toDouble()) <= target, first.body.constData());
        // The window moves on once its first segment has played.
        Answer later;
        QElapsedTimer waited;
        waited.start();
        // Asks four times a second and gives up after three target durations: with a target of 2
        // that is six seconds.
        do {
            QTest::qWait(250);
            later = request("GET", stream);
        } while (sequence(later) == sequence(first) && waited.elapsed() < 3 * target * 1000);
        // Greater and not just different, so a sequence that jumps back is a failure.
        QVERIFY2(sequence(later) > sequence(first), later.body.constData());
        // Segments are named by their number, so the first one listed must carry the sequence of
        // the list itself.
        QCOMPARE(uris(later).first(), QStringLiteral("seg%1.ts").arg(sequence(later)));

        // The playlist names its segments relative to its own address, so they are resolved as a
        // player would do it.
        for (const QString &uri : uris(later)) {
            Answer segment = request("GET", QUrl(stream).resolved(QUrl(uri)).toString());
            QCOMPARE(segment.status, 200);
            QCOMPARE(segment.headers.value("content-type"), QByteArray("video/mp2t"));
            QVERIFY(segment.headers.value("cache-control").contains("max-age="));
            // Whole transport-stream packets, each starting with the sync byte.
            QVERIFY(segment.body.size() >= 188 && segment.body.size() % 188 == 0);
            QCOMPARE(quint8(segment.body[0]), quint8(0x47));
            QCOMPARE(quint8(segment.body[188]), quint8(0x47));
        }

        // Well past the window that is listed now, so the segment has not been broadcast yet.
        const qint64 future = sequence(later) + 100;
        const QString live = m_base + QStringLiteral("/media/live/");
        // Besides the future segment: padded, negative and oversized numbers, the source list
        // behind the channel, channels that do not exist or are spelt differently, and escaped
        // steps out of the folder. A name has to match exactly one spelling to be served.
        for (const QString &path : {QStringLiteral("1/seg%1.ts").arg(future), QStringLiteral("1/seg01.ts"), QStringLiteral("1/seg000.ts"),
                                    QStringLiteral("1/seg-1.ts"), QStringLiteral("1/seg99999999999.ts"), QStringLiteral("1/segments.m3u8"),
                                    QStringLiteral("0/index.m3u8"), QStringLiteral("01/index.m3u8"), QStringLiteral("0/seg0.ts"),
                                    QStringLiteral("1/..%2Fsegments.m3u8"), QStringLiteral("1/seg0.ts%2F..%2F..%2F..%2Fstate.db")}) {
            Answer refused = request("GET", live + path);
            QVERIFY2(refused.status == 404, qPrintable(path));
        }
    }

    // The player's engine takes a channel for live, which it cannot seek in, and a film from the same service for
    // one it can.
    void liveChannelIsNotSeekableInThePlayer()
    {
        // libmpv refuses to work under a numeric locale with another decimal mark, and the
        // application object has taken over the locale of the environment.
        std::setlocale(LC_NUMERIC, "C");
        const QString channel = str(get("/tv").obj().at("data").as_array()[0].at("stream_url"));
        // A free film, so the engine can open it without a session.
        const QString film = str(titleWhere(false, true).at("video_url"));
        for (const auto &[url, live] : {std::pair{channel, true}, std::pair{film, false}}) {
            // A new engine for each address, so nothing is carried over from the channel to the
            // film.
            lu::MpvEngine engine(lu::MpvEngine::Output::Headless);
            // Attached before opening, because the signal can come while the address is being
            // opened.
            QSignalSpy liveChanged(&engine, &lu::MediaEngine::liveChanged);
            try {
                // Waits for the media to be open, since its properties have no useful value before
                // that. A failure arrives as an exception and is reported with the address.
                lumora::test::await(engine.open(QUrl(url)));
            } catch (const lu::MediaEngineError &e) {
                QFAIL(qPrintable(url + QStringLiteral(": ") + QString::fromUtf8(e.what())));
            }
            QCOMPARE(engine.mpvProperty(QStringLiteral("seekable")).toBool(), !live);
            // A film may send no signal at all, which counts as not live; otherwise the last
            // signal decides.
            QCOMPARE(!liveChanged.isEmpty() && liveChanged.last().at(0).toBool(), live);
        }
    }

    // The client's own repository reads every catalogue answer.
    void clientRepositoryReadsTheService()
    {
        // An empty cache, so what is read can only have come from this service and not from an
        // earlier run.
        QTemporaryDir cacheDir;
        lu::ApiClient &api = lu::ApiClient::instance();
        // The API object is shared by the whole process, so address and token are both set
        // explicitly before use.
        api.setBaseUrl(QUrl(m_base + QStringLiteral("/api/v1")));
        api.setToken(std::nullopt);
        lu::JsonCache cache(cacheDir.path());
        lu::CatalogRepository repo(api, cache);
        using lumora::test::await;

        lu::HomeFeed home = await(repo.home());
        QVERIFY(home.featured().has_value());
        // The six rails the client knows, plus at least one it does not, which has to survive the
        // reading.
        QVERIFY(home.rails().size() >= 7);
        // The repository asks for pages of 21, and the catalogue has enough of both kinds to fill
        // them.
        QCOMPARE(await(repo.moviesPage(1)).size(), 21);
        QCOMPARE(await(repo.seriesPage(2, QStringLiteral("rating"))).size(), 21);
        QVERIFY(!await(repo.genres()).isEmpty());
        QVERIFY(!await(repo.categories()).isEmpty());
        // The answer holds movies and series; only the movies have to exist for this genre.
        auto [gm, gs] = await(repo.byGenre(QStringLiteral("drama")));
        QVERIFY(!gm.isEmpty());
        // Takes the first title of a page and reads it in full, since the list entries come from
        // another request than the episodes.
        lu::MediaItem series = await(repo.series(await(repo.seriesPage(1)).first().slug()));
        QVERIFY(!series.episodes().isEmpty());
        QVERIFY(!await(repo.related(series)).isEmpty());
        lu::MediaItem movie = await(repo.movie(await(repo.moviesPage(1)).first().slug()));
        QVERIFY(!movie.cast().isEmpty());
        lu::ActorDetail actor = await(repo.actor(movie.cast().first().id()));
        QVERIFY(!actor.titles().isEmpty());
    }

    void signedInRoutesNeedAToken_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        // Reading rows are named by the path alone. The writing rows below get the method in
        // front, because several paths are in both lists and row names should differ.
        for (const char *path : {"/me/favorites", "/me/watchlist", "/me/continue-watching", "/me/notifications"})
            QTest::newRow(path) << QByteArray("GET") << QString::fromLatin1(path);
        // The numbers in the paths need not exist: the refusal has to come before anything is
        // looked up.
        for (const char *path : {"/payments", "/payments/1/status", "/me/tickets", "/me/tickets/1"})
            QTest::newRow(path) << QByteArray("GET") << QString::fromLatin1(path);
        for (const char *path : {"/me/favorites", "/me/watchlist", "/me/progress", "/me/notifications/1/read",
                                 "/me/notifications/read-all", "/comments", "/recommendations",
                                 "/payments/initiate", "/me/tickets", "/me/tickets/1/reply"})
            QTest::newRow(qPrintable(QStringLiteral("POST %1").arg(QLatin1String(path)))) << QByteArray("POST") << QString::fromLatin1(path);
    }

    void signedInRoutesNeedAToken()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        // One body with the fields of all the routes, so a refusal cannot be blamed on a missing
        // field.
        const json::object body{{"media_type", "movie"}, {"media_id", 1}, {"position", 1}, {"duration", 10},
                                {"body", "hello"}, {"recommends", true}, {"plan_slug", "monthly"}, {"subject", "hi"}};
        QCOMPARE(request(method, path, body).status, 401);
        // An unknown token must not be taken for a visitor on these routes.
        QCOMPARE(request(method, path, body, QStringLiteral("not-a-token")).status, 401);
    }

    void libraryTogglesFlipMembership()
    {
        const QString token = account(QStringLiteral("library"));
        QVERIFY(!token.isEmpty());
        const auto movie = page("/movies?per_page=1")[0];
        const auto series = page("/series?per_page=1")[0];
        // Built as the client builds its keys, since keysOf() gives them in that form.
        const QString movieKey = QStringLiteral("movie:%1").arg(movie.at("id").as_int64());
        const QString seriesKey = QStringLiteral("series:%1").arg(series.at("id").as_int64());
        // Gives 1 or 0 for the membership after the request, and the negative status when it was
        // refused or the answer has no boolean. A 422 thus appears as -422 in the failed
        // comparison.
        auto toggle = [&](const char *list, const json::object &title) {
            Answer a = request("POST", QStringLiteral("/me/%1").arg(QLatin1String(list)),
                               json::object{{"media_type", title.at("type")}, {"media_id", title.at("id")}}, token);
            return a.status == 200 && a.obj().at("in_list").is_bool() ? int(a.obj().at("in_list").as_bool()) : -a.status;
        };

        QCOMPARE(toggle("favorites", movie), 1);
        QCOMPARE(toggle("favorites", series), 1);
        QCOMPARE(toggle("watchlist", movie), 1);
        // Newest first, read by the client's own title reader.
        QCOMPARE(keysOf("/me/favorites", token), (QStringList{seriesKey, movieKey}));
        QCOMPARE(keysOf("/me/watchlist", token), QStringList{movieKey});

        // The same request again takes it out; the other list is untouched.
        QCOMPARE(toggle("favorites", movie), 0);
        // The test ends with one favourite and one watchlist entry, and the restart test counts
        // exactly these. Toggling once more here would break it.
        QCOMPARE(keysOf("/me/favorites", token), QStringList{seriesKey});
        QCOMPARE(keysOf("/me/watchlist", token), QStringList{movieKey});

        // Lists belong to their account.
        QCOMPARE(keysOf("/me/favorites", account(QStringLiteral("other"))), QStringList{});
    }

    void libraryRejectsBadRequests_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("field");
        // Two series are needed, so that an episode of the second can be sent along with the id of
        // the first.
        const auto series = page("/series?per_page=2");
        const qint64 seriesId = series[0].at("id").as_int64();
        const auto otherSeries = get("/series/" + str(series[1].at("slug"))).obj().at("data").as_object();
        const qint64 foreignEpisode = otherSeries.at("episodes").as_array()[0].at("id").as_int64();
        // A valid position and duration, added to the rows whose only fault is the episode.
        const QByteArray progress = R"("position": 10, "duration": 600)";

        QTest::newRow("no body") << QByteArray("POST") << "/me/favorites" << QByteArray("{}") << "media_type";
        QTest::newRow("unknown type") << QByteArray("POST") << "/me/watchlist" << QByteArray(R"({"media_type": "episode", "media_id": 1})") << "media_type";
        // The next row sends 1.0. Both are refused because the id has to be an integer in JSON,
        // not a text or a number with a fraction that happens to be whole.
        QTest::newRow("id as text") << QByteArray("POST") << "/me/favorites" << QByteArray(R"({"media_type": "movie", "media_id": "1"})") << "media_id";
        QTest::newRow("id as fraction") << QByteArray("POST") << "/me/favorites" << QByteArray(R"({"media_type": "movie", "media_id": 1.0})") << "media_id";
        QTest::newRow("no such movie") << QByteArray("POST") << "/me/favorites" << QByteArray(R"({"media_type": "movie", "media_id": 999999})") << "media_id";
        // Relies on no series having the id 1; the service must look in the list of the given type
        // alone.
        QTest::newRow("movie id as series") << QByteArray("POST") << "/me/watchlist" << QByteArray(R"({"media_type": "series", "media_id": 1})") << "media_id";
        QTest::newRow("negative position") << QByteArray("POST") << "/me/progress"
                                           << QByteArray(R"({"media_type": "movie", "media_id": 1, "position": -1, "duration": 600})") << "position";
        QTest::newRow("fractional position") << QByteArray("POST") << "/me/progress"
                                             << QByteArray(R"({"media_type": "movie", "media_id": 1, "position": 9.5, "duration": 600})") << "position";
        QTest::newRow("no duration") << QByteArray("POST") << "/me/progress" << QByteArray(R"({"media_type": "movie", "media_id": 1, "position": 9})") << "duration";
        QTest::newRow("episode of a movie") << QByteArray("POST") << "/me/progress"
                                            << QByteArray(R"({"media_type": "movie", "media_id": 1, "episode_id": 1, )" + progress + "}") << "episode_id";
        // The series and the episode both exist, but they do not belong together.
        QTest::newRow("episode of another series")
            << QByteArray("POST") << "/me/progress"
            << QByteArray(R"({"media_type": "series", "media_id": )" + QByteArray::number(seriesId) + R"(, "episode_id": )"
                          + QByteArray::number(foreignEpisode) + ", " + progress + "}")
            << "episode_id";
        // The look-up takes its fields from the address and has to name them in errors just as the
        // writing routes do.
        QTest::newRow("lookup without id") << QByteArray("GET") << "/me/progress?media_type=movie" << QByteArray() << "media_id";
        QTest::newRow("lookup with bad episode") << QByteArray("GET") << QStringLiteral("/me/progress?media_type=series&media_id=%1&episode_id=x").arg(seriesId)
                                                 << QByteArray() << "episode_id";
    }

    void libraryRejectsBadRequests()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, field);
        // An account that no other test writes with, so its lists must still be empty after each
        // row.
        const QString token = account(QStringLiteral("validation"));
        // Rows without a body are sent without one; "{}" would be parsed and sent as an empty
        // object.
        Answer a = request(method, path, body.isEmpty() ? std::optional<json::object>() : parseObject(body), token);
        QCOMPARE(a.status, 422);
        QVERIFY(a.obj().at("message").is_string());
        QVERIFY2(a.obj().at("errors").as_object().contains(field.toStdString()), a.body.constData());
        // A refused request changes nothing.
        QCOMPARE(keysOf("/me/favorites", token), QStringList{});
        QCOMPARE(keysOf("/me/watchlist", token), QStringList{});
        QCOMPARE(keysOf("/me/continue-watching", token), QStringList{});
    }

    void progressIsSavedAndShownOnTitles()
    {
        const QString token = account(QStringLiteral("progress"));
        // Three titles, because the list checks need one with saved progress and one without next
        // to it.
        const auto movies = page("/movies?per_page=3");
        const json::object &movie = movies[0];
        const qint64 movieId = movie.at("id").as_int64();
        const auto series = get("/series/" + str(page("/series?per_page=1")[0].at("slug"))).obj().at("data").as_object();
        const qint64 seriesId = series.at("id").as_int64();
        const auto &episodes = series.at("episodes").as_array();
        // The first and the last episode behave differently at the end: finishing the last one
        // finishes the series.
        const qint64 firstEpisode = episodes.front().at("id").as_int64();
        const qint64 lastEpisode = episodes.back().at("id").as_int64();
        // The episode is optional, and its key is left out when there is none. Sending it for a
        // movie would be refused.
        auto save = [&](const char *type, qint64 id, std::optional<qint64> episode, qint64 position, qint64 duration) {
            json::object body{{"media_type", type}, {"media_id", id}, {"position", position}, {"duration", duration}};
            if (episode)
                body["episode_id"] = *episode;
            return request("POST", "/me/progress", body, token).status;
        };
        auto lookup = [&](const QString &query) { return request("GET", "/me/progress?" + query, {}, token); };
        const QString movieQuery = QStringLiteral("media_type=movie&media_id=%1").arg(movieId);

        // Nothing saved yet is an ordinary answer with a null, not a 404.
        QVERIFY(lookup(movieQuery).obj().at("progress").is_null());
        QCOMPARE(save("movie", movieId, {}, 95, 600), 200);
        Answer saved = lookup(movieQuery);
        QCOMPARE(saved.status, 200);
        const auto &p = saved.obj().at("progress").as_object();
        QVERIFY(p.at("position").is_int64() && p.at("duration").is_int64());
        const lu::WatchProgress read = lu::WatchProgress::fromJson(p);
        QCOMPARE(read.position(), 95);
        QCOMPARE(read.duration(), 600);
        // The client's percent is a fraction between 0 and 1: 95 of 600 seconds give about 0.158.
        QVERIFY(qAbs(read.percent() - 95.0 / 600.0) < 1e-9);

        // Episodes keep their own points; the series as a whole has none yet.
        QCOMPARE(save("series", seriesId, firstEpisode, 120, 1500), 200);
        QCOMPARE(lu::WatchProgress::fromJson(lookup(QStringLiteral("media_type=series&media_id=%1&episode_id=%2").arg(seriesId).arg(firstEpisode))
                                                 .obj().at("progress").as_object()).position(),
                 120);
        QVERIFY(lookup(QStringLiteral("media_type=series&media_id=%1").arg(seriesId)).obj().at("progress").is_null());

        // Continue watching: the latest save first, each with its progress.
        Answer cw = request("GET", "/me/continue-watching", {}, token);
        QCOMPARE(cw.status, 200);
        QList<lu::MediaItem> items;
        for (const auto &v : cw.obj().at("data").as_array())
            items << lu::MediaItem::fromJson(v.as_object());
        // One entry per title, however many of its episodes have a point of their own.
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].libraryKey(), QStringLiteral("series:%1").arg(seriesId));
        QCOMPARE(items[0].progress()->position(), 120);
        // For a series the progress names the episode, so the client knows where to go on.
        QCOMPARE(cw.obj().at("data").as_array()[0].at("progress").at("episode_id").as_int64(), firstEpisode);
        QCOMPARE(items[1].libraryKey(), QStringLiteral("movie:%1").arg(movieId));

        // Titles read with a token carry the progress; without one (or with a stale one) they do not.
        const QString detail = "/movies/" + str(movie.at("slug"));
        QCOMPARE(request("GET", detail, {}, token).obj().at("data").at("progress").at("position").as_int64(), 95);
        QVERIFY(!get(detail).obj().at("data").as_object().contains("progress"));
        Answer stale = request("GET", detail, {}, QStringLiteral("not-a-token"));
        // Reading a title is open to anyone, so an unknown token is ignored here and not refused
        // as on the account's own routes.
        QCOMPARE(stale.status, 200);
        QVERIFY(!stale.obj().at("data").as_object().contains("progress"));
        Answer list = request("GET", "/movies?per_page=3", {}, token);
        // The list marks the title that was started and leaves its neighbour without the key.
        QVERIFY(list.obj().at("data").as_array()[0].as_object().contains("progress"));
        QVERIFY(!list.obj().at("data").as_array()[1].as_object().contains("progress"));
        QCOMPARE(request("GET", "/series/" + str(series.at("slug")), {}, token).obj().at("data").at("progress").at("episode_id").as_int64(),
                 firstEpisode);
        QVERIFY(!request("GET", detail, {}, account(QStringLiteral("other"))).obj().at("data").as_object().contains("progress"));

        // A position past the end is the end; a finished movie leaves the list.
        QCOMPARE(save("movie", movieId, {}, 610, 600), 200);
        // Kept in a variable, because the next line holds a reference into it.
        const Answer finished = lookup(movieQuery);
        const auto &done = finished.obj().at("progress").as_object();
        // 610 of 600 seconds is stored as 600 and counts as completed. The restart test looks for
        // this same 600, so it has to stay the last save of the movie.
        QCOMPARE(done.at("position").as_int64(), 600);
        QCOMPARE(done.at("completed").as_bool(), true);
        QCOMPARE(keysOf("/me/continue-watching", token), QStringList{QStringLiteral("series:%1").arg(seriesId)});
        // A finished episode keeps its series there until the last episode is done.
        QCOMPARE(save("series", seriesId, firstEpisode, 1500, 1500), 200);
        // The first episode is done but the series is not, so its entry has to stay.
        QCOMPARE(keysOf("/me/continue-watching", token).size(), 1);
        // Finishing the last episode takes the series off the list, although the ones in between
        // were never opened.
        QCOMPARE(save("series", seriesId, lastEpisode, 1500, 1500), 200);
        QCOMPARE(keysOf("/me/continue-watching", token), QStringList{});
    }

    void appVersionRecord()
    {
        Answer v = get("/app/version", "en");
        QCOMPARE(v.status, 200);
        const auto &o = v.obj();
        // The value without a flag; a later test starts the service with another one.
        QCOMPARE(str(o.at("latest_version")), QStringLiteral("1.0.0"));
        QCOMPARE(o.at("force_update").as_bool(), false);
        QVERIFY(o.at("changelog").is_string());
        const auto &links = o.at("links").as_object();
        // Each platform must have its key, and null says that there is no download for it.
        for (const char *platform : {"android", "ios", "windows", "mac", "linux"})
            QVERIFY2(links.contains(platform) && (links.at(platform).is_null() || links.at(platform).is_string()), platform);
        for (const char *platform : {"windows", "linux"}) {
            // These two links lead to pages of the service, so they are opened to see that they
            // exist.
            Answer page = request("GET", str(links.at(platform)));
            QCOMPARE(page.status, 200);
            QVERIFY(page.headers.value("content-type").startsWith("text/html"));
        }

        // A version text the client could not compare is refused at start.
        QTemporaryDir dir;
        QProcess bad;
        bad.start(qEnvironmentVariable("LUMORA_DEMO_SERVICE", QStringLiteral(DEMO_SERVICE_BINARY)),
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--no-media"),
                   QStringLiteral("--latest-version"), QStringLiteral("banana")});
        QVERIFY(bad.waitForFinished(10000));
        // The service has to refuse by itself with this code; a crash or a start in spite of the
        // text would not give it.
        QCOMPARE(bad.exitCode(), 2);
    }

    void notificationsListReadAndReadAll()
    {
        const QString token = account(QStringLiteral("notify"));
        Answer a = request("GET", "/me/notifications", {}, token);
        QCOMPARE(a.status, 200);
        const auto &items = a.obj().at("data").as_array();
        QVERIFY(items.size() >= 3);
        // Remembered here and compared after a restart.
        m_notificationCount = qsizetype(items.size());
        QVERIFY(a.obj().at("unread").is_int64());
        qint64 unread = 0;
        QSet<QString> targets;
        // 0 stands for none found yet, so the first unread entry stays chosen while the later ones
        // are only counted.
        qint64 firstUnread = 0;
        for (const auto &v : items) {
            const auto &n = v.as_object();
            QVERIFY(n.at("id").is_int64() && n.at("read").is_bool() && n.at("created_at").is_string());
            QVERIFY(!str(n.at("title")).isEmpty() && !str(n.at("body")).isEmpty());
            if (!n.at("read").as_bool()) {
                ++unread;
                firstUnread = firstUnread ? firstUnread : n.at("id").as_int64();
            }
            if (n.at("target_type").is_null()) {
                // An entry without a type must not carry a slug either, since the client could not
                // tell where to open it.
                QVERIFY(n.at("target_slug").is_null());
                targets.insert(QStringLiteral("none"));
                continue;
            }
            // Every target opens a real title.
            const QString type = str(n.at("target_type"));
            targets.insert(type);
            // Opens the target, so an entry that points to a title missing from the catalogue is
            // found.
            QCOMPARE(get((type == "series" ? "/series/" : "/movies/") + str(n.at("target_slug"))).status, 200);
        }
        QCOMPARE(a.obj().at("unread").as_int64(), unread);
        // Read and unread entries must both be there, or the steps below could not show a
        // difference.
        QVERIFY(unread > 0 && unread < qint64(items.size()));
        QCOMPARE(targets, (QSet<QString>{"none", "movie", "series"}));
        QVERIFY(str(request("GET", "/me/notifications", {}, token, "en").obj().at("data").at(0).at("title")) != str(items[0].at("title")));

        auto unreadNow = [&] { return request("GET", "/me/notifications", {}, token).obj().at("unread").as_int64(); };
        const QString readPath = QStringLiteral("/me/notifications/%1/read").arg(firstUnread);
        Answer marked = request("POST", readPath, {}, token);
        QCOMPARE(marked.status, 200);
        QCOMPARE(unreadNow(), unread - 1);
        // Marking the same entry again succeeds and changes nothing: the number goes down once,
        // not twice.
        QCOMPARE(request("POST", readPath, {}, token).status, 200);
        QCOMPARE(unreadNow(), unread - 1);

        // Entries of another account, and unknown ones, are not found; the other account keeps its count.
        const QString other = account(QStringLiteral("other"));
        // Taken before the strange requests, to show afterwards that none of them reached this
        // account.
        const qint64 otherUnread = request("GET", "/me/notifications", {}, other).obj().at("unread").as_int64();
        // Answered as not found and not as forbidden, so the reply does not tell that the number
        // exists.
        QCOMPARE(request("POST", readPath, {}, other).status, 404);
        QCOMPARE(request("POST", "/me/notifications/99999999/read", {}, token).status, 404);
        QCOMPARE(request("GET", "/me/notifications", {}, other).obj().at("unread").as_int64(), otherUnread);

        QCOMPARE(request("POST", "/me/notifications/read-all", {}, token).status, 200);
        Answer after = request("GET", "/me/notifications", {}, token);
        QCOMPARE(after.obj().at("unread").as_int64(), 0);
        for (const auto &v : after.obj().at("data").as_array())
            QVERIFY(v.at("read").as_bool());
        // With nothing unread the comparison below would hold whatever read-all had done to this
        // account.
        QVERIFY(otherUnread > 0);
        QCOMPARE(request("GET", "/me/notifications", {}, other).obj().at("unread").as_int64(), otherUnread);
    }

    void commentsListAndPost()
    {
        const auto movies = page("/movies?per_page=2");
        // Kept whole, as the restart test asks for the same page again.
        const QString path = QStringLiteral("/comments?media_type=movie&media_id=%1&page=1").arg(movies[0].at("id").as_int64());
        Answer first = get(path);
        QCOMPARE(first.status, 200);
        const auto &seeded = first.obj().at("data").as_array();
        QVERIFY(seeded.size() >= 2);
        bool spoiler = false, plain = false;
        // Sorts after any date of the service's form, so the first comment passes the comparison.
        // Times in one fixed form can be compared as text.
        QString previous = QStringLiteral("9999");
        for (const auto &c : seeded) {
            QVERIFY(c.at("id").is_int64());
            QVERIFY(!str(c.at("user").at("name")).isEmpty());
            (c.at("is_spoiler").as_bool() ? spoiler : plain) = true;
            // Newest first.
            QVERIFY(str(c.at("created_at")) <= previous);
            previous = str(c.at("created_at"));
        }
        // The seeded comments must show both kinds, or the client's hiding of spoilers would have
        // nothing to work on.
        QVERIFY(spoiler && plain);

        const QString token = account(QStringLiteral("critic"));
        // The spaces around the text have to be gone in the answer, while those inside it stay.
        Answer posted = request("POST", "/comments",
                                json::object{{"media_type", "movie"}, {"media_id", movies[0].at("id")},
                                             {"body", "  Loved the score.  "}, {"is_spoiler", true}},
                                token);
        QCOMPARE(posted.status, 201);
        const auto &c = posted.obj().at("data");
        QCOMPARE(str(c.at("body")), QStringLiteral("Loved the score."));
        QCOMPARE(c.at("is_spoiler").as_bool(), true);
        // The name given by registerAndVerify(), so the author is taken from the session and not
        // from the request.
        QCOMPARE(str(c.at("user").at("name")), QStringLiteral("Test User"));
        QVERIFY(QDateTime::fromString(str(c.at("created_at")), Qt::ISODate).isValid());

        Answer again = get(path);
        QCOMPARE(again.obj().at("data").as_array().size(), seeded.size() + 1);
        // The new comment comes first, as the list runs from the newest to the oldest.
        QCOMPARE(again.obj().at("data").as_array()[0].at("id"), c.at("id"));
        // Comments belong to their title.
        for (const auto &other : page(QStringLiteral("/comments?media_type=movie&media_id=%1").arg(movies[1].at("id").as_int64())))
            QVERIFY(other.at("id") != c.at("id"));
        // Read back by the restart test, which expects this to be the newest comment still. Later
        // tests must not post to the same title.
        m_commentId = c.at("id").as_int64();
        m_commentPath = path;
    }

    void commentsAndVotesRejectBadRequests_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("field");
        const qint64 id = page("/movies?per_page=1")[0].at("id").as_int64();
        // The valid part of a body. Most rows add one fault to it, so the field named in the error
        // can only be that one.
        const QByteArray movie = QStringLiteral(R"("media_type":"movie","media_id":%1)").arg(id).toUtf8();
        QTest::newRow("comment without body") << "/comments" << "{" + movie + "}" << "body";
        QTest::newRow("comment of spaces") << "/comments" << "{" + movie + R"(,"body":"   "})" << "body";
        QTest::newRow("spoiler not a bool") << "/comments" << "{" + movie + R"(,"body":"x","is_spoiler":"yes"})" << "is_spoiler";
        QTest::newRow("comment on unknown title") << "/comments" << QByteArray(R"({"media_type":"movie","media_id":999999,"body":"x"})") << "media_id";
        QTest::newRow("comment bad type") << "/comments" << QByteArray(R"({"media_type":"book","media_id":1,"body":"x"})") << "media_type";
        QTest::newRow("vote without choice") << "/recommendations" << "{" + movie + "}" << "recommends";
        // A 1 is not taken for true; the choice has to be a JSON boolean.
        QTest::newRow("vote not a bool") << "/recommendations" << "{" + movie + R"(,"recommends":1})" << "recommends";
        QTest::newRow("vote on unknown title") << "/recommendations" << QByteArray(R"({"media_type":"series","media_id":999999,"recommends":true})") << "media_id";
    }

    void commentsAndVotesRejectBadRequests()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, field);
        Answer a = request("POST", path, parseObject(body), account(QStringLiteral("critic")));
        QCOMPARE(a.status, 422);
        QVERIFY(a.obj().at("errors").as_object().contains(field.toStdString()));
        QVERIFY(a.obj().at("message").is_string());
        // The id comes from the address here and has to pass the same check as in a body.
        QCOMPARE(request("GET", QStringLiteral("/comments?media_type=movie&media_id=abc")).status, 422);
    }

    // Pages past the last are empty, however large the number; numbers past the integer range are not numbers.
    void commentPagesBeyondTheEnd()
    {
        const qint64 id = page("/movies?per_page=1")[0].at("id").as_int64();
        // The last number is the largest signed 64-bit integer, and the request below the loop
        // asks for one more. The first must be an empty page, the second an error.
        for (const char *number : {"2", "1000000", "461168601842738791", "9223372036854775807"}) {
            Answer a = get(QStringLiteral("/comments?media_type=movie&media_id=%1&page=%2").arg(id).arg(QLatin1String(number)));
            QCOMPARE(a.status, 200);
            QVERIFY2(a.obj().at("data").as_array().empty(), number);
            // The real number of pages is reported whatever was asked for, so a client can find
            // its way back. The title therefore has to keep its comments within one page.
            QCOMPARE(a.obj().at("meta").at("last_page").as_int64(), 1);
        }
        QCOMPARE(get(QStringLiteral("/comments?media_type=movie&media_id=%1&page=9223372036854775808").arg(id)).status, 422);
        QCOMPARE(get(QStringLiteral("/comments?media_type=movie&media_id=%1&page=-3").arg(id)).status, 422);
    }

    void votesChangeTheTitlesStats()
    {
        const auto movie = page("/movies?per_page=1")[0];
        const QString titlePath = QStringLiteral("/movies/") + str(movie.at("slug"));
        const QString token = account(QStringLiteral("voter"));
        // Reads the title anew each time, with the given token or as a visitor when it is empty.
        auto title = [&](const QString &tok) {
            return lu::MediaItem::fromJson(request("GET", titlePath, {}, tok).obj().at("data").as_object());
        };
        const lu::MediaItem before = title(token);
        QVERIFY(before.recommendations());
        QCOMPARE(before.myRecommendation(), std::nullopt);
        // The seeded counts are not known in advance, so the expectations below are built as
        // differences from these.
        const lu::RecommendStats s0 = *before.recommendations();
        // Returns the account's own choice and the totals from one answer, which is what the
        // client updates its buttons from.
        auto vote = [&](bool yes) {
            Answer a = request("POST", "/recommendations",
                               json::object{{"media_type", "movie"}, {"media_id", movie.at("id")}, {"recommends", yes}}, token);
            return std::make_pair(a.obj().at("my_recommendation"),
                                  lu::RecommendStats::fromJson(a.obj().at("recommendations").as_object()));
        };
        // Whole percent, rounded down: 7 of 9 give 77. The test for zero avoids a division by it
        // when there are no votes.
        auto percent = [](qint64 likes, qint64 total) { return total ? likes * 100 / total : 0; };

        auto [mine, stats] = vote(true);
        QCOMPARE(mine, json::value(true));
        QCOMPARE(stats, lu::RecommendStats(s0.total() + 1, s0.likes() + 1, s0.dislikes(), percent(s0.likes() + 1, s0.total() + 1)));
        // Changing one's mind moves the vote rather than adding one.
        std::tie(mine, stats) = vote(false);
        QCOMPARE(mine, json::value(false));
        // The total stays one above the start while the like turns into a dislike, so the account
        // still has a single vote.
        QCOMPARE(stats, lu::RecommendStats(s0.total() + 1, s0.likes(), s0.dislikes() + 1, percent(s0.likes(), s0.total() + 1)));
        QCOMPARE(title(token).myRecommendation(), std::optional<bool>(false));
        QCOMPARE(*title(token).recommendations(), stats);
        // A visitor sees the same totals but no choice of its own.
        QCOMPARE(title({}).myRecommendation(), std::nullopt);
        QCOMPARE(*title({}).recommendations(), stats);
        QCOMPARE(title(account(QStringLiteral("other"))).myRecommendation(), std::nullopt);
        // The same vote again withdraws it.
        std::tie(mine, stats) = vote(false);
        QVERIFY(mine.is_null());
        // Back to the exact numbers from before, with the choice null again.
        QCOMPARE(stats, s0);
        // Leaves a vote in favour, which the restart test expects to find.
        vote(true);
        m_votedTitle = titlePath;
    }

    void plansAreInRials()
    {
        Answer a = get("/plans", "en");
        QCOMPARE(a.status, 200);
        QSet<QString> slugs;
        for (const auto &v : a.obj().at("data").as_array()) {
            const auto &plan = v.as_object();
            QVERIFY(plan.at("id").is_int64());
            QVERIFY(!str(plan.at("name")).isEmpty());
            slugs << str(plan.at("slug"));
            // Prices are whole numbers, so there are no fractions to round on the way to the
            // gateway.
            QVERIFY(plan.at("price").is_int64() && plan.at("price").as_int64() > 0);
            QCOMPARE(str(plan.at("currency")), QStringLiteral("IRR"));
            QVERIFY(plan.at("duration_days").is_int64());
            QVERIFY(!plan.at("features").as_array().empty());
            for (const auto &f : plan.at("features").as_array())
                QVERIFY(f.is_string());
        }
        // Compared as a set: the plans may come in any order, but no more and no fewer than these.
        QCOMPARE(slugs, (QSet<QString>{QStringLiteral("monthly"), QStringLiteral("quarterly"), QStringLiteral("yearly")}));
        Answer bad = request("POST", "/payments/initiate", json::object{{"plan_slug", "lifetime"}}, account(QStringLiteral("buyer")));
        // A refused start must leave no payment behind: the next test expects exactly four for
        // this account.
        QCOMPARE(bad.status, 422);
        QVERIFY(bad.obj().at("errors").as_object().contains("plan_slug"));
        QCOMPARE(request("POST", "/payments/initiate", json::object{}, account(QStringLiteral("buyer"))).status, 422);
    }

    void paymentThroughTheGatewaySubscribes()
    {
        // Runs one payment each for cancelling, leaving open, paying and renewing. Their order
        // fixes the history that is compared at the end.
        const QString token = account(QStringLiteral("buyer"));
        auto me = [&] { return request("GET", "/auth/me", {}, token).obj().at("user").as_object(); };
        // Gives the state, or the HTTP status as text when the request was refused, so "404" can
        // be compared in the same way.
        auto status = [&](qint64 id, const QString &tok) {
            Answer a = request("GET", QStringLiteral("/payments/%1/status").arg(id), {}, tok);
            return a.status == 200 ? str(a.obj().at("status")) : QString::number(a.status);
        };
        // The time left, worked out from the end date and the clock of the machine, in days of
        // 86400 seconds.
        auto endsInDays = [&] {
            const auto when = QDateTime::fromString(str(me().at("subscription").at("ends_at")), Qt::ISODate);
            return double(QDateTime::currentDateTimeUtc().secsTo(when)) / 86400;
        };
        QCOMPARE(me().at("is_subscribed").as_bool(), false);

        // Cancelled: nothing changes for the account, and the gateway keeps that outcome.
        qint64 cancelled = 0;
        const QString cancelLink = payThroughGateway(token, "quarterly", "cancel", &cancelled);
        QCOMPARE(cancelLink, QStringLiteral("lumora://payment?status=cancelled&payment_id=%1").arg(cancelled));
        QCOMPARE(status(cancelled, token), QStringLiteral("cancelled"));
        // Presses the other button of the cancelled payment. The answer repeats the first outcome,
        // so a page left open or sent twice cannot turn it into a paid one.
        QCOMPARE(submitForm(m_lastGatewayActions.value(QStringLiteral("pay"))).headers.value("location"),
                 QStringLiteral("lumora://payment?status=cancelled&payment_id=%1").arg(cancelled).toUtf8());
        QCOMPARE(status(cancelled, token), QStringLiteral("cancelled"));
        QCOMPARE(me().at("is_subscribed").as_bool(), false);

        qint64 paid = 0;
        // Started and never settled, so it stays pending to the end and shows up as such in the
        // history.
        Answer pending = request("POST", "/payments/initiate", json::object{{"plan_slug", "monthly"}}, token);
        QCOMPARE(status(pending.obj().at("payment_id").as_int64(), token), QStringLiteral("pending"));
        const QString paidLink = payThroughGateway(token, "monthly", "pay", &paid);
        QCOMPARE(paidLink, QStringLiteral("lumora://payment?status=paid&payment_id=%1").arg(paid));
        QCOMPARE(status(paid, token), QStringLiteral("paid"));
        // Someone else's payment is not found, even though the number is right.
        QCOMPARE(status(paid, account(QStringLiteral("other"))), QStringLiteral("404"));
        const auto user = me();
        QCOMPARE(user.at("is_subscribed").as_bool(), true);
        QCOMPARE(user.at("subscription").at("is_active").as_bool(), true);
        // Thirty days with a tolerance of a tenth of a day, about two and a half hours, which
        // covers the running time of the test.
        QVERIFY(qAbs(endsInDays() - 30) < 0.1);
        // A renewal adds to the time left.
        QVERIFY(payThroughGateway(token, "monthly", "pay").contains(QStringLiteral("status=paid")));
        // The second month starts where the first ends: 30 + 30 days, not 30 counted from now.
        QVERIFY(qAbs(endsInDays() - 60) < 0.1);

        // History, newest first, with the outcome of each.
        Answer history = request("GET", "/payments", {}, token);
        const auto &rows = history.obj().at("data").as_array();
        // One cancelled, one pending and two paid.
        QCOMPARE(rows.size(), size_t(4));
        QStringList statuses;
        for (const auto &r : rows)
            statuses << str(r.at("status"));
        QCOMPARE(statuses, (QStringList{QStringLiteral("paid"), QStringLiteral("paid"), QStringLiteral("pending"), QStringLiteral("cancelled")}));
        // The newest entry is the renewal, so the first paid month is in second place.
        const auto &paidRow = rows[1].as_object();
        QCOMPARE(paidRow.at("id").as_int64(), paid);
        QCOMPARE(str(paidRow.at("currency")), QStringLiteral("IRR"));
        QVERIFY(paidRow.at("amount").as_int64() > 0);
        QVERIFY(QDateTime::fromString(str(paidRow.at("paid_at")), Qt::ISODate).isValid());
        QVERIFY(!str(paidRow.at("reference_id")).isEmpty());
        QVERIFY(paidRow.at("plan").at("name").is_string());
        // The oldest entry is the cancelled one, which has no time of payment.
        QVERIFY(rows[3].at("paid_at").is_null());
        QVERIFY(request("GET", "/payments", {}, account(QStringLiteral("other"))).obj().at("data").as_array().empty());
    }

    void ticketsGetAStaffReply()
    {
        const QString token = account(QStringLiteral("support"));
        // The staff answers that are due are written when a thread is read, so asking again is
        // what makes them appear.
        auto thread = [&](qint64 id) { return request("GET", QStringLiteral("/me/tickets/%1").arg(id), {}, token); };
        auto senders = [](const Answer &a) {
            QStringList out;
            for (const auto &m : a.obj().at("data").at("messages").as_array())
                out << str(m.at("sender"));
            return out;
        };
        // One-entry lists, so that the expected order of a conversation can be written as a sum.
        const QStringList user{QStringLiteral("user")};
        const QStringList admin{QStringLiteral("admin")};

        // Every account starts with two finished conversations, latest first, in the language of its first look.
        const auto seeded = request("GET", "/me/tickets", {}, token).obj().at("data").as_array();
        // The two example tickets are there at the first look, without the account having written
        // anything.
        QCOMPARE(seeded.size(), size_t(2));
        QCOMPARE(str(seeded[0].at("status")), QStringLiteral("answered"));
        QCOMPARE(str(seeded[1].at("status")), QStringLiteral("closed"));
        // In Persian because request() asks for it by default; the texts are stored in the
        // language of this first request.
        QCOMPARE(str(seeded[1].at("subject")), QString::fromUtf8("زیرنویس هماهنگ نیست"));
        const qint64 answeredId = seeded[0].at("id").as_int64();
        const qint64 closedId = seeded[1].at("id").as_int64();
        QCOMPARE(senders(thread(closedId)), user + admin);
        QCOMPARE(senders(thread(answeredId)), user + admin);

        Answer created = request("POST", "/me/tickets", json::object{{"subject", "  Playback stutters "}, {"body", "On episode two."}}, token);
        QCOMPARE(created.status, 201);
        const auto &t = created.obj().at("data");
        const qint64 id = t.at("id").as_int64();
        QCOMPARE(str(t.at("subject")), QStringLiteral("Playback stutters"));
        QCOMPARE(str(t.at("status")), QStringLiteral("open"));
        // The answer to the creation holds the user's message alone, as the staff's reply comes
        // with a later read.
        QCOMPARE(senders(created), user);
        QCOMPARE(str(t.at("messages").at(0).at("body")), QStringLiteral("On episode two."));

        // The staff answers a moment later, on its own.
        QTRY_COMPARE(senders(thread(id)), user + admin);
        // The answer changes the state along with the messages.
        QCOMPARE(str(thread(id).obj().at("data").at("status")), QStringLiteral("answered"));

        Answer replied = request("POST", QStringLiteral("/me/tickets/%1/reply").arg(id), json::object{{"body", " Still there. "}}, token);
        QCOMPARE(replied.status, 200);
        QCOMPARE(senders(replied), user + admin + user);
        QCOMPARE(str(replied.obj().at("data").at("messages").at(2).at("body")), QStringLiteral("Still there."));
        // Writing again puts an answered ticket back to open, so the staff owes a second answer.
        QCOMPARE(str(replied.obj().at("data").at("status")), QStringLiteral("open"));
        QTRY_COMPARE(senders(thread(id)), user + admin + user + admin);

        // The list: latest activity first, with counts and the time of the last message.
        const auto list = request("GET", "/me/tickets", {}, token).obj().at("data").as_array();
        QCOMPARE(list.size(), size_t(3));
        QCOMPARE(list[0].at("id").as_int64(), id);
        // Two messages from each side.
        QCOMPARE(list[0].at("messages_count").as_int64(), 4);
        QVERIFY(QDateTime::fromString(str(list[0].at("last_reply_at")), Qt::ISODate).isValid());

        // Refusals: a closed thread, empty texts, someone else's ticket.
        auto post = [&](const QString &path, const json::object &body) { return request("POST", path, body, token); };
        Answer closed = post(QStringLiteral("/me/tickets/%1/reply").arg(closedId), json::object{{"body", "One more thing"}});
        QCOMPARE(closed.status, 422);
        // The closed state is reported under the text field, where the client's reply form can
        // show it.
        QVERIFY(closed.obj().at("errors").as_object().contains("body"));
        QCOMPARE(post(QStringLiteral("/me/tickets/%1/reply").arg(id), json::object{{"body", "   "}}).status, 422);
        Answer noSubject = post(QStringLiteral("/me/tickets"), json::object{{"subject", " "}, {"body", "x"}});
        QCOMPARE(noSubject.status, 422);
        QVERIFY(noSubject.obj().at("errors").as_object().contains("subject"));
        // Only the field at fault is named: the text was given, so it must not appear.
        QVERIFY(!noSubject.obj().at("errors").as_object().contains("body"));
        QCOMPARE(post(QStringLiteral("/me/tickets"), json::object{{"subject", "x"}}).status, 422);
        // A stranger gets the same 404 for reading and for writing.
        QCOMPARE(request("GET", QStringLiteral("/me/tickets/%1").arg(id), {}, account(QStringLiteral("other"))).status, 404);
        QCOMPARE(request("POST", QStringLiteral("/me/tickets/%1/reply").arg(id), json::object{{"body", "hi"}},
                         account(QStringLiteral("other"))).status, 404);
        // None of the refused replies has left a message behind.
        QCOMPARE(senders(thread(id)).size(), 4);
        // The restart test counts the four messages of this ticket again.
        m_ticketId = id;
    }

    // A crowd of push listeners cannot take every worker: one address gets a bounded share, all of them a bounded
    // total, the rest are told to come back later, and the API keeps answering while they listen. A listener that
    // leaves gives its place back.
    void pushListenersAreBounded()
    {
        // The first two repeat the service's own limits and have to be changed together with them.
        constexpr int kPerAddress = 16, kTotal = 64, kCrowd = 300; // the service's bounds, and the crowd of the report
        // Asks for a stream of events and does not ask for the connection to be closed, so an
        // accepted listener holds its place.
        const QByteArray listen = "GET /api/v1/push/topics/all/events HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n";
        // Owns the accepted connections: an entry that is removed closes its socket and gives the
        // place back.
        std::vector<std::unique_ptr<QTcpSocket>> listening;
        // Counts the answers by status, so one comparison covers the whole crowd.
        QMap<int, int> statuses;
        // Opens one listener; a refused one must say when to come back.
        auto open = [&](const QString &from) {
            auto socket = connectFrom(from, listen);
            const Answer a = socket ? readAnswer(*socket) : Answer{};
            // A refusal without a time to come back is returned as its negative status and so
            // spoils the counts below. A failed connection appears as 0.
            if (a.status == 200)
                listening.push_back(std::move(socket));
            else if (a.headers.value("retry-after").toInt() <= 0)
                return -a.status;
            return a.status;
        };

        // Twenty attempts from one address: sixteen get a place and four are refused with 429, the
        // status for too much from one client.
        for (int i = 0; i < kPerAddress + 4; ++i)
            ++statuses[open(QStringLiteral("127.0.0.2"))];
        QCOMPARE(statuses, (QMap<int, int>{{200, kPerAddress}, {429, 4}}));
        statuses.clear();
        // The remaining 280 attempts are spread over twenty addresses, 14 each. That is below the
        // limit of 16 per address, so only the common total can stop them.
        for (int i = kPerAddress + 4; i < kCrowd; ++i)
            ++statuses[open(QStringLiteral("127.0.0.%1").arg(3 + i % 20))];
        // 64 - 16 = 48 places are left for them, and the other 280 - 48 = 232 are turned away with
        // 503.
        QCOMPARE(statuses, (QMap<int, int>{{200, kTotal - kPerAddress}, {503, kCrowd - kPerAddress - 4 - (kTotal - kPerAddress)}}));

        // The API answers meanwhile (a generous deadline, not a measure of speed).
        QNetworkRequest genres(QUrl(m_base + QStringLiteral("/api/v1/genres")));
        genres.setTransferTimeout(30000);
        QNetworkReply *reply = m_net.get(genres);
        QSignalSpy done(reply, &QNetworkReply::finished);
        // Waits longer than the transfer limit set above, so a request that hangs ends by itself
        // and is seen as a missing status.
        QVERIFY(done.wait(35000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();
        // Every listener is still served.
        QCOMPARE(int(listening.size()), kTotal);
        // An ordinary request must not have cost any listener its place.
        for (const auto &socket : listening)
            QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);

        // This address holds no listener yet, so the refusal comes from the total and not from its
        // own share.
        QCOMPARE(open(QStringLiteral("127.0.0.30")), 503);
        // Drops the connection at once, without an orderly goodbye, as a client does that has
        // crashed or lost its network.
        listening.front()->abort();
        listening.erase(listening.begin());
        // Within a generous deadline: the service looks for listeners that left every second.
        int status = 0;
        QElapsedTimer waited;
        waited.start();
        // The place becomes free only after the service has noticed the loss, so the same request
        // is repeated until it is accepted.
        while ((status = open(QStringLiteral("127.0.0.30"))) != 200 && waited.elapsed() < 10000)
            QTest::qWait(100);
        QCOMPARE(status, 200);
        // Closes all listeners, so the tests that follow find the service without the crowd.
        listening.clear();
    }

    // Nothing the service keeps is open to other local users: its folder, the database and what SQLite adds beside
    // it, its keys, the codes it mails and the artwork, after writes too; a folder an older build left open is
    // closed at start. The service gets the permissive umask a login shell gives.
    void dataIsTheOwnersOnly()
    {
        QTemporaryDir root;
        // The folder does not exist yet, so the service has to create it and its mode is the
        // service's doing.
        const QString dir = root.filePath(QStringLiteral("service"));
        // Every entry whose mode is not 0700 for a folder or 0600 for a file, with its mode.
        auto exposed = [&dir] {
            QStringList out;
            // The iterator lists what is inside the folder, so the folder itself is added by hand.
            QStringList paths{dir};
            for (QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                 QDirIterator::Subdirectories);
                 it.hasNext();)
                paths << it.next();
            for (const QString &path : paths) {
                // Looks at the entry itself: a link would be judged as a link and not by what it
                // points to.
                struct stat st {};
                // A file may vanish between the listing and this call, as SQLite's side files do,
                // and is then no longer exposed.
                if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
                    continue;
                // Nine permission bits are compared, and the type decides what they must be: 0700
                // lets the owner enter a folder, 0600 lets the owner read and write a file.
                if ((st.st_mode & 0777) != (S_ISDIR(st.st_mode) ? 0700u : 0600u))
                    out << QStringLiteral("%1 %2").arg(QDir(dir).relativeFilePath(path)).arg(st.st_mode & 0777, 0, 8);
            }
            return out;
        };
        // Makes the service write one of each kind: a row in the database, a code file and a
        // stored picture.
        auto writeSome = [this](const QString &base, const char *email) {
            Answer reg = request("POST", base + QStringLiteral("/api/v1/auth/register"),
                                 json::object{{"name", "P"}, {"email", email}, {"password", "perm-pass1"}, {"password_confirmation", "perm-pass1"}});
            Answer poster = request("GET", base + QStringLiteral("/media/posters/movie-1.jpg"));
            return reg.status == 201 && poster.status == 200;
        };

        QProcess service;
        // Runs in the child just before the program starts. With this mask a new file would get
        // 0644 by default, so stricter modes can only come from the service.
        service.setChildProcessModifier([] { ::umask(022); });
        QString base = startAnother(service, {QStringLiteral("--data-dir"), dir, QStringLiteral("--no-media")});
        QVERIFY(!base.isEmpty());
        QVERIFY(writeSome(base, "perm-one@example.com"));
        // Without these files the check of the modes would find nothing to object to and prove
        // nothing.
        for (const char *name : {"state.db", "state.db-wal", "state.db-shm", "push-secret", "media-secret",
                                 "codes/perm-one@example.com.txt", "images/42/posters-movie-1.jpg"})
            QVERIFY2(QFile::exists(dir + u'/' + QLatin1String(name)), name);
        QCOMPARE(exposed(), QStringList{});
        stopAnother(service);

        // As an older build left it: everything readable by others.
        for (QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            // Opens up each entry, folders with the extra bit that lets others enter them.
            const QString path = it.next();
            ::chmod(QFile::encodeName(path).constData(), QFileInfo(path).isDir() ? 0755 : 0644);
        }
        ::chmod(QFile::encodeName(dir).constData(), 0755);
        // Confirms that the loosening worked and that the check sees it, before the restart is
        // asked to undo it.
        QVERIFY(exposed().size() > 5);
        // The same process object is used again, so the permissive mask applies to this start too.
        base = startAnother(service, {QStringLiteral("--data-dir"), dir, QStringLiteral("--no-media")});
        QVERIFY(!base.isEmpty());
        QVERIFY(writeSome(base, "perm-two@example.com"));
        // Covers both the old files, closed again at the start, and the ones that were written
        // afterwards.
        QCOMPARE(exposed(), QStringList{});
        stopAnother(service);
    }

    // Runs last: restarts the service on the same data with an account blocked from the command line.
    void zBlockedAccount()
    {
        Answer login = request("POST", "/auth/login", json::object{{"email", "demo@lumora.local"}, {"password", "demo12345"}});
        // Taken before the block, to show below that an open session is refused as well and not
        // just a new sign-in.
        const QString token = str(login.obj().at("token"));
        stop();
        // The blocked account is the one with the subscription, so the tests that need it have to
        // run before this one.
        QVERIFY(start({QStringLiteral("--block"), QStringLiteral("demo@lumora.local")}));
        Answer again = request("POST", "/auth/login", json::object{{"email", "demo@lumora.local"}, {"password", "demo12345"}});
        QCOMPARE(again.status, 403);
        // The code tells the client that this 403 is a block, unlike the 403 of an address that is
        // not confirmed yet.
        QCOMPARE(str(again.obj().at("code")), QStringLiteral("account_blocked"));
        Answer me = request("GET", "/auth/me", {}, token);
        // The session is refused with the block and not with 401, so the client can explain it
        // instead of asking for a new sign-in.
        QCOMPARE(me.status, 403);
        QCOMPARE(str(me.obj().at("code")), QStringLiteral("account_blocked"));
        // State survived the restart: the account created earlier still signs in.
        QCOMPARE(request("POST", "/auth/login", json::object{{"email", "lifecycle@example.com"}, {"password", "third-pass3"}}).status, 200);
    }

    // After zBlockedAccount: another restart, with the release flags, on the same data.
    void zLibraryAndNotificationsSurviveRestart()
    {
        stop();
        // Flags hold for one start: the version set here replaces the default, and the block from
        // the previous test is not passed again.
        QVERIFY(start({QStringLiteral("--latest-version"), QStringLiteral("2.3.1"), QStringLiteral("--force-update")}));
        Answer v = get("/app/version");
        QCOMPARE(str(v.obj().at("latest_version")), QStringLiteral("2.3.1"));
        QCOMPARE(v.obj().at("force_update").as_bool(), true);

        // Looks the token up and does not use account(), which would register a new account when
        // an earlier test had not run.
        const QString library = m_accounts.value(QStringLiteral("library"));
        QCOMPARE(keysOf("/me/favorites", library).size(), 1);
        QCOMPARE(keysOf("/me/watchlist", library).size(), 1);
        const QString progress = m_accounts.value(QStringLiteral("progress"));
        // The first movie is the same after a restart, so the progress saved for it earlier is
        // found by asking for the first page again.
        const qint64 movieId = page("/movies?per_page=1")[0].at("id").as_int64();
        Answer p = request("GET", QStringLiteral("/me/progress?media_type=movie&media_id=%1").arg(movieId), {}, progress);
        QCOMPARE(p.obj().at("progress").at("position").as_int64(), 600);
        // Read marks stay, and nothing is seeded a second time.
        Answer n = request("GET", "/me/notifications", {}, m_accounts.value(QStringLiteral("notify")));
        QCOMPARE(n.obj().at("unread").as_int64(), 0);
        QCOMPARE(qsizetype(n.obj().at("data").as_array().size()), m_notificationCount);
        // Payments and the subscription they bought.
        const QString buyer = m_accounts.value(QStringLiteral("buyer"));
        // The four payments made through the gateway test, refused attempts not among them.
        QCOMPARE(request("GET", "/payments", {}, buyer).obj().at("data").as_array().size(), size_t(4));
        QCOMPARE(request("GET", "/auth/me", {}, buyer).obj().at("user").at("is_subscribed").as_bool(), true);
        // Tickets.
        Answer ticket = request("GET", QStringLiteral("/me/tickets/%1").arg(m_ticketId), {}, m_accounts.value(QStringLiteral("support")));
        QCOMPARE(ticket.obj().at("data").at("messages").as_array().size(), size_t(4));
        // Comments and votes too.
        QCOMPARE(get(m_commentPath).obj().at("data").as_array()[0].at("id").as_int64(), m_commentId);
        Answer voted = request("GET", m_votedTitle, {}, m_accounts.value(QStringLiteral("voter")));
        // The vote in favour that was cast last, after the others had been changed and withdrawn.
        QCOMPARE(voted.obj().at("data").at("my_recommendation"), json::value(true));
    }

    // Last, as it makes every earlier session too old: tokens stop working once their lifetime is over.
    void zzTokensExpire()
    {
        stop();
        // The lifetime applies to tokens issued before this start too, as the next check with an
        // old session shows.
        QVERIFY(start({QStringLiteral("--token-lifetime"), QStringLiteral("3s")}));
        QCOMPARE(request("GET", "/auth/me", {}, m_accounts.value(QStringLiteral("library"))).status, 401);
        // This account is neither blocked nor signed in from a limited address, so a fresh token
        // can be had.
        Answer login = request("POST", "/auth/login", json::object{{"email", "lifecycle@example.com"}, {"password", "third-pass3"}});
        QCOMPARE(login.status, 200);
        const QString token = str(login.obj().at("token"));
        // Asked right after the sign-in, while the three seconds are still running.
        QCOMPARE(request("GET", "/auth/me", {}, token).status, 200);
        // One and a half seconds more than the lifetime, so rounding to whole seconds cannot keep
        // the token alive.
        QTest::qWait(4500);
        QCOMPARE(request("GET", "/auth/me", {}, token).status, 401);
        QCOMPARE(request("GET", "/me/favorites", {}, token).status, 401);
    }
};

// Provides main() and the application object that the network and process classes need. The class
// with Q_OBJECT is defined in a source file, so its generated code has to be included after it.
QTEST_MAIN(DemoServiceContractTest)
#include "demo_service_contract_test.moc"

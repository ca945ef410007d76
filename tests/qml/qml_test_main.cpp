// Qt Quick tests of the shared views, against a real HTTP server on loopback serving a listing and posters.
#include "app/lumora_app.h"
#include "core/api_client.h"
#include "core/corner_image_provider.h"
#include "core/localization.h"
#include "core/navigator.h"
#include "core/url_launcher.h"
#include "models/app_user.h"
#include "models/media_item.h"
#include "providers/auth_provider.h"
#include "providers/library_provider.h"
#include "providers/notification_provider.h"
#include "fake_service.h"

#include <QAccessible>
#include <QQuickItem>
#include <QBuffer>

#include <boost/json/serialize.hpp>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QQmlContext>
#include <QTemporaryDir>
#include <QQmlEngine>
#include <QtQuickTest>

#include <boost/json/parse.hpp>

#include <clocale>

using lumora::test::FakeRequest;
using lumora::test::FakeResponse;
using lumora::test::FakeService;

namespace {

QByteArray poster(int id)
{
    QImage image(200, 300, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((id * 37) % 360, 160, 200));
    QPainter p(&image);
    p.setPen(Qt::white);
    QFont f;
    f.setPixelSize(48);
    p.setFont(f);
    p.drawText(image.rect(), Qt::AlignCenter, QString::number(id));
    p.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

} // namespace

// What the QML tests reach: the server's request count and records built from JSON text.
class Fixture : public QObject
{
    Q_OBJECT
public:
    FakeService service;

    Q_INVOKABLE int requestCount() const { return service.requestCount(); }
    Q_INVOKABLE int imageRequests() const
    {
        int n = 0;
        for (const FakeRequest &r : service.requests())
            n += r.path.startsWith(QLatin1String("/img/")) ? 1 : 0;
        return n;
    }
    Q_INVOKABLE QVariant mediaItem(const QString &json) const
    {
        const auto value = boost::json::parse(json.toStdString());
        return QVariant::fromValue(lu::MediaItem::fromJson(value.as_object()));
    }
    Q_INVOKABLE QString screenshotDir() const { return qEnvironmentVariable("LUMORA_SCREENSHOT_DIR"); }
    Q_INVOKABLE QString serviceUrl(const QString &path) const { return service.url(path).toString(); }
    Q_INVOKABLE QString routePage(const QString &name) const { return lu::Routes::page(name).toString(); }
    Q_INVOKABLE int requestsTo(const QString &path) const
    {
        int n = 0;
        for (const FakeRequest &r : service.requests())
            n += r.path == path ? 1 : 0;
        return n;
    }
    // The query of the latest request to a path, "" when there was none.
    Q_INVOKABLE QString lastQuery(const QString &path) const
    {
        QString query;
        for (const FakeRequest &r : service.requests())
            if (r.path == path)
                query = r.query.toString(QUrl::FullyDecoded);
        return query;
    }
    // Signs in through the service's sign-in answer, as the sign-in page does; AuthProvider.signOut() undoes it.
    Q_INVOKABLE void signIn(const QString &email) const
    {
        lu::holder<lu::AuthProvider>()->login(email, QStringLiteral("password1"));
    }
    // Asks the service for the signed-in account again, as any page might.
    Q_INVOKABLE void refreshUser() const { lu::holder<lu::AuthProvider>()->refreshUser(); }
    // The library's lists from the service, and forgetting them, as the shell does on sign-in and sign-out.
    Q_INVOKABLE void loadLibrary() const { lu::holder<lu::LibraryProvider>()->load(); }
    Q_INVOKABLE void clearLibrary() const { lu::holder<lu::LibraryProvider>()->clear(); }
    // As at the end of a session.
    Q_INVOKABLE void clearNotifications() const { lu::holder<lu::NotificationProvider>()->clear(); }
    // The next request to a path gets this answer instead of its usual one.
    Q_INVOKABLE void answerOnce(const QString &method, const QString &path, int status, const QString &body)
    {
        service.once(method.toLatin1(), path, FakeResponse::json(body.toUtf8(), status));
    }
    // The body of the latest request to a path that carried one, "" when there was none.
    Q_INVOKABLE QString lastBody(const QString &path) const
    {
        QString body;
        for (const FakeRequest &r : service.requests())
            if (r.path == path && !r.body.isEmpty())
                body = QString::fromUtf8(r.body);
        return body;
    }
    Q_INVOKABLE QVariant userSubscription(const QString &json) const
    {
        const auto value = boost::json::parse(json.toStdString());
        return QVariant::fromValue(lu::UserSubscription::fromJson(value.as_object()));
    }
    // Addresses handed to the browser, in order.
    // What a screen reader gets through Qt's accessibility layer, which can differ from the attached properties.
    Q_INVOKABLE QString accessibleName(QQuickItem *item) const
    {
        QAccessibleInterface *a = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return a ? a->text(QAccessible::Name) : QStringLiteral("<none>");
    }
    Q_INVOKABLE bool accessibleChecked(QQuickItem *item) const
    {
        QAccessibleInterface *a = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return a && a->state().checked;
    }
    // Presses the control the way a screen reader does; false when it offers no press.
    Q_INVOKABLE bool pressAccessibly(QQuickItem *item) const
    {
        QAccessibleInterface *a = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        QAccessibleActionInterface *actions = a ? a->actionInterface() : nullptr;
        if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
            return false;
        actions->doAction(QAccessibleActionInterface::pressAction());
        return true;
    }
    Q_INVOKABLE QStringList openedLinks() const { return opened; }
    Q_INVOKABLE void forgetOpenedLinks() { opened.clear(); }
    QStringList opened;

    Q_INVOKABLE QString imageUrl(int id) const
    {
        return service.url(QStringLiteral("/img/%1.png").arg(id)).toString();
    }
};

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        // As the program's entry does, for the media engine behind the player page.
        std::setlocale(LC_NUMERIC, "C");
        engine->addImportPath(QStringLiteral("qrc:/"));
        lu::registerImageProviders(engine);
        m_fixture = new Fixture;
        FakeService &s = m_fixture->service;
        const QString base = s.url({}).toString();
        s.onPrefix("GET", QStringLiteral("/img/"), [](const FakeRequest &r) {
            FakeResponse answer = FakeResponse::empty().withHeader("Content-Type", "image/png");
            answer.body = poster(r.path.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0).toInt());
            return answer;
        });
        // Two full pages of movies, then an empty one.
        s.onRequest([](const FakeRequest &r) { return r.path == QLatin1String("/api/v1/movies"); },
                    [base](const FakeRequest &r) {
                        const int page = r.query.queryItemValue(QStringLiteral("page")).toInt();
                        QByteArray body = "{\"data\":[";
                        for (int i = 0; page <= 2 && i < 21; ++i) {
                            const int id = (page - 1) * 21 + i + 1;
                            body += (i ? "," : "") + QStringLiteral(R"({"id":%1,"type":"%2","title":"Title %1","poster_url":"%3/img/%1.png","rating":%4,"year":2020,"is_free":%5})")
                                                         .arg(id)
                                                         .arg(id % 3 ? "movie" : "series")
                                                         .arg(base)
                                                         .arg(5 + (id % 50) / 10.0)
                                                         .arg(id % 4 ? "false" : "true")
                                                         .toUtf8();
                        }
                        // Page 2 takes a moment, so the footer's progress indicator can be seen.
                        return FakeResponse::json(body + "]}").withDelay(page == 2 ? 800 : 0);
                    });
        // One page of series, the genres and the categories.
        s.on("GET", QStringLiteral("/api/v1/series"),
             FakeResponse::json("{\"data\":[{\"id\":900,\"type\":\"series\",\"title\":\"A series\"}]}"));
        s.on("GET", QStringLiteral("/api/v1/genres"),
             FakeResponse::json("{\"data\":[{\"id\":1,\"name\":\"Drama\",\"slug\":\"drama\"},"
                                "{\"id\":2,\"name\":\"Comedy\",\"slug\":\"comedy\"}]}"));
        s.on("GET", QStringLiteral("/api/v1/categories"),
             FakeResponse::json("{\"data\":[{\"id\":5,\"name\":\"Classics\",\"slug\":\"classics\"}]}"));
        // Comments written by others, as hostile as they come: markup, one endless word, both directions,
        // control characters; the second is a spoiler.
        s.on("GET", QStringLiteral("/api/v1/comments"), [](const FakeRequest &) {
            boost::json::array data;
            const auto add = [&data](int id, const QString &body, bool spoiler, const char *name) {
                data.push_back(boost::json::object{{"id", id},
                                                   {"body", body.toStdString()},
                                                   {"is_spoiler", spoiler},
                                                   {"user", boost::json::object{{"name", name}}}});
            };
            add(1, QStringLiteral("<b>bold</b> <a href=\"http://x\">link</a> <img src=x>"), false, "<i>Mallory</i>");
            add(2, QString::fromUtf8("پایان فیلم غافلگیرکننده بود"), true, "سارا");
            add(3, QString(10000, QLatin1Char('w')), false, "Long");
            add(4, QString::fromUtf8("English first, then فارسی\u0007\u202Eend"), false, "Mixed");
            return FakeResponse::json(QByteArray::fromStdString(boost::json::serialize(boost::json::object{{"data", data}})));
        });
        // A home feed: a featured title and enough rails to scroll.
        // Plans on sale (one with a fractional price and no currency) and a history with every kind of row.
        s.on("GET", QStringLiteral("/api/v1/plans"),
             FakeResponse::json(R"({"data":[{"id":1,"name":"Monthly","slug":"monthly","description":"To get started","price":1490000.9,"duration_days":30,"features":["Full HD","Two screens"]},{"id":2,"name":"Yearly","slug":"yearly","price":14900000,"currency":"IRR","duration_days":365}]})"));
        s.on("GET", QStringLiteral("/api/v1/payments"),
             FakeResponse::json(R"({"data":[{"id":4,"amount":1490000,"gateway":"demo","status":"paid","paid_at":"2026-12-01T22:00:00+03:30","plan":{"name":"Monthly"}},{"id":3,"amount":1500000,"gateway":"zarinpal","created_at":"2026-11-02T08:00:00Z"},{"id":2,"amount":10,"gateway":"demo","status":"refunded","paid_at":null,"created_at":null},{"id":1,"amount":5,"gateway":"demo","status":"failed","plan":{"name":"Yearly"}}]})"));
        s.on("GET", QStringLiteral("/api/v1/home"), [base](const FakeRequest &) {
            auto item = [&](int id) {
                return QStringLiteral("{\"id\":%1,\"type\":\"movie\",\"title\":\"Title %1\",\"poster_url\":"
                                      "\"%2/img/%1.png\",\"backdrop_url\":\"%2/img/%1.png\","
                                      "\"video_url\":\"http://127.0.0.1:9/%1.mp4\"}")
                    .arg(id)
                    .arg(base);
            };
            QString rails;
            for (int r = 0; r < 8; ++r) {
                QString items;
                for (int i = 0; i < 6; ++i)
                    items += (i ? QStringLiteral(",") : QString()) + item(100 + r * 10 + i);
                rails += (r ? QStringLiteral(",") : QString())
                    + QStringLiteral("{\"key\":\"rail%1\",\"title\":\"Rail %1\",\"items\":[%2]}").arg(r).arg(items);
            }
            return FakeResponse::json(QStringLiteral("{\"featured\":%1,\"rails\":[%2]}").arg(item(1), rails).toUtf8());
        });
        // Sign-in: the address says how the service answers; "slow" addresses take a moment.
        s.on("POST", QStringLiteral("/api/v1/auth/login"), [](const FakeRequest &r) {
            const auto body = boost::json::parse(std::string_view(r.body.constData(), std::size_t(r.body.size())));
            const std::string email(body.as_object().at("email").as_string());
            if (email.starts_with("wrong"))
                return FakeResponse::json("{\"message\":\"Invalid\",\"errors\":{\"email\":[\"These credentials "
                                          "do not match.\"]}}",
                                          422);
            const QByteArray user = "{\"id\":1,\"name\":\"Sara\",\"email\":\"" + QByteArray::fromStdString(email) + "\"}";
            return FakeResponse::json("{\"token\":\"qml-test-token\",\"user\":" + user + "}")
                .withDelay(email.starts_with("slow") ? 600 : 0);
        });
        // The account is blocked as soon as it asks who it is.
        s.on("GET", QStringLiteral("/api/v1/auth/me"), FakeResponse::json("{\"code\":\"account_blocked\"}", 403));
        s.on("POST", QStringLiteral("/api/v1/auth/logout"), FakeResponse::json("{}"));
        // The library: two titles in progress (one past its end), one favourite.
        s.on("GET", QStringLiteral("/api/v1/me/continue-watching"),
             FakeResponse::json("{\"data\":[{\"id\":601,\"type\":\"movie\",\"title\":\"Half seen\","
                                "\"progress\":{\"position\":60,\"duration\":480,\"percent\":0.125}},"
                                "{\"id\":602,\"type\":\"movie\",\"title\":\"Seen past the end\","
                                "\"progress\":{\"position\":600,\"duration\":500,\"percent\":1.2}}]}"));
        s.on("GET", QStringLiteral("/api/v1/me/favorites"),
             FakeResponse::json("{\"data\":[{\"id\":603,\"type\":\"series\",\"title\":\"Loved\"}]}"));
        s.on("GET", QStringLiteral("/api/v1/me/watchlist"), FakeResponse::json("{\"data\":[]}"));
        // Live channels: one with a logo, one without; their streams are not served.
        s.on("GET", QStringLiteral("/api/v1/tv"), [base](const FakeRequest &) {
            return FakeResponse::json(QStringLiteral("{\"data\":[{\"id\":1,\"name\":\"News One\",\"logo_url\":\"%1/img/31.png\","
                                                     "\"stream_url\":\"%1/live/1/index.m3u8\"},"
                                                     "{\"id\":2,\"name\":\"Sport Two\",\"stream_url\":\"%1/live/2/index.m3u8\"}]}")
                                          .arg(base)
                                          .toUtf8());
        });
        // Support tickets: every status and a missing one, a zone on the date and none; an answered thread in Persian
        // with both sides, markup and one endless word; a closed thread. Replies and new tickets are taken.
        s.on("GET", QStringLiteral("/api/v1/me/tickets"),
             FakeResponse::json(R"({"data":[{"id":1,"subject":"Playback stutters","status":"answered","messages_count":4,"last_reply_at":"2025-03-14T01:00:00+03:30"},{"id":2,"subject":"Subtitles out of sync on every episode of the second season of the long series, and on the first one as well since the last update of the program","status":"closed","messages_count":2,"last_reply_at":"2025-02-01T10:00:00Z"},{"id":3,"subject":"<b>Markup</b>","status":"pending","messages_count":1.0,"last_reply_at":"soon"},{"id":4,"subject":"No status"}]})"));
        s.on("GET", QStringLiteral("/api/v1/me/tickets/1"), [](const FakeRequest &) {
            return FakeResponse::json(QStringLiteral(R"({"data":{"id":1,"subject":"پخش قطع می‌شود","status":"answered","messages":[)"
                                                     R"({"id":1,"sender":"user","body":"سلام، پخش فیلم هر چند دقیقه یک بار قطع می‌شود و دوباره بارگذاری می‌شود. اینترنت من سالم است."},)"
                                                     R"({"id":2,"sender":"admin","body":"سلام، لطفاً کیفیت پخش را روی خودکار بگذارید و دوباره امتحان کنید."},)"
                                                     R"({"id":3,"body":"<b>bold</b> %1"},)"
                                                     R"({"id":4,"sender":"admin","body":"ok"}]}})")
                                          .arg(QString(400, QLatin1Char('w')))
                                          .toUtf8());
        });
        s.on("GET", QStringLiteral("/api/v1/me/tickets/2"),
             FakeResponse::json(R"({"data":{"id":2,"subject":"","status":"closed","messages":[{"id":1,"sender":"user","body":"Late"},{"id":2,"sender":"admin","body":"Fixed"}]}})"));
        s.on("POST", QStringLiteral("/api/v1/me/tickets/1/reply"), [](const FakeRequest &r) {
            const auto sent = boost::json::parse(std::string_view(r.body.constData(), std::size_t(r.body.size())));
            boost::json::object ticket{{"id", 1}, {"subject", "Playback stutters"}, {"status", "open"}};
            ticket["messages"] = boost::json::array{boost::json::object{{"id", 1}, {"body", "first"}},
                                                    boost::json::object{{"id", 2}, {"body", sent.at("body")}}};
            return FakeResponse::json(QByteArray::fromStdString(boost::json::serialize(boost::json::object{{"data", ticket}})));
        });
        s.on("POST", QStringLiteral("/api/v1/me/tickets"),
             FakeResponse::json(R"({"data":{"id":5,"subject":"New","status":"open","messages":[{"id":9,"body":"Hello"}]}})", 201));
        // Notifications: two unread (one opens a film), one read; marks are taken.
        s.on("GET", QStringLiteral("/api/v1/me/notifications"),
             FakeResponse::json(R"({"data":[{"id":1,"title":"فیلم تازه","body":"همین حالا تماشا کنید.","target_type":"movie","target_slug":"no-such-film","read":false},{"id":2,"title":"Welcome to a service whose welcome line runs far longer than one line of the page","body":"<b>Not bold</b> and a long text that wraps onto more lines than one on any window this test opens, as it should.","read":false},{"id":3,"title":"Old news","body":"Read already","target_type":"series","target_slug":"","read":true}],"unread":2})"));
        s.onPrefix("POST", QStringLiteral("/api/v1/me/notifications/"), FakeResponse::json(R"({"message":"OK"})"));
        // The service's current release is the one under test: no update on offer unless a test answers otherwise.
        s.on("GET", QStringLiteral("/api/v1/app/version"), FakeResponse::json(R"({"latest_version":"1.0.0"})"));
        lu::UrlLauncher::instance().setOpener([fixture = m_fixture](const QUrl &url) {
            fixture->opened << url.toString();
            return true;
        });
        lu::ApiClient::instance().setBaseUrl(s.url(QStringLiteral("/api/v1")));
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), m_fixture);

        // Interface texts in English, from the real tables.
        m_l10n = new lu::Localization(QStringLiteral(":/Lumora/assets/translations"), m_settings.filePath(QStringLiteral("p.ini")));
        m_l10n->initialize();
        m_l10n->setLanguage(QStringLiteral("en"));
        m_l10n->attachEngine(engine);
        lu::Localization::setInstance(m_l10n);
        // The root whose state holders the pages share.
        m_root = new lu::LumoraApp;
        // As at start-up: the theme and the request language follow the preferences.
        m_root->start();
    }
    void cleanupTestCase()
    {
        lu::Localization::setInstance(nullptr);
        delete m_root;
        delete m_l10n;
        delete m_fixture;
    }

private:
    Fixture *m_fixture = nullptr;
    lu::Localization *m_l10n = nullptr;
    lu::LumoraApp *m_root = nullptr;
    QTemporaryDir m_settings;
};

QUICK_TEST_MAIN_WITH_SETUP(views, Setup)
#include "qml_test_main.moc"

// The interface language reaches the service with every request, follows a switch at once, and what was loaded in
// the old language is asked for again.
#include "app/lumora_app.h"
#include "core/api_client.h"
#include "core/holders.h"
#include "core/localization.h"
#include "core/secure_store.h"
#include "providers/auth_provider.h"
#include "providers/browse_provider.h"
#include "providers/home_provider.h"
#include "providers/library_provider.h"
#include "screens/detail/detail_screen_state.h"
#include "screens/shell/main_shell_state.h"
#include "views/paginated_media_grid_state.h"
#include "await.h"
#include "fake_service.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <boost/json/parse.hpp>

using namespace lu;
using lumora::test::FakeResponse;
using lumora::test::await;
using lumora::test::FakeRequest;
using lumora::test::FakeService;

namespace {

// An answer in the language the request asked for.
lumora::test::Responder inLanguage(const QByteArray &pattern)
{
    // The answer is built when a request is served, not when the route is registered, so one
    // registration serves both languages of a test. The pattern is captured by value because the
    // argument is often a temporary, and it is copied again because replace() edits in place. With
    // the header "en", "home-%s" becomes "home-en"; a pattern without %s is sent as it stands.
    return [pattern](const FakeRequest &request) {
        return FakeResponse::json(QByteArray(pattern).replace("%s", request.header("Accept-Language")));
    };
}

} // namespace

// Both tests drive the process-wide ApiClient and Localization instances, so each one points the
// client at its own loopback service and installs its own Localization before the app starts. The
// first reads the language from the request headers, the second from the texts that come back and
// from fetch functions that log the language.
class ApiLocaleTest : public QObject
{
    Q_OBJECT

private slots:
    void requestsCarryTheInterfaceLanguage()
    {
        FakeService service;
        service.on("GET", QStringLiteral("/api/v1/ping"), FakeResponse::json(R"({"ok": true})"));
        ApiClient::instance().setBaseUrl(service.url(QStringLiteral("/api/v1")));

        QTemporaryDir dir;
        // The preferences file sits in a new temporary directory, so no earlier choice of language
        // is found and the run begins in the default, which the first header check expects to be
        // "fa".
        Localization l10n(QStringLiteral(":/Lumora/assets/translations"), dir.filePath(QStringLiteral("p.ini")));
        QVERIFY(l10n.initialize());
        Localization::setInstance(&l10n);
        LumoraApp root;
        root.start();

        const auto first = QCoro::waitFor(ApiClient::instance().getJson(QStringLiteral("/ping")));
        QVERIFY(first.at("ok").as_bool());
        QCOMPARE(service.lastRequest().header("Accept-Language"), QByteArray("fa"));
        QCOMPARE(service.lastRequest().header("Accept"), QByteArray("application/json"));
        QVERIFY(!service.lastRequest().hasHeader("Authorization"));

        // No event loop turn lies between the switch and the next call, so the new language has to
        // be in effect as soon as setLanguage() returns.
        l10n.setLanguage(QStringLiteral("en"));
        QCoro::waitFor(ApiClient::instance().getJson(QStringLiteral("/ping")));
        QCOMPARE(service.lastRequest().header("Accept-Language"), QByteArray("en"));

        l10n.setLanguage(QStringLiteral("tr"));
        QCoro::waitFor(ApiClient::instance().getJson(QStringLiteral("/ping")));
        QCOMPARE(service.lastRequest().header("Accept-Language"), QByteArray("tr"));
        // Three calls give three requests: with no feed or list loaded, the two switches add none
        // of their own.
        QCOMPARE(service.requestCount(), 3);
        Localization::setInstance(nullptr);
    }

    // Feeds, lists, open title pages and result grids are asked for again in the new language.
    void whatWasLoadedFollowsASwitch()
    {
        FakeService service;
        service.on("GET", QStringLiteral("/api/v1/home"), inLanguage(R"({"featured":{"id":1,"title":"home-%s"},"rails":[]})"));
        service.on("GET", QStringLiteral("/api/v1/genres"), inLanguage(R"({"data":[{"id":1,"name":"genre-%s","slug":"g"}]})"));
        service.on("GET", QStringLiteral("/api/v1/categories"), inLanguage(R"({"data":[]})"));
        ApiClient::instance().setBaseUrl(service.url(QStringLiteral("/api/v1")));

        QTemporaryDir dir;
        Localization l10n(QStringLiteral(":/Lumora/assets/translations"), dir.filePath(QStringLiteral("p.ini")));
        QVERIFY(l10n.initialize());
        Localization::setInstance(&l10n);
        // The guard is declared after l10n, so it runs before l10n is destroyed, also when a
        // failed check returns early. The app root is declared later still and is therefore gone
        // before the instance is unset.
        const auto unset = qScopeGuard([] { Localization::setInstance(nullptr); });
        // The login further down stores a token, so the keyring entries get a service name of
        // their own before that happens.
        SecureStore::setDefaultService(QStringLiteral("lumora-test-api-locale"));
        LumoraApp root;
        root.start();

        auto *home = holder<HomeProvider>();
        home->load();
        auto *browse = holder<BrowseProvider>();
        browse->load();
        // The feed arrives through the event loop, and both parts are checked here because the
        // next line dereferences them.
        QTRY_VERIFY(home->feed() && home->feed()->featured());
        QCOMPARE(home->feed()->featured()->title(), QStringLiteral("home-fa"));
        // value(0) gives a default genre while the list is still empty, so polling can begin
        // before the answer is in.
        QTRY_COMPARE(browse->genres().value(0).name(), QStringLiteral("genre-fa"));

        // The page's fetch is replaced by a function that never reaches the service, so the
        // language is logged at the moment of each fetch instead of being read from an answer.
        QStringList detailAsked;
        DetailScreenState detail;
        detail.setFetch(
            [&](MediaItem summary) -> QCoro::Task<MediaItem> {
                detailAsked << l10n.language();
                co_return summary;
            },
            [](MediaItem) -> QCoro::Task<QList<MediaItem>> { co_return {}; });
        detail.open(MediaItem::fromJson(boost::json::parse(R"({"id":5,"slug":"north","title":"North"})").as_object()));
        QTRY_VERIFY(!detail.loading());

        QStringList pagesAsked;
        PaginatedMediaGridState grid;
        grid.setFetch([&](int page) -> QCoro::Task<QList<MediaItem>> {
            // Each entry joins language and page number, which shows both that the grid asks again
            // and that it starts over: after the switch "en1" is expected, not "en2".
            pagesAsked << l10n.language() + QString::number(page);
            co_return {};
        });
        grid.loadMore();
        QTRY_VERIFY(!grid.loading());

        // Signed in: the profile (with the plan's name) and the user's lists are asked for again as well.
        const QByteArray user = R"({"id":1,"name":"Sara","email":"s@example.com","is_subscribed":true,)"
                                R"("subscription":{"is_active":true,"plan":{"name":"plan-%s"}}})";
        // The user record is joined in before inLanguage() takes the pattern, so the %s in its
        // plan name is filled per request too: "plan-fa" at sign-in and "plan-en" when the profile
        // is read after the switch.
        service.on("POST", QStringLiteral("/api/v1/auth/login"), inLanguage(R"({"token":"tk","user":)" + user + "}"));
        service.on("GET", QStringLiteral("/api/v1/auth/me"), inLanguage(R"({"user":)" + user + "}"));
        service.on("GET", QStringLiteral("/api/v1/me/favorites"), inLanguage(R"({"data":[]})"));
        service.on("GET", QStringLiteral("/api/v1/me/watchlist"), inLanguage(R"({"data":[]})"));
        service.on("GET", QStringLiteral("/api/v1/me/continue-watching"),
                   inLanguage(R"({"data":[{"id":9,"title":"watching-%s"}]})"));
        service.on("GET", QStringLiteral("/api/v1/me/notifications"), inLanguage(R"({"data":[]})"));
        auto *auth = holder<AuthProvider>();
        QVERIFY(await(auth->login(QStringLiteral("s@example.com"), QStringLiteral("pw"))).ok());
        // The shell is started with the session already in place and without a provider or user
        // data set by hand, so it works on the shared holders, as the library check below shows.
        MainShellState shell;
        shell.start();
        QTRY_COMPARE(holder<LibraryProvider>()->continueWatchingItems().value(0).title(), QStringLiteral("watching-fa"));
        QCOMPARE(auth->user()->subscription()->planName().value_or(QString()), QStringLiteral("plan-fa"));

        // One switch has to reach everything loaded above. The answers come back in no fixed
        // order, so each result is polled for on its own.
        l10n.setLanguage(QStringLiteral("en"));
        QTRY_COMPARE(home->feed()->featured()->title(), QStringLiteral("home-en"));
        QTRY_COMPARE(auth->user()->subscription()->planName().value_or(QString()), QStringLiteral("plan-en"));
        QTRY_COMPARE(holder<LibraryProvider>()->continueWatchingItems().value(0).title(), QStringLiteral("watching-en"));
        QTRY_COMPARE(browse->genres().value(0).name(), QStringLiteral("genre-en"));
        QVERIFY(browse->status()->loaded());
        QVERIFY(!browse->status()->failed());
        // The whole lists are compared, so a missing fetch fails and so does a repeated one: one
        // opening and one switch make exactly two entries.
        QTRY_COMPARE(detailAsked, (QStringList{"fa", "en"}));
        QTRY_COMPARE(pagesAsked, (QStringList{"fa1", "en1"}));
    }
};

// The states are plain objects without widgets, so a core application with an event loop is
// enough.
QTEST_GUILESS_MAIN(ApiLocaleTest)
#include "api_locale_test.moc"

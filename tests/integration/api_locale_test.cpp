// The interface language reaches the service with every request, and follows a switch at once.
#include "app/lumora_app.h"
#include "core/api_client.h"
#include "core/localization.h"
#include "fake_service.h"

#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace lu;
using lumora::test::FakeResponse;
using lumora::test::FakeService;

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

        l10n.setLanguage(QStringLiteral("en"));
        QCoro::waitFor(ApiClient::instance().getJson(QStringLiteral("/ping")));
        QCOMPARE(service.lastRequest().header("Accept-Language"), QByteArray("en"));

        l10n.setLanguage(QStringLiteral("tr"));
        QCoro::waitFor(ApiClient::instance().getJson(QStringLiteral("/ping")));
        QCOMPARE(service.lastRequest().header("Accept-Language"), QByteArray("tr"));
        QCOMPARE(service.requestCount(), 3);
        Localization::setInstance(nullptr);
    }
};

QTEST_GUILESS_MAIN(ApiLocaleTest)
#include "api_locale_test.moc"

// Every request of the program follows its proxy: the service's API (pictures and the push stream share its network
// manager) and downloads, whose manager is their own. The service is named service.lumora.test, which resolves
// nowhere: only the proxy, which takes that name to 127.0.0.1, gets there, so a request that went around it fails.
#include "core/api_client.h"
#include "core/app_config.h"
#include "core/download_client.h"
#include "await.h"
#include "fake_service.h"
#include "recording_proxy.h"

#include <QFile>
#include <QNetworkProxy>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace lu;
using lumora::test::await;
using lumora::test::FakeResponse;
using lumora::test::FakeService;
using lumora::test::RecordingProxy;

namespace {

// The service's address as the program is given it: a host only the proxy knows.
QUrl behindProxy(const QUrl &url)
{
    QUrl moved = url;
    moved.setHost(QStringLiteral("service.lumora.test"));
    return moved;
}

// The smallest file the download client accepts as whole: an "ftyp" box and an empty "moov".
QByteArray tinyMp4()
{
    QByteArray bytes;
    bytes += QByteArray::fromHex("00000010") + "ftypisom" + QByteArray::fromHex("00000200");
    bytes += QByteArray::fromHex("00000008") + "moov";
    return bytes;
}

} // namespace

class ProxyTest : public QObject
{
    Q_OBJECT

    FakeService m_service;
    RecordingProxy m_proxy;

private slots:
    void init()
    {
        m_service.on("GET", QStringLiteral("/api/v1/home"), FakeResponse::json(R"({"ok":true})"));
        m_service.on("GET", QStringLiteral("/media/m.mp4"),
                     FakeResponse::empty().withHeader("Content-Type", "video/mp4").withParts({tinyMp4()}, 0));
        ApiClient::instance().setBaseUrl(behindProxy(m_service.url(QStringLiteral("/api/v1"))));
    }

    void cleanup() { useProxy(QNetworkProxy(QNetworkProxy::NoProxy)); }

    // Without a proxy the address leads nowhere: the rows below prove something only because of this.
    void nothingArrivesAroundTheProxy()
    {
        useProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        QVERIFY_THROWS_EXCEPTION(ApiError, await(ApiClient::instance().getJson(QStringLiteral("/home"))));
        QCOMPARE(m_service.requestCount(), 0);
    }

    void theOptionsProxyCarriesEveryRequest()
    {
        const ProxyResult given = resolveProxy(
            {QStringLiteral("lumora"), QStringLiteral("--proxy"), m_proxy.url().toString().replace(
                                                                      QStringLiteral("http://"), QStringLiteral("http://viewer:s%40cret@"))});
        QVERIFY2(given.error.isEmpty(), qPrintable(given.error));
        useProxy(given.proxy);
        m_proxy.requireCredentials("viewer:s@cret");
        const int before = m_proxy.requests().size();

        const boost::json::object home = await(ApiClient::instance().getJson(QStringLiteral("/home")));
        QVERIFY(home.contains("ok"));

        QTemporaryDir dir;
        DownloadClient downloads;
        const QString target = dir.filePath(QStringLiteral("m.mp4"));
        const TransferResult fetched = await(downloads.fetch(behindProxy(m_service.url(QStringLiteral("/media/m.mp4"))).toString(),
                                                             target, std::make_shared<CancelHandle>(), {}));
        QCOMPARE(int(fetched.kind), int(TransferResult::Kind::done));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), tinyMp4());

        const QString origin = behindProxy(m_service.url(QString())).toString(QUrl::StripTrailingSlash);
        QCOMPARE(m_proxy.requests().mid(before),
                 (QList<QString>{QStringLiteral("GET ") + origin + QStringLiteral("/api/v1/home"),
                                 QStringLiteral("GET ") + origin + QStringLiteral("/media/m.mp4")}));
        // The proxy's credentials go to the proxy; the service never sees them.
        for (const auto &request : m_service.requests())
            QVERIFY(!request.hasHeader("Proxy-Authorization"));
    }
};

QTEST_GUILESS_MAIN(ProxyTest)
#include "proxy_test.moc"

// Where the client finds its service, and which addresses it refuses.
#include "core/app_config.h"

#include <QTest>

using namespace lu;

class AppConfigTest : public QObject
{
    Q_OBJECT

private slots:
    void resolve_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("env");
        QTest::addColumn<QString>("expected"); // empty: refused
        const QString def = QStringLiteral("http://127.0.0.1:8765/api/v1");
        QTest::newRow("default") << QStringList{"lumora"} << "" << def;
        QTest::newRow("env wins over default") << QStringList{"lumora"} << "https://api.example.org/api/v1"
                                               << "https://api.example.org/api/v1";
        QTest::newRow("argument wins over env")
            << QStringList{"lumora", "--api-base", "https://a.example.org/api/v1"} << "https://b.example.org/api/v1"
            << "https://a.example.org/api/v1";
        QTest::newRow("argument with =") << QStringList{"lumora", "--api-base=http://localhost:9/api/v1"} << ""
                                         << "http://localhost:9/api/v1";
        QTest::newRow("http on ipv6 loopback") << QStringList{"lumora", "--api-base", "http://[::1]:8765/api/v1"}
                                               << "" << "http://[::1]:8765/api/v1";
        QTest::newRow("http on 127.1.2.3") << QStringList{"lumora"} << "http://127.1.2.3/api/v1"
                                           << "http://127.1.2.3/api/v1";
        QTest::newRow("plain http elsewhere") << QStringList{"lumora"} << "http://api.example.org/api/v1" << "";
        QTest::newRow("http to a private address") << QStringList{"lumora"} << "http://192.168.1.5/api/v1" << "";
        QTest::newRow("lookalike host") << QStringList{"lumora"} << "http://localhost.example.org/api/v1" << "";
        QTest::newRow("other scheme") << QStringList{"lumora"} << "file:///etc/passwd" << "";
        QTest::newRow("missing value") << QStringList{"lumora", "--api-base"} << "" << "";
        QTest::newRow("not a url") << QStringList{"lumora", "--api-base", "::"} << "" << "";
    }
    void resolve()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, env);
        QFETCH(QString, expected);
        const ApiBaseResult r = resolveApiBase(args, env, QStringLiteral("http://127.0.0.1:8765/api/v1"));
        if (expected.isEmpty()) {
            QVERIFY(!r.error.isEmpty());
            QVERIFY(!r.error.contains(QLatin1Char('\n')));
        } else {
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
            QCOMPARE(r.url.toString(), expected);
        }
    }

    // The proxy option: what it gives, and that a refusal never shows the password it was given.
    void proxy_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("type");        // -1: refused; DefaultProxy: not given (the system's settings)
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("not given") << QStringList{"lumora"} << int(QNetworkProxy::DefaultProxy) << "" << 0 << "" << "";
        QTest::newRow("http") << QStringList{"lumora", "--proxy", "http://proxy.example.org:3128"}
                              << int(QNetworkProxy::HttpProxy) << "proxy.example.org" << 3128 << "" << "";
        QTest::newRow("http, default port, =") << QStringList{"lumora", "--proxy=http://10.0.0.1/"}
                                               << int(QNetworkProxy::HttpProxy) << "10.0.0.1" << 8080 << "" << "";
        QTest::newRow("credentials") << QStringList{"lumora", "--proxy", "http://me:p%40ss@p.example.org:81"}
                                     << int(QNetworkProxy::HttpProxy) << "p.example.org" << 81 << "me" << "p@ss";
        QTest::newRow("socks5") << QStringList{"lumora", "--proxy", "socks5://127.0.0.1:1080"}
                                << int(QNetworkProxy::Socks5Proxy) << "127.0.0.1" << 1080 << "" << "";
        QTest::newRow("direct") << QStringList{"lumora", "--proxy", "direct"} << int(QNetworkProxy::NoProxy) << "" << 0
                                << "" << "";
        QTest::newRow("https proxy scheme") << QStringList{"lumora", "--proxy", "https://p.example.org:443"} << -1 << ""
                                            << 0 << "" << "";
        QTest::newRow("a path") << QStringList{"lumora", "--proxy", "http://me:secret@p.example.org:81/x"} << -1 << ""
                                << 0 << "" << "";
        QTest::newRow("no host") << QStringList{"lumora", "--proxy", "http://:81"} << -1 << "" << 0 << "" << "";
        QTest::newRow("missing value") << QStringList{"lumora", "--proxy"} << -1 << "" << 0 << "" << "";
    }
    void proxy()
    {
        QFETCH(QStringList, args);
        QFETCH(int, type);
        const ProxyResult r = resolveProxy(args);
        if (type < 0) {
            QVERIFY(!r.error.isEmpty());
            QVERIFY(!r.proxy);
            QVERIFY2(!r.error.contains(QLatin1String("secret")), qPrintable(r.error));
            return;
        }
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        if (type == QNetworkProxy::DefaultProxy) {
            QVERIFY(!r.proxy);
            return;
        }
        QVERIFY(r.proxy);
        QCOMPARE(int(r.proxy->type()), type);
        QTEST(r.proxy->hostName(), "host");
        QTEST(int(r.proxy->port()), "port");
        QTEST(r.proxy->user(), "user");
        QTEST(r.proxy->password(), "password");
    }
};

QTEST_GUILESS_MAIN(AppConfigTest)
#include "app_config_test.moc"

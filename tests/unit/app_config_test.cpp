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
};

QTEST_GUILESS_MAIN(AppConfigTest)
#include "app_config_test.moc"

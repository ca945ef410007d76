// The demo service's parts without a server: secrets, request parsers and the artwork's layout.
#include "secrets.h"

#include <QGuiApplication>
#include <QTest>

using namespace demo;

class DemoServicePartsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void randomBytesFillsEveryByte_data()
    {
        QTest::addColumn<int>("length");
        for (int n : {1, 3, 4, 5, 16, 17, 31, 33})
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }

    // Every position takes several values over many draws; a tail left unfilled keeps one.
    void randomBytesFillsEveryByte()
    {
        QFETCH(int, length);
        QList<QByteArray> draws;
        for (int i = 0; i < 64; ++i) {
            draws << randomBytes(length);
            QCOMPARE(draws.last().size(), length);
        }
        for (int pos = 0; pos < length; ++pos) {
            QSet<char> seen;
            for (const QByteArray &d : draws)
                seen.insert(d[pos]);
            QVERIFY2(seen.size() > 8, qPrintable(QStringLiteral("byte %1 took %2 values").arg(pos).arg(seen.size())));
        }
    }
};

QTEST_MAIN(DemoServicePartsTest)
#include "demo_service_parts_test.moc"

// Images fetched once over real HTTP, kept on disk, refused when they are not web images, and cleared.
#include "core/app_cache.h"
#include "core/image_cache.h"
#include "await.h"
#include "fake_service.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lu;
using lumora::test::await;
using lumora::test::FakeResponse;
using lumora::test::FakeService;

namespace {

QByteArray png(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

FakeResponse pngAnswer()
{
    FakeResponse r = FakeResponse::empty().withHeader("Content-Type", "image/png");
    r.body = png(20, 30);
    return r;
}

} // namespace

class ImageCacheTest : public QObject
{
    Q_OBJECT

private slots:
    void fetchesOnceAndKeepsOnDisk()
    {
        FakeService service;
        service.on("GET", QStringLiteral("/p.png"), pngAnswer().withDelay(100));
        QTemporaryDir dir;
        ImageCache cache(dir.path());
        const QString url = service.url(QStringLiteral("/p.png")).toString();

        // Two posters of the same title at once share one download.
        auto first = cache.fetch(url);
        auto second = cache.fetch(url);
        const auto a = await(std::move(first));
        const auto b = await(std::move(second));
        QVERIFY(a && b);
        QCOMPARE(*a, *b);
        QVERIFY(QImage(*a).size() == QSize(20, 30));
        QCOMPARE(service.requestCount(), 1);
        // No service headers travel with image downloads.
        QVERIFY(!service.lastRequest().hasHeader("Authorization"));

        QVERIFY(await(cache.fetch(url)));
        QCOMPARE(service.requestCount(), 1);
    }

    void refusesWhatIsNotAWebImage_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("route"); // empty: no request may be made
        QTest::newRow("empty") << "" << QByteArray();
        QTest::newRow("local file") << "file:///etc/hostname" << QByteArray();
        QTest::newRow("data url") << "data:image/png;base64,AAAA" << QByteArray();
        QTest::newRow("no host") << "http:///x.png" << QByteArray();
        QTest::newRow("404") << "/missing.png" << QByteArray("404");
        QTest::newRow("html instead of an image") << "/page.png" << QByteArray("html");
    }
    void refusesWhatIsNotAWebImage()
    {
        QFETCH(QString, url);
        QFETCH(QByteArray, route);
        FakeService service;
        service.on("GET", QStringLiteral("/missing.png"), FakeResponse::empty(404));
        service.on("GET", QStringLiteral("/page.png"), FakeResponse::text(QStringLiteral("<html>hi</html>")));
        QTemporaryDir dir;
        ImageCache cache(dir.path());
        const QString full = url.startsWith(QLatin1Char('/')) ? service.url(url).toString() : url;
        QVERIFY(!await(cache.fetch(full)));
        QCOMPARE(service.requestCount(), route.isEmpty() ? 0 : 1);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
    }

    void clearingEmptiesTheDiskAndReloadsWhatIsShown()
    {
        FakeService service;
        service.on("GET", QStringLiteral("/p.png"), pngAnswer());
        const QString url = service.url(QStringLiteral("/p.png")).toString();

        ImageRequest shown;
        shown.setUrl(url);
        QTRY_COMPARE(shown.status(), ImageRequest::Status::ready);
        const QUrl before = shown.source();
        QVERIFY(QFile::exists(before.toLocalFile()));
        QCOMPARE(service.requestCount(), 1);

        await(AppCache::clearAll());
        QVERIFY(!QFile::exists(before.toLocalFile()) || service.requestCount() == 2);
        QTRY_COMPARE(service.requestCount(), 2);
        QTRY_COMPARE(shown.status(), ImageRequest::Status::ready);
        QVERIFY(shown.source() != before);
        QVERIFY(QFile::exists(shown.source().toLocalFile()));
    }

    void emptyUrlFailsAtOnce()
    {
        ImageRequest shown;
        QSignalSpy changed(&shown, &ImageRequest::statusChanged);
        shown.setUrl(QString());
        QCOMPARE(shown.status(), ImageRequest::Status::failed);
    }
};

QTEST_MAIN(ImageCacheTest)
#include "image_cache_test.moc"

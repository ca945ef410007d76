// Images fetched once over real HTTP, kept on disk, refused when they are not web images, and cleared.
#include "core/app_cache.h"
#include "core/image_cache.h"
#include "await.h"
#include "fake_service.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>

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

FakeResponse pngAnswer(const QByteArray &body = png(20, 30))
{
    FakeResponse r = FakeResponse::empty().withHeader("Content-Type", "image/png");
    r.body = body;
    return r;
}

// Everything under the cache folder, however deep.
QStringList cacheEntries(const QString &dir)
{
    QStringList found;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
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
        // A file address with a host names a real image Qt itself would serve.
        QTest::newRow("local file with a host") << "file://localhost" << QByteArray("real png");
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
        QTemporaryDir source;
        ImageCache cache(dir.path() + QStringLiteral("/images"));
        QString full = url.startsWith(QLatin1Char('/')) ? service.url(url).toString() : url;
        if (route == "real png") {
            const QString file = source.filePath(QStringLiteral("poster.png"));
            QVERIFY(QImage(20, 30, QImage::Format_RGB32).save(file, "PNG"));
            full += file;
            QVERIFY(QUrl(full).isLocalFile());
            QCOMPARE(QUrl(full).host(), QStringLiteral("localhost"));
            route.clear();
        }
        QVERIFY(!await(cache.fetch(full)));
        QCOMPARE(service.requestCount(), route.isEmpty() ? 0 : 1);
        QCOMPARE(cacheEntries(dir.path()), QStringList());
    }

    // The size check aborts the download from inside Qt's own progress signal.
    void oversizedImageIsRefused_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("size announced") << true;
        QTest::newRow("chunked, size unknown") << false;
    }
    void oversizedImageIsRefused()
    {
        QFETCH(bool, announced);
        // A real image header, so only the size can be why it is refused.
        QByteArray huge = png(4, 4);
        huge += QByteArray(ImageCache::kMaxImageBytes + 1024 * 1024, '\0');
        FakeService service;
        service.on("GET", QStringLiteral("/huge.png"),
                   announced ? pngAnswer(huge) : pngAnswer().withChunks({huge.left(1024), huge.mid(1024)}));
        QTemporaryDir dir;
        ImageCache cache(dir.path());
        QVERIFY(!await(cache.fetch(service.url(QStringLiteral("/huge.png")).toString())));
        QCOMPARE(service.requestCount(), 1);
        QCOMPARE(cacheEntries(dir.path()), QStringList());
    }

    // A host that sends a byte now and then, for ever: the download still ends.
    void aDrippingImageHostMeetsTheDeadline()
    {
        FakeService service;
        service.on("GET", QStringLiteral("/drip.png"), pngAnswer().withDrip(100));
        QTemporaryDir dir;
        ImageCache cache(dir.path());
        cache.setDownloadDeadline(std::chrono::milliseconds(800));
        auto result = std::make_shared<std::optional<std::optional<QString>>>();
        auto runner = [](QCoro::Task<std::optional<QString>> task,
                         std::shared_ptr<std::optional<std::optional<QString>>> out) -> QCoro::Task<> {
            *out = co_await std::move(task);
        };
        auto running = runner(cache.fetch(service.url(QStringLiteral("/drip.png")).toString()), result);
        QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), 8000);
        QVERIFY(!**result);
        QCOMPARE(cacheEntries(dir.path()), QStringList());
        QTRY_COMPARE(service.openConnectionCount(), 0);
    }

    // A kept file the decoder cannot read is dropped and fetched again, once.
    void aCorruptCachedImageIsFetchedAgainOnce()
    {
        FakeService service;
        service.on("GET", QStringLiteral("/p.png"), pngAnswer());
        const QString url = service.url(QStringLiteral("/p.png")).toString();
        const QString kept = ImageCache::instance().pathFor(url);
        QVERIFY(QDir().mkpath(QFileInfo(kept).absolutePath()));
        {
            QFile file(kept);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(png(20, 30).left(60));   // a cut-off copy: the header still reads as PNG
        }

        ImageRequest shown;
        shown.setUrl(url);
        QTRY_COMPARE(shown.status(), ImageRequest::Status::ready);
        QCOMPARE(service.requestCount(), 0);
        const QUrl broken = shown.source();
        QVERIFY(QImage(broken.toLocalFile()).isNull());

        shown.decodeFailed();
        QTRY_COMPARE(shown.status(), ImageRequest::Status::ready);
        QCOMPARE(service.requestCount(), 1);
        QCOMPARE(QImage(shown.source().toLocalFile()).size(), QSize(20, 30));
        // A new address, so a view does not reuse what it failed to decode.
        QVERIFY(shown.source() != broken);

        // The server's copy is broken too: one more try, then the failure stands.
        QVERIFY(QFile::remove(kept));
        service.on("GET", QStringLiteral("/p.png"), pngAnswer(png(20, 30).left(60)));
        ImageRequest other;
        other.setUrl(url);
        QTRY_COMPARE(other.status(), ImageRequest::Status::ready);
        QCOMPARE(service.requestCount(), 2);
        other.decodeFailed();
        QTRY_COMPARE(other.status(), ImageRequest::Status::ready);
        QCOMPARE(service.requestCount(), 3);
        other.decodeFailed();
        QCOMPARE(other.status(), ImageRequest::Status::failed);
        QTest::qWait(200);
        QCOMPARE(service.requestCount(), 3);
        QCOMPARE(other.status(), ImageRequest::Status::failed);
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

    // Past its limit the cache drops the images used longest ago, both for a folder it finds full at start and
    // when a download fills it; a recent read counts as use.
    void keptImagesStayUnderTheLimitOldestUseFirst()
    {
        FakeService service;
        QStringList urls;
        for (int i = 0; i < 5; ++i) {
            const QString path = QStringLiteral("/p%1.png").arg(i);
            service.on("GET", path, pngAnswer(png(40, 40)));
            urls << service.url(path).toString();
        }
        const qint64 size = png(40, 40).size();
        QTemporaryDir dir;
        // Ages the kept file of urls[i] to minutesAgo.
        const auto usedAgo = [&](ImageCache &cache, int i, int minutesAgo) {
            QFile file(cache.pathFor(urls[i]));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime));
        };
        const auto kept = [&](ImageCache &cache) {
            QList<int> found;
            for (int i = 0; i < urls.size(); ++i) {
                if (QFile::exists(cache.pathFor(urls[i])))
                    found << i;
            }
            return found;
        };

        {
            ImageCache roomy(dir.path());
            for (int i = 0; i < 4; ++i)
                QVERIFY(await(roomy.fetch(urls[i])));
            // Used in the order 3, 0, 2, 1: 3 longest ago.
            usedAgo(roomy, 3, 40);
            usedAgo(roomy, 0, 30);
            usedAgo(roomy, 2, 20);
            usedAgo(roomy, 1, 10);
            QCOMPARE(kept(roomy), (QList<int>{0, 1, 2, 3}));
        }

        // Room for three and a half: a start finds four and drops the one used longest ago.
        const qint64 limit = size * 7 / 2;
        ImageCache cache(dir.path(), nullptr, limit);
        QCOMPARE(kept(cache), (QList<int>{0, 1, 2}));

        // Reading 0 again makes it the newest; the next download then pushes out 2, used before 1 and 0.
        const int requests = service.requestCount();
        QVERIFY(await(cache.fetch(urls[0])));
        QCOMPARE(service.requestCount(), requests);
        QVERIFY(await(cache.fetch(urls[4])));
        QCOMPARE(kept(cache), (QList<int>{0, 1, 4}));
        qint64 used = 0;
        for (const QString &file : cacheEntries(dir.path()))
            used += QFileInfo(file).size();
        QVERIFY(used <= limit);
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

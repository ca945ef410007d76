// The download manager against a loopback server and real files: transfers with progress, resume and restart,
// what a failure keeps, the check of what arrived (length, MP4 boxes, the cap without a length), links planted at
// the partial name, leftover partial files, deletion and cancellation mid-transfer, the index across restarts,
// hostile keys, addresses and index files, a full disk, and the desktop notifications.
#include "core/api_client.h"
#include "core/download_client.h"
#include "core/mp4_boxes.h"
#include "models/download_item.h"
#include "providers/downloads_provider.h"
#include "await.h"
#include "fake_service.h"
#include "killed_writer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cstdio>
#include <cstring>
#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

using namespace lu;
using lumora::test::await;
using lumora::test::FakeRequest;
using lumora::test::FakeResponse;
using lumora::test::FakeService;

namespace {

// Writes one box head (32-bit size) at `at`.
void putBox(QByteArray &bytes, qsizetype at, quint32 size, const char *type)
{
    // The caller must leave eight bytes from `at` on, since nothing is checked here. `data()`
    // detaches a shared array first, so a body copied by assignment and then patched leaves the
    // body it came from unchanged.
    qToBigEndian(size, bytes.data() + at);
    std::memcpy(bytes.data() + at + 4, type, 4);
}

// A whole MP4 of `size` bytes (at least 40): file type, movie and media data boxes, the media a pattern of bytes.
QByteArray payload(qsizetype size)
{
    // The bytes may start uninitialized because the loop below writes each of them before anything
    // reads the array.
    QByteArray bytes(size, Qt::Uninitialized);
    // The first term alone repeats after 256 bytes, so a piece written 256 bytes off would still
    // compare equal. Adding `i / 251` shifts the pattern from one stretch to the next, and a
    // resume at a wrong offset then shows up in the comparison.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 251) & 0xff);
    // The three sizes must add up to the file: 16 + 16 + (size - 32). For 1000 bytes the last box
    // says 968. Below 40 bytes the last head would not fit and `putBox` would write past the end.
    putBox(bytes, 0, 16, "ftyp");
    putBox(bytes, 16, 16, "moov");
    putBox(bytes, 32, quint32(size - 32), "mdat");
    return bytes;
}

QByteArray readFile(const QString &path)
{
    // A file that is missing and one that is empty both give an empty array, so tests that need
    // the file compare with a body that is not empty.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // The file is closed when the function returns, so the bytes are out before the caller opens
    // the path again. A short write counts as failure, just as a failed open does.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A server that serves ranges: "bytes=N-" gets 206 with the rest, anything else the whole body.
FakeResponse ranged(const FakeRequest &request, const QByteArray &body)
{
    // Stands for a server that can resume. The answer depends on the Range header alone, so a test
    // can tell from the recorded requests and the finished file whether the client continued or
    // began again.
    const QByteArray range = request.header("Range");
    if (!range.startsWith("bytes=") || !range.endsWith('-'))
        return FakeResponse::text(QString()).withHeader("Accept-Ranges", "bytes").withParts({body}, 0);
    // Seven characters are not digits: the six of "bytes=" and the closing dash. For
    // "bytes=120000-" that leaves `mid(6, 6)`, which is 120000. Text that is not a number converts
    // to 0, and the whole body then goes out as a 206.
    const qsizetype from = range.mid(6, range.size() - 7).toLongLong();
    if (from >= body.size()) {
        FakeResponse refused = FakeResponse::empty(416);
        return refused.withHeader("Content-Range", "bytes */" + QByteArray::number(body.size()));
    }
    // Content-Range names the last byte inclusively, hence the size minus one. From 100000 in a
    // body of 300000 it reads "bytes 100000-299999/300000".
    FakeResponse partial = FakeResponse::empty(206).withParts({body.mid(from)}, 0);
    return partial.withHeader("Content-Range", "bytes " + QByteArray::number(from) + "-"
                                                   + QByteArray::number(body.size() - 1) + "/"
                                                   + QByteArray::number(body.size()));
}

// Cuts a body into parts that join up to the same bytes, so that a test can watch or interrupt a
// transfer between two of them.
QList<QByteArray> split(const QByteArray &body, int pieces)
{
    QList<QByteArray> parts;
    // Dividing with rounding up keeps the count from passing `pieces`, though it can fall below
    // it: 10 bytes in 6 pieces give a step of 2 and 5 parts. `pieces` must be above 0. An empty
    // body gives a step of 0, but the loop never starts then.
    const qsizetype step = (body.size() + pieces - 1) / pieces;
    for (qsizetype at = 0; at < body.size(); at += step)
        parts << body.mid(at, step);
    return parts;
}

// Joins key and status as in "movie:a=completed", so that one list comparison checks which entries
// exist, their order and their states.
QStringList keysOf(const QList<DownloadItem> &items)
{
    QStringList keys;
    for (const DownloadItem &item : items)
        keys << item.key() + QLatin1Char('=') + item.statusName();
    return keys;
}

// Reads the keys straight from the file in file order, without going through the provider, so a
// test sees what a later start would find on disk.
QStringList indexKeys(const QString &path)
{
    QStringList keys;
    // A missing index gives the same empty list as an empty array, so a test that expects no keys
    // accepts either.
    if (!QFileInfo::exists(path))
        return keys;
    const QByteArray bytes = readFile(path);
    boost::system::error_code ec;
    // With an error code passed in, broken JSON is reported through `ec` and does not throw. The
    // marker returned below is no possible key, so a damaged index cannot pass for an empty one.
    const boost::json::value doc = boost::json::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())), ec);
    if (ec || !doc.is_array())
        return {QStringLiteral("<not an array>")};
    // Elements are expected to be objects with a text `key`. That suits indexes the provider
    // wrote, not the malformed ones the restore test plants.
    for (const boost::json::value &v : doc.as_array())
        keys << QString::fromStdString(std::string(v.as_object().at("key").as_string()));
    return keys;
}

// Stands in for the desktop's notification service on the session bus.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One line per call in order of arrival, summary and body joined by " | ", so a test can check
    // the title without fixing the wording of the body.
    QStringList shown;
public slots:
    // The slot's name, parameter types and order form the D-Bus signature that callers look up.
    // Changing one of them, even an unnamed one, makes the call miss this object.
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int)
    {
        shown << summary + QStringLiteral(" | ") + body;
        // The size is taken after the append, so the ids run 1, 2 and so on. Notification ids have
        // to be above zero.
        return uint(shown.size());
    }
};

// Parent and child process both count with this number: the parent seeds this many entries and the
// child deletes up to it. The large index also gives each rewrite some length, so that a kill has
// a chance to land inside one.
constexpr int kIndexSeed = 3000;

// The child of the killed-writer test: deletes the seeded downloads one by one, each delete rewriting the index.
int deleteUntilKilled(int argc, char **argv)
{
    // The child needs an application object of its own, because `main` branches here before it
    // creates one and the awaited calls depend on an event loop.
    QCoreApplication app(argc, argv);
    DownloadsProvider provider(nullptr);
    provider.setDocumentsFolder(QString::fromLocal8Bit(argv[2]));
    // The seeded entries have to be loaded before the first delete, since each delete writes out
    // what is left of them.
    await(provider.init());
    // `argv[3]` is the first number not deleted yet, so a later round goes on where the killed one
    // stopped.
    for (int i = QByteArray(argv[3]).toInt(); i < kIndexSeed; ++i) {
        await(provider.deleteDownload(QStringLiteral("episode:%1").arg(i)));
        // The number is printed after the delete has been awaited, so a number the parent reads
        // stands for a finished delete. The flush is needed because output to a pipe is buffered
        // and would be lost with the killed process.
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

// Qt Test runs the private slots as tests, feeds each from the `_data` slot of the same name if
// there is one, and calls `init()` before every test and every data row. A test therefore starts
// with a new server and an empty folder. The helpers above the slots are not run as tests because
// they are not slots.
class DownloadsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeService> m_service;
    // The temporary folder is removed with its contents when this pointer is replaced or
    // destroyed, so no paths from one row may be used in the next.
    std::unique_ptr<QTemporaryDir> m_documents;

    // `init()` does not create this folder. Tests that plant files make it themselves first, while
    // the others leave that to the provider.
    QString dir() const { return m_documents->path() + QStringLiteral("/downloads"); }
    QString url(const QString &path) const { return m_service->url(path).toString(); }

    // Each call gives a new provider over the same documents folder, so a second call within a
    // test acts as a restart of the program. Tests that need other retry or timeout settings
    // change them on the returned object before they start a download.
    std::unique_ptr<DownloadsProvider> provider()
    {
        auto p = std::make_unique<DownloadsProvider>(nullptr);
        p->setDocumentsFolder(m_documents->path());
        p->client().setRetries(2, 20);
        return p;
    }

    // What the folder holds besides the index.
    QStringList mediaFiles() const
    {
        // Folders and hidden files are listed too, so a stray temporary file of whatever kind
        // makes a comparison fail. The names come sorted, which lets tests compare against a fixed
        // list, and a missing folder gives an empty one.
        QStringList names = QDir(dir()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("index.json"));
        return names;
    }

private slots:
    void init()
    {
        // Assigning destroys the server of the previous test or row, so its routes and recorded
        // requests cannot leak into this one.
        m_service = std::make_unique<FakeService>();
        m_documents = std::make_unique<QTemporaryDir>();
        QVERIFY(m_documents->isValid());
        // Signed in, with a language: none of it may reach a media server.
        ApiClient::instance().setBaseUrl(m_service->url(QStringLiteral("/api/v1")));
        // ApiClient is one instance for the whole process and keeps what it was given, so address,
        // token and language are set again for each test. `downloadCompletes` relies on them to
        // show that they do not reach the media server.
        ApiClient::instance().setToken(QStringLiteral("secret-token"));
        ApiClient::instance().setLocale(QStringLiteral("fa"));
    }

    // Each row pairs a key with the exact file name expected. The separators `/`, `\` and `:`
    // become underscores while dots stay, so "../../etc/passwd" turns into ".._.._etc_passwd",
    // which is a plain name with no way up.
    void fileNames_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::newRow("movie") << "movie:the-big-film" << "movie_the-big-film.mp4";
        QTest::newRow("episode") << "episode:55" << "episode_55.mp4";
        QTest::newRow("slashes") << "movie:a/b\\c" << "movie_a_b_c.mp4";
        QTest::newRow("climbing") << "movie:../../etc/passwd" << "movie_.._.._etc_passwd.mp4";
        // The two dots of the key are followed by ".mp4", which makes three dots in a row. The
        // result is an ordinary file name and no longer the parent folder.
        QTest::newRow("only dots") << ".." << "...mp4";
        // The NUL is added as a QChar because a plain C string would end there. Colon, NUL and
        // line feed each become one underscore, which gives "movie_a_b_.mp4".
        QTest::newRow("NUL and controls") << QStringLiteral("movie:a") + QChar(0) + QStringLiteral("b\n") << "movie_a_b_.mp4";
        QTest::newRow("what Windows refuses") << "movie:a?b*c<d>e|f\"g" << "movie_a_b_c_d_e_f_g.mp4";
        // Letters outside ASCII are kept, so names stay readable to users of those scripts.
        QTest::newRow("Persian") << "movie:فیلم-بزرگ" << "movie_فیلم-بزرگ.mp4";
    }

    void fileNames()
    {
        QFETCH(QString, key);
        QFETCH(QString, name);
        QCOMPARE(DownloadsProvider::fileNameFor(key), name);
    }

    void longKeysGetShortDistinctNames()
    {
        // The letter takes two bytes in UTF-8, so the 400 of them make 800 bytes. The two keys
        // differ in their very last character, which a plain cut would drop from both.
        const QString a = QStringLiteral("movie:") + QString(400, u'ف') + QStringLiteral("-a");
        const QString b = QStringLiteral("movie:") + QString(400, u'ف') + QStringLiteral("-b");
        const QString nameA = DownloadsProvider::fileNameFor(a);
        // The limit is counted in UTF-8 bytes, not characters, since common file systems allow 255
        // bytes per name. Staying at 200 leaves room for the ".part" added during a transfer.
        QVERIFY(nameA.toUtf8().size() <= 200);
        QVERIFY(nameA.endsWith(QStringLiteral(".mp4")));
        QVERIFY(nameA != DownloadsProvider::fileNameFor(b));
        // Emoji are never cut in half.
        const QString emoji = DownloadsProvider::fileNameFor(QStringLiteral("movie:") + QString::fromUtf8("😀").repeated(200));
        // These three bytes are the UTF-8 form of U+FFFD, the replacement character that can stand
        // where half a surrogate pair was encoded.
        QVERIFY(!emoji.toUtf8().contains("\xef\xbf\xbd"));
        // Half of a surrogate pair does not survive the way to UTF-8 and back, so this comparison
        // catches a cut emoji whatever the encoder puts in its place.
        QCOMPARE(QString::fromUtf8(emoji.toUtf8()), emoji);
    }

    // Whatever the slug, the file lands directly in the downloads folder and nowhere else.
    void hostileKeysDownloadIntoTheFolder()
    {
        const QByteArray body = payload(3000);
        // All keys fetch the same address. The file name comes from the key alone, so five keys
        // must give five files.
        m_service->onPrefix("GET", QStringLiteral("/media/"), FakeResponse::text(QString()).withParts({body}, 0));
        auto p = provider();
        const QStringList keys{QStringLiteral("movie:../../outside"), QStringLiteral("movie:/abs/path"),
                               QStringLiteral("movie:..\\..\\win"), QStringLiteral("movie:a") + QChar(0) + u'b',
                               QStringLiteral("movie:") + QString(300, u'x')};
        for (const QString &key : keys)
            await(p->download(key, url(QStringLiteral("/media/f.mp4")), QStringLiteral("T"), std::nullopt));
        for (const QString &key : keys) {
            const DownloadItem item = *p->itemFor(key);
            QCOMPARE(item.status(), DownloadStatus::completed);
            QCOMPARE(QFileInfo(item.localPath()).absolutePath(), QFileInfo(dir()).absoluteFilePath());
            QCOMPARE(readFile(item.localPath()), body);
        }
        // The count shows two things at once: no two keys shared a name, and no partial file was
        // left behind.
        QCOMPARE(mediaFiles().size(), keys.size());
        // One level up there must be nothing but the downloads folder. A key that climbed out by
        // one step would leave its file here.
        QCOMPARE(QDir(m_documents->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("downloads")});
    }

    // A status that is missing, unknown or not text reads as completed, whereas a missing key or a
    // wrongly typed key or title makes the whole item unreadable. In the unreadable rows the last
    // two columns are fillers and are not compared.
    void itemReading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("progress");
        QTest::newRow("no status") << QByteArray(R"({"key":"movie:a"})") << true << "completed" << 0.0;
        QTest::newRow("failed") << QByteArray(R"({"key":"movie:a","status":"failed"})") << true << "failed" << 0.0;
        QTest::newRow("unknown status") << QByteArray(R"({"key":"movie:a","status":"paused"})") << true << "completed" << 0.0;
        QTest::newRow("status not text") << QByteArray(R"({"key":"movie:a","status":3})") << true << "completed" << 0.0;
        QTest::newRow("integer progress") << QByteArray(R"({"key":"movie:a","progress":1})") << true << "completed" << 1.0;
        QTest::newRow("key missing") << QByteArray(R"({"title":"x"})") << false << "" << 0.0;
        QTest::newRow("key a number") << QByteArray(R"({"key":7})") << false << "" << 0.0;
        QTest::newRow("title a number") << QByteArray(R"({"key":"movie:a","title":7})") << false << "" << 0.0;
    }

    void itemReading()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        QFETCH(QString, status);
        QFETCH(double, progress);
        // This parse throws on malformed text, outside the try block, so the rows have to hold
        // valid JSON objects. Only the reading of the item is under test.
        const boost::json::object object = boost::json::parse(json.toStdString()).as_object();
        try {
            // A ParseError is one of the two expected outcomes. If the reading succeeds where the
            // row says it should not, the check after it fails; if it throws where it should not,
            // the check in the handler does.
            const DownloadItem item = DownloadItem::fromJson(object);
            QVERIFY(reads);
            QCOMPARE(item.statusName(), status);
            QCOMPARE(item.progress(), progress);
        } catch (const ParseError &) {
            QVERIFY(!reads);
        }
    }

    void itemWritesSixKeysInOrder()
    {
        const DownloadItem item(QStringLiteral("episode:5"), QStringLiteral("S - E"), std::nullopt,
                                QStringLiteral("/d/episode_5.mp4"), 1, DownloadStatus::completed);
        // Comparing the text fixes the order of the keys as well as their values. It also shows
        // that a missing poster is written as null and not left out, and that the progress is
        // written as a floating-point number, 1E0 for 1.
        QCOMPARE(QString::fromStdString(boost::json::serialize(item.toJson())),
                 QStringLiteral(R"({"key":"episode:5","title":"S - E","poster_url":null,"local_path":"/d/episode_5.mp4","progress":1E0,"status":"completed"})"));
        // Reading back what was written must give an equal item, so a field added to one direction
        // and not the other shows up here.
        QCOMPARE(DownloadItem::fromJson(item.toJson()), item);
    }

    // The index as the Part reads it: only entries whose file is there, in reverse order, a bad element ending
    // the reading with what came before kept, and nothing but files of the folder ever touched.
    void restoresFromTheIndex_data()
    {
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("expected");
        const QStringList ab{"movie_a.mp4", "movie_b.mp4"};
        // The file holds the oldest entry first and the list shows the newest first, so the keys
        // a, b come back as b, a.
        QTest::newRow("newest first") << QByteArray(R"([{"key":"movie:a"},{"key":"movie:b","status":"completed"}])")
                                      << ab << QStringList{"movie:b=completed", "movie:a=completed"};
        QTest::newRow("file gone") << QByteArray(R"([{"key":"movie:a"},{"key":"movie:b"}])")
                                   << QStringList{"movie_b.mp4"} << QStringList{"movie:b=completed"};
        QTest::newRow("failed with its file") << QByteArray(R"([{"key":"movie:a","status":"failed"}])") << ab
                                              << QStringList{"movie:a=failed"};
        // The second `movie:a` adds no third entry and does not move the first one: the order
        // stays as if the file had held a, b. Which title wins is not checked.
        QTest::newRow("same key twice") << QByteArray(R"([{"key":"movie:a","title":"1"},{"key":"movie:b"},{"key":"movie:a","title":"2"}])")
                                        << ab << QStringList{"movie:b=completed", "movie:a=completed"};
        // Elements that are not objects are passed over and reading goes on, unlike an object with
        // a bad key, which ends it in the next row.
        QTest::newRow("non-objects skipped") << QByteArray(R"([1,"x",null,[],{"key":"movie:a"}])") << ab
                                             << QStringList{"movie:a=completed"};
        // The file of `movie:b` is there, so its absence from the result can only come from the
        // reading having stopped at the element before it.
        QTest::newRow("a bad key ends the reading") << QByteArray(R"([{"key":"movie:a"},{"key":5},{"key":"movie:b"}])")
                                                    << ab << QStringList{"movie:a=completed"};
        QTest::newRow("a wrongly typed field ends it") << QByteArray(R"([{"key":"movie:a"},{"key":"movie:b","progress":"x"}])")
                                                       << ab << QStringList{"movie:a=completed"};
        QTest::newRow("not an array") << QByteArray(R"({"key":"movie:a"})") << ab << QStringList{};
        // The first element is complete, yet nothing is restored: text that does not parse as a
        // whole gives an empty list.
        QTest::newRow("not JSON") << QByteArray("[{\"key\":\"movie:a\"},") << ab << QStringList{};
        // A hundred thousand open brackets would exhaust the stack of a parser that recurses
        // without a limit. The row expects an empty list and a provider that still starts.
        QTest::newRow("deeply nested") << QByteArray(100000, '[') << ab << QStringList{};
        // The text is valid JSON with a good entry after 17 MiB of spaces. Without the size limit
        // `movie:a` would be restored, so the empty result shows that the limit was applied.
        QTest::newRow("over the size limit")
            << QByteArray("[" + QByteArray(17 * 1024 * 1024, ' ') + R"({"key":"movie:a"}])") << ab << QStringList{};
        // The stored path has no say: `movie:a` is listed because its own file is in the folder,
        // and `movie:c` is dropped although the path it names may well exist.
        QTest::newRow("a path outside is not followed")
            << QByteArray(R"([{"key":"movie:a","local_path":"/etc/passwd"},{"key":"movie:c","local_path":"/etc/passwd"}])")
            << ab << QStringList{"movie:a=completed"};
    }

    void restoresFromTheIndex()
    {
        QFETCH(QByteArray, index);
        QFETCH(QStringList, files);
        QFETCH(QStringList, expected);
        QVERIFY(QDir().mkpath(dir()));
        for (const QString &f : files)
            QVERIFY(writeFile(dir() + u'/' + f, "media"));
        QVERIFY(writeFile(dir() + QStringLiteral("/index.json"), index));
        auto p = provider();
        // The spy has to be attached before `init()` runs, or the signal counted below would be
        // missed.
        QSignalSpy changed(p.get(), &DownloadsProvider::changed);
        await(p->init());
        QVERIFY(p->initialized());
        // One signal is expected whatever the index held, so listeners learn that loading has
        // ended even when the list is empty.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(keysOf(p->items()), expected);
        for (const DownloadItem &item : p->items())
            QCOMPARE(QFileInfo(item.localPath()).absolutePath(), QFileInfo(dir()).absoluteFilePath());
    }

    // An index naming a file outside the folder: deleting the entry removes the folder's own file only.
    void deletingARestoredEntryStaysInTheFolder()
    {
        // Both index entries name the outside file. `movie:a` also has a file in the folder and is
        // restored, while `movie:b` has none and is dropped.
        QVERIFY(QDir().mkpath(dir()));
        const QString outside = m_documents->path() + QStringLiteral("/precious.txt");
        QVERIFY(writeFile(outside, "keep me"));
        QVERIFY(writeFile(dir() + QStringLiteral("/movie_a.mp4"), "media"));
        const QByteArray index = "[{\"key\":\"movie:a\",\"local_path\":\"" + outside.toUtf8() + "\"},{\"key\":\"movie:b\","
                                 "\"local_path\":\"" + outside.toUtf8() + "\"}]";
        QVERIFY(writeFile(dir() + QStringLiteral("/index.json"), index));
        auto p = provider();
        await(p->init());
        QCOMPARE(keysOf(p->items()), QStringList{"movie:a=completed"});
        await(p->deleteDownload(QStringLiteral("movie:a")));
        // This key is not listed any more, but its entry in the index named the outside file.
        // Deleting it anyway shows that the stored path is not used for keys without an entry
        // either.
        await(p->deleteDownload(QStringLiteral("movie:b")));
        QCOMPARE(readFile(outside), QByteArray("keep me"));
        QVERIFY(!QFileInfo::exists(dir() + QStringLiteral("/movie_a.mp4")));
        QCOMPARE(indexKeys(dir() + QStringLiteral("/index.json")), QStringList{});
    }

    void indexThatIsAFolderReadsAsEmpty()
    {
        // A folder at the index's name cannot be opened as a file. The provider must still finish
        // its start-up and not wait or fail for good.
        QVERIFY(QDir().mkpath(dir() + QStringLiteral("/index.json")));
        auto p = provider();
        await(p->init());
        QVERIFY(p->initialized());
        QVERIFY(p->items().isEmpty());
    }

    // A whole transfer: progress on the way, the file whole under its name, no partial file, the index written, and
    // none of the service's headers on the request although a user is signed in.
    void downloadCompletes()
    {
        const QByteArray body = payload(400 * 1024);
        // Sixteen parts of 25600 bytes each, sent with gaps, give the client time to report values
        // between 0 and 1.
        m_service->on("GET", QStringLiteral("/media/movie-1.mp4"),
                      FakeResponse::text(QString()).withParts(split(body, 16), 60));
        auto p = provider();
        QList<double> seen;
        connect(p.get(), &DownloadsProvider::changed, p.get(), [&] {
            // The signal also comes when the provider starts up, before this key has an entry, so
            // the result has to be tested before it is used.
            if (const auto item = p->itemFor(QStringLiteral("movie:one")))
                seen << item->progress();
        });
        await(p->download(QStringLiteral("movie:one"), url(QStringLiteral("/media/movie-1.mp4")), QStringLiteral("One"),
                          QStringLiteral("http://x/p.jpg")));
        const DownloadItem item = *p->itemFor(QStringLiteral("movie:one"));
        QCOMPARE(item.status(), DownloadStatus::completed);
        QCOMPARE(item.progress(), 1.0);
        QCOMPARE(item.localPath(), dir() + QStringLiteral("/movie_one.mp4"));
        QCOMPARE(readFile(item.localPath()), body);
        QCOMPARE(mediaFiles(), QStringList{"movie_one.mp4"});
        // The new entry is announced at 0 before bytes arrive, then at least one value in between
        // must be seen, and the progress must never step back.
        QCOMPARE(seen.first(), 0.0);
        QVERIFY(std::any_of(seen.cbegin(), seen.cend(), [](double v) { return v > 0 && v < 1; }));
        QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
        QCOMPARE(indexKeys(dir() + QStringLiteral("/index.json")), QStringList{"movie:one"});

        const FakeRequest request = m_service->lastRequest();
        QVERIFY(!request.hasHeader("Authorization"));
        // Qt names the system's languages by itself; the interface language is the service's header.
        QVERIFY(!request.header("Accept-Language").startsWith("fa"));
        // With no partial file on disk there is nothing to continue, so the first request must ask
        // for the whole file.
        QVERIFY(!request.hasHeader("Range"));

        // A finished key starts nothing more.
        await(p->download(QStringLiteral("movie:one"), url(QStringLiteral("/media/movie-1.mp4")), QStringLiteral("One"),
                          std::nullopt));
        // The count is still that of the first download. The second call returned without asking
        // the server again.
        QCOMPARE(m_service->requestCount(), 1);
    }

    // No length: the progress stays 0 until the end and then jumps to 1.
    void noLengthShowsNoProgressUntilTheEnd()
    {
        const QByteArray body = payload(200 * 1024);
        m_service->on("GET", QStringLiteral("/media/chunked.mp4"),
                      FakeResponse::text(QString()).withChunks(split(body, 10), 30));
        auto p = provider();
        QList<double> seen;
        connect(p.get(), &DownloadsProvider::changed, p.get(), [&] {
            if (const auto item = p->itemFor(QStringLiteral("episode:9")))
                seen << item->progress();
        });
        await(p->download(QStringLiteral("episode:9"), url(QStringLiteral("/media/chunked.mp4")), QStringLiteral("E"),
                          std::nullopt));
        // The last value is checked and taken off, so that the rest can be tested for being 0. The
        // check for an empty list is needed because `all_of` is true for an empty range and would
        // otherwise prove nothing.
        QCOMPARE(seen.last(), 1.0);
        seen.removeLast();
        QVERIFY(!seen.isEmpty());
        QVERIFY(std::all_of(seen.cbegin(), seen.cend(), [](double v) { return v == 0.0; }));
        QCOMPARE(readFile(dir() + QStringLiteral("/episode_9.mp4")), body);
    }

    // The connection drops mid-file; the retry continues from the kept bytes, or starts over cleanly when the
    // server ignores the range or answers another one.
    void droppedConnection_data()
    {
        // `endsRanged` says whether the last request carried a Range header. It is false only for
        // the answer that starts elsewhere, because there the client has to ask a further time
        // without a range.
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("endsRanged");
        QTest::newRow("server resumes") << "ranged" << true;
        // A server that ignores the range sends the whole body in answer to the ranged request.
        // The client starts the file over from that same answer, so no third request follows and
        // the last one still has its range.
        QTest::newRow("server ignores the range") << "whole" << true;
        QTest::newRow("answer starts elsewhere") << "elsewhere" << false;
    }

    void droppedConnection()
    {
        QFETCH(QString, second);
        QFETCH(bool, endsRanged);
        const QByteArray body = payload(300000);
        // The one-time answer serves the first request and breaks off after 100000 of 300000
        // bytes. The routes added below answer what follows.
        m_service->once("GET", QStringLiteral("/m.mp4"),
                        FakeResponse::text(QString()).withParts({body}, 0).droppingAfter(100000));
        if (second == QLatin1String("ranged")) {
            m_service->on("GET", QStringLiteral("/m.mp4"), [body](const FakeRequest &r) { return ranged(r, body); });
        } else if (second == QLatin1String("whole")) {
            m_service->on("GET", QStringLiteral("/m.mp4"), FakeResponse::text(QString()).withParts({body}, 0));
        } else {
            // The later route wins for the requests it matches.
            m_service->on("GET", QStringLiteral("/m.mp4"), FakeResponse::text(QString()).withParts({body}, 0));
            m_service->onRequest([](const FakeRequest &r) { return r.hasHeader("Range"); },
                                 [body](const FakeRequest &) {
                                     // The body really starts at byte 5, as its header says,
                                     // although byte 100000 was asked for. Appending it to the
                                     // kept bytes would give a file that is too long and wrong
                                     // from 100000 on, which the comparison with `body` would
                                     // show.
                                     FakeResponse wrong = FakeResponse::empty(206).withParts({body.mid(5)}, 0);
                                     return wrong.withHeader("Content-Range", "bytes 5-299999/300000");
                                 });
        }
        auto p = provider();
        await(p->download(QStringLiteral("movie:m"), url(QStringLiteral("/m.mp4")), QStringLiteral("M"), std::nullopt));
        QCOMPARE(p->itemFor(QStringLiteral("movie:m"))->status(), DownloadStatus::completed);
        QCOMPARE(readFile(dir() + QStringLiteral("/movie_m.mp4")), body);
        QCOMPARE(mediaFiles(), QStringList{"movie_m.mp4"});
        // Qt may send the first request again by itself; every range asked for starts at the kept bytes.
        QStringList ranges;
        // Requests without the header add an empty string here, so the list keeps one item per
        // request and its last item tells how the transfer ended.
        for (const FakeRequest &r : m_service->requests())
            ranges << QString::fromLatin1(r.header("Range"));
        QVERIFY2(ranges.contains(QStringLiteral("bytes=100000-")), qPrintable(ranges.join(u',')));
        for (const QString &range : ranges)
            QVERIFY2(range.isEmpty() || range == QLatin1String("bytes=100000-"), qPrintable(ranges.join(u',')));
        QCOMPARE(!ranges.last().isEmpty(), endsRanged);
    }

    // A transfer that gave up on an error that may pass (a cut, a server error, a stall) keeps its bytes beside the
    // file, unlisted, and trying again asks only for the rest; the server's last word (404, 410) drops them.
    void aRetryAfterAFailure_data()
    {
        // `kept` says whether the partial file survives the failure. It decides both what must be
        // on disk after the first call and which Range header the second call must send.
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("kept");
        QTest::newRow("connection cut again") << "cut" << true;
        QTest::newRow("server error") << "500" << true;
        QTest::newRow("service unavailable") << "503" << true;
        QTest::newRow("stalled") << "stall" << true;
        QTest::newRow("not found") << "404" << false;
        QTest::newRow("gone") << "410" << false;
    }

    void aRetryAfterAFailure()
    {
        QFETCH(QString, then);
        QFETCH(bool, kept);
        const QByteArray body = payload(300000);
        // The first answer leaves exactly 120000 bytes behind. That number comes back below as the
        // size of the partial file and as the start of the range.
        m_service->once("GET", QStringLiteral("/m.mp4"),
                        FakeResponse::text(QString()).withParts({body}, 0).droppingAfter(120000));
        // Dropping after 0 bytes means that the ranged answer adds nothing, so the kept file must
        // still have 120000 bytes afterwards.
        if (then == QLatin1String("cut"))
            m_service->on("GET", QStringLiteral("/m.mp4"),
                          [body](const FakeRequest &r) { return ranged(r, body).droppingAfter(0); });
        else if (then == QLatin1String("stall"))
            m_service->on("GET", QStringLiteral("/m.mp4"), FakeResponse::silence());
        else
            m_service->on("GET", QStringLiteral("/m.mp4"), FakeResponse::text(QStringLiteral("error"), then.toInt()));
        auto p = provider();
        p->client().setRetries(0, 10);
        // The silent server never answers, so the "stalled" row can end only through this limit. A
        // short one keeps the test quick.
        p->client().setStallTimeout(300);
        await(p->download(QStringLiteral("movie:m"), url(QStringLiteral("/m.mp4")), QStringLiteral("M"), std::nullopt));
        QCOMPARE(p->itemFor(QStringLiteral("movie:m"))->status(), DownloadStatus::failed);
        QVERIFY(!QFileInfo::exists(dir() + QStringLiteral("/movie_m.mp4")));
        QCOMPARE(QFileInfo::exists(dir() + QStringLiteral("/movie_m.mp4.part")), kept);
        if (kept)
            QCOMPARE(QFileInfo(dir() + QStringLiteral("/movie_m.mp4.part")).size(), 120000);
        // The failure is shown in the running program but not written to the index, so it would be
        // gone after a restart.
        QCOMPARE(indexKeys(dir() + QStringLiteral("/index.json")), QStringList{});

        // Both are cleared so that the broken routes no longer answer and the first recorded
        // request is the one the second call makes.
        m_service->clearRoutes();
        m_service->clearRequests();
        m_service->on("GET", QStringLiteral("/m.mp4"), [body](const FakeRequest &r) { return ranged(r, body); });
        await(p->download(QStringLiteral("movie:m"), url(QStringLiteral("/m.mp4")), QStringLiteral("M"), std::nullopt));
        QCOMPARE(p->itemFor(QStringLiteral("movie:m"))->status(), DownloadStatus::completed);
        // Where the bytes were dropped, the comparison is with an empty value, meaning that the
        // new attempt asked for the whole file.
        QCOMPARE(m_service->requests().first().header("Range"), kept ? QByteArray("bytes=120000-") : QByteArray());
        QCOMPARE(readFile(dir() + QStringLiteral("/movie_m.mp4")), body);
        QCOMPARE(mediaFiles(), QStringList{"movie_m.mp4"});
    }

    // A link or a second name planted at the partial file's name is never written through: the file it points to
    // stays as it was, and the download replaces the name with a file of its own.
    void aPlantedPartialNameIsNotWrittenThrough_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("symbolic link") << "symlink";
        QTest::newRow("hard link") << "hardlink";
        QTest::newRow("dangling symbolic link") << "dangling";
    }

    void aPlantedPartialNameIsNotWrittenThrough()
    {
#ifndef Q_OS_UNIX
        QSKIP("links are planted with POSIX calls");
#else
        QFETCH(QString, kind);
        const QByteArray body = payload(200000);
        // The server would honour a range. If the 15 planted bytes were taken for a start of the
        // download, the client would ask for "bytes=15-" and the check at the end would see it.
        m_service->on("GET", QStringLiteral("/m.mp4"), [body](const FakeRequest &r) { return ranged(r, body); });
        QVERIFY(QDir().mkpath(dir()));
        const QString outside = m_documents->path() + QStringLiteral("/precious.txt");
        const QByteArray precious = "keep me as I am";
        // In the dangling case the target is left out on purpose. Opening such a link for writing
        // would create the file it names.
        if (kind != QLatin1String("dangling"))
            QVERIFY(writeFile(outside, precious));
        const QByteArray target = QFile::encodeName(outside);
        const QByteArray link = QFile::encodeName(dir() + QStringLiteral("/movie_m.mp4.part"));
        // The local variable `link` hides the POSIX function of that name, hence the leading `::`.
        // A hard link needs both names on one file system, which holds here because both lie in
        // the temporary folder.
        if (kind == QLatin1String("hardlink"))
            QCOMPARE(::link(target.constData(), link.constData()), 0);
        else
            QCOMPARE(::symlink(target.constData(), link.constData()), 0);

        auto p = provider();
        await(p->download(QStringLiteral("movie:m"), url(QStringLiteral("/m.mp4")), QStringLiteral("M"), std::nullopt));
        if (kind == QLatin1String("dangling")) {
            // The target must still be missing. Its presence would mean that the partial file was
            // opened through the link.
            QVERIFY(!QFileInfo::exists(outside));
        } else {
            QCOMPARE(readFile(outside), precious);
            QCOMPARE(QFileInfo(outside).size(), precious.size());
        }
        QCOMPARE(p->itemFor(QStringLiteral("movie:m"))->status(), DownloadStatus::completed);
        const QFileInfo media(dir() + QStringLiteral("/movie_m.mp4"));
        // Had the link itself been renamed to the final name, the content could look right while
        // the entry still pointed outside the folder.
        QVERIFY(!media.isSymLink());
        QCOMPARE(readFile(media.filePath()), body);
        QCOMPARE(mediaFiles(), QStringList{"movie_m.mp4"});
        // The planted file's bytes were not taken for a start of the download.
        QCOMPARE(m_service->requests().first().header("Range"), QByteArray());
#endif
    }

    // The box walk that decides whether what arrived is a whole MP4.
    void wholeMp4_data()
    {
        // The rows start from one valid file of 1000 bytes and mostly change one thing at a time,
        // so a wrong result points to a single rule of the walk.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("whole");
        const QByteArray whole = payload(1000);
        QByteArray noMovie = whole;
        // The box keeps its length and only its type changes, so the sizes still add up and the
        // missing movie box is the only reason to refuse the file.
        putBox(noMovie, 16, 16, "free");
        // The first 32 bytes keep the file type and movie boxes. Then follow a media head of 16
        // bytes and 100 bytes of media.
        QByteArray large = whole.left(32) + QByteArray(16, '\0') + QByteArray(100, 'x');
        // A 32-bit size of 1 means that the real size stands in the eight bytes after the type.
        // The box starts at 32, so that field is at 40, and it counts head and media together: 16
        // + 100 = 116.
        qToBigEndian(quint32(1), large.data() + 32);
        std::memcpy(large.data() + 36, "mdat", 4);
        qToBigEndian(quint64(116), large.data() + 40);
        QByteArray toTheEnd = whole;
        // A size of 0 lets a box run to the end of the file, wherever that is. Such a box would
        // fit a cut file as well as a whole one, so it cannot prove that everything arrived.
        putBox(toTheEnd, 32, 0, "mdat");
        QByteArray shorterThanItsHead = whole.left(32) + QByteArray(8, '\0');
        // The head alone takes eight bytes, so a stated size of 4 is impossible. A walk that
        // accepted it would step into the middle of the same head.
        putBox(shorterThanItsHead, 32, 4, "free");
        QTest::newRow("whole") << whole << true;
        QTest::newRow("64-bit size") << large << true;
        // The media box claims 968 bytes, but after the first 32 only 967 are left.
        QTest::newRow("cut in the media") << whole.left(999) << false;
        // Four bytes remain after the movie box, enough for a size but not for the type that
        // belongs to it.
        QTest::newRow("cut in a box head") << whole.left(36) << false;
        // All the boxes are whole here, but the three bytes after them are too few for another
        // head, so the walk does not end exactly at the end of the file.
        QTest::newRow("bytes after the last box") << whole + "abc" << false;
        QTest::newRow("no movie box") << noMovie << false;
        QTest::newRow("a box to the end of the file") << toTheEnd << false;
        QTest::newRow("a box shorter than its head") << shorterThanItsHead << false;
        QTest::newRow("empty") << QByteArray() << false;
        // Read as a box, the first four characters give a size of about a billion bytes, far more
        // than the text has.
        QTest::newRow("a web page") << QByteArray("<!doctype html><p>Not here</p>") << false;
    }

    void wholeMp4()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, whole);
        const QString path = m_documents->path() + QStringLiteral("/f.mp4");
        QVERIFY(writeFile(path, bytes));
        QCOMPARE(isWholeMp4(path), whole);
    }

    // Before a download counts as done, what arrived is checked: a clean close without a stated length may be a
    // cut (resumed where the server serves ranges, else failed with the bytes kept), a file at its stated length
    // must be a whole MP4, and an answer without a length stops at the cap.
    void whatArrivedIsChecked_data()
    {
        // `keptBytes` is -1 where no partial file may remain, either because the download
        // completed or because what arrived was worthless. Otherwise it is the exact size of the
        // partial file.
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("completes");
        QTest::addColumn<qint64>("keptBytes");
        QTest::newRow("no length, whole") << "whole" << true << qint64(-1);
        QTest::newRow("no length, cut, resumed") << "cut then ranged" << true << qint64(-1);
        QTest::newRow("no length, cut every time") << "cut" << false << qint64(120000);
        QTest::newRow("stated length, a web page") << "page" << false << qint64(-1);
        QTest::newRow("stated length, no movie box") << "no movie" << false << qint64(-1);
        QTest::newRow("no length, past the cap") << "endless" << false << qint64(-1);
    }

    void whatArrivedIsChecked()
    {
        QFETCH(QString, server);
        QFETCH(bool, completes);
        QFETCH(qint64, keptBytes);
        const QByteArray body = payload(300000);
        // The connection closes in the ordinary way without a stated length, so nothing in the
        // transfer itself shows the cut. Only the boxes do: the media box claims 299968 bytes and
        // 119968 are there.
        const FakeResponse cut = FakeResponse::text(QString()).withParts({body.left(120000)}, 0).endingAtClose();
        if (server == QLatin1String("whole")) {
            m_service->on("GET", QStringLiteral("/m.mp4"), FakeResponse::text(QString()).withParts(split(body, 4), 10).endingAtClose());
        } else if (server == QLatin1String("cut then ranged")) {
            m_service->on("GET", QStringLiteral("/m.mp4"), [body](const FakeRequest &r) { return ranged(r, body); });
            // The one-time answer is used up first although it was added second. The ranged route
            // then serves the requests that follow.
            m_service->once("GET", QStringLiteral("/m.mp4"), cut);
        } else if (server == QLatin1String("cut")) {
            m_service->on("GET", QStringLiteral("/m.mp4"), cut);
        } else if (server == QLatin1String("page")) {
            m_service->on("GET", QStringLiteral("/m.mp4"), FakeResponse::text(QStringLiteral("<!doctype html><p>Sign in</p>")));
        } else if (server == QLatin1String("no movie")) {
            QByteArray noMovie = body;
            putBox(noMovie, 16, 16, "free");
            m_service->on("GET", QStringLiteral("/m.mp4"), FakeResponse::text(QString()).withParts({noMovie}, 0));
        } else {
            // A million bytes in chunks of 50000, with no length stated, run past the limit of
            // 400000 set below, although the file itself would be a valid MP4.
            const QByteArray large = payload(1000000);
            m_service->on("GET", QStringLiteral("/m.mp4"), FakeResponse::text(QString()).withChunks(split(large, 20)));
        }
        auto p = provider();
        // The limit lies above the 300000 bytes of the normal body and below the million of the
        // endless one, so it stops only the row that is meant to hit it.
        p->client().setUnstatedLimit(400000);
        await(p->download(QStringLiteral("movie:m"), url(QStringLiteral("/m.mp4")), QStringLiteral("M"), std::nullopt));
        QCOMPARE(p->itemFor(QStringLiteral("movie:m"))->status(),
                 completes ? DownloadStatus::completed : DownloadStatus::failed);
        if (completes) {
            QCOMPARE(readFile(dir() + QStringLiteral("/movie_m.mp4")), body);
            QCOMPARE(mediaFiles(), QStringList{"movie_m.mp4"});
        } else if (keptBytes >= 0) {
            QCOMPARE(mediaFiles(), QStringList{"movie_m.mp4.part"});
            QCOMPARE(QFileInfo(dir() + QStringLiteral("/movie_m.mp4.part")).size(), keptBytes);
        } else {
            // A page, a file without a movie box and a body over the cap are no start of a usable
            // file, so nothing stays for a later attempt to resume.
            QCOMPARE(mediaFiles(), QStringList{});
        }
        if (server == QLatin1String("cut then ranged"))
            QCOMPARE(m_service->requests().last().header("Range"), QByteArray("bytes=120000-"));
    }

    // An error status fails the entry with nothing on disk; tapping again replaces it at its place from 0.
    void anErrorStatusFailsAndARetryKeepsThePlace()
    {
        m_service->once("GET", QStringLiteral("/a.mp4"), FakeResponse::text(QStringLiteral("gone"), 404));
        m_service->on("GET", QStringLiteral("/b.mp4"), FakeResponse::text(QString()).withParts({payload(100)}, 0));
        auto p = provider();
        await(p->download(QStringLiteral("movie:a"), url(QStringLiteral("/a.mp4")), QStringLiteral("A"), std::nullopt));
        await(p->download(QStringLiteral("movie:b"), url(QStringLiteral("/b.mp4")), QStringLiteral("B"), std::nullopt));
        // The newest entry comes first. The extra parentheses keep the commas inside the braces
        // from splitting the macro's arguments.
        QCOMPARE(keysOf(p->items()), (QStringList{"movie:b=completed", "movie:a=failed"}));
        QCOMPARE(mediaFiles(), QStringList{"movie_b.mp4"});
        // Two downloads made two requests, so the 404 was not asked for again.
        QCOMPARE(m_service->requestCount(), 2);

        // The delay holds the answer back long enough for the running state at progress 0 to be
        // observed below.
        m_service->on("GET", QStringLiteral("/a.mp4"), FakeResponse::text(QString()).withParts({payload(100)}, 0).withDelay(300));
        // The call is not awaited at once, because the test has to look at the entry while the
        // transfer is still going on.
        auto retry = p->download(QStringLiteral("movie:a"), url(QStringLiteral("/a.mp4")), QStringLiteral("A"),
                                 std::nullopt);
        QTRY_COMPARE(keysOf(p->items()), (QStringList{"movie:b=completed", "movie:a=downloading"}));
        QCOMPARE(p->itemFor(QStringLiteral("movie:a"))->progress(), 0.0);
        await(std::move(retry));
        QCOMPARE(keysOf(p->items()), (QStringList{"movie:b=completed", "movie:a=completed"}));
        // Both now finished, and the index lists them in the reverse of the order shown, so that a
        // restart gives the same order again.
        QCOMPARE(indexKeys(dir() + QStringLiteral("/index.json")), (QStringList{"movie:a", "movie:b"}));
    }

    // Deleting a running download stops it: its end brings nothing back, and the other transfer goes on.
    void deletingDuringATransfer()
    {
        const QByteArray body = payload(256 * 1024);
        // This file is sent with longer gaps than the other, so it is still far from its end when
        // it is deleted.
        m_service->on("GET", QStringLiteral("/slow.mp4"), FakeResponse::text(QString()).withParts(split(body, 16), 100));
        m_service->on("GET", QStringLiteral("/other.mp4"), FakeResponse::text(QString()).withParts(split(body, 16), 60));
        auto p = provider();
        auto deleted = p->download(QStringLiteral("movie:slow"), url(QStringLiteral("/slow.mp4")), QStringLiteral("S"),
                                   std::nullopt);
        auto other = p->download(QStringLiteral("movie:other"), url(QStringLiteral("/other.mp4")), QStringLiteral("O"),
                                 std::nullopt);
        // One part is 1/16 of the file, 0.0625, so passing 0.1 means that at least two parts have
        // arrived and the transfer is well under way.
        QTRY_VERIFY(p->itemFor(QStringLiteral("movie:slow"))->progress() > 0.1);
        await(p->deleteDownload(QStringLiteral("movie:slow")));
        QVERIFY(!p->itemFor(QStringLiteral("movie:slow")));
        // Stopped, not left to run: the rest of the file would take more than a second.
        QElapsedTimer stopping;
        // Started only after the delete has returned, so it measures nothing but how long the
        // stopped download call takes to end.
        stopping.start();
        await(std::move(deleted));
        QVERIFY2(stopping.elapsed() < 600, qPrintable(QString::number(stopping.elapsed())));
        await(std::move(other));
        // Leaves time for a late signal or file operation of the stopped transfer to do harm,
        // before the checks look for it.
        QTest::qWait(300);
        QVERIFY(!p->itemFor(QStringLiteral("movie:slow")));
        QCOMPARE(keysOf(p->items()), QStringList{"movie:other=completed"});
        QCOMPARE(mediaFiles(), QStringList{"movie_other.mp4"});
        QCOMPARE(readFile(dir() + QStringLiteral("/movie_other.mp4")), body);
        QCOMPARE(indexKeys(dir() + QStringLiteral("/index.json")), QStringList{"movie:other"});
        // One request per download: stopping the transfer was not mistaken for a failure that is
        // worth a retry.
        QCOMPARE(m_service->requestCount(), 2);
    }

    // Deleting and starting the same key again at once: the first transfer's end leaves the second alone.
    void deleteThenStartAgain()
    {
        const QByteArray body = payload(128 * 1024);
        m_service->on("GET", QStringLiteral("/m.mp4"), FakeResponse::text(QString()).withParts(split(body, 8), 40));
        auto p = provider();
        auto first = p->download(QStringLiteral("movie:m"), url(QStringLiteral("/m.mp4")), QStringLiteral("M"), std::nullopt);
        QTRY_VERIFY(p->itemFor(QStringLiteral("movie:m"))->progress() > 0);
        await(p->deleteDownload(QStringLiteral("movie:m")));
        // The second download starts before the first call has been awaited, so both are alive for
        // a moment under the same key and the same partial file name.
        auto second = p->download(QStringLiteral("movie:m"), url(QStringLiteral("/m.mp4")), QStringLiteral("M"), std::nullopt);
        await(std::move(first));
        // The first call has ended by now. If its end were applied by key alone, the second entry
        // would show as failed or be gone.
        QCOMPARE(p->itemFor(QStringLiteral("movie:m"))->status(), DownloadStatus::downloading);
        await(std::move(second));
        QCOMPARE(p->itemFor(QStringLiteral("movie:m"))->status(), DownloadStatus::completed);
        // The content shows that no bytes of the first transfer were mixed into the second one's
        // file.
        QCOMPARE(readFile(dir() + QStringLiteral("/movie_m.mp4")), body);
        QCOMPARE(mediaFiles(), QStringList{"movie_m.mp4"});
    }

    void cancellingEndsFailedWithNothingKept()
    {
        const QByteArray body = payload(256 * 1024);
        m_service->on("GET", QStringLiteral("/m.mp4"), FakeResponse::text(QString()).withParts(split(body, 16), 60));
        auto p = provider();
        auto running = p->download(QStringLiteral("movie:m"), url(QStringLiteral("/m.mp4")), QStringLiteral("M"),
                                   std::nullopt);
        QTRY_VERIFY(p->itemFor(QStringLiteral("movie:m"))->progress() > 0.1);
        // Unlike a delete, this leaves the entry in the list as failed. Unlike a dropped
        // connection, it keeps no partial bytes to resume from.
        p->cancel(QStringLiteral("movie:m"));
        await(std::move(running));
        QCOMPARE(p->itemFor(QStringLiteral("movie:m"))->status(), DownloadStatus::failed);
        QCOMPARE(mediaFiles(), QStringList{});
    }

    // After a restart only finished downloads are listed: running and failed ones are forgotten.
    void aRestartRestoresOnlyFinishedDownloads()
    {
        const QByteArray body = payload(64 * 1024);
        m_service->on("GET", QStringLiteral("/done.mp4"), FakeResponse::text(QString()).withParts({body}, 0));
        m_service->on("GET", QStringLiteral("/fails.mp4"), FakeResponse::text(QString(), 500));
        // Sixty-four parts of one KiB each with long gaps keep this transfer running for as long
        // as the first provider lives.
        m_service->on("GET", QStringLiteral("/slow.mp4"), FakeResponse::text(QString()).withParts(split(body, 64), 100));
        {
            auto p = provider();
            await(p->download(QStringLiteral("movie:done"), url(QStringLiteral("/done.mp4")), QStringLiteral("D"),
                              QStringLiteral("http://x/p.jpg")));
            await(p->download(QStringLiteral("movie:fails"), url(QStringLiteral("/fails.mp4")), QStringLiteral("F"),
                              std::nullopt));
            // The returned object is dropped on purpose: the transfer goes on without anyone
            // waiting for it.
            p->download(QStringLiteral("movie:slow"), url(QStringLiteral("/slow.mp4")), QStringLiteral("S"), std::nullopt);
            // Waits until bytes are really on disk, so that the provider is destroyed in the
            // middle of a transfer and not before it began.
            QTRY_VERIFY(QFileInfo(dir() + QStringLiteral("/movie_slow.mp4.part")).size() > 0);
            QCOMPARE(p->items().size(), 3);
        }
        // The first provider is gone at the end of its block, so what this one shows can come only
        // from the folder.
        auto p = provider();
        await(p->init());
        QCOMPARE(keysOf(p->items()), QStringList{"movie:done=completed"});
        const DownloadItem item = p->items().first();
        // Title and poster can have come only from the index file, because the media file holds
        // neither.
        QCOMPARE(item.title(), QStringLiteral("D"));
        QCOMPARE(item.posterUrl(), std::optional<QString>(QStringLiteral("http://x/p.jpg")));
        QCOMPARE(item.progress(), 1.0);
    }

    // Partial files do not pile up: deleting an entry removes its partial file, and the start-up removes those of
    // finished downloads, those left too long and links, keeping the young ones a new start resumes.
    void leftoverPartialFilesAreRemoved()
    {
        const QByteArray body = payload(100000);
        QVERIFY(QDir().mkpath(dir()));
        QVERIFY(writeFile(dir() + QStringLiteral("/movie_done.mp4"), body));
        QVERIFY(writeFile(dir() + QStringLiteral("/index.json"), R"([{"key":"movie:done"}])"));
        // A partial file beside a finished download has no further use, so it must go although it
        // is new.
        QVERIFY(writeFile(dir() + QStringLiteral("/movie_done.mp4.part"), body.left(500)));
        QVERIFY(writeFile(dir() + QStringLiteral("/movie_young.mp4.part"), body.left(1000)));
        const QString old = dir() + QStringLiteral("/movie_old.mp4.part");
        QVERIFY(writeFile(old, body.left(1000)));
        QFile oldFile(old);
        // The time can be set only on an open file, and it is set after the content was written
        // because writing would move it to now again.
        QVERIFY(oldFile.open(QIODevice::ReadWrite));
        // One day beyond the limit, so that the file counts as too old without depending on the
        // exact moment of the comparison.
        QVERIFY(oldFile.setFileTime(QDateTime::currentDateTime().addDays(-DownloadsProvider::kStalePartDays - 1),
                                    QFileDevice::FileModificationTime));
        oldFile.close();
        const QString outside = m_documents->path() + QStringLiteral("/precious.txt");
        QVERIFY(writeFile(outside, "keep me"));
        // Clean-up must remove the link itself. Following it would delete or change the file
        // outside the folder.
        QVERIFY(QFile::link(outside, dir() + QStringLiteral("/movie_link.mp4.part")));

        auto p = provider();
        await(p->init());
        QCOMPARE(mediaFiles(), (QStringList{"movie_done.mp4", "movie_young.mp4.part"}));
        QCOMPARE(readFile(outside), QByteArray("keep me"));

        // The young one is resumed.
        m_service->on("GET", QStringLiteral("/young.mp4"), [body](const FakeRequest &r) { return ranged(r, body); });
        await(p->download(QStringLiteral("movie:young"), url(QStringLiteral("/young.mp4")), QStringLiteral("Y"), std::nullopt));
        QCOMPARE(p->itemFor(QStringLiteral("movie:young"))->status(), DownloadStatus::completed);
        // The planted 1000 bytes are the true start of the body, so the joined file passes the
        // check for a whole MP4 and the download completes.
        QCOMPARE(m_service->lastRequest().header("Range"), QByteArray("bytes=1000-"));

        // A failed download keeps its bytes until its entry is deleted.
        m_service->on("GET", QStringLiteral("/cut.mp4"), FakeResponse::text(QString()).withParts({body}, 0).droppingAfter(40000));
        p->client().setRetries(0, 10);
        await(p->download(QStringLiteral("movie:cut"), url(QStringLiteral("/cut.mp4")), QStringLiteral("C"), std::nullopt));
        QCOMPARE(p->itemFor(QStringLiteral("movie:cut"))->status(), DownloadStatus::failed);
        // The kept partial file is confirmed first, so that its absence after the delete is known
        // to be the work of the delete.
        QVERIFY(mediaFiles().contains(QStringLiteral("movie_cut.mp4.part")));
        await(p->deleteDownload(QStringLiteral("movie:cut")));
        QCOMPARE(mediaFiles(), (QStringList{"movie_done.mp4", "movie_young.mp4"}));
    }

    // No disk space or no writable place: the entry fails and no partial file stays.
    void unwritable_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("partial name held by a folder") << "folder";
        // The folder is not empty, so neither a rename onto it nor a simple removal can free the
        // name, and the finished file has nowhere to go.
        QTest::newRow("final name held by a non-empty folder") << "final";
#ifdef Q_OS_UNIX
        QTest::newRow("disk full") << "full";
#endif
    }

    void unwritable()
    {
        QFETCH(QString, obstacle);
        // Parts of 128 KiB against a limit of 200 KiB: the first part fits and the second one
        // crosses the limit, so the failure comes in the middle of the transfer.
        const QByteArray body = payload(512 * 1024);
        m_service->on("GET", QStringLiteral("/m.mp4"), FakeResponse::text(QString()).withParts(split(body, 4), 10));
        QVERIFY(QDir().mkpath(dir()));
        if (obstacle == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(dir() + QStringLiteral("/movie_m.mp4.part")));
        if (obstacle == QLatin1String("final"))
            QVERIFY(QDir().mkpath(dir() + QStringLiteral("/movie_m.mp4/inside")));
        auto p = provider();
        // Start-up is finished before the limit is set, so only the download itself meets it.
        await(p->init());
#ifdef Q_OS_UNIX
        // Writing past the limit fails like a full disk; the signal it would raise is ignored.
        struct rlimit before {};
        getrlimit(RLIMIT_FSIZE, &before);
        // The default action of this signal ends the process and with it the whole test run. While
        // it is ignored, the write returns an error that the code under test can handle.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (obstacle == QLatin1String("full")) {
            struct rlimit limit = before;
            // Only the soft limit is lowered. The hard limit stays, which is what allows the old
            // value to be set again afterwards.
            limit.rlim_cur = 200 * 1024;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        }
#endif
        await(p->download(QStringLiteral("movie:m"), url(QStringLiteral("/m.mp4")), QStringLiteral("M"), std::nullopt));
#ifdef Q_OS_UNIX
        // The limit holds for the whole process, so it is lifted before the checks, which may
        // leave the function early and would otherwise take it into later tests.
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
#endif
        QCOMPARE(p->itemFor(QStringLiteral("movie:m"))->status(), DownloadStatus::failed);
        // Asks for a regular file, not for mere existence, because in the two folder rows the
        // planted folder still holds the name.
        QVERIFY(!QFileInfo(dir() + QStringLiteral("/movie_m.mp4")).isFile());
        QVERIFY(!QFileInfo(dir() + QStringLiteral("/movie_m.mp4.part")).isFile());
        // A disk that cannot take the file is not asked again and again.
        QVERIFY(m_service->requestCount() <= 1);
    }

    // Without a downloads folder nothing starts: no entry, no request.
    void noFolderNoDownload()
    {
        // A regular file at this path keeps the folder from being created.
        QVERIFY(writeFile(dir(), "a file where the folder should be"));
        m_service->on("GET", QStringLiteral("/m.mp4"), FakeResponse::text(QStringLiteral("m")));
        auto p = provider();
        await(p->download(QStringLiteral("movie:m"), url(QStringLiteral("/m.mp4")), QStringLiteral("M"), std::nullopt));
        // The provider stays uninitialized and adds no entry, unlike the other failures, which
        // leave one marked as failed.
        QVERIFY(!p->initialized());
        QVERIFY(p->items().isEmpty());
        QCOMPARE(m_service->requestCount(), 0);
    }

    void onlyWebAddressesAreFetched_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("local file") << "file:///etc/passwd";
        QTest::newRow("file with a host") << "file://127.0.0.1/etc/passwd";
        QTest::newRow("data") << "data:video/mp4;base64,AAAA";
        QTest::newRow("qrc") << "qrc:/Lumora/assets/translations/en.json";
        QTest::newRow("ftp") << "ftp://127.0.0.1/m.mp4";
        QTest::newRow("relative") << "/m.mp4";
        QTest::newRow("bare path") << "/etc/passwd";
#ifdef Q_OS_UNIX
        // Opening a named pipe would block until someone writes to it.
        QTest::newRow("named pipe") << "file://FIFO";
#endif
    }

    void onlyWebAddressesAreFetched()
    {
        QFETCH(QString, address);
#ifdef Q_OS_UNIX
        // The row carries only a marker because the data slot runs before `init()` has made this
        // row's folder. The real address is put in here, once the folder exists.
        if (address == QLatin1String("file://FIFO")) {
            const QString fifo = m_documents->path() + QStringLiteral("/pipe");
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
            address = QUrl::fromLocalFile(fifo).toString();
        }
#endif
        // Refused before anything is opened or asked for.
        DownloadClient client;
        // The client is asked directly first, to see that it refuses the address by itself and not
        // because of something the provider does.
        const TransferResult refused = await(client.fetch(address, m_documents->path() + QStringLiteral("/x.mp4"),
                                                          std::make_shared<CancelHandle>(), {}));
        // The enum values are compared as integers so that a failing check can print them.
        QCOMPARE(int(refused.kind), int(TransferResult::Kind::refused));
        auto p = provider();
        // The same address then goes through the provider, where the refusal becomes a failed
        // entry without a file or a request.
        await(p->download(QStringLiteral("movie:m"), address, QStringLiteral("M"), std::nullopt));
        QCOMPARE(p->itemFor(QStringLiteral("movie:m"))->status(), DownloadStatus::failed);
        QCOMPARE(mediaFiles(), QStringList{});
        QCOMPARE(m_service->requestCount(), 0);
    }

    // Progress reaches listeners a few times a second, not with every piece of the file.
    void progressIsPacedForPeople()
    {
        const QByteArray body = payload(400 * 1024);
        // Fifty parts of 8192 bytes would give about fifty signals if each part were announced,
        // which is well above what is allowed below.
        m_service->on("GET", QStringLiteral("/m.mp4"), FakeResponse::text(QString()).withParts(split(body, 50), 20));
        auto p = provider();
        QSignalSpy changed(p.get(), &DownloadsProvider::changed);
        QElapsedTimer clock;
        clock.start();
        await(p->download(QStringLiteral("movie:m"), url(QStringLiteral("/m.mp4")), QStringLiteral("M"), std::nullopt));
        const qint64 elapsed = clock.elapsed();
        // init, the new entry and the end, plus at most one per interval.
        const qint64 allowed = 3 + elapsed / DownloadsProvider::kProgressIntervalMs + 1;
        QVERIFY2(changed.count() <= allowed, qPrintable(QStringLiteral("%1 notifications in %2 ms").arg(changed.count()).arg(elapsed)));
        // Three signals come without any progress, so a fourth shows that pacing did not swallow
        // the progress altogether.
        QVERIFY(changed.count() >= 4);
    }

    // A finished and a failed download each show a desktop notification with the title.
    void desktopNotifications()
    {
        // The fake uses a named connection of its own, so it can be closed at the end without
        // touching the default session bus connection.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-notifications"));
        if (!bus.isConnected())
            QSKIP("no session bus");
        FakeNotifications fake;
        // The object is registered before the name is taken, so a caller that finds the service
        // also finds the object behind it.
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake, QDBusConnection::ExportAllSlots));
        // This fails where a real notification service already holds the name, so the test needs a
        // session bus without one.
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
        m_service->on("GET", QStringLiteral("/ok.mp4"), FakeResponse::text(QString()).withParts({payload(100)}, 0));
        m_service->on("GET", QStringLiteral("/bad.mp4"), FakeResponse::text(QString(), 404));
        auto p = provider();
        // The title contains markup to show that it arrives in the summary unchanged, neither
        // escaped nor stripped.
        await(p->download(QStringLiteral("movie:ok"), url(QStringLiteral("/ok.mp4")), QStringLiteral("<b>Film</b>"),
                          std::nullopt));
        await(p->download(QStringLiteral("movie:bad"), url(QStringLiteral("/bad.mp4")), QStringLiteral("Bad"), std::nullopt));
        // The calls come in through the event loop and may arrive after the downloads have ended,
        // so the test waits for them.
        QTRY_COMPARE(fake.shown.size(), 2);
        QVERIFY(fake.shown.at(0).startsWith(QStringLiteral("<b>Film</b> | ")));
        QVERIFY(fake.shown.at(1).startsWith(QStringLiteral("Bad | ")));
        bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
    }

#ifdef Q_OS_UNIX
    // The index is written whole: a writer killed at random moments always leaves a readable index holding the
    // downloads not yet deleted, at most one behind.
    void aKilledWriterLeavesAWholeIndex()
    {
        QVERIFY(QDir().mkpath(dir()));
        boost::json::array seeded;
        for (int i = 0; i < kIndexSeed; ++i) {
            const QString key = QStringLiteral("episode:%1").arg(i);
            // Each entry needs a file of its own name, or the child's start-up would drop it from
            // the list. One byte is enough, since restoring does not check the content.
            QVERIFY(writeFile(dir() + u'/' + DownloadsProvider::fileNameFor(key), "m"));
            seeded.emplace_back(DownloadItem(key, QStringLiteral("title %1").arg(i), std::nullopt, QString(), 1.0,
                                             DownloadStatus::completed).toJson());
        }
        QVERIFY(writeFile(dir() + QStringLiteral("/index.json"), QByteArray::fromStdString(boost::json::serialize(seeded))));
        // The number of the last episode known to be deleted, -1 while none is. The next child
        // starts one above it.
        qint64 deleted = -1;
        // Stops well before the entries run out, so that a child cannot finish its work before it
        // is killed and the list of keys read below is not empty.
        for (int round = 0; round < 8 && deleted < kIndexSeed - 10; ++round) {
            // The child is this same program, started with the argument that `main` looks for. It
            // works on the same folder and reports its progress by printing numbers.
            const std::optional<qint64> reported = lumora::test::killWriterMidWork(
                QCoreApplication::applicationFilePath(),
                {QStringLiteral("--delete-until-killed"), m_documents->path(), QString::number(deleted + 1)}, 300,
                deleted);
            QVERIFY2(reported, "the writer ran and was killed");
            const QStringList keys = indexKeys(dir() + QStringLiteral("/index.json"));
            QVERIFY2(!keys.contains(QStringLiteral("<not an array>")), qPrintable(QStringLiteral("round %1").arg(round)));
            // Deletes go upwards from 0 and the index keeps the seeded order, so the number of
            // missing entries is also the number of the first one left.
            const qint64 first = kIndexSeed - keys.size();
            // After a report of 41, episodes 0 to 41 are gone and the first one left is 42. If the
            // kill fell between the next rewrite of the index and its report, it is 43. Anything
            // else means that an index was lost or went back.
            QVERIFY2(first == *reported + 1 || first == *reported + 2,
                     qPrintable(QStringLiteral("round %1: %2 left after %3 deleted").arg(round).arg(keys.size()).arg(*reported + 1)));
            // The count alone would accept a gap in the middle. Together with the first key it
            // shows that entries went from the front.
            QCOMPARE(keys.first(), QStringLiteral("episode:%1").arg(first));
            // The index on disk decides, not the report. If 43 is the first one left, `deleted`
            // becomes 42 and the next child begins at 43.
            deleted = first - 1;
        }
    }
#endif
};

int main(int argc, char **argv)
{
    // This has to come before the test's own application object is created, because the child
    // makes one itself and a process may have only one. Other argument counts go on to Qt Test,
    // which reads its own options.
    if (argc == 4 && qstrcmp(argv[1], "--delete-until-killed") == 0)
        return deleteUntilKilled(argc, argv);
    // Transfers, timers and D-Bus calls all run on the event loop that belongs to this object, so
    // it must outlive the tests.
    QCoreApplication app(argc, argv);
    DownloadsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "downloads_test.moc"

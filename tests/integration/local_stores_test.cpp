// The local stores on real files in a temporary folder and on the test session's real keyring.
#include "core/app_cache.h"
#include "core/json_cache.h"
#include "core/secure_store.h"
#include "core/token_store.h"
#include "await.h"
#include "killed_writer.h"
#include "large_cache_entry.h"

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/fsuid.h>
#include <sys/resource.h>
#endif

using namespace lu;
using lumora::test::await;
namespace json = boost::json;

namespace {

// Boost.JSON keeps members in the order they were written, so maps built here also let the tests
// check key order. Malformed text, or a top level that is not an object, throws instead of giving
// an empty map.
json::object object(std::string_view text)
{
    return json::parse(text).as_object();
}

// nested(3) gives "[[[]]]": balanced and valid, so a reader can refuse it only for its depth.
QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// Hidden and system entries are listed so that a leftover temporary file shows up even under a
// dotted name. The explicit sort makes comparisons independent of the folder's own order. A
// missing folder gives an empty list too, so an empty result alone does not prove that the folder
// exists.
QStringList entries(const QString &dir)
{
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// QVERIFY and QCOMPARE return only from this helper: a failure is recorded, but the calling test
// carries on to its next line.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Both enums travel through the data tables as int columns, which spares them a meta-type
// declaration.
enum Kind { File, Missing, Directory, Pipe };
enum WriteFailure { FolderInPlace, ReadOnlyFolder, NoRoom };

#ifdef Q_OS_LINUX
// File permissions are checked against the file-system user, which this thread alone drops while it lives.
// Root loses its override of permissions with it; an ordinary user stays who it is.
class AsOrdinaryUser
{
public:
    // setfsuid returns the previous user, which the destructor puts back. For a process that is
    // not root nothing is switched, and -1 records that there is nothing to undo.
    AsOrdinaryUser() : m_was(::geteuid() == 0 ? ::setfsuid(65534) : -1) {}
    ~AsOrdinaryUser()
    {
        if (m_was >= 0)
            ::setfsuid(uid_t(m_was));
    }

private:
    int m_was;
};

// Writes past the limit fail (EFBIG) for every user, root included.
class FileSizeLimit
{
public:
    // SIGXFSZ has to be ignored before the limit drops, because its default action ends the
    // process; once ignored, the oversized write returns an error the cache can handle. The limit
    // holds for the whole process, so it also reaches writes made on other threads.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_was);
        // Starting from the current values keeps the hard limit as it was. Only the soft limit is
        // lowered, and a process without privileges may raise that again, which the destructor
        // relies on.
        rlimit limit = m_was;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_was); }

private:
    rlimit m_was{};
};
#else
struct AsOrdinaryUser {};
struct FileSizeLimit { explicit FileSizeLimit(qint64) {} };
#endif

// Missing, unreadable and empty files all give an empty array, so callers that must tell them
// apart check for existence separately.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// initTestCase redirects the shared cache and the keyring service once. init then gives each test
// function, and each row of a data-driven one, its own m_root with an m_cache on top of it. Tests
// that damage files do so behind the cache's back, through fileOf(), and read the result through
// m_cache. The keyring and JsonCache::instance() are not renewed between tests, so the tests using
// them clean up for themselves.
class LocalStoresTest : public QObject
{
    Q_OBJECT

    const QString m_service = QStringLiteral("lumora-test-local-stores");
    QTemporaryDir m_dataHome;               // the process's application-support folder lives here
    // Optional so that init() can replace it: emplace destroys the previous QTemporaryDir, which
    // deletes that test's files.
    std::optional<QTemporaryDir> m_root;    // a fresh application-support folder per test
    std::optional<JsonCache> m_cache;

    QString folder() const { return m_cache->folderPath(); }
    QString fileOf(const QString &key) const { return folder() + QLatin1Char('/') + JsonCache::fileNameFor(key); }

private slots:
    void initTestCase()
    {
        // The shared instance must never touch a real user's cache.
        QVERIFY(m_dataHome.isValid());
        // Set before this process first asks for the shared instance, so a folder chosen when that
        // instance is made already comes from here.
        qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
        // The slash at the end matters: without it a sibling such as "/tmp/ab" would pass as lying
        // inside "/tmp/a".
        QVERIFY(JsonCache::instance().folderPath().startsWith(m_dataHome.path() + QLatin1Char('/')));

        // Comes before the first SecureStore made without a service name, so the entries written
        // by these tests stay apart from the program's own.
        SecureStore::setDefaultService(m_service);
        // The probe entry does two jobs: it shows that the keyring can be written, and it is the
        // entry read again in keyringAnswersSurviveDeferredDeletesBetweenPasses. cleanupTestCase
        // removes it.
        QVERIFY2(await(SecureStore().write(QStringLiteral("probe"), QStringLiteral("1"))),
                 "the test session needs an unlocked keyring");
    }

    void init()
    {
        // The folder comes first because the cache is built on its path.
        m_root.emplace();
        QVERIFY(m_root->isValid());
        m_cache.emplace(m_root->path());
        QCOMPARE(folder(), m_root->path() + QStringLiteral("/api_cache"));
    }

    void writeThenReadKeepsTheMapExactly()
    {
        // Keys out of alphabetical order, integers apart from fractions, and nesting well inside the depth limit.
        json::object map = object(R"({"zeta": 1, "alpha": 1.0, "mid": {"b": [1, 2.5, "x", null, true], "a": {}}})");
        // This is 2^53 + 1, the first whole number a double cannot hold. A detour through double
        // would bring back 9007199254740992.
        map["big"] = 9007199254740993LL;
        map["text"] = "سلام \"quoted\"\n";
        // A copy, so that map itself stays shallow and can be stored under the other key.
        json::object deep = map;
        json::value inner = json::object{{"leaf", 1}};
        // Fifty wrappers around the leaf object make 51 levels; the home map and the file's outer
        // object bring it to 53. Boost.JSON's parser stops at 32 by default, so the cache must
        // read with a higher limit.
        for (int i = 0; i < 50; ++i)
            inner = json::object{{"n", std::move(inner)}};
        deep["deep"] = std::move(inner);

        await(m_cache->write(QStringLiteral("home"), deep));
        // Written twice on purpose: the second map has to replace the first entirely, so "old"
        // must not survive by merging.
        await(m_cache->write(QStringLiteral("genres"), json::object{{"old", true}}));
        await(m_cache->write(QStringLiteral("genres"), map));

        const auto home = await(m_cache->read(QStringLiteral("home")));
        QVERIFY(home);
        // Comparing text rather than objects is stricter, since Boost.JSON treats two objects as
        // equal whatever the order of their members.
        QCOMPARE(json::serialize(*home), json::serialize(deep));
        QVERIFY(home->at("zeta").is_int64());
        QVERIFY(home->at("alpha").is_double());
        const auto genres = await(m_cache->read(QStringLiteral("genres")));
        QVERIFY(genres);
        QCOMPARE(json::serialize(*genres), json::serialize(map));
        // Replacing a file leaves nothing behind but the files themselves.
        QCOMPARE(entries(folder()), (QStringList{"genres.json", "home.json"}));
    }

    void fileHoldsSavedAtAndData()
    {
        const json::object map = object(R"({"b": 2, "a": 1})");
        const QDateTime before = QDateTime::currentDateTime();
        await(m_cache->write(QStringLiteral("home"), map));

        const json::value file = json::parse(readFile(fileOf(QStringLiteral("home"))).toStdString());
        QVERIFY(file.is_object());
        // Exactly two members, saved_at and data: an extra field in the file format fails here.
        QCOMPARE(file.as_object().size(), 2u);
        QCOMPARE(json::serialize(file.at("data")), json::serialize(map));
        const QString savedAt = QString::fromStdString(std::string(file.at("saved_at").as_string()));
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}$)")).match(savedAt).hasMatch(),
                 qPrintable(savedAt));
        // Local wall-clock time, not UTC.
        const QDateTime written = QDateTime::fromString(savedAt, Qt::ISODateWithMs);
        QVERIFY(written.isValid());
        // Text without an offset is parsed as local time. A UTC stamp would therefore be off by
        // the zone's whole offset, 12600 seconds at +03:30, far over the 60 allowed for a slow
        // write.
        QVERIFY(qAbs(before.secsTo(written)) < 60);
    }

    // Past, future, absent and mistyped stamps must all give the same map, so an expiry rule
    // cannot be added to read() without breaking these rows.
    void savedAtIsNeverConsulted_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("months old") << QByteArray(R"({"saved_at": "2024-01-31T18:04:05.123", "data": {"k": "v"}})");
        QTest::newRow("years ahead") << QByteArray(R"({"saved_at": "2999-12-31T23:59:59.999", "data": {"k": "v"}})");
        QTest::newRow("no saved_at") << QByteArray(R"({"data": {"k": "v"}})");
        QTest::newRow("saved_at not a date") << QByteArray(R"({"saved_at": 7, "data": {"k": "v"}})");
    }
    void savedAtIsNeverConsulted()
    {
        QFETCH(QByteArray, content);
        // The file is written by hand, not through write(), so its folder has to be there first;
        // mkpath also succeeds when it already is.
        QVERIFY(QDir().mkpath(folder()));
        writeFile(fileOf(QStringLiteral("home")), content);
        const auto map = await(m_cache->read(QStringLiteral("home")));
        QVERIFY(map);
        QCOMPARE(json::serialize(*map), std::string(R"({"k":"v"})"));
    }

    // Letters and digits of ASCII, "_" and "-" stay, and each other character becomes one
    // underscore: "../x" has three of them and gives "___x". The mapping is not one to one, as
    // "a?b=c" and "a\b c" both end up in a_b_c.json.
    void keysMapToFileNamesInsideTheFolder_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << "home" << "home.json";
        QTest::newRow("allowed punctuation") << "Ab9_-z" << "Ab9_-z.json";
        QTest::newRow("query") << "a?b=c" << "a_b_c.json";
        QTest::newRow("parent folder") << "../x" << "___x.json";
        QTest::newRow("absolute path") << "/etc/passwd" << "_etc_passwd.json";
        QTest::newRow("backslash and space") << "a\\b c" << "a_b_c.json";
        QTest::newRow("persian") << QString::fromUtf8("فیلم") << "____.json";
        QTest::newRow("accented") << QString::fromUtf8("café") << "caf_.json";
        // One character made of two UTF-16 units must give one underscore, not two. The literal is
        // split before "b" because the hex escape would otherwise take that letter as a further
        // digit.
        QTest::newRow("outside the basic plane") << QString::fromUtf8("a\xF0\x9F\x8E\xAC" "b") << "a_b.json";
        // On Unix this name is a hidden file, which entries() sees only because it asks for hidden
        // ones.
        QTest::newRow("empty") << "" << ".json";
    }
    void keysMapToFileNamesInsideTheFolder()
    {
        QFETCH(QString, key);
        QFETCH(QString, fileName);
        QCOMPARE(JsonCache::fileNameFor(key), fileName);

        await(m_cache->write(key, json::object{{"k", 1}}));
        // Looks at the parent folder as well, so a key that climbed out of api_cache would show up
        // as a second entry.
        QCOMPARE(entries(m_root->path()), QStringList{"api_cache"});
        QCOMPARE(entries(folder()), QStringList{fileName});
        QVERIFY(await(m_cache->read(key)));
    }

    void readGivesNoneAndLeavesDamageInPlace_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("content");
        const QByteArray good = R"({"saved_at": "2025-01-31T18:04:05.123", "data": {"k": "v"}})";
        QTest::newRow("missing") << int(Missing) << QByteArray();
        QTest::newRow("empty file") << int(File) << QByteArray();
        QTest::newRow("invalid JSON") << int(File) << QByteArray("{data: {}}");
        // Dropping the last three characters removes the closing quote and both braces, so the
        // text ends inside a string.
        QTest::newRow("truncated") << int(File) << good.left(good.size() - 3);
        QTest::newRow("trailing garbage") << int(File) << good + "x";
        QTest::newRow("array top level") << int(File) << QByteArray(R"([{"data": {}}])");
        QTest::newRow("string top level") << int(File) << QByteArray(R"("data")");
        QTest::newRow("data missing") << int(File) << QByteArray(R"({"saved_at": "2025-01-31T18:04:05.123"})");
        QTest::newRow("data array") << int(File) << QByteArray(R"({"data": [{"k": "v"}]})");
        QTest::newRow("data null") << int(File) << QByteArray(R"({"data": null})");
        QTest::newRow("data string") << int(File) << QByteArray(R"({"data": "{}"})");
        // The byte C3 opens a two-byte sequence, but 28 is a plain "(" and cannot continue it.
        QTest::newRow("invalid UTF-8") << int(File) << QByteArray("{\"data\": {\"k\": \"\xC3\x28\"}}");
        // Seventy arrays inside two objects make 72 levels. The limit must lie below that and at
        // or above the 53 levels that writeThenReadKeepsTheMapExactly needs.
        QTest::newRow("nested beyond the limit") << int(File) << "{\"data\": {\"k\": " + nested(70) + "}}";
        // Deep enough to exhaust the stack of a parser that recurses without a limit, so this row
        // guards against a crash, not just a wrong answer.
        QTest::newRow("deeply nested") << int(File) << nested(200000);
        // Valid JSON (trailing blanks are allowed), refused for its size alone.
        QTest::newRow("oversized") << int(File) << good + QByteArray(JsonCache::kMaxFileBytes, ' ');
        QTest::newRow("a folder in its place") << int(Directory) << QByteArray();
#ifdef Q_OS_UNIX
        // Opening a pipe for reading normally blocks until someone opens it for writing, which
        // nobody does here. A read that opened it like a file would hang.
        QTest::newRow("a pipe in its place") << int(Pipe) << QByteArray();
#endif
    }
    void readGivesNoneAndLeavesDamageInPlace()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, content);
        const QString path = fileOf(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(folder()));
        if (kind == File)
            writeFile(path, content);
        else if (kind == Directory)
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inner")));
#ifdef Q_OS_UNIX
        else if (kind == Pipe)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif

        QVERIFY(!await(m_cache->read(QStringLiteral("home"))));

        // Damage must be neither repaired nor deleted by reading, so the bytes are compared again
        // afterwards.
        if (kind == File)
            QCOMPARE(readFile(path), content);
        else if (kind == Missing)
            QVERIFY(!QFileInfo::exists(path));
        else
            QVERIFY(QFileInfo::exists(path));
    }

    void readOfANeverWrittenKeyCreatesNoFile()
    {
        QVERIFY(!await(m_cache->read(QStringLiteral("home"))));
        QCOMPARE(entries(folder()), QStringList());
        // An empty map is a value like any other and gets its own file, while "home" stays absent.
        await(m_cache->write(QStringLiteral("genres"), json::object{}));
        QVERIFY(!await(m_cache->read(QStringLiteral("home"))));
        QCOMPARE(entries(folder()), QStringList{"genres.json"});
    }

    void clearRemovesTheFolderAndWriteRecreatesIt()
    {
        await(m_cache->write(QStringLiteral("home"), json::object{{"v", 1}}));
        await(m_cache->write(QStringLiteral("categories"), json::object{{"v", 1}}));
        // A folder the cache did not make, with another inside it, so that clear() has to delete
        // recursively.
        QVERIFY(QDir().mkpath(folder() + QStringLiteral("/stray/inner")));

        await(m_cache->clear());
        QVERIFY(!QFileInfo::exists(folder()));
        QCOMPARE(entries(m_root->path()), QStringList());

        // The folder must be made again, not assumed to still exist.
        await(m_cache->write(QStringLiteral("home"), json::object{{"v", 2}}));
        QCOMPARE(entries(folder()), QStringList{"home.json"});
        const auto home = await(m_cache->read(QStringLiteral("home")));
        QVERIFY(home);
        QCOMPARE(home->at("v").as_int64(), 2);
        QVERIFY(!await(m_cache->read(QStringLiteral("categories"))));

        // The second call finds no folder at all and must still complete quietly.
        await(m_cache->clear());
        await(m_cache->clear());
        QVERIFY(!QFileInfo::exists(folder()));
    }

    void failedWriteKeepsTheOldFileAndLeavesNoTemporaryFile_data()
    {
        QTest::addColumn<int>("failure");
        QTest::newRow("a folder in the file's place") << int(FolderInPlace);
        QTest::newRow("read-only folder") << int(ReadOnlyFolder);
#ifdef Q_OS_LINUX
        // The new copy is cut off part-way, as on a full disk.
        QTest::newRow("no room for the new copy") << int(NoRoom);
#endif
    }
    void failedWriteKeepsTheOldFileAndLeavesNoTemporaryFile()
    {
        QFETCH(int, failure);
        const QString path = fileOf(QStringLiteral("home"));
        // The non-empty folder sits where the file belongs, so a finished copy cannot be renamed
        // over it. The other failures start from a good file that must survive.
        if (failure == FolderInPlace)
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inner")));
        else
            await(m_cache->write(QStringLiteral("home"), json::object{{"v", 1}}));
        const QStringList before = entries(folder());
        const QByteArray oldBytes = readFile(path);

        // At 256 KiB the new copy is four times the 64 KiB limit set below, so writing starts
        // normally and fails part-way.
        json::object next{{"v", 2}, {"fill", std::string(256 * 1024, 'x')}};
        if (failure == ReadOnlyFolder) {
            // Without write permission on the folder no file in it can be created, renamed or
            // removed. Read and search stay open to others, because the write may run as a
            // different user.
            QVERIFY(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
            // Permissions do not bind root (how CI runs): write as an ordinary user then.
            QVERIFY(QFile::setPermissions(m_root->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                            | QFile::ReadOther | QFile::ExeOther));
            // Lives only to the end of this branch, so the checks below run as the original user
            // again.
            const AsOrdinaryUser user;
            await(m_cache->write(QStringLiteral("home"), next));
        } else if (failure == NoRoom) {
            const FileSizeLimit limit(64 * 1024);
            await(m_cache->write(QStringLiteral("home"), next));
        } else {
            await(m_cache->write(QStringLiteral("home"), next));
        }

        // Same names as before the write, hidden ones included: this is what catches a forgotten
        // temporary file.
        QCOMPARE(entries(folder()), before);
        if (failure == FolderInPlace) {
            QVERIFY(QFileInfo(path).isDir());
            return;
        }
        QCOMPARE(readFile(path), oldBytes);
        const auto home = await(m_cache->read(QStringLiteral("home")));
        QVERIFY(home);
        QCOMPARE(home->at("v").as_int64(), 1);
        // Write permission has to come back, or the temporary folder could not delete its contents
        // when it is replaced.
        QVERIFY(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

#ifdef Q_OS_UNIX
    // A writer killed at random moments, several times over: every read finds a whole copy, the last one the
    // writer finished or the one it was finishing.
    void aKilledWriterLeavesTheOldOrTheNewCopy()
    {
        // Nothing is finished yet; -1 makes the first writer start at round 0.
        qint64 finished = -1;
        for (int round = 0; round < 20; ++round) {
            const std::optional<qint64> reported = lumora::test::killWriterMidWork(
                QStringLiteral(LUMORA_JSON_CACHE_WRITER), {m_root->path(), QString::number(finished + 1)}, 300, finished);
            QVERIFY2(reported, "the writer ran and was killed");
            finished = *reported;

            // A cache object made anew in each round, so the answer comes from the disk and not
            // from anything an earlier object might hold.
            const auto home = await(JsonCache(m_root->path()).read(QStringLiteral("home")));
            QVERIFY2(home, qPrintable(QStringLiteral("round %1: the cache file is damaged").arg(round)));
            const qint64 got = home->at("round").to_number<qint64>();
            // The kill can fall after the file was replaced but before the writer reported it.
            // With 41 reported, the file may hold 41 or 42, and nothing else.
            QVERIFY2(got == finished || got == finished + 1, qPrintable(QStringLiteral("%1 after %2").arg(got).arg(finished)));
            QVERIFY(json::serialize(*home) == json::serialize(lumora::test::largeCacheEntry(got)));
            // Continues from what is really on disk. If 42 was found after a report of 41, the
            // next writer starts at 43 and the expected range moves along.
            finished = got;
        }
    }
#endif

    void anUnusableFolderIsAnEmptyCache()
    {
        // A file where the application-support folder should be: no folder can be made.
        const QString blocked = m_root->path() + QStringLiteral("/blocked");
        writeFile(blocked, "not a folder");
        JsonCache cache(blocked);
        await(cache.write(QStringLiteral("home"), json::object{{"v", 1}}));
        QVERIFY(!await(cache.read(QStringLiteral("home"))));
        await(cache.clear());
        // None of write, read and clear may touch the file that blocks the folder.
        QCOMPARE(readFile(blocked), QByteArray("not a folder"));
    }

    void clearAllEmptiesTheJsonCacheThenRunsEveryClearer()
    {
        // clearAll() works on the shared instance, not on m_cache, so this test has to use it too.
        JsonCache &shared = JsonCache::instance();
        await(shared.write(QStringLiteral("home"), json::object{{"v", 1}}));
        const QString homeFile = shared.folderPath() + QStringLiteral("/home.json");
        QVERIFY(QFileInfo::exists(homeFile));

        QStringList ran;
        AppCache::addClearer([&]() -> QCoro::Task<> {
            // The JSON cache is already empty when the image caches are cleared.
            ran << (QFileInfo::exists(homeFile) ? "disk (json still there)" : "disk");
            co_return;
        });
        // Without co_await or co_return this lambda is an ordinary function: the exception leaves
        // the call itself, before there is a task to await. The next clearer is a coroutine, whose
        // exception surfaces only when its task is awaited. clearAll() has to survive both.
        AppCache::addClearer([&]() -> QCoro::Task<> {
            ran << "throws at once";
            throw std::runtime_error("disk cache unavailable");
        });
        AppCache::addClearer([&]() -> QCoro::Task<> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            ran << "throws later";
            throw std::runtime_error("disk cache unavailable");
        });
        // Comes after two failures and finishes only after a pause, so its entry shows that
        // clearing went on and that clearAll() waited for it.
        AppCache::addClearer([&]() -> QCoro::Task<> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            ran << "memory";
        });

        await(AppCache::clearAll());

        // Clearers run in the order they were added, each once.
        QCOMPARE(ran, (QStringList{"disk", "throws at once", "throws later", "memory"}));
        QVERIFY(!QFileInfo::exists(shared.folderPath()));
        QVERIFY(!await(shared.read(QStringLiteral("home"))));
    }

    void tokenStoreKeepsOneTokenInTheKeyring()
    {
        TokenStore &store = TokenStore::instance();
        // The literal is repeated here on purpose: a changed key would leave tokens that are
        // already stored unfound.
        QCOMPARE(TokenStore::storageKey(), QStringLiteral("lu_auth_token"));
        // The keyring outlives the process, so a token from an interrupted run may still be there.
        await(store.remove());
        QVERIFY(!await(store.read()));

        // Punctuation and Persian letters show that the token passes through the keyring
        // unchanged.
        const QString first = QString::fromUtf8("17|aB3.-_~+/= توکن");
        await(store.write(first));
        QCOMPARE(await(store.read()), std::optional<QString>(first));
        // Other parts of the client find it under the agreed key.
        QCOMPARE(await(SecureStore().read(TokenStore::storageKey())).value, std::optional<QString>(first));

        await(store.write(QStringLiteral("second")));
        QCOMPARE(await(store.read()), std::optional<QString>(QStringLiteral("second")));

        await(store.remove());
        QVERIFY(!await(store.read()));
        // Removing what is not there is not a failure.
        await(store.remove());
    }

    // Waiting code that flushes deleted objects between passes of the event loop (QTest::qWait does, and
    // so do Qt Quick's windows) must still see every keyring answer: a job that deletes itself as it
    // finishes took the queued wake-up of its waiter with it, and the sign-in it belonged to never ended.
    void keyringAnswersSurviveDeferredDeletesBetweenPasses()
    {
        for (int round = 0; round < 20; ++round) {
            int finished = 0;
            auto step = [&](QCoro::Task<bool> task) -> QCoro::Task<> {
                co_await std::move(task);
                ++finished;
            };
            // The lambda has a name because its coroutine uses the captures after suspending; a
            // temporary lambda would be gone by then.
            auto reader = [&]() -> QCoro::Task<> {
                co_await SecureStore().read(QStringLiteral("probe"));
                ++finished;
            };
            const SecureStore store;
            // QCoro tasks start at once, so the write, the read and the removal are all under way
            // together before the loop below runs.
            auto a = step(store.write(QStringLiteral("flush"), QString::number(round)));
            auto b = reader();
            auto c = step(store.remove(QStringLiteral("flush")));
            QDeadlineTimer deadline(10000);
            while (finished < 3 && !deadline.hasExpired()) {
                // One pass of events and then the pending deletions, by hand, gives the order in
                // which a waiter's wake-up could be lost. A lost one leaves finished below 3 until
                // the ten seconds run out.
                QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            QCOMPARE(finished, 3);
        }
    }

    void cleanupTestCase()
    {
        await(SecureStore().remove(QStringLiteral("probe")));
    }
};

QTEST_GUILESS_MAIN(LocalStoresTest)
#include "local_stores_test.moc"

// The demo service's parts without a server: secrets, request parsers, the live channels' window and the artwork's
// layout.
#include "images.h"
#include "listener_slots.h"
#include "live_loop.h"
#include "media_links.h"
#include "request_parse.h"
#include "secrets.h"

#include <QImage>
#include <QMap>
#include <QPainter>
#include <QUrlQuery>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <QGuiApplication>
#include <QTest>

using namespace demo;

Q_DECLARE_METATYPE(demo::ImageSpec)

class DemoServicePartsTest : public QObject
{
    Q_OBJECT

private:
    // Titles that stress the layout: two Persian lines, long ones, letters with tall strokes (گ, ک, ط).
    static QList<ImageSpec> hardTitles()
    {
        auto poster = [](const char *name, const char *fa, const char *en, const char *caption) {
            return ImageSpec{ImageSpec::Kind::poster, QString::fromLatin1(name),
                             {QString::fromUtf8(fa), QString::fromUtf8(en)}, {QString(), QString::fromUtf8(caption)}, 200};
        };
        return {poster("two-lines.jpg", "گرگ‌های گمشده‌ی کوهستان", "The Lost Wolves of the Mountain", "2021"),
                poster("long.jpg", "سرگذشت گنجشک‌های گریزان در گذرگاه‌های طولانی کهکشان", "The Long Tale of the Fleeing Sparrows in the Passages of the Galaxy", "2019 · SERIES"),
                poster("tall.jpg", "گلگشت", "Garden Walk", "2024"),
                poster("short.jpg", "ماه", "Moon", "2020"),
                poster("endless.jpg",
                       "گنجشک‌ها و گرگ‌ها و طاووس‌های گمشده در گذرگاه‌های تاریک کوهستان‌های بلند و کهکشان‌های دور دست بی‌پایان",
                       "Sparrows, Wolves and Lost Peacocks in the Dark Passages of the High Mountains and the Far Endless Galaxies",
                       "1999"),
                poster("elided.jpg", QString::fromUtf8("گنجشک‌ها و گرگ‌ها و طاووس‌های گمشده ").repeated(8).trimmed().toUtf8().constData(),
                       "Sparrows and Wolves", "2001"),
                ImageSpec{ImageSpec::Kind::still, QStringLiteral("still.jpg"),
                          {QString::fromUtf8("گرگ‌های گمشده‌ی کوهستان بلند"), QStringLiteral("The Lost Wolves of the High Mountain")},
                          {QString(), QStringLiteral("Garden Walk · S1 E2")}, 40},
                ImageSpec{ImageSpec::Kind::logo, QStringLiteral("logo.png"),
                          {QString::fromUtf8("شبکه‌ی گردشگری کوهستان"), QStringLiteral("Mountain Travel Channel")}, {}, 300}};
    }

    // A clip cut into three segments, the last longer than the others, as ffmpeg lists them.
    static QByteArray threeSegments()
    {
        return "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:3\n#EXT-X-MEDIA-SEQUENCE:0\n#EXT-X-PLAYLIST-TYPE:VOD\n"
               "#EXTINF:2.000000,\nseg000.ts\n#EXTINF:2.000000,\nseg001.ts\n#EXTINF:2.600000,\nseg002.ts\n#EXT-X-ENDLIST\n";
    }

    struct Listed {
        qint64 sequence = -1;
        double seconds = 0;
        bool discontinuity = false;
    };
    struct Playlist {
        int target = 0;
        qint64 mediaSequence = -1;
        qint64 discontinuitySequence = 0;
        bool ended = false; // an end or a VOD type: a finished file, not a live stream
        QList<Listed> segments;
    };
    static Playlist read(const QByteArray &text)
    {
        Playlist p;
        Listed next;
        for (const QByteArray &line : text.split('\n')) {
            if (line.startsWith("#EXT-X-TARGETDURATION:"))
                p.target = line.mid(22).toInt();
            else if (line.startsWith("#EXT-X-MEDIA-SEQUENCE:"))
                p.mediaSequence = line.mid(22).toLongLong();
            else if (line.startsWith("#EXT-X-DISCONTINUITY-SEQUENCE:"))
                p.discontinuitySequence = line.mid(30).toLongLong();
            else if (line == "#EXT-X-DISCONTINUITY")
                next.discontinuity = true;
            else if (line.startsWith("#EXT-X-ENDLIST") || line.startsWith("#EXT-X-PLAYLIST-TYPE"))
                p.ended = true;
            else if (line.startsWith("#EXTINF:"))
                next.seconds = line.mid(8, line.indexOf(',') - 8).toDouble();
            else if (line.startsWith("seg") && line.endsWith(".ts")) {
                next.sequence = line.mid(3, line.size() - 6).toLongLong();
                p.segments << std::exchange(next, Listed{});
            }
        }
        return p;
    }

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

    void passwordHashes()
    {
        const QString saltHex = QStringLiteral("000102030405060708090a0b0c0d0e0f");
        // As an earlier version stored it, with 20,000 iterations: it still signs in, and is due for a new hash.
        const QString old = QStringLiteral("pbkdf2-sha256$20000$47e7ec668759d70f93edaf0044a9864aa77f47c1af30413cc5a403fc8a10d522");
        QVERIFY(passwordMatches(QStringLiteral("demo12345"), old, saltHex));
        QVERIFY(!passwordMatches(QStringLiteral("demo12346"), old, saltHex));
        QVERIFY(needsRehash(old));

        // New hashes use the current recommendation and say so, and the count they name is the one used.
        const QString fresh = hashPassword(QStringLiteral("demo12345"), QByteArray::fromHex(saltHex.toLatin1()));
        const QStringList parts = fresh.split(u'$');
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[0], QStringLiteral("pbkdf2-sha256"));
        QCOMPARE(parts[1].toInt(), 600000);
        QByteArray key(32, '\0');
        const QByteArray salt = QByteArray::fromHex(saltHex.toLatin1());
        QCOMPARE(PKCS5_PBKDF2_HMAC("demo12345", 9, reinterpret_cast<const unsigned char *>(salt.constData()), 16, 600000,
                                   EVP_sha256(), 32, reinterpret_cast<unsigned char *>(key.data())),
                 1);
        QCOMPARE(parts[2].toLatin1(), key.toHex());
        QVERIFY(passwordMatches(QStringLiteral("demo12345"), fresh, saltHex));
        QVERIFY(!needsRehash(fresh));

        for (const char *broken : {"pbkdf2-sha256$0$47e7", "pbkdf2-sha256$-5$47e7", "pbkdf2-sha256$x$47e7", "md5$20000$47e7", "", "$$"})
            QVERIFY2(!passwordMatches(QStringLiteral("demo12345"), QLatin1String(broken), saltHex), broken);
    }

    // A signed address opens its own item until it expires, and nothing else: not another item, not a changed
    // expiry or signature, not another service's key.
    void mediaLinks()
    {
        const MediaLinks links(QByteArrayLiteral("0123456789abcdef0123456789abcdef"));
        const std::int64_t now = 1800001234; // twenty minutes into an hour
        const QUrl url(links.sign(QStringLiteral("http://127.0.0.1:1/media/video/movie-12.mp4"), "movie-12", now));
        QCOMPARE(url.path(), QStringLiteral("/media/video/movie-12.mp4"));
        const QUrlQuery query(url);
        const std::string expires = query.queryItemValue(QStringLiteral("expires")).toStdString();
        const std::string signature = query.queryItemValue(QStringLiteral("signature"), QUrl::FullyDecoded).toStdString();
        // Hours, for a download to finish and resume; the same address for every answer within the hour.
        const std::int64_t lifetime = std::stoll(expires) - now;
        QVERIFY2(lifetime >= MediaLinks::kLifetime && lifetime < MediaLinks::kLifetime + MediaLinks::kRounding,
                 qPrintable(QString::number(lifetime)));
        QCOMPARE(links.sign(QStringLiteral("u"), "movie-12", now + 600), links.sign(QStringLiteral("u"), "movie-12", now));

        std::string flipped = signature;
        flipped[0] = flipped[0] == 'A' ? 'B' : 'A';
        const std::string later = std::to_string(std::stoll(expires) + 3600);
        const MediaLinks other(QByteArrayLiteral("fedcba9876543210fedcba9876543210"));
        const struct {
            const char *name;
            const MediaLinks &by;
            std::string item, expires, signature;
            std::int64_t at;
            bool allowed;
        } cases[] = {
            {"as signed", links, "movie-12", expires, signature, now, true},
            {"just before expiry", links, "movie-12", expires, signature, std::stoll(expires) - 1, true},
            {"at expiry", links, "movie-12", expires, signature, std::stoll(expires), false},
            {"another item", links, "movie-13", expires, signature, now, false},
            {"an episode of the same number", links, "episode-12", expires, signature, now, false},
            {"expiry moved on", links, "movie-12", later, signature, now, false},
            {"expiry not a number", links, "movie-12", expires + "x", signature, now, false},
            {"signature changed", links, "movie-12", expires, flipped, now, false},
            {"signature cut", links, "movie-12", expires, signature.substr(0, signature.size() - 1), now, false},
            {"no signature", links, "movie-12", expires, "", now, false},
            {"nothing", links, "movie-12", "", "", now, false},
            {"another key", other, "movie-12", expires, signature, now, false},
        };
        for (const auto &c : cases)
            QVERIFY2(c.by.allows(c.item, c.expires, c.signature, c.at) == c.allowed, c.name);
    }

    // Event streams are bounded per address and in all; a place comes back when the last copy of it goes.
    void listenerSlots()
    {
        using Refusal = ListenerSlots::Refusal;
        ListenerSlots slots(2, 3);
        Refusal why = Refusal::none;
        ListenerSlots::Place a1 = slots.take("127.0.0.2", &why);
        ListenerSlots::Place a2 = slots.take("127.0.0.2", &why);
        QVERIFY(a1 && a2 && why == Refusal::none);
        QVERIFY(!slots.take("127.0.0.2", &why));
        QCOMPARE(why, Refusal::address);
        ListenerSlots::Place b = slots.take("127.0.0.3", &why);
        QVERIFY(b);
        QVERIFY(!slots.take("127.0.0.4", &why));
        QCOMPARE(why, Refusal::full);
        QVERIFY(!slots.take("127.0.0.2", &why));
        QCOMPARE(why, Refusal::address);

        ListenerSlots::Place copy = a1;
        a1.reset();
        QVERIFY(!slots.take("127.0.0.4", &why));
        copy.reset();
        ListenerSlots::Place c = slots.take("127.0.0.4", &why);
        QVERIFY(c);
        QCOMPARE(slots.held(), 3);
        a2.reset();
        b.reset();
        c.reset();
        QCOMPARE(slots.held(), 0);
        // Refusals took nothing: the first address has its whole share again.
        a1 = slots.take("127.0.0.2", &why);
        a2 = slots.take("127.0.0.2", &why);
        QVERIFY(a1 && a2);
    }

    void durations()
    {
        const struct {
            const char *text;
            long long seconds; // 0: refused
        } cases[] = {{"30d", 30 * 86400}, {"12h", 12 * 3600}, {"15m", 900}, {"90s", 90}, {"90", 90}, {"0s", 0}, {"-5m", 0},
                     {"", 0}, {"d", 0}, {"5w", 0}, {"1.5h", 0}, {"99999999999d", 0}, {"9223372036854775807s", 0}};
        for (const auto &c : cases)
            QVERIFY2(parse::duration(c.text).value_or(0) == c.seconds, c.text);
    }

    // What the HTTP library read from a Range header, against a file of 1000 bytes.
    void byteRanges()
    {
        using R = std::vector<std::pair<long, long>>;
        auto check = [](const R &in, std::optional<std::vector<std::pair<long, long>>> want) {
            const auto got = parse::satisfiableRanges(in, 1000);
            if (!want)
                return !got.has_value();
            if (!got || got->size() != want->size())
                return false;
            for (size_t i = 0; i < got->size(); ++i)
                if ((*got)[i].first != std::uint64_t((*want)[i].first) || (*got)[i].last != std::uint64_t((*want)[i].second))
                    return false;
            return true;
        };
        QVERIFY(check({}, R{}));
        QVERIFY(check({{0, 99}}, R{{0, 99}}));
        QVERIFY(check({{990, -1}}, R{{990, 999}}));
        QVERIFY(check({{900, 5000}}, R{{900, 999}}));       // end past the file: cut to it
        QVERIFY(check({{-1, 100}}, R{{900, 999}}));         // the last 100 bytes
        QVERIFY(check({{-1, 5000}}, R{{0, 999}}));
        QVERIFY(check({{1000, -1}}, std::nullopt));          // starts at the end
        QVERIFY(check({{2000, 3000}}, std::nullopt));
        QVERIFY(check({{-1, 0}}, std::nullopt));
        QVERIFY(check({{-1, -1}}, std::nullopt));
        QVERIFY(check({{5000, -1}, {0, 9}}, R{{0, 9}}));     // the satisfiable ones are served
        QVERIFY(check(R(parse::kMaxRanges, {0, 9}), R(parse::kMaxRanges, {0, 9})));
        QVERIFY(check(R(parse::kMaxRanges + 1, {0, 9}), std::nullopt));
        QVERIFY(!parse::satisfiableRanges({{0, -1}}, 0));    // nothing to serve of an empty file
    }

    // The window over three looped segments as the clock runs: four segments numbered on from the media sequence,
    // each with its recorded duration, a discontinuity exactly where the loop wraps, an honest target and no end.
    // Every refresh must agree with the earlier ones on each segment's discontinuity sequence, or a player that
    // keeps counting would put the wrong timestamps together.
    void liveWindowFollowsTheClock()
    {
        const auto loop = LiveLoop::fromSegmentList(threeSegments());
        QVERIFY(loop);
        const double recorded[] = {2.0, 2.0, 2.6};
        const struct {
            qint64 ms;
            qint64 first;
        } points[] = {{-500, 0}, {0, 0}, {1999, 0}, {2000, 1}, {4000, 2}, {6599, 2}, {6600, 3}, {13199, 5}, {13200, 6},
                      {365LL * 86400 * 1000, 14334545}};
        for (const auto &point : points)
            QVERIFY2(read(loop->playlist(point.ms)).mediaSequence == point.first, qPrintable(QString::number(point.ms)));

        QMap<qint64, qint64> discontinuityOf; // sequence -> discontinuity sequence, as first seen
        qint64 previousFirst = 0;
        for (qint64 ms = 0; ms < 4 * 6600; ms += 100) {
            const QByteArray text = loop->playlist(ms);
            const Playlist p = read(text);
            QVERIFY2(!p.ended, text.constData());
            QCOMPARE(p.target, 3); // 2.6 rounds up
            QVERIFY(p.mediaSequence == previousFirst || p.mediaSequence == previousFirst + 1);
            previousFirst = p.mediaSequence;
            QCOMPARE(p.segments.size(), LiveLoop::kWindow);
            qint64 discontinuity = p.discontinuitySequence;
            for (int i = 0; i < p.segments.size(); ++i) {
                const Listed &seg = p.segments[i];
                QCOMPARE(seg.sequence, p.mediaSequence + i);
                QCOMPARE(seg.seconds, recorded[seg.sequence % 3]);
                QVERIFY2(qRound(seg.seconds) <= p.target, text.constData());
                QCOMPARE(seg.discontinuity, i > 0 && seg.sequence % 3 == 0);
                discontinuity += seg.discontinuity;
                QCOMPARE(discontinuity, seg.sequence / 3);
                QCOMPARE(discontinuityOf.value(seg.sequence, discontinuity), discontinuity);
                discontinuityOf.insert(seg.sequence, discontinuity);
            }
        }
        QCOMPARE(previousFirst, 11); // the window went round four times
    }

    // Virtual segments map back onto the recorded ones; what has not been on the air yet is refused, what has
    // already left the window can still be fetched by a player that fell behind.
    void liveSegmentsMapOntoTheRecordedOnes()
    {
        const auto loop = LiveLoop::fromSegmentList(threeSegments());
        QVERIFY(loop);
        const struct {
            qint64 sequence;
            qint64 ms;
            const char *file; // nullptr: refused
        } cases[] = {{0, 0, "seg000.ts"}, {2, 0, "seg002.ts"}, {3, 0, "seg000.ts"}, {4, 0, nullptr}, {-1, 0, nullptr},
                     {0, 13200, "seg000.ts"}, {5, 13200, "seg002.ts"}, {9, 13200, "seg000.ts"}, {10, 13200, nullptr},
                     {1'000'000, 13200, nullptr}};
        for (const auto &c : cases) {
            const auto file = loop->fileFor(c.sequence, c.ms);
            QVERIFY2(c.file ? file == QLatin1String(c.file) : !file, qPrintable(QStringLiteral("%1 at %2 ms").arg(c.sequence).arg(c.ms)));
        }
    }

    // The list on disk decides which files the route opens: only plain segment names with real durations pass.
    void liveSegmentListIsChecked()
    {
        QVERIFY(LiveLoop::fromSegmentList(threeSegments()));
        QCOMPARE(LiveLoop::fromSegmentList("#EXTINF:2.5,\nseg007.ts\n")->fileFor(0, 0).value_or(QString()), QStringLiteral("seg007.ts"));
        const char *refused[] = {"",
                                 "#EXTM3U\n#EXT-X-ENDLIST\n",
                                 "#EXTM3U\nseg000.ts\n",
                                 "#EXTINF:2,\nseg000.ts\nseg001.ts\n",
                                 "#EXTINF:2,\n../state.db\n",
                                 "#EXTINF:2,\n/etc/passwd\n",
                                 "#EXTINF:2,\nsub/seg000.ts\n",
                                 "#EXTINF:2,\nseg000.ts/../../x\n",
                                 "#EXTINF:2,\nhttp://127.0.0.1/seg000.ts\n",
                                 "#EXTINF:2,\nseg0000.ts\n",
                                 "#EXTINF:2,\nseg00a.ts\n",
                                 "#EXTINF:0,\nseg000.ts\n",
                                 "#EXTINF:-2,\nseg000.ts\n",
                                 "#EXTINF:abc,\nseg000.ts\n",
                                 "#EXTINF:nan,\nseg000.ts\n",
                                 "#EXTINF:inf,\nseg000.ts\n",
                                 "#EXTINF:1e300,\nseg000.ts\n"};
        for (const char *text : refused)
            QVERIFY2(!LiveLoop::fromSegmentList(text), text);
    }

    // Each text drawn alone: its ink must be whole (nothing cut at its box), inside the picture and clear of the
    // other texts' rows.
    void postersKeepEveryLineWhole_data()
    {
        QTest::addColumn<ImageSpec>("art");
        for (const ImageSpec &art : hardTitles())
            QTest::newRow(qPrintable(art.name)) << art;
    }

    void postersKeepEveryLineWhole()
    {
        QFETCH(ImageSpec, art);
        QTemporaryDir scratch;
        Images images(qEnvironmentVariable("LUMORA_SCREENSHOT_DIR", scratch.path()), 42);
        // Saved for a look when LUMORA_SCREENSHOT_DIR is set.
        QVERIFY(images.get(art));

        const QSize size = Images::sizeOf(art.kind);
        const int pad = size.height();
        // The rows a block inks on a canvas with room all round, in picture coordinates.
        auto inkRows = [&](const TextBlock &block) -> std::pair<int, int> {
            QImage canvas(size.width() + 2 * pad, size.height() + 2 * pad, QImage::Format_ARGB32_Premultiplied);
            canvas.fill(Qt::transparent);
            QPainter p(&canvas);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.translate(pad, pad);
            Images::drawBlock(p, block);
            p.end();
            int top = -1, bottom = -1;
            for (int y = 0; y < canvas.height(); ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
                for (int x = 0; x < canvas.width(); ++x)
                    if (qAlpha(line[x]) > 24) {
                        if (top < 0)
                            top = y - pad;
                        bottom = y - pad;
                        break;
                    }
            }
            return {top, bottom};
        };

        const QList<TextBlock> blocks = images.layoutText(art);
        QCOMPARE(blocks.size(), art.caption.en.isEmpty() ? 2 : 3);
        // Every word is shown, or the title ends in an ellipsis when even the smallest size cannot hold it.
        QString shown = blocks[0].text;
        shown.replace(u'\n', u' ');
        QVERIFY2(shown == art.title.fa || (shown.endsWith(QChar(0x2026)) && art.name == u"elided.jpg"), qPrintable(shown));
        QList<std::pair<int, int>> rows;
        for (const TextBlock &block : blocks) {
            const auto drawn = inkRows(block);
            // The same block in a far taller box (same centre and width, so the same lines): any difference is ink
            // its own box cut away.
            TextBlock roomy = block;
            roomy.box = block.box.adjusted(0, -pad, 0, pad);
            const auto whole = inkRows(roomy);
            QVERIFY2(drawn.first >= 0, qPrintable(block.text));
            QVERIFY2(qAbs(drawn.first - whole.first) <= 1 && qAbs(drawn.second - whole.second) <= 1,
                     qPrintable(QStringLiteral("%1 is cut: rows %2-%3 of %4-%5").arg(block.text).arg(drawn.first)
                                    .arg(drawn.second).arg(whole.first).arg(whole.second)));
            QVERIFY2(whole.first >= 0 && whole.second < size.height(), qPrintable(block.text + QStringLiteral(" leaves the picture")));
            rows << whole;
        }
        for (int i = 0; i < rows.size(); ++i)
            for (int j = i + 1; j < rows.size(); ++j)
                QVERIFY2(rows[i].second < rows[j].first || rows[j].second < rows[i].first,
                         qPrintable(QStringLiteral("%1 (rows %2-%3) overlaps %4 (rows %5-%6)").arg(blocks[i].text).arg(rows[i].first)
                                        .arg(rows[i].second).arg(blocks[j].text).arg(rows[j].first).arg(rows[j].second)));
    }
};

int main(int argc, char **argv)
{
    // Artwork needs fonts, so a GUI application.
    QGuiApplication app(argc, argv);
    DemoServicePartsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "demo_service_parts_test.moc"

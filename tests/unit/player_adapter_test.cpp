// What callers hand the player: subtitles mapped in order without their format, labels translated at call time.
#include "core/localization.h"
#include "models/lu_player_defaults.h"
#include "screens/player/player_adapter.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>

#include <boost/json/object.hpp>

using namespace lu;

namespace {

// Builds Subtitle records from small JSON objects and passes them, along with plain address
// strings, through LuSubtitleMapping and PlayerAdapter to see what comes out for the engine and in
// which form. Conversion is checked on typed lists and on the mixed variant lists QML hands over,
// and the address rules run from tables of rows filled by the _data functions. The label test
// installs its own Localization as the global one, switches its language and compares the texts
// with the translation tables; cleanup() must remove it afterwards.
Subtitle subtitle(const char *language, const char *label, const char *url, const char *format = nullptr)
{
    boost::json::object o{{"language", language}, {"label", label}, {"url", url}};
    // Without a format the key is left out altogether, so the record takes its own default and
    // does not have to read a null.
    if (format)
        o["format"] = format;
    return Subtitle::fromJson(o);
}

} // namespace

class PlayerAdapterTest : public QObject
{
    Q_OBJECT

private:
    // Holds the settings file of the label test, which keeps its language switches out of the
    // user's own settings.
    QTemporaryDir m_dir;

private slots:
    // Runs after each test function, also after a failed one. The installed Localization is a
    // local of its test and is gone by now, so a pointer left behind would dangle.
    void cleanup() { Localization::setInstance(nullptr); }

    void toLuCopiesInOrder()
    {
        // Two tracks share the language "fa" on purpose: they must both survive, neither merged
        // nor sorted together.
        const QList<Subtitle> in{
            subtitle("fa", "فارسی", "https://cdn.example/fa.srt", "srt"),
            subtitle("en", "English", "https://cdn.example/en.vtt"),
            subtitle("fa", "فارسی (SDH)", "https://cdn.example/fa2.vtt"),
        };
        const QList<LuSubtitle> out = LuSubtitleMapping::toLu(in);
        QCOMPARE(out.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(out[i].language, in[i].language());
            QCOMPARE(out[i].label, in[i].label());
            QCOMPARE(out[i].url, in[i].url());
        }
        QVERIFY(LuSubtitleMapping::toLu({}).isEmpty());
    }

    // QML passes the records as a list of variants.
    void toLuFromQml()
    {
        // Five entries go in and three come out. The number is no subtitle and is skipped, records
        // that are already LuSubtitle are accepted as they are, but their address is still
        // checked, which drops the file one.
        QVariantList in{QVariant::fromValue(subtitle("en", "English", "https://c.example/1.vtt")), QVariant(42),
                        QVariant::fromValue(subtitle("tr", "Türkçe", "https://c.example/2.vtt")),
                        QVariant::fromValue(LuSubtitle{"de", "Deutsch", "http://c.example/3.vtt"}),
                        QVariant::fromValue(LuSubtitle{"de", "Lokal", "file:///etc/passwd"})};
        const QVariantList out = PlayerAdapter().toLu(in);
        QCOMPARE(out.size(), 3);
        QCOMPARE(out[0].value<LuSubtitle>(), (LuSubtitle{"en", "English", "https://c.example/1.vtt"}));
        QCOMPARE(out[1].value<LuSubtitle>(), (LuSubtitle{"tr", "Türkçe", "https://c.example/2.vtt"}));
        QCOMPARE(out[2].value<LuSubtitle>(), (LuSubtitle{"de", "Deutsch", "http://c.example/3.vtt"}));
    }

    // Subtitles come from service data like video sources: only web addresses reach the engine, so a title cannot
    // make it open a local file or a network share.
    void subtitlesOnlyFromTheWeb_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("kept");
        QTest::newRow("https") << "https://cdn.example/fa.vtt" << "https://cdn.example/fa.vtt";
        // The result is the parsed address written out again, not the caller's text, so the scheme
        // comes back in lower case.
        QTest::newRow("http, upper-case scheme") << "HTTP://cdn.example/en.srt" << "http://cdn.example/en.srt";
        QTest::newRow("file url") << "file:///etc/passwd" << "";
        // With four slashes the host ends up in the path as //host/share, which Windows opens as a
        // network share. Checking only for an empty host part would miss it.
        QTest::newRow("file url with a host") << "file:////host/share/a.srt" << "";
        QTest::newRow("share without a scheme") << "//host/share/a.srt" << "";
        QTest::newRow("windows share") << R"(\\host\share\a.srt)" << "";
        // A drive letter parses as a one-letter scheme, so it is not enough that some scheme is
        // present.
        QTest::newRow("windows path") << R"(C:\subs\a.srt)" << "";
        QTest::newRow("plain path") << "/home/u/a.srt" << "";
        // The scheme is allowed here, but three slashes leave the host empty, and that alone must
        // refuse the address.
        QTest::newRow("no host") << "https:///a.srt" << "";
        QTest::newRow("other scheme") << "smb://host/share/a.srt" << "";
        QTest::newRow("relative") << "subs/a.srt" << "";
        QTest::newRow("javascript") << "javascript:alert(1)" << "";
        QTest::newRow("data") << "data:text/plain;base64,MQowMDowMDowMCwwMDAgLS0+IDAwOjAwOjA1LDAwMApoaQo=" << "";
        QTest::newRow("empty") << "" << "";
    }
    void subtitlesOnlyFromTheWeb()
    {
        QFETCH(QString, url);
        QFETCH(QString, kept);
        // The good track comes first in the list, so a refused second one shows that the entry is
        // dropped alone: one track remains, not none.
        const QList<LuSubtitle> tracks =
            LuSubtitleMapping::toLu({subtitle("en", "English", "https://cdn.example/ok.vtt"),
                                     subtitle("fa", "Farsi", url.toUtf8().constData())});
        QCOMPARE(tracks.first().url, QStringLiteral("https://cdn.example/ok.vtt"));
        QCOMPARE(tracks.size(), kept.isEmpty() ? 1 : 2);
        if (!kept.isEmpty())
            QCOMPARE(tracks.last().url, kept);
    }

    void labelsFollowTheLanguageAtCallTime()
    {
        Localization l10n(QStringLiteral(":/Lumora/assets/translations"), m_dir.filePath(QStringLiteral("p.ini")));
        QVERIFY(l10n.initialize());
        Localization::setInstance(&l10n);
        l10n.setLanguage(QStringLiteral("en"));

        const LuPlayerLabels en = luPlayerLabels();
        QCOMPARE(en.speed, l10n.tableText("en", "player.speed"));
        QCOMPARE(en.normal, QStringLiteral("Normal"));
        // Pairs each label with its translation key, so a field filled from the wrong key shows up
        // as a mismatch.
        const QList<QPair<QString, QString>> fields{
            {en.speed, "player.speed"}, {en.subtitles, "player.subtitles"},
            {en.subtitlesOff, "player.subtitles_off"}, {en.locked, "player.locked"},
            {en.error, "player.error"}, {en.goBack, "player.go_back"}, {en.retry, "common.retry"},
            {en.nextEpisode, "player.next_episode"}, {en.skipIntro, "player.skip_intro"},
            {en.upNext, "player.up_next"}};
        for (const auto &[text, key] : fields) {
            // Two empty texts would compare equal, so the table entry is first shown to exist.
            QVERIFY2(!l10n.tableText("en", key).isEmpty(), qPrintable(key));
            QCOMPARE(text, l10n.tableText("en", key));
        }

        l10n.setLanguage(QStringLiteral("fa"));
        QCOMPARE(en.speed, l10n.tableText("en", "player.speed")); // built earlier: stays English
        // A fresh call is needed to see the new language; the labels are plain values that do not
        // follow later switches.
        const LuPlayerLabels fa = luPlayerLabels();
        QCOMPARE(fa.speed, l10n.tableText("fa", "player.speed"));
        QCOMPARE(fa.retry, l10n.tableText("fa", "common.retry"));
        QCOMPARE(fa.upNext, l10n.tableText("fa", "player.up_next"));
        // Rules out a Persian table that merely repeats the English text, which the comparisons
        // above would accept.
        QVERIFY(fa.speed != en.speed);
        // The word for normal speed is the one label expected to stay the same in both languages.
        QCOMPARE(fa.normal, QStringLiteral("Normal"));
    }

    // Service data reaches the engine only as a web address; a downloaded file only through its own input.
    void mediaSource_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("opened");
        QTest::newRow("https") << "https://cdn.example/a.m3u8?t=1" << "" << "https://cdn.example/a.m3u8?t=1";
        QTest::newRow("http, upper-case scheme") << "HTTP://cdn.example/a.mp4" << "" << "http://cdn.example/a.mp4";
        QTest::newRow("plain path") << "/home/u/film.mp4" << "" << "";
        QTest::newRow("windows path") << R"(C:\Videos\film.mp4)" << "" << "";
        QTest::newRow("file url") << "file:///etc/passwd" << "" << "";
        QTest::newRow("file url with a host") << "file:////host/share/film.mp4" << "" << "";
        QTest::newRow("other scheme") << "rtmp://cdn.example/live" << "" << "";
        QTest::newRow("no host") << "https:///film.mp4" << "" << "";
        // Both inputs are filled: a service address that is present but refused ends the choice,
        // and the local path is not tried.
        QTest::newRow("bad service source never falls back to the file") << "file:///x.mp4" << "/d/film.mp4" << "";
        // The path becomes a file URL, so the space has to be encoded as %20.
        QTest::newRow("downloaded file") << "" << "/d/My Film.mp4" << "file:///d/My%20Film.mp4";
        QTest::newRow("relative download path") << "" << "d/film.mp4" << "";
        QTest::newRow("nothing") << "" << "" << "";
    }
    void mediaSource()
    {
        QFETCH(QString, service);
        QFETCH(QString, local);
        QFETCH(QString, opened);
        QCOMPARE(PlayerAdapter().mediaSource(service, local), opened);
    }

    void standardInputs()
    {
        // These speeds are all exact in binary, so comparing the lists with plain equality is
        // sound.
        QCOMPARE(standardPlayerSpeeds(), (QList<double>{0.5, 0.75, 1.0, 1.25, 1.5, 2.0}));
        PlayerAdapter adapter;
        QCOMPARE(adapter.theme(), LuPlayerTheme::standard());
        // Colours are alpha, red, green, blue. The accent is opaque (FF); the scrim is black at
        // 0x99 = 153 of 255, that is 60 percent.
        QCOMPARE(adapter.theme().accent.rgba(), 0xFFE50914u);
        QCOMPARE(adapter.theme().scrim.rgba(), 0x99000000u);
    }
};

QTEST_MAIN(PlayerAdapterTest)
#include "player_adapter_test.moc"

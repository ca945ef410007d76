// The player's preferences: their defaults, what is kept across runs (written by one instance, read by a new one) and
// the words that mean nothing.
#include "core/localization.h"
#include "core/playback_preferences.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lu;

// Checks PlaybackPreferences by letting one instance write an INI file in a temporary directory,
// ending its life, and reading the file back through a new instance or a plain QSettings. The
// inner brace blocks carry that sequence: leaving one destroys the writer before the next reader
// opens the same file. Tests are independent because init() deletes the file before each of them.
// The last test works on process-wide state instead: the application names, an environment
// variable and the shared instance().
class PlaybackPreferencesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString settingsFile() const { return m_dir.filePath(QStringLiteral("settings.ini")); }

private slots:
    // Qt Test calls init() before each test function, so a value left by one test cannot pass for
    // a default in the next.
    void init() { QFile::remove(settingsFile()); }

    void defaultsAreMediaControlsOnAndAutomaticDecoding()
    {
        PlaybackPreferences preferences(settingsFile());
        QVERIFY(preferences.mediaControls());
        QCOMPARE(preferences.hardwareDecoding(), QStringLiteral("auto"));
    }

    void choicesAreKeptAcrossRuns()
    {
        {
            PlaybackPreferences preferences(settingsFile());
            QSignalSpy changed(&preferences, &PlaybackPreferences::changed);
            preferences.setMediaControls(false);
            preferences.setHardwareDecoding(QStringLiteral("off"));
            // Both setters report through the same signal, so one real change of each gives 2.
            // Repeating both choices must leave the count at 2.
            QCOMPARE(changed.count(), 2);
            // The same choice again changes nothing.
            preferences.setMediaControls(false);
            preferences.setHardwareDecoding(QStringLiteral("off"));
            QCOMPARE(changed.count(), 2);
        }
        {
            // Reads the raw keys with QSettings, so the stored form is checked apart from the
            // class's own reading.
            QSettings written(settingsFile(), QSettings::IniFormat);
            QCOMPARE(written.value(PlaybackPreferences::mediaControlsKey()).toBool(), false);
            QCOMPARE(written.value(PlaybackPreferences::hardwareDecodingKey()).toString(), QStringLiteral("off"));
        }
        {
            PlaybackPreferences next(settingsFile());
            QVERIFY(!next.mediaControls());
            QCOMPARE(next.hardwareDecoding(), QStringLiteral("off"));
            // Going back to the default values must replace the stored false and "off". If a
            // setter skipped writing because the value equals the default, the third instance
            // would still read the old choice.
            next.setMediaControls(true);
            next.setHardwareDecoding(QStringLiteral("auto"));
        }
        PlaybackPreferences third(settingsFile());
        QVERIFY(third.mediaControls());
        QCOMPARE(third.hardwareDecoding(), QStringLiteral("auto"));
    }

    void unknownWordsMeanTheDefaults()
    {
        {
            QSettings s(settingsFile(), QSettings::IniFormat);
            // Written past the setter, as a hand-edited file would be. Reading has to turn the
            // word into "auto" without help from setHardwareDecoding().
            s.setValue(PlaybackPreferences::hardwareDecodingKey(), QStringLiteral("vaapi"));
        }
        PlaybackPreferences preferences(settingsFile());
        QCOMPARE(preferences.hardwareDecoding(), QStringLiteral("auto"));
        QVERIFY(preferences.mediaControls());
        QSignalSpy changed(&preferences, &PlaybackPreferences::changed);
        // The setter gets an unknown word while "auto" is in force: the value stays "auto", and
        // since nothing changed no signal is sent.
        preferences.setHardwareDecoding(QStringLiteral("nvdec"));
        QCOMPARE(preferences.hardwareDecoding(), QStringLiteral("auto"));
        QCOMPARE(changed.count(), 0);
    }

    // The volume is written once it rests and at exit, not on every step of a drag; damaged values mean full volume.
    void volumeIsKeptAcrossRuns()
    {
        {
            PlaybackPreferences preferences(settingsFile());
            QCOMPARE(preferences.volume(), 1.0);
            QVERIFY(!preferences.muted());
            QSignalSpy changed(&preferences, &PlaybackPreferences::volumeChanged);
            // Five steps, 0.1 up to 0.5, stand for a drag. Each one signals at once, yet the key
            // is still absent from the file right after the loop.
            for (int step = 1; step <= 5; ++step)
                preferences.rememberVolume(0.1 * step, false);
            QCOMPARE(changed.count(), 5);
            QVERIFY(!QSettings(settingsFile(), QSettings::IniFormat).contains(PlaybackPreferences::volumeKey()));
            // QTRY_COMPARE keeps the event loop running while it polls, which gives the delayed
            // write its chance. Only the resting value 0.5 is expected.
            QTRY_COMPARE(QSettings(settingsFile(), QSettings::IniFormat).value(PlaybackPreferences::volumeKey()).toDouble(), 0.5);
            // Exiting within the delay still keeps the last change.
            preferences.rememberVolume(0.25, true);
        }
        PlaybackPreferences next(settingsFile());
        // 0.25 and not 0.5: the last call was still pending when the block ended, so destroying
        // the instance has to write it.
        QCOMPARE(next.volume(), 0.25);
        QVERIFY(next.muted());

        // The first three are numbers outside the accepted range, "nan" parses to a value that
        // fails ordinary comparisons, and "loud" is no number. Zero counts as damaged too; silence
        // is kept separately as muted().
        for (const char *damaged : {"0", "-1", "7", "nan", "loud"}) {
            QSettings(settingsFile(), QSettings::IniFormat).setValue(PlaybackPreferences::volumeKey(), QString::fromLatin1(damaged));
            QCOMPARE(PlaybackPreferences(settingsFile()).volume(), 1.0);
        }
    }

    void subtitleLanguages()
    {
        {
            PlaybackPreferences preferences(settingsFile());
            QCOMPARE(preferences.subtitleLanguage(), QString());
            preferences.setSubtitleLanguage(QStringLiteral("fa"));
            // titleKey() joins the kind and the number, here to "series-7", which the second block
            // uses as a literal. Movie 7 and series 7 therefore keep separate choices.
            preferences.rememberSubtitle(PlaybackPreferences::titleKey(QStringLiteral("series"), 7), QStringLiteral("en"));
            preferences.rememberSubtitle(PlaybackPreferences::titleKey(QStringLiteral("movie"), 7), QString());
            // A tag of absurd length is no choice.
            preferences.rememberSubtitle(PlaybackPreferences::titleKey(QStringLiteral("movie"), 8), QString(5000, 'x'));
        }
        PlaybackPreferences next(settingsFile());
        QCOMPARE(next.subtitleLanguage(), QStringLiteral("fa"));
        QCOMPARE(next.subtitleFor(QStringLiteral("series-7")), QStringLiteral("en"));
        // An empty choice made for a title is remembered as such and wins over the general "fa".
        // Only a title without a stored choice, like movie 8, falls back.
        QCOMPARE(next.subtitleFor(QStringLiteral("movie-7")), QString());
        QCOMPARE(next.subtitleFor(QStringLiteral("movie-8")), QStringLiteral("fa"));
        QCOMPARE(next.subtitleFor(QString()), QStringLiteral("fa"));
    }

    // The program's own store is the one the interface language is kept in.
    void theProgramKeepsThemWithTheLanguage()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Lumora"));
        QCoreApplication::setApplicationName(QStringLiteral("Lumora"));
        QTemporaryDir config;
        // Must come before instance() and the first default QSettings, which derive their file
        // from this variable and the two names above. Set later, the test could write to the
        // user's own configuration.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        PlaybackPreferences &preferences = PlaybackPreferences::instance();
        preferences.setHardwareDecoding(QStringLiteral("off"));
        preferences.setMediaControls(false);
        QSettings store;
        QCOMPARE(store.fileName(), config.filePath(QStringLiteral("Lumora/Lumora.conf")));
        QCOMPARE(store.value(PlaybackPreferences::hardwareDecodingKey()).toString(), QStringLiteral("off"));
        QCOMPARE(store.value(PlaybackPreferences::mediaControlsKey()).toBool(), false);
        Localization l10n(QStringLiteral(":/Lumora/assets/translations"));
        l10n.initialize();
        l10n.setLanguage(QStringLiteral("tr"));
        QSettings again;
        QCOMPARE(again.value(Localization::settingsKey()).toString(), QStringLiteral("tr"));
        // Storing the language must leave the player's keys in the shared file as they were.
        QCOMPARE(again.value(PlaybackPreferences::hardwareDecodingKey()).toString(), QStringLiteral("off"));
    }
};

QTEST_MAIN(PlaybackPreferencesTest)
#include "playback_preferences_test.moc"

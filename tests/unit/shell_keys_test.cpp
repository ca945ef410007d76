// The shell's key table: every shortcut handler reads it (so the sheet that lists it cannot drift), and keys are
// named in the interface language.
#include "core/localization.h"
#include "core/shell_keys.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using lu::Localization;
using lu::ShellKeys;

// Checks two sides of the shell's keys: that the QML sources take them from the table, read here
// as text, and that key names come out right per language. The naming tests share m_l10n, so each
// sets the language it needs before asking.
class ShellKeysTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Parented to the test object, which deletes it; initTestCase fills it before any test slot
    // runs.
    Localization *m_l10n = nullptr;

private slots:
    void initTestCase()
    {
        // Settings go to a file in the temporary folder, so the language changes made below end
        // with the run.
        m_l10n = new Localization(QStringLiteral(":/Lumora/assets/translations"),
                                  m_dir.filePath(QStringLiteral("settings.ini")), this);
        QVERIFY(m_l10n->initialize());
        Localization::setInstance(m_l10n);
    }

    // A Shortcut with keys of its own would work and be missing from the sheet: every one in the module takes its
    // sequences from the table, by an action the table has.
    void everyShortcutReadsTheTable()
    {
        const QString root = qEnvironmentVariable("LUMORA_SOURCE_DIR");
        // Without the source tree there is nothing to scan, so the test is skipped rather than
        // passed.
        if (root.isEmpty())
            QSKIP("LUMORA_SOURCE_DIR is not set");
        static const QRegularExpression start(QStringLiteral("\\bShortcut\\s*\\{"));
        // MultilineOption makes ^ and $ match at each line, so the binding must fill a line of its
        // own; the capture is the action's name.
        static const QRegularExpression bound(QStringLiteral("^\\s*sequences:\\s*ShellKeys\\.sequences\\(\"(\\w+)\"\\)\\s*$"),
                                              QRegularExpression::MultilineOption);
        // Matches both the singular and the plural property, so a second key line beside the
        // table's is noticed.
        static const QRegularExpression anyKeys(QStringLiteral("\\bsequences?\\s*:"));
        QStringList wrong;
        int shortcuts = 0;
        QDirIterator it(root + QStringLiteral("/app"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = start.globalMatch(text); m.hasNext();) {
                // The block up to its closing brace.
                const qsizetype from = m.next().capturedEnd();
                qsizetype end = from;
                // The match already took the opening brace, so depth starts at 1. For " a: { } }"
                // it goes 1, 2, 1, 0 and end stops just past the last brace; an unclosed block
                // runs to the end of the text.
                for (int depth = 1; end < text.size() && depth > 0; ++end)
                    depth += text[end] == QLatin1Char('{') ? 1 : text[end] == QLatin1Char('}') ? -1 : 0;
                const QString body = text.mid(from, end - from);
                ++shortcuts;
                const auto b = bound.match(body);
                int keyLines = 0;
                for (auto k = anyKeys.globalMatch(body); k.hasNext(); k.next())
                    ++keyLines;
                // The table's line itself counts as one key line, so exactly 1 means there is no
                // other. An empty sequence list means that the table lacks the action.
                if (!b.hasMatch() || ShellKeys::instance().sequences(b.captured(1)).isEmpty() || keyLines != 1)
                    wrong << QDir(root).relativeFilePath(path) + ": " + body.simplified();
            }
        }
        // Guards the scan itself: with a wrong folder or a pattern that matches nothing, the list
        // of wrong shortcuts would be empty as well.
        QVERIFY(shortcuts >= 6);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("shortcuts with keys of their own:\n") + wrong.join(QLatin1Char('\n'))));
    }

    void keysAreNamedInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("en ctrl+f") << "en" << "Ctrl+F" << QStringList{"Ctrl", "F"};
        QTest::newRow("en f11") << "en" << "F11" << QStringList{"F11"};
        QTest::newRow("en escape") << "en" << "Esc" << QStringList{"Esc"};
        // Arrow keys carry the arrow sign before the translated word, while the modifier stays a
        // separate entry.
        QTest::newRow("en alt+left") << "en" << "Alt+Left" << QStringList{"Alt", "← Left"};
        QTest::newRow("en question mark") << "en" << "?" << QStringList{"?"};
        QTest::newRow("fa f11: Persian digits") << "fa" << "F11" << QStringList{"F۱۱"};
        QTest::newRow("fa alt+left") << "fa" << "Alt+Left" << QStringList{"Alt", "← چپ"};
        QTest::newRow("fa space") << "fa" << "Space" << QStringList{"فاصله"};
        QTest::newRow("tr space") << "tr" << "Space" << QStringList{"Boşluk"};
        QTest::newRow("not a key") << "en" << "" << QStringList{};
    }
    void keysAreNamedInTheInterfaceLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, sequence);
        QFETCH(QStringList, names);
        m_l10n->setLanguage(language);
        QCOMPARE(ShellKeys::instance().keyNames(sequence), names);
    }

    void keyCodesAreNamedTheSameWay()
    {
        // Set again because the data rows above leave their last language behind.
        m_l10n->setLanguage(QStringLiteral("en"));
        QCOMPARE(ShellKeys::instance().keyCodeNames(Qt::Key_MediaTogglePlayPause), QStringList{"Play/Pause key"});
        QCOMPARE(ShellKeys::instance().keyCodeNames(Qt::Key_Return), QStringList{"Enter"});
        QCOMPARE(ShellKeys::instance().keyCodeNames(Qt::Key_P), QStringList{"P"});
    }
};

QTEST_MAIN(ShellKeysTest)
#include "shell_keys_test.moc"

// Translation tables, language choice and its memory, and the check that every key used is defined.
#include "core/localization.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <boost/json/parse.hpp>

#include <memory>

using namespace lu;

namespace {

const QString kAssets = QStringLiteral(":/Lumora/assets/translations");

QString sourceDir()
{
    return qEnvironmentVariable("LUMORA_SOURCE_DIR");
}

QStringList placeholders(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    QStringList names;
    for (auto it = re.globalMatch(text); it.hasNext();)
        names << it.next().captured(1);
    names.sort();
    return names;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class LocalizationTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString settingsFile() const { return m_dir.filePath(QStringLiteral("prefs.ini")); }

private slots:
    void init()
    {
        QFile::remove(settingsFile());
    }

    void tablesDefineTheSameKeysAndArguments()
    {
        Localization l(kAssets, settingsFile());
        QVERIFY2(l.initialize(), qPrintable(l.loadError()));
        QStringList en = l.keys(QStringLiteral("en"));
        en.sort();
        QVERIFY(en.size() > 100);
        for (const QString &code : {QStringLiteral("fa"), QStringLiteral("tr")}) {
            QStringList other = l.keys(code);
            other.sort();
            QCOMPARE(other, en);
        }
        for (const QString &code : Localization::supported()) {
            for (const QString &key : en) {
                const QString text = l.tableText(code, key);
                QVERIFY2(!text.trimmed().isEmpty(), qPrintable(code + ": " + key + " is empty"));
                QVERIFY2(placeholders(text) == placeholders(l.tableText(QStringLiteral("en"), key)),
                         qPrintable(code + ": arguments of " + key));
            }
        }
    }

    // Persian and Turkish are translations, not copies of the English texts.
    void translationsAreNotEnglishCopies()
    {
        Localization l(kAssets, settingsFile());
        l.initialize();
        const QStringList keys = l.keys(QStringLiteral("en"));
        for (const QString &code : {QStringLiteral("fa"), QStringLiteral("tr")}) {
            int same = 0;
            for (const QString &k : keys)
                same += l.tableText(code, k) == l.tableText(QStringLiteral("en"), k) ? 1 : 0;
            // Brand names and a language's own name may stay the same; nothing more.
            QVERIFY2(same <= 5, qPrintable(QStringLiteral("%1: %2 texts equal the English").arg(code).arg(same)));
        }
    }

    void everyKeyUsedIsDefined()
    {
        const QString root = sourceDir();
        if (root.isEmpty())
            QSKIP("LUMORA_SOURCE_DIR is not set");
        Localization l(kAssets, settingsFile());
        l.initialize();
        QSet<QString> areas;
        for (const QString &key : l.keys(QStringLiteral("en")))
            areas.insert(key.section(QLatin1Char('.'), 0, 0));

        static const QRegularExpression literal(QStringLiteral("\"([a-z_]+(?:\\.[a-z0-9_]+)+)\""));
        static const QRegularExpression qsTrCall(QStringLiteral("qsTr\\(\\s*\"([^\"]*)\""));
        static const QRegularExpression fileName(QStringLiteral("\\.(so|json|png|jpg|mp4|qml|ttf|otf|dat|ini|html|vtt)$"));
        QStringList missing;
        int checked = 0;
        for (const QString &dir : {QStringLiteral("app"), QStringLiteral("lu_video_player")}) {
            QDirIterator it(root + QLatin1Char('/') + dir, {QStringLiteral("*.cpp"), QStringLiteral("*.h"),
                                                            QStringLiteral("*.qml"), QStringLiteral("*.js")},
                            QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile f(path);
                QVERIFY(f.open(QIODevice::ReadOnly));
                const QString text = QString::fromUtf8(f.readAll());
                for (auto m = qsTrCall.globalMatch(text); m.hasNext();) {
                    const QString key = m.next().captured(1);
                    ++checked;
                    if (!l.hasKey(key))
                        missing << QDir(root).relativeFilePath(path) + ": " + key;
                }
                for (auto m = literal.globalMatch(text); m.hasNext();) {
                    const QString key = m.next().captured(1);
                    if (!areas.contains(key.section(QLatin1Char('.'), 0, 0)) || fileName.match(key).hasMatch())
                        continue;
                    ++checked;
                    if (!l.hasKey(key))
                        missing << QDir(root).relativeFilePath(path) + ": " + key;
                }
            }
        }
        QVERIFY(checked > 0);
        missing.removeDuplicates();
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("undefined keys:\n") + missing.join(QLatin1Char('\n'))));
    }

    void startsInPersianAndRemembersTheChoice()
    {
        {
            Localization l(kAssets, settingsFile());
            l.initialize();
            QCOMPARE(l.language(), QStringLiteral("fa"));
            QVERIFY(l.isRtl());
            QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
            QSignalSpy changed(&l, &Localization::languageChanged);
            l.setLanguage(QStringLiteral("en"));
            QCOMPARE(changed.count(), 1);
            QCOMPARE(l.text(QStringLiteral("nav.home")), QStringLiteral("Home"));
            QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
            // Unknown codes change nothing and are not remembered.
            l.setLanguage(QStringLiteral("de"));
            QCOMPARE(l.language(), QStringLiteral("en"));
        }
        Localization next(kAssets, settingsFile());
        next.initialize();
        QCOMPARE(next.language(), QStringLiteral("en"));
        QVERIFY(!next.isRtl());
    }

    void unsupportedRememberedLanguageFallsBackToTheStart()
    {
        {
            QSettings s(settingsFile(), QSettings::IniFormat);
            s.setValue(Localization::settingsKey(), QStringLiteral("xx"));
        }
        Localization l(kAssets, settingsFile());
        l.initialize();
        QCOMPARE(l.language(), QStringLiteral("fa"));
    }

    void missingTextsFallBackToEnglishThenTheKey()
    {
        QTemporaryDir folder;
        writeFile(folder.filePath("en.json"), R"({"a": {"only_en": "English only", "both": "Both EN"}})");
        writeFile(folder.filePath("fa.json"), R"({"a": {"both": "هر دو"}})");
        writeFile(folder.filePath("tr.json"), R"({"a": {"both": "İkisi"}})");
        Localization l(folder.path(), settingsFile());
        QVERIFY(l.initialize());
        QCOMPARE(l.text(QStringLiteral("a.both")), QStringLiteral("هر دو"));
        QCOMPARE(l.text(QStringLiteral("a.only_en")), QStringLiteral("English only"));
        QCOMPARE(l.text(QStringLiteral("a.nowhere")), QStringLiteral("a.nowhere"));
    }

    void brokenTableIsReported()
    {
        QTemporaryDir folder;
        writeFile(folder.filePath("en.json"), R"({"a": {"x": "X"}})");
        writeFile(folder.filePath("fa.json"), R"({"a": )");
        Localization l(folder.path(), settingsFile());
        QVERIFY(!l.initialize());
        QVERIFY(!l.loadError().isEmpty());
        // Still usable through the fallback language.
        QCOMPARE(l.text(QStringLiteral("a.x")), QStringLiteral("X"));
    }

    void namedArguments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantMap>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one") << "Season {n}" << QVariantMap{{"n", 2}} << "Season 2";
        QTest::newRow("two") << "{a} and {b}" << QVariantMap{{"a", "x"}, {"b", "y"}} << "x and y";
        QTest::newRow("repeated") << "{a}{a}" << QVariantMap{{"a", "z"}} << "zz";
        QTest::newRow("unknown stays") << "{a} {b}" << QVariantMap{{"a", "1"}} << "1 {b}";
        QTest::newRow("value not expanded again") << "{a} {b}" << QVariantMap{{"a", "{b}"}, {"b", "B"}} << "{b} B";
        QTest::newRow("persian") << "فصل {n}" << QVariantMap{{"n", 3}} << "فصل 3";
        QTest::newRow("braces without name") << "{ } {}" << QVariantMap{{"a", 1}} << "{ } {}";
    }
    void namedArguments()
    {
        QFETCH(QString, text);
        QFETCH(QVariantMap, args);
        QFETCH(QString, expected);
        QCOMPARE(Localization::format(text, args), expected);
    }

    // QML texts written as qsTr("key") follow a language switch without rebuilding the page.
    void qmlBindingsFollowTheLanguage()
    {
        Localization l(kAssets, settingsFile());
        l.initialize();
        QQmlApplicationEngine engine;
        QQmlComponent component(&engine);
        component.setData(R"(import QtQml
QtObject { property string label: qsTr("nav.home") })", QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("label").toString(), l.text(QStringLiteral("nav.home")));
        QVERIFY(object->property("label").toString() != QStringLiteral("Home"));
        l.attachEngine(&engine);
        l.setLanguage(QStringLiteral("en"));
        QTRY_COMPARE(object->property("label").toString(), QStringLiteral("Home"));
        l.setLanguage(QStringLiteral("tr"));
        QTRY_COMPARE(object->property("label").toString(), l.text(QStringLiteral("nav.home")));
    }
};

QTEST_MAIN(LocalizationTest)
#include "localization_test.moc"

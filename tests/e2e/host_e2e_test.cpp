// The real program on the test session's X display: start, first frame, what it draws, close, and failures.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <signal.h>

namespace {

const QString kProgram = QStringLiteral(LUMORA_PROGRAM);

QProcessEnvironment clientEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LUMORA_FIRST_FRAME_MARK"), QStringLiteral("1"));
    return env;
}

// The client in a profile of its own (its data and settings under `profile`).
QProcessEnvironment profileEnvironment(const QTemporaryDir &profile)
{
    QProcessEnvironment env = clientEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), profile.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile.filePath(QStringLiteral("config")));
    return env;
}

bool waitForLine(QProcess &p, const QByteArray &line, int timeoutMs)
{
    QByteArray seen;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (p.waitForReadyRead(100))
            seen += p.readAllStandardOutput();
        if (seen.contains(line))
            return true;
        if (p.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

QStringList nonEmptyLines(const QByteArray &bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeIf([](const QString &l) { return l.trimmed().isEmpty() || l.startsWith(QLatin1String("QStandardPaths")); });
    return lines;
}

} // namespace

class HostE2eTest : public QObject
{
    Q_OBJECT

    // Starts the program against an address where nothing listens (the home settles on its error view), waits for
    // its first frame, then takes pictures of the screen until `ready` accepts one (the last one otherwise); the
    // program closes itself 2.5 s after that frame.
    QImage startAndShoot(QProcess &p, QProcessEnvironment env, const QTemporaryDir &dir,
                         const std::function<bool(const QImage &)> &ready)
    {
        env.insert(QStringLiteral("LUMORA_CLOSE_AFTER_MS"), QStringLiteral("2500"));
        p.setProcessEnvironment(env);
        p.start(kProgram, {QStringLiteral("--api-base"), QStringLiteral("http://127.0.0.1:9/api/v1")});
        if (!waitForLine(p, "first-frame", 60000)) {
            qWarning("%s", p.readAllStandardError().constData());
            return {};
        }
        const QString shot = dir.filePath(QStringLiteral("shot.png"));
        QImage image;
        for (int i = 0; i < 20 && p.state() == QProcess::Running; ++i) {
            if (QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), shot}) != 0)
                return {};
            image = QImage(shot);
            if (!image.isNull() && ready(image))
                break;
            QTest::qWait(100);
        }
        return image;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (scripts/test provides one)");
        QVERIFY(QFile::exists(kProgram));
    }

    void missingModuleFailsWithOneLine()
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("lumora"));
        QVERIFY(QFile::copy(kProgram, copy));
        QProcess p;
        p.start(copy, {});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 1);
        const QStringList lines = nonEmptyLines(p.readAllStandardError());
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QLatin1String("app.so")), qPrintable(lines.first()));
    }

    void refusedServiceAddressFailsWithOneLine()
    {
        QProcess p;
        p.setProcessEnvironment(clientEnvironment());
        p.start(kProgram, {QStringLiteral("--api-base"), QStringLiteral("http://api.example.org/api/v1")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 1);
        const QStringList lines = nonEmptyLines(p.readAllStandardError());
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QLatin1String("https")), qPrintable(lines.first()));
    }

    void drawsTheShellAndExitsCleanlyWhenClosed()
    {
        QTemporaryDir dir;
        QProcess p;
        // The window sits at (10, 10), 1280 by 720: page background inside, tab bar surface at the bottom.
        const QImage image = startAndShoot(p, clientEnvironment(), dir, [](const QImage &shot) {
            return (shot.pixel(10 + 200, 10 + 200) & 0xFFFFFF) == 0x0B0B0Fu && (shot.pixel(10 + 2, 10 + 715) & 0xFFFFFF) == 0x15151Du;
        });
        QVERIFY(!image.isNull());
        QCOMPARE(image.pixel(10 + 200, 10 + 200) & 0xFFFFFF, 0x0B0B0Fu);
        QCOMPARE(image.pixel(10 + 2, 10 + 715) & 0xFFFFFF, 0x15151Du);
        QVERIFY((image.pixel(4, 4) & 0xFFFFFF) != 0x0B0B0Fu);

        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }

    // On a screen scaled to twice its size the first window fits the screen: its tab bar is on it.
    void theFirstWindowFitsAScaledScreen()
    {
        QTemporaryDir dir;
        QProcess p;
        QProcessEnvironment env = clientEnvironment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        const auto rowsOfTabBar = [](const QImage &shot) {
            int rows = 0;
            for (int y = shot.height() / 2; y < shot.height(); ++y)
                rows += (shot.pixel(60, y) & 0xFFFFFF) == 0x15151Du ? 1 : 0;
            return rows;
        };
        const QImage image = startAndShoot(p, env, dir, [&](const QImage &shot) { return rowsOfTabBar(shot) >= 120; });
        QVERIFY(!image.isNull());
        const int tabBarRows = rowsOfTabBar(image);
        // 64 points of tab bar, twice as many pixels, all of them on the screen.
        QVERIFY2(tabBarRows >= 120, qPrintable(QString::number(tabBarRows)));
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
    }

    // A second start with a link hands it to the running program and leaves without drawing anything; the first
    // one receives the link.
    void secondStartHandsOverItsLink()
    {
        QTemporaryDir profile;
        QProcessEnvironment env = profileEnvironment(profile);
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("lumora.app.debug=true"));
        QProcess first;
        QProcessEnvironment firstEnv = env;
        // Closed the way a person closes it, so it takes its socket away.
        firstEnv.insert(QStringLiteral("LUMORA_CLOSE_AFTER_MS"), QStringLiteral("12000"));
        first.setProcessEnvironment(firstEnv);
        first.start(kProgram, {QStringLiteral("--api-base"), QStringLiteral("http://127.0.0.1:9/api/v1")});
        QVERIFY2(waitForLine(first, "first-frame", 60000), first.readAllStandardError().constData());

        QProcess second;
        second.setProcessEnvironment(env);
        QElapsedTimer took;
        took.start();
        second.start(kProgram, {QStringLiteral("lumora://payment?status=paid&payment_id=41")});
        QVERIFY(second.waitForFinished(20000));
        qInfo("the second start left after %lld ms", took.elapsed());
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!second.readAllStandardOutput().contains("first-frame"));

        QByteArray log;
        QTRY_VERIFY_WITH_TIMEOUT((log += first.readAllStandardError()).contains("link received: lumora://payment"), 10000);
        // A start with nothing to hand over only brings the window forward, and leaves as well.
        QProcess third;
        third.setProcessEnvironment(env);
        third.start(kProgram, {});
        QVERIFY(third.waitForFinished(20000));
        QCOMPARE(third.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        QVERIFY(first.waitForFinished(30000));
        QCOMPARE(first.exitCode(), 0);
    }

    // A first program that is stuck (stopped here) still holds the profile: the second start must not run a second
    // full program beside it, and says why.
    void secondStartRefusesBesideAHungFirst()
    {
        QTemporaryDir profile;
        QProcessEnvironment env = profileEnvironment(profile);
        QProcess first;
        QProcessEnvironment firstEnv = env;
        firstEnv.insert(QStringLiteral("LUMORA_CLOSE_AFTER_MS"), QStringLiteral("3000"));
        first.setProcessEnvironment(firstEnv);
        first.start(kProgram, {QStringLiteral("--api-base"), QStringLiteral("http://127.0.0.1:9/api/v1")});
        QVERIFY2(waitForLine(first, "first-frame", 60000), first.readAllStandardError().constData());
        QCOMPARE(::kill(pid_t(first.processId()), SIGSTOP), 0);
        const auto resume = qScopeGuard([&] { ::kill(pid_t(first.processId()), SIGCONT); });

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(kProgram, {QStringLiteral("--api-base"), QStringLiteral("http://127.0.0.1:9/api/v1")});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QVERIFY(second.exitCode() != 0);
        QVERIFY(!second.readAllStandardOutput().contains("first-frame"));
        QVERIFY(second.readAllStandardError().contains("does not answer"));

        ::kill(pid_t(first.processId()), SIGCONT);
        QVERIFY(first.waitForFinished(30000));
        QCOMPARE(first.exitCode(), 0);
    }

    void startsWithoutAnySecretService()
    {
        QProcess p;
        QProcessEnvironment env = clientEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
        env.insert(QStringLiteral("LUMORA_CLOSE_AFTER_MS"), QStringLiteral("0"));
        p.setProcessEnvironment(env);
        p.start(kProgram, {});
        QVERIFY2(waitForLine(p, "first-frame", 60000), p.readAllStandardError().constData());
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(HostE2eTest)
#include "host_e2e_test.moc"

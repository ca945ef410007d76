// The real program remembers its window: placed and sized on a large screen, it comes back whole on a smaller
// one; a full-screen or maximised window comes back so. Each run has an X server of its own, sized for the case.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kProgram = QStringLiteral(LUMORA_PROGRAM);

// An X server of the test's own, with one screen of the given size.
class XServer
{
public:
    explicit XServer(QSize size)
    {
        m_server.setProgram(QStringLiteral("Xvfb"));
        // The server picks a free display and writes its number on standard output.
        m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"),
                               QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                               QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        m_server.start();
        QElapsedTimer waited;
        waited.start();
        QByteArray out;
        while (!out.contains('\n') && waited.elapsed() < 20000 && m_server.state() != QProcess::NotRunning) {
            m_server.waitForReadyRead(100);
            out += m_server.readAllStandardOutput();
        }
        if (out.contains('\n'))
            m_name = QLatin1Char(':') + QString::fromLatin1(out.trimmed());
    }
    ~XServer()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
    }
    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

class Client
{
public:
    Client(const QTemporaryDir &profile, const QString &display, int closeAfterMs)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("LUMORA_FIRST_FRAME_MARK"), QStringLiteral("1"));
        env.insert(QStringLiteral("LUMORA_CLOSE_AFTER_MS"), QString::number(closeAfterMs));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), profile.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), profile.filePath(QStringLiteral("cache")));
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        m_process.setProcessEnvironment(env);
        // Nothing listens there: the home settles on its error view, the window is all that matters.
        m_process.start(kProgram, {QStringLiteral("--api-base"), QStringLiteral("http://127.0.0.1:9/api/v1")});
        m_display = display;
    }
    ~Client()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool waitForFirstFrame()
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000 && m_process.state() != QProcess::NotRunning) {
            if (m_process.peek(1 << 20).contains("first-frame"))
                return true;
            m_process.waitForReadyRead(100);
        }
        qWarning("%s", m_process.readAllStandardError().constData());
        return false;
    }

    // Runs an X tool against this client's display; its standard output.
    QString tool(const QString &program, const QStringList &args) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        p.setProcessEnvironment(env);
        p.start(program, args);
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    QString windowId() const
    {
        return tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Lumora$")})
            .section(QLatin1Char('\n'), 0, 0);
    }

    // Where the window is on the root window.
    QRect geometry() const
    {
        const QString out = tool(QStringLiteral("xdotool"),
                                 {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), windowId()});
        QHash<QString, int> v;
        for (const QString &line : out.split(QLatin1Char('\n')))
            v.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
        return {v.value(QStringLiteral("X")), v.value(QStringLiteral("Y")), v.value(QStringLiteral("WIDTH")),
                v.value(QStringLiteral("HEIGHT"))};
    }

    // The states the window asks of the window manager (_NET_WM_STATE).
    QString netWmState() const
    {
        return tool(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId(), QStringLiteral("_NET_WM_STATE")});
    }

    // Waits until `check` holds (the window manager's answers and Qt's follow-ups take a moment).
    template<typename F>
    bool eventually(F check, int timeoutMs = 10000) const
    {
        QElapsedTimer waited;
        waited.start();
        while (!check()) {
            if (waited.elapsed() > timeoutMs)
                return false;
            QTest::qWait(100);
        }
        return true;
    }

    bool finishes()
    {
        return m_process.waitForFinished(30000) && m_process.exitStatus() == QProcess::NormalExit
            && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
    QString m_display;
};

QString settingsFile(const QTemporaryDir &profile)
{
    return profile.filePath(QStringLiteral("config/Lumora/Lumora.conf"));
}

} // namespace

class WindowE2eTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(QFile::exists(kProgram));
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(), "Xvfb: run scripts/setup");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty(), "xprop: run scripts/setup");
    }

    // Moved and resized on a large screen, the window comes back at that place and size there, and whole on a
    // smaller screen.
    void aPlaceOffASmallerScreenComesBackWhole()
    {
        QTemporaryDir profile;
        const QRect placed(1500, 700, 1000, 650);
        {
            XServer large(QSize(2560, 1440));
            QVERIFY(!large.name().isEmpty());
            Client client(profile, large.name(), 6000);
            QVERIFY(client.waitForFirstFrame());
            // The first start: the program's own size and place.
            QCOMPARE(client.geometry(), QRect(10, 10, 1280, 720));
            const QString id = client.windowId();
            client.tool(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), id, QString::number(placed.x()),
                                                    QString::number(placed.y())});
            client.tool(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), id, QString::number(placed.width()),
                                                    QString::number(placed.height())});
            QVERIFY(client.eventually([&] { return client.geometry() == placed; }));
            QVERIFY(client.finishes());
        }
        {
            XServer large(QSize(2560, 1440));
            Client client(profile, large.name(), 2000);
            QVERIFY(client.waitForFirstFrame());
            QCOMPARE(client.geometry(), placed);
            QVERIFY(client.finishes());
        }
        {
            XServer small(QSize(1024, 768));
            QVERIFY(!small.name().isEmpty());
            Client client(profile, small.name(), 2000);
            QVERIFY(client.waitForFirstFrame());
            const QRect back = client.geometry();
            QVERIFY2(QRect(0, 0, 1024, 768).contains(back), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(back.x())
                         .arg(back.y()).arg(back.width()).arg(back.height())));
            // It fits, so it keeps its size.
            QCOMPARE(back.size(), placed.size());
            QVERIFY(client.finishes());
        }
    }

    // Full screen by F11 comes back full screen; a maximised window comes back maximised, and its normal place
    // under it is the one it had.
    void fullScreenAndMaximisedComeBack()
    {
        QTemporaryDir profile;
        {
            XServer large(QSize(2560, 1440));
            Client client(profile, large.name(), 5000);
            QVERIFY(client.waitForFirstFrame());
            client.tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), client.windowId()});
            QTest::qWait(300);
            client.tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("F11")});
            QVERIFY(client.finishes());
        }
        {
            XServer small(QSize(1024, 768));
            Client client(profile, small.name(), 2000);
            QVERIFY(client.waitForFirstFrame());
            QVERIFY2(client.netWmState().contains(QLatin1String("_NET_WM_STATE_FULLSCREEN")),
                     qPrintable(client.netWmState()));
            QVERIFY(client.finishes());
        }
        {
            // As a window manager leaves it when the person maximised the window and closed it.
            QSettings settings(settingsFile(profile), QSettings::NativeFormat);
            QCOMPARE(settings.value(QStringLiteral("window/state")).toString(), QStringLiteral("fullscreen"));
            settings.setValue(QStringLiteral("window/state"), QStringLiteral("maximized"));
            settings.setValue(QStringLiteral("window/geometry"), QRect(100, 80, 900, 600));
        }
        {
            XServer small(QSize(1024, 768));
            Client client(profile, small.name(), 2000);
            QVERIFY(client.waitForFirstFrame());
            const QString state = client.netWmState();
            QVERIFY2(state.contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_VERT"))
                         && state.contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_HORZ"))
                         && !state.contains(QLatin1String("FULLSCREEN")),
                     qPrintable(state));
            // Filling the screen is the window manager's part (there is none here); whole on it all the same.
            QVERIFY(QRect(0, 0, 1024, 768).contains(client.geometry()));
            QVERIFY(client.finishes());
        }
        QSettings settings(settingsFile(profile), QSettings::NativeFormat);
        QCOMPARE(settings.value(QStringLiteral("window/state")).toString(), QStringLiteral("maximized"));
        QCOMPARE(settings.value(QStringLiteral("window/geometry")).toRect(), QRect(100, 80, 900, 600));
    }
};

QTEST_GUILESS_MAIN(WindowE2eTest)
#include "window_e2e_test.moc"

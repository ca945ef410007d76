// The small player on the real window: a live channel playing, the window shrinks to a frameless always-on-top
// video in the corner of its screen, over another program's window, and comes back to exactly where it was by
// its button, Escape and a double click.
#include "e2e_support.h"

#include <QRect>
#include <QTest>

using namespace lumora::e2e;

namespace {

QString windowId()
{
    return output(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Lumora$")})
        .section(QLatin1Char('\n'), 0, 0)
        .trimmed();
}

QRect geometry()
{
    const QString out = output(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), windowId()});
    QHash<QString, int> v;
    for (const QString &line : out.split(QLatin1Char('\n')))
        v.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
    return {v.value(QStringLiteral("X")), v.value(QStringLiteral("Y")), v.value(QStringLiteral("WIDTH")),
            v.value(QStringLiteral("HEIGHT"))};
}

// What the window asks of a window manager: its states and its decorations (Motif hints: flags, functions,
// decorations, ...; decorations 0 is no frame).
QString property(const QString &name)
{
    return output(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId(), name}).trimmed();
}
bool aboveOthers()
{
    return property(QStringLiteral("_NET_WM_STATE")).contains(QLatin1String("_NET_WM_STATE_ABOVE"));
}
bool frameless()
{
    // "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x0, 0x0, 0x0": decorations given, none.
    const QStringList fields = property(QStringLiteral("_MOTIF_WM_HINTS")).section(QLatin1Char('='), 1).split(QLatin1Char(','));
    return fields.size() >= 3 && (fields[0].trimmed().toUInt(nullptr, 16) & 0x2) && fields[2].trimmed().toUInt(nullptr, 16) == 0;
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class MiniPlayerE2eTest : public QObject
{
    Q_OBJECT

    Run m_run;
    QProcess m_other;
    QRect m_full;

    bool playing()
    {
        const QString channel = firstChannel();
        return a11y({QStringLiteral("count"), QStringLiteral("key:player.live: ") + channel, QStringLiteral("1"),
                     QStringLiteral("90")});
    }
    QString firstChannel()
    {
        auto [status, answer] = m_run.request("GET", QStringLiteral("/tv"));
        return status == 200 ? QString::fromUtf8(answer.at("data").as_array().at(0).at("name").as_string().c_str())
                             : QString();
    }
    void focusWindow()
    {
        xdotool({QStringLiteral("windowfocus"), windowId()});
        QTest::qWait(200);
    }
    // In the corner of the 1920 by 1080 screen at the reading end (left, in Persian), above all, frameless.
    bool isMini()
    {
        const QRect expected(24, 1080 - 24 - 270, 480, 270);
        return QTest::qWaitFor([&] { return geometry() == expected && aboveOthers() && frameless(); }, 10000);
    }
    bool isBack()
    {
        return QTest::qWaitFor([&] { return geometry() == m_full && !aboveOthers() && !frameless(); }, 10000);
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (scripts/test provides one)");
        QVERIFY(m_run.dir.isValid());
        QVERIFY2(m_run.startDemoService(), m_run.service.readAllStandardError().constData());
        QVERIFY(m_run.startClient());
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:tv.title")}), "the live TV button");
        const QString channel = firstChannel();
        QVERIFY(!channel.isEmpty());
        QVERIFY2(a11y({QStringLiteral("press"), channel}), qPrintable(channel));
        QVERIFY2(playing(), "a live channel playing");
        m_full = geometry();
        QVERIFY2(m_full.width() > 1000, qPrintable(describe(m_full)));
        QVERIFY(!aboveOthers());
        QVERIFY(!frameless());
    }

    void cleanupTestCase()
    {
        if (m_other.state() != QProcess::NotRunning) {
            m_other.kill();
            m_other.waitForFinished(5000);
        }
    }

    // P shrinks it into the corner over another program's window; its button brings it back exactly.
    void theKeyShrinksItAndItsButtonBringsItBack()
    {
        // Another program's window across the bottom of the screen, under where the small player goes.
        m_other.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("1400x500+0+560"),
                                                   QStringLiteral("-bg"), QStringLiteral("#d8d0b0"),
                                                   QStringLiteral("Another program's window")});
        QVERIFY(m_other.waitForStarted(5000));
        QTest::qWait(1000);
        focusWindow();
        key(QStringLiteral("p"));
        QVERIFY2(isMini(), qPrintable(describe(geometry()) + QLatin1Char(' ') + property(QStringLiteral("_NET_WM_STATE"))));
        // The small player names its two controls for screen readers.
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:player.leave_mini_player")}), "the way back");
        QVERIFY2(a11y({QStringLiteral("wait"), QStringLiteral("key:player.pause")}), "play or pause");
        xdotool({QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("900")});
        QTest::qWait(800);
        m_run.keep(QStringLiteral("mini-player"));
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:player.leave_mini_player")}), "the way back");
        QVERIFY2(isBack(), qPrintable(describe(geometry())));
        QVERIFY2(playing(), "still playing, in the full player");
    }

    // Escape and a double click on the video come back too; the bottom bar's button goes in.
    void escapeAndADoubleClickComeBack()
    {
        focusWindow();
        key(QStringLiteral("p"));
        QVERIFY(isMini());
        focusWindow();
        key(QStringLiteral("Escape"));
        QVERIFY2(isBack(), qPrintable(describe(geometry())));
        // Escape left the small player only: the player page is still there.
        QVERIFY2(playing(), "the player after Escape");

        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), windowId(), QStringLiteral("400"),
                 QStringLiteral("400")});
        QVERIFY2(a11y({QStringLiteral("press"), QStringLiteral("key:player.mini_player")}), "the mini player button");
        QVERIFY(isMini());
        // Off the play button, in the video.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("900"), QStringLiteral("click"),
                 QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"),
                 QStringLiteral("1")});
        QVERIFY2(isBack(), qPrintable(describe(geometry())));
    }
};

QTEST_GUILESS_MAIN(MiniPlayerE2eTest)
#include "mini_player_e2e_test.moc"

// The demo service for the benchmarks that need one: without media, on a free port, data in a folder of the caller's.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

namespace bench {

// Starts it and returns its API address once it listens (empty when it did not start).
inline QString startDemoService(QProcess &service, const QString &dataDir)
{
    service.setProgram(QStringLiteral(DEMO_SERVICE_BINARY));
    service.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data-dir"), dataDir,
                          QStringLiteral("--no-media"), QStringLiteral("--quiet")});
    service.start();
    static const QRegularExpression re(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+/api/v1)"));
    QByteArray out;
    for (int i = 0; i < 300 && service.waitForStarted(1000); ++i) {
        service.waitForReadyRead(100);
        out += service.readAllStandardOutput();
        const auto m = re.match(QString::fromUtf8(out));
        if (m.hasMatch())
            return m.captured(1);
    }
    return {};
}

} // namespace bench

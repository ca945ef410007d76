// The push channel: a server-sent event stream of the service's topic, kept open for the life of the program.
// It reconnects with growing pauses when the stream drops or cannot be opened, asks for what it missed with the
// last event id it saw, and never hands on one message twice.
#pragma once

#include "core/push_stream.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkReply;

namespace lu {

class PushChannel : public QObject
{
    Q_OBJECT
public:
    struct Timing
    {
        int firstRetryMs = 1000;
        int maxRetryMs = 60000;
        // Nothing at all (the service sends a comment every 15 s) for this long means the stream is dead.
        int silenceMs = 45000;
    };

    explicit PushChannel(QObject *parent = nullptr);
    ~PushChannel() override;

    void setTiming(Timing timing) { m_timing = timing; }
    // Opens the stream now and keeps it open until stop().
    void start(const QUrl &url);
    void stop();
    bool connected() const { return m_connected; }

    // The pause before the attempt that follows `failures` failed ones in a row (before any jitter).
    static int retryDelayMs(int failures, const Timing &timing);

signals:
    void received(const PushMessage &message);
    void connectedChanged(bool connected);

private:
    void open();
    void onReadyRead();
    void onFinished();
    void setConnected(bool connected);
    void scheduleRetry();
    // False for a message already handed on (the same stream, at or before the last number seen).
    bool isNew(const QString &id);

    Timing m_timing;
    QUrl m_url;
    QPointer<QNetworkReply> m_reply;
    QTimer m_retry;
    SseParser m_parser;
    QString m_stream;
    qint64 m_lastSeq = -1;
    int m_failures = 0;
    bool m_running = false;
    bool m_connected = false;
};

} // namespace lu

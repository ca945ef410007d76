// Push messages for every installation: the service's topic "all" over the push channel, shown as desktop
// notifications while the program runs; clicking one opens the title it points to.
#pragma once

#include "core/push_channel.h"
#include "models/media_item.h"

#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <QObject>
#include <QUrl>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace lu {

class PushService : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kTopic = "all";
    // Longer texts are cut, with an ellipsis: a notification is a glance, not a page.
    static constexpr qsizetype kMaxTitleChars = 100;
    static constexpr qsizetype kMaxBodyChars = 300;
    // A flood shows this many notifications per window; the rest fold into one "and N more" when it ends.
    static constexpr int kBurst = 3;
    static constexpr std::chrono::milliseconds kBurstWindow{10000};

    static PushService &instance();

    // Start-up waits for this, so it never waits on the network: the channel opens once the event loop runs.
    QCoro::Task<> initialize();
    bool initialized() const { return m_initialized; }

    // The topic's stream under the API base.
    static QUrl topicUrl(const QUrl &apiBase);
    // "<target_type>|<target_slug>", each empty when absent: how a notification remembers its title.
    static QString payloadFrom(const QVariantMap &data);
    // The data a payload stands for.
    static QVariantMap dataFromPayload(const QString &payload);

    // Opens the title the data points to; nothing for data without a text type and a non-empty text slug, or
    // when the title cannot be fetched.
    QCoro::Task<> handleTarget(QVariantMap data);

    // For tests: where the stream is, its timing, and what opening a title does.
    void setTopicUrl(const QUrl &url) { m_url = url; }
    PushChannel &channel() { return m_channel; }
    // Starts afresh with the new length: what the window held back is counted up now.
    void setBurstWindow(std::chrono::milliseconds window)
    {
        m_burstWindow = window;
        m_burstStart.invalidate();
        if (m_foldTimer.isActive())
            m_foldTimer.start(0);
    }
    void setOpener(std::function<void(const MediaItem &)> opener) { m_opener = std::move(opener); }
    void setFetcher(std::function<QCoro::Task<MediaItem>(bool series, QString slug)> fetcher) { m_fetcher = std::move(fetcher); }

signals:
    // A message with a notification part was shown (or the attempt made) with this payload.
    void notificationShown(const QString &payload);

private:
    explicit PushService(QObject *parent);
    void initLocal();
    void onMessage(const PushMessage &message);
    void showFolded();
    QCoro::Task<> showNotification(PushMessage::Notification part, QString payload);
    void onActivated(uint id);
    void onClosed(uint id);
    void open(const MediaItem &item);

    PushChannel m_channel;
    QUrl m_url;
    // Our notifications still on screen, oldest first: the server's id and the payload.
    QList<std::pair<uint, QString>> m_shown;
    std::function<void(const MediaItem &)> m_opener;
    std::function<QCoro::Task<MediaItem>(bool, QString)> m_fetcher;
    bool m_initialized = false;
    std::chrono::milliseconds m_burstWindow = kBurstWindow;
    QElapsedTimer m_burstStart;    // of the current window; invalid when none runs
    int m_burstShown = 0;
    int m_folded = 0;              // messages not shown in this window
    QTimer m_foldTimer;
};

} // namespace lu

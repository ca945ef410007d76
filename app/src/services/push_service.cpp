/*
 * Turns messages from a push channel into desktop notifications, and clicks on them into opened
 * titles. A burst limiter shows each message that has a notification part at once or counts it
 * towards one summary. Shown notifications are remembered by id with a payload string, the only
 * link from a later click to its title, which is then fetched and opened. The coroutines check
 * after a wait that the service still exists before they touch its members.
 */
#include "push_service.h"

#include "core/api_client.h"
#include "core/desktop_notifications.h"
#include "core/localization.h"
#include "core/log.h"
#include "core/navigator.h"
#include "models/json_reader.h"
#include "services/catalog_repository.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace lu {

namespace {

// Notifications that pile up unclicked are forgotten oldest first.
constexpr qsizetype kMaxRemembered = 50;

} // namespace

PushService &PushService::instance()
{
    // The application object becomes the parent and deletes the service, so it has to exist before
    // the first call.
    static PushService *service = new PushService(QCoreApplication::instance());
    return *service;
}

PushService::PushService(QObject *parent) : QObject(parent), m_channel(this)
{
    connect(&m_channel, &PushChannel::received, this, &PushService::onMessage);
    m_foldTimer.setSingleShot(true);
    connect(&m_foldTimer, &QTimer::timeout, this, &PushService::showFolded);
}

QUrl PushService::topicUrl(const QUrl &apiBase)
{
    // A base path of "/api/v1//" becomes "/api/v1/push/topics/all/events"; its query and fragment
    // are dropped.
    QUrl url = apiBase;
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + QStringLiteral("/push/topics/%1/events").arg(QLatin1String(kTopic)));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QCoro::Task<> PushService::initialize()
{
    if (m_initialized)
        co_return;
    m_initialized = true;
    initLocal();
    if (m_url.isEmpty())
        m_url = topicUrl(ApiClient::instance().baseUrl());
    // Opened from the event loop: nothing here waits for the service.
    QTimer::singleShot(0, this, [this] { m_channel.start(m_url); });
    co_return;
}

void PushService::initLocal()
{
    DesktopNotifications &notifications = DesktopNotifications::instance();
    if (!notifications.listen())
        qCDebug(lcPush) << "no session bus: push messages will not be shown";
    connect(&notifications, &DesktopNotifications::activated, this, &PushService::onActivated, Qt::UniqueConnection);
    connect(&notifications, &DesktopNotifications::closed, this, &PushService::onClosed, Qt::UniqueConnection);
}

QString PushService::payloadFrom(const QVariantMap &data)
{
    // A series with the slug "abc" becomes "series|abc"; an empty map gives just "|", which later
    // opens nothing because its slug is empty.
    return data.value(QStringLiteral("target_type")).toString() + u'|' + data.value(QStringLiteral("target_slug")).toString();
}

QVariantMap PushService::dataFromPayload(const QString &payload)
{
    // Only the first bar splits: "series|abc" has it at 6, so the slug starts at 7.
    const qsizetype bar = payload.indexOf(u'|');
    if (bar < 0)
        return {};
    return {{QStringLiteral("target_type"), payload.left(bar)}, {QStringLiteral("target_slug"), payload.mid(bar + 1)}};
}

void PushService::onMessage(const PushMessage &message)
{
    // Data-only messages are not shown.
    if (!message.notification) {
        qCDebug(lcPush) << "a data-only push message arrived; nothing is shown";
        return;
    }
    // A window starts with the first message after the last one ran out, not on a fixed clock.
    if (!m_burstStart.isValid() || m_burstStart.hasExpired(m_burstWindow.count())) {
        m_burstStart.start();
        m_burstShown = 0;
    }
    // With 3 per 10000 ms, messages at 0, 1 and 2 s are shown; one at 3 s starts the timer for the
    // remaining 7 s and one at 4 s only raises the count, so the summary at 10 s reports 2.
    if (m_burstShown >= kBurst) {
        ++m_folded;
        if (!m_foldTimer.isActive())
            m_foldTimer.start(std::max<qint64>(m_burstWindow.count() - m_burstStart.elapsed(), 0));
        return;
    }
    ++m_burstShown;
    showNotification(*message.notification, payloadFrom(message.data));
}

void PushService::showFolded()
{
    if (m_folded == 0)
        return;
    const QString text = Localization::format(Localization::translate(QStringLiteral("notifications.more")),
                                              {{QStringLiteral("count"), Localization::formatInteger(m_folded)}});
    m_folded = 0;
    // The summary opens a window of its own: a flood that goes on shows a summary per window, no more.
    m_burstStart.start();
    // The summary counts as the first of the new window's 3, leaving room for two messages.
    m_burstShown = 1;
    showNotification({text, QString()}, payloadFrom({}));
}

// Takes its arguments by value because they must survive the wait, when the caller's message may
// be gone.
QCoro::Task<> PushService::showNotification(PushMessage::Notification part, QString payload)
{
    QPointer<PushService> self(this);
    emit notificationShown(payload);
    const std::optional<uint> id = co_await DesktopNotifications::instance().showClickable(
        shortenedText(part.title, kMaxTitleChars), shortenedText(part.body, kMaxBodyChars));
    if (!self || !id)
        co_return;
    // The oldest entry makes way, so the list never exceeds 50; a click on a forgotten
    // notification does nothing.
    if (m_shown.size() >= kMaxRemembered)
        m_shown.removeFirst();
    m_shown.append({*id, payload});
}

void PushService::onClosed(uint id)
{
    m_shown.removeIf([id](const auto &shown) { return shown.first == id; });
}

void PushService::onActivated(uint id)
{
    // Only our own notifications open anything.
    const auto it = std::find_if(m_shown.cbegin(), m_shown.cend(), [id](const auto &shown) { return shown.first == id; });
    if (it == m_shown.cend())
        return;
    // Copied before the erase, which invalidates the iterator. With the entry gone, a second
    // activation of the same id opens nothing.
    const QString payload = it->second;
    m_shown.erase(it);
    handleTarget(dataFromPayload(payload));
}

QCoro::Task<> PushService::handleTarget(QVariantMap data)
{
    const QVariant type = data.value(QStringLiteral("target_type"));
    const QVariant slug = data.value(QStringLiteral("target_slug"));
    if (type.typeId() != QMetaType::QString || slug.typeId() != QMetaType::QString)
        co_return;
    const QString slugText = slug.toString();
    if (slugText.isEmpty())
        co_return;
    // Every type text other than "series" is looked up as a movie.
    const bool series = type.toString() == QLatin1String("series");
    QPointer<PushService> self(this);
    std::optional<MediaItem> item;
    try {
        if (m_fetcher) {
            // The copy keeps the function object and its captures alive while its task is
            // suspended, even if setFetcher replaces the member meanwhile.
            auto fetcher = m_fetcher;
            item = co_await fetcher(series, slugText);
        } else if (series) {
            item = co_await CatalogRepository::instance().series(slugText);
        } else {
            item = co_await CatalogRepository::instance().movie(slugText);
        }
    } catch (const std::exception &e) {
        qCDebug(lcPush) << "the title of a push message could not be fetched:" << e.what();
        co_return;
    }
    if (!self)
        co_return;
    open(*item);
}

void PushService::open(const MediaItem &item)
{
    if (m_opener) {
        m_opener(item);
        return;
    }
    if (!NavigatorKey::instance().open(QString::fromLatin1(Routes::detail), {{QStringLiteral("item"), QVariant::fromValue(item)}}))
        return;
    // The click came from outside the window: bring it forward with the page on top.
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() && !(window->windowStates() & Qt::WindowMinimized))
            continue;
        if (window->windowStates() & Qt::WindowMinimized)
            window->showNormal();
        window->raise();
        window->requestActivate();
    }
}

} // namespace lu

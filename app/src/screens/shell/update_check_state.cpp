#include "screens/shell/update_check_state.h"

#include "core/log.h"
#include "core/package_info.h"
#include "core/signal_wait.h"
#include "core/url_launcher.h"
#include "services/version_api.h"

#include <QQuickItem>
#include <QQuickWindow>


#include <exception>

namespace lu {

UpdateCheckState::UpdateCheckState(QObject *parent) : QObject(parent), m_runningVersion(packageVersion()) {}

void UpdateCheckState::startAfterFirstFrame(QQuickItem *context)
{
    if (m_started || m_waitingForFrame || !context)
        return;
    QQuickWindow *window = context->window();
    if (!window) {
        // Not in a window yet: wait until it is.
        connect(context, &QQuickItem::windowChanged, this, [this, context] { startAfterFirstFrame(context); },
                Qt::SingleShotConnection);
        return;
    }
    m_waitingForFrame = true;
    // The frame is swapped on the render thread; the check starts on this one.
    connect(window, &QQuickWindow::frameSwapped, this, [this] {
        m_waitingForFrame = false;
        start();
    }, Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    window->update();
}

void UpdateCheckState::start()
{
    if (m_started)
        return;
    m_started = true;
    checkForUpdate();
}

QCoro::Task<> UpdateCheckState::checkForUpdate()
{
    QPointer<UpdateCheckState> self(this);
    const QString running = m_runningVersion;
    std::optional<VersionInfo> info;
    try {
        info = co_await VersionApi().fetch();
    } catch (const std::exception &e) {
        qCDebug(lcApp) << "update check ended:" << e.what();
    }
    // The shell closed during the wait, or nothing to offer: the program goes on as before.
    if (!self || !info || running.isEmpty() || !isNewerVersion(info->latestVersion(), running)) {
        if (self && info)
            qCDebug(lcApp) << "update check: nothing newer than" << running;
        co_return;
    }

    m_info = std::move(info);
    m_shown = true;
    emit changed();
    emit openRequested();

    auto *end = new UpdateDialogEnd;
    connect(this, &UpdateCheckState::ended, end, &UpdateDialogEnd::ended);
    connect(this, &QObject::destroyed, end, &UpdateDialogEnd::ended);
    co_await signalled(end, &UpdateDialogEnd::ended);
    end->deleteLater();
}

void UpdateCheckState::later()
{
    if (!forced())
        close();
}

void UpdateCheckState::updateNow()
{
    if (!m_shown || !hasLink())
        return;
    // The launcher hands only web pages to the browser; anything else does nothing visible.
    UrlLauncher::instance().open(QUrl(*m_info->platformLink()));
    if (!forced())
        close();
}

void UpdateCheckState::dialogClosed()
{
    close();
}

void UpdateCheckState::close()
{
    if (!m_shown)
        return;
    m_shown = false;
    emit changed();
    emit closeRequested();
    emit ended();
}

} // namespace lu

// The update check: once per start, after the shell's first frame, the service's current release against the
// running one, and the dialog that offers this platform's download page. A forced update cannot be dismissed.
#pragma once

#include "models/version_info.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

class QQuickItem;

namespace lu {

// Resumes a check that waits for its dialog, also when the state is destroyed first.
class UpdateDialogEnd : public QObject
{
    Q_OBJECT
signals:
    void ended();
};

class UpdateCheckState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool forced READ forced NOTIFY changed)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY changed)
    Q_PROPERTY(QString changelog READ changelog NOTIFY changed)
    Q_PROPERTY(bool hasLink READ hasLink NOTIFY changed)

public:
    explicit UpdateCheckState(QObject *parent = nullptr);

    // Starts the check once, after the next frame of the window `context` is shown in.
    Q_INVOKABLE void startAfterFirstFrame(QQuickItem *context);
    // Starts the check unless it ran already.
    Q_INVOKABLE void start();
    // Fetches the record and shows the dialog when the service has a newer release; returns when the dialog is
    // closed. Never fails.
    QCoro::Task<> checkForUpdate();

    // The dialog's buttons, and its closing by any way.
    Q_INVOKABLE void later();
    Q_INVOKABLE void updateNow();
    Q_INVOKABLE void dialogClosed();

    bool shown() const { return m_shown; }
    bool forced() const { return m_info && m_info->forceUpdate(); }
    QString latestVersion() const { return m_info ? m_info->latestVersion() : QString(); }
    QString changelog() const { return m_info ? m_info->changelog().value_or(QString()) : QString(); }
    bool hasLink() const { return m_info && m_info->platformLink().has_value(); }
    bool started() const { return m_started; }

    // Tests: the version the program reports.
    void setRunningVersion(const QString &version) { m_runningVersion = version; }

signals:
    void changed();
    // The view opens and closes its dialog on these.
    void openRequested();
    void closeRequested();
    void ended();

private:
    void close();

    QString m_runningVersion;
    std::optional<VersionInfo> m_info;
    bool m_started = false;
    bool m_waitingForFrame = false;
    bool m_shown = false;
};

} // namespace lu

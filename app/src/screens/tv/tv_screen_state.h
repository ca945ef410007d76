// The live TV page's state: one channel request at a time, its outcome kept until a retry replaces it.
#pragma once

#include "models/tv_channel.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>

namespace lu {

class TvScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QVariantList channels READ channelsVariant NOTIFY stateChanged)

public:
    using Fetch = std::function<QCoro::Task<QList<TvChannel>>()>;

    explicit TvScreenState(QObject *parent = nullptr);

    // Tests inject; the default asks a new TvApi for each request.
    void setFetch(Fetch fetch) { m_fetch = std::move(fetch); }

    // Starts a request; one still running is dropped, its answer ignored.
    Q_INVOKABLE void load();
    Q_INVOKABLE void retry() { load(); }

    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    const QString &errorText() const { return m_errorText; }
    const QList<TvChannel> &channels() const { return m_channels; }

signals:
    void stateChanged();

private:
    QCoro::Task<> fetch();
    QVariantList channelsVariant() const { return variantList(m_channels); }

    Fetch m_fetch;
    int m_generation = 0;
    bool m_loading = false;
    bool m_failed = false;
    QString m_errorText;
    QList<TvChannel> m_channels;
};

} // namespace lu

// The live TV page's state: the channels on the page-load kit (the newest request wins; a failure shows with a retry).
#pragma once

#include "core/page_load.h"
#include "models/tv_channel.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>

namespace lu {

class TvScreenState : public PageLoad
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList channels READ channelsVariant NOTIFY statusChanged)

public:
    using Fetch = std::function<QCoro::Task<QList<TvChannel>>()>;

    explicit TvScreenState(QObject *parent = nullptr);

    // Tests inject; the default asks a new TvApi for each request.
    void setFetch(Fetch fetch) { m_fetch = std::move(fetch); }

    const QList<TvChannel> &channels() const { return m_channels; }

protected:
    QCoro::Task<> fetch(Attempt attempt) override;

private:
    QVariantList channelsVariant() const { return variantList(m_channels); }

    Fetch m_fetch;
    QList<TvChannel> m_channels;
};

} // namespace lu

// The tickets page: the user's tickets as last fetched, fetched again whenever the page may be out of date.
#pragma once

#include "core/page_load.h"
#include "models/ticket.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace lu {

class TicketsScreenState : public PageLoad
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList tickets READ ticketsVariant NOTIFY statusChanged)

public:
    explicit TicketsScreenState(QObject *parent = nullptr);

    // Asks the page for the new-ticket sheet; the page reports its closing with sheetClosed().
    Q_INVOKABLE void newTicket();
    // However the sheet ended, a ticket may have been added.
    Q_INVOKABLE void sheetClosed();
    // Opens a ticket's thread; the list is fetched again once that page closes.
    Q_INVOKABLE void openTicket(qint64 id);

    const QList<Ticket> &tickets() const { return m_tickets; }

signals:
    void sheetRequested();

protected:
    QCoro::Task<> fetch(Attempt attempt) override;

private:
    QVariantList ticketsVariant() const { return variantList(m_tickets); }

    QList<Ticket> m_tickets;
};

} // namespace lu

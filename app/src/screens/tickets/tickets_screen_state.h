// The tickets page: the user's tickets as last fetched, fetched again whenever the page may be out of date.
#pragma once

#include "models/ticket.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace lu {

class TicketsScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QVariantList tickets READ ticketsVariant NOTIFY changed)

public:
    explicit TicketsScreenState(QObject *parent = nullptr);

    // A new list request; the answer of one still running is ignored. A failure reads as an empty list.
    Q_INVOKABLE void reload();
    // Asks the page for the new-ticket sheet; the page reports its closing with sheetClosed().
    Q_INVOKABLE void newTicket();
    // However the sheet ended, a ticket may have been added.
    Q_INVOKABLE void sheetClosed();
    // Opens a ticket's thread; the list is fetched again once that page closes.
    Q_INVOKABLE void openTicket(qint64 id);

    bool loading() const { return m_loading; }
    const QList<Ticket> &tickets() const { return m_tickets; }

signals:
    void changed();
    void sheetRequested();

private:
    QCoro::Task<> fetch();
    QVariantList ticketsVariant() const { return variantList(m_tickets); }

    int m_generation = 0;
    bool m_loading = false;
    QList<Ticket> m_tickets;
};

} // namespace lu

// One ticket's thread and its reply box.
#pragma once

#include "models/ticket.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace lu {

class TicketDetailState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 ticketId READ ticketId WRITE setTicketId NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(QVariant ticket READ ticketVariant NOTIFY changed)
    // The reply box's text.
    Q_PROPERTY(QString composer READ composer WRITE setComposer NOTIFY composerChanged)

public:
    explicit TicketDetailState(QObject *parent = nullptr);

    // Once, when the page opens. A failure leaves no ticket.
    Q_INVOKABLE void load();
    // The trimmed reply; nothing when only white space is written. A failure keeps the text.
    Q_INVOKABLE void send();
    // Asks again without showing a load, so the staff's answers appear while the thread is open; a failure keeps
    // the thread as it is. Nothing while loading or sending, and an answer that a reply overtook is dropped.
    Q_INVOKABLE void refresh();

    qint64 ticketId() const { return m_ticketId; }
    void setTicketId(qint64 id);
    bool loading() const { return m_loading; }
    bool sending() const { return m_sending; }
    const std::optional<Ticket> &ticket() const { return m_ticket; }
    const QString &composer() const { return m_composer; }
    void setComposer(const QString &text);

signals:
    void changed();
    void composerChanged();

private:
    // Quietly: no loading state, and only a newer thread than the one shown replaces it.
    QCoro::Task<> fetch(qint64 id, bool quiet = false);
    QCoro::Task<> reply(qint64 id, QString text);
    QVariant ticketVariant() const { return optionalVariant(m_ticket); }

    qint64 m_ticketId = 0;
    bool m_loading = true;
    bool m_sending = false;
    // Moves on with every reply: a quiet refresh asked for before it must not bring back the older thread.
    int m_generation = 0;
    std::optional<Ticket> m_ticket;
    QString m_composer;
};

} // namespace lu

// One ticket's thread and its reply box.
#pragma once

#include "core/page_load.h"
#include "models/ticket.h"

#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace lu {

class TicketDetailState : public PageLoad
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 ticketId READ ticketId WRITE setTicketId NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(QVariant ticket READ ticketVariant NOTIFY changed)
    // The reply box's text.
    Q_PROPERTY(QString composer READ composer WRITE setComposer NOTIFY composerChanged)

public:
    explicit TicketDetailState(QObject *parent = nullptr);

    // The trimmed reply; nothing when only white space is written. A failure keeps the text and says why.
    Q_INVOKABLE void send();
    // Asks again while the thread is open, so the staff's answers appear; what is shown stays. Nothing before the
    // thread was loaded or while a reply is on its way, and an answer that a reply overtook is dropped.
    Q_INVOKABLE void refresh();

    qint64 ticketId() const { return m_ticketId; }
    void setTicketId(qint64 id);
    bool sending() const { return m_sending; }
    const std::optional<Ticket> &ticket() const { return m_ticket; }
    const QString &composer() const { return m_composer; }
    void setComposer(const QString &text);

signals:
    void changed();
    void composerChanged();
    // A reply did not go out: the text stays in the box.
    void replyFailed(const QString &message);

protected:
    QCoro::Task<> fetch(Attempt attempt) override;

private:
    QCoro::Task<> reply(qint64 id, QString text);
    QVariant ticketVariant() const { return optionalVariant(m_ticket); }

    qint64 m_ticketId = 0;
    bool m_sending = false;
    std::optional<Ticket> m_ticket;
    QString m_composer;
};

} // namespace lu

// The new-ticket sheet: a subject and a first message, sent once both have text.
#pragma once

#include "models/ticket.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace lu {

class NewTicketSheetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString subject READ subject WRITE setSubject NOTIFY textChanged)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY textChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)

public:
    explicit NewTicketSheetState(QObject *parent = nullptr);

    // Nothing unless both texts have more than white space. A failure keeps both texts for another attempt.
    Q_INVOKABLE void send();

    const QString &subject() const { return m_subject; }
    void setSubject(const QString &text);
    const QString &message() const { return m_message; }
    void setMessage(const QString &text);
    bool sending() const { return m_sending; }

signals:
    void textChanged();
    void sendingChanged();
    // The service took the ticket: the sheet closes.
    void created(const lu::Ticket &ticket);

private:
    QCoro::Task<> create(QString subject, QString message);

    QString m_subject;
    QString m_message;
    bool m_sending = false;
};

} // namespace lu

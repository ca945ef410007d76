// One payment as the service recorded it.
#pragma once

#include "models/json_reader.h"

#include <QDateTime>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lu {

class PaymentTransaction
{
    Q_GADGET
    QML_VALUE_TYPE(paymentTransaction)
    Q_PROPERTY(qint64 amount READ amount CONSTANT)
    Q_PROPERTY(QString currency READ currency CONSTANT)
    Q_PROPERTY(QString gateway READ gateway CONSTANT)
    Q_PROPERTY(QString status READ status CONSTANT)
    Q_PROPERTY(QVariant planName READ planNameVariant CONSTANT)
    Q_PROPERTY(QString formattedAmount READ formattedAmount CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString dateText READ dateText CONSTANT)

public:
    PaymentTransaction() = default;
    static PaymentTransaction fromJson(const json::object &object, const JsonPath &path = {});

    qint64 amount() const { return m_amount; }
    const QString &currency() const { return m_currency; }
    const QString &gateway() const { return m_gateway; }
    const QString &status() const { return m_status; }
    const std::optional<QDateTime> &paidAt() const { return m_paidAt; }
    const std::optional<QDateTime> &createdAt() const { return m_createdAt; }
    const std::optional<QString> &planName() const { return m_planName; }

    QString formattedAmount() const;
    // The plan's name, or the gateway in capitals when there is none.
    QString title() const;
    // year/month/day of the payment (or of its creation) as the service wrote it; empty when neither is known.
    QString dateText() const;

    bool operator==(const PaymentTransaction &) const = default;

private:
    QVariant planNameVariant() const { return optionalVariant(m_planName); }

    qint64 m_amount = 0;
    QString m_currency = QStringLiteral("IRR");
    QString m_gateway;
    QString m_status = QStringLiteral("pending");
    std::optional<QDateTime> m_paidAt;
    std::optional<QDateTime> m_createdAt;
    std::optional<QString> m_planName;
};

// year/month/day of the date as written, Gregorian, month and day in two digits.
QString slashDate(const QDateTime &when);

} // namespace lu

// A subscription plan on sale, and the start of a payment for one.
#pragma once

#include "models/json_reader.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lu {

// A read-only value for QML: the properties are CONSTANT and there are no setters, so a changed
// plan has to reach the page as a new Plan, not through a change signal.
class Plan
{
    Q_GADGET
    QML_VALUE_TYPE(plan)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString slug READ slug CONSTANT)
    Q_PROPERTY(QVariant description READ descriptionVariant CONSTANT)
    Q_PROPERTY(qint64 price READ price CONSTANT)
    Q_PROPERTY(QString currency READ currency CONSTANT)
    Q_PROPERTY(int durationDays READ durationDays CONSTANT)
    Q_PROPERTY(QStringList features READ features CONSTANT)
    Q_PROPERTY(QString formattedPrice READ formattedPrice CONSTANT)

public:
    Plan() = default;
    static Plan fromJson(const json::object &object, const JsonPath &path = {});

    const QString &name() const { return m_name; }
    const QString &slug() const { return m_slug; }
    const std::optional<QString> &description() const { return m_description; }
    qint64 price() const { return m_price; }
    const QString &currency() const { return m_currency; }
    int durationDays() const { return m_durationDays; }
    const QStringList &features() const { return m_features; }
    // Grouped digits of the current language, no fraction.
    QString formattedPrice() const;

    // Compares the members one by one, so a member added later takes part without further code.
    bool operator==(const Plan &) const = default;

private:
    // Lets QML read the optional as a QVariant, while C++ callers use description().
    QVariant descriptionVariant() const { return optionalVariant(m_description); }

    QString m_name;
    QString m_slug;
    std::optional<QString> m_description;
    qint64 m_price = 0;
    // The defaults here repeat the fallbacks in fromJson; change both together.
    QString m_currency = QStringLiteral("IRR");
    // In days. fromJson keeps it within 0 to 1000000; nothing else writes it.
    int m_durationDays = 30;
    QStringList m_features;
};

// A plain aggregate with no parsing of its own: until it is filled, the id is 0 and the address is
// empty.
struct PaymentIntent
{
    qint64 paymentId = 0;
    QString redirectUrl;   // the gateway's page
};

} // namespace lu

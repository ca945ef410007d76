// The signed-in account and its subscription, as the service describes them.
#pragma once

#include "models/json_reader.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lu {

// A plain value that fromJson fills; there are no setters, so a newer state arrives as a new
// object. That is what lets the properties be CONSTANT.
class UserSubscription
{
    Q_GADGET
    QML_VALUE_TYPE(userSubscription)
    Q_PROPERTY(bool isActive READ isActive CONSTANT)
    Q_PROPERTY(QVariant endsAt READ endsAtVariant CONSTANT)
    Q_PROPERTY(QVariant planName READ planNameVariant CONSTANT)
    Q_PROPERTY(QString endsAtText READ endsAtText CONSTANT)

public:
    // Inactive, with no end date and no plan name.
    UserSubscription() = default;

    static UserSubscription fromJson(const json::object &object, const JsonPath &path = {});

    // The service's own flag; the end date is not compared with the clock, so a past date does not
    // turn it off.
    bool isActive() const { return m_isActive; }
    const std::optional<QDateTime> &endsAt() const { return m_endsAt; }   // none also for an unreadable date
    const std::optional<QString> &planName() const { return m_planName; }
    // year/month/day of the end as the service wrote it; empty when unknown.
    QString endsAtText() const;

    // Compares the flag, the date and the plan name, so a renewal that only moves the end date
    // makes two values differ.
    bool operator==(const UserSubscription &) const = default;

private:
    // The property getters for QML, which has no std::optional; they wrap the same fields the
    // typed getters return.
    QVariant endsAtVariant() const { return optionalVariant(m_endsAt); }
    QVariant planNameVariant() const { return optionalVariant(m_planName); }

    bool m_isActive = false;
    std::optional<QDateTime> m_endsAt;
    std::optional<QString> m_planName;
};

// Holds its subscription by value inside an optional, so a copy of the user carries its own and
// depends on no other object.
class AppUser
{
    Q_GADGET
    QML_VALUE_TYPE(appUser)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString email READ email CONSTANT)
    Q_PROPERTY(QVariant phone READ phoneVariant CONSTANT)
    Q_PROPERTY(bool isSubscribed READ isSubscribed CONSTANT)
    Q_PROPERTY(QVariant subscription READ subscriptionVariant CONSTANT)

public:
    AppUser() = default;

    // Reads a "user" object; "id" must be an integer although it is not kept.
    static AppUser fromJson(const json::object &object, const JsonPath &path = {});

    const QString &name() const { return m_name; }
    const QString &email() const { return m_email; }
    const std::optional<QString> &phone() const { return m_phone; }
    // Taken from the service as it is, not worked out from subscription(): it can be true while
    // that is none.
    bool isSubscribed() const { return m_isSubscribed; }
    // None when the answer held no subscription object; test it before dereferencing.
    const std::optional<UserSubscription> &subscription() const { return m_subscription; }

    // Goes down into the subscription too, so a change there alone makes two users unequal.
    bool operator==(const AppUser &) const = default;

private:
    QVariant phoneVariant() const { return optionalVariant(m_phone); }
    QVariant subscriptionVariant() const { return optionalVariant(m_subscription); }

    QString m_name;
    QString m_email;
    std::optional<QString> m_phone;
    bool m_isSubscribed = false;
    std::optional<UserSubscription> m_subscription;
};

} // namespace lu

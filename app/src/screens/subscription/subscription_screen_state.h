// The subscription page: starting a purchase, following the payment through the gateway, and finishing it once,
// whichever comes first of a status check, a link back into the program or the return to the program.
#pragma once

#include "screens/subscription/payment_clock.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace lu {

class SubscriptionScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool purchasing READ purchasing NOTIFY changed)
    Q_PROPERTY(QString purchasingSlug READ purchasingSlug NOTIFY changed)
    Q_PROPERTY(bool tracking READ tracking NOTIFY changed)
    Q_PROPERTY(bool finishing READ finishing NOTIFY changed)

public:
    static constexpr int kPollIntervalMs = 3000;
    static constexpr int kMaxPollTicks = 60;
    static constexpr int kConfirmations = 4;
    static constexpr int kConfirmationPauseMs = 1000;

    explicit SubscriptionScreenState(QObject *parent = nullptr);
    ~SubscriptionScreenState() override;

    // After the page's first frame: the plans, unless known.
    Q_INVOKABLE void start();
    // A plan card's button.
    Q_INVOKABLE void subscribe(const QString &planSlug);

    bool purchasing() const { return m_purchasing; }
    QString purchasingSlug() const { return m_purchasingSlug.value_or(QString()); }
    bool tracking() const { return m_paymentId.has_value(); }
    bool finishing() const { return m_finishing; }
    std::optional<qint64> paymentId() const { return m_paymentId; }
    int pollTicks() const { return m_ticks; }
    bool polling() const { return m_clock->ticking(); }

    // Ends the tracked payment once: the outcome is what the service confirms. `serviceSaid` is a status the
    // service itself gave (a status check); a link's status is never taken as the outcome.
    QCoro::Task<> finishPayment(std::optional<QString> serviceSaid);

    // Tests.
    void setClock(std::shared_ptr<PaymentClock> clock);

signals:
    void changed();

private:
    QCoro::Task<> purchase(QString slug);
    void startPolling();
    void onTick();
    QCoro::Task<> poll(qint64 id);
    void onLink(const QUrl &link);
    void onApplicationState(Qt::ApplicationState state);

    std::shared_ptr<PaymentClock> m_clock;
    std::optional<qint64> m_paymentId;
    std::optional<QString> m_purchasingSlug;
    bool m_purchasing = false;
    bool m_finishing = false;
    int m_ticks = 0;
    Qt::ApplicationState m_appState = Qt::ApplicationActive;
};

} // namespace lu

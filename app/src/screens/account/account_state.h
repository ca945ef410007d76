// The account tab's own work: clearing the caches, and the avatar's letter.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace lu {

class AccountState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool clearing READ clearing NOTIFY clearingChanged)

public:
    explicit AccountState(QObject *parent = nullptr) : QObject(parent) {}

    bool clearing() const { return m_clearing; }

    // Empties every cache; cacheCleared() follows when the page is still there. A second press while it runs
    // does nothing.
    Q_INVOKABLE void clearCache();

    // The name's first letter (a whole character, accents and all) in upper case; "?" for an empty name.
    Q_INVOKABLE static QString avatarLetter(const QString &name);

signals:
    void clearingChanged();
    void cacheCleared();

private:
    QCoro::Task<> runClear();

    bool m_clearing = false;
};

} // namespace lu

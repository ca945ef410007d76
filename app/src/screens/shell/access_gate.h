// The one gate in front of what needs an account or a plan: a visitor is sent to sign in, a signed-in person
// without a plan to the plans page. Pages ask before acting:
//
//   onClicked: if (AccessGate.signedIn()) LibraryProvider.toggleFavoriteItem(item)
//   if (!AccessGate::instance().subscribed()) return;          // C++
#pragma once

#include "core/holders.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

namespace lu {

class AccessGate : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static AccessGate &instance();
    static AccessGate *create(QQmlEngine *, QJSEngine *) { return qmlShared(&instance()); }

    // True when someone is signed in; otherwise opens the sign-in page.
    Q_INVOKABLE bool signedIn();
    // True when the signed-in person has a plan; otherwise opens the plans page (a visitor too: the page offers
    // sign-in on its own).
    Q_INVOKABLE bool subscribed();

    // Where the gate sends people; tests put their own pages in. Empty: the navigator's routes.
    void setPages(std::function<void()> signIn, std::function<void()> plans);

private:
    explicit AccessGate(QObject *parent);

    std::function<void()> m_signIn;
    std::function<void()> m_plans;
};

} // namespace lu

// Keyboard use of card lists: a card that takes focus scrolls every list around it until it is in view, and the
// arrow keys move to the nearest card in that direction on screen (so right to left needs no special case).
//
//   PosterCard { activeFocusOnTab: true; KeyboardNav.card: true }
#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace lu {

class KeyboardNavAttached : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool card READ card WRITE setCard NOTIFY cardChanged)

public:
    explicit KeyboardNavAttached(QObject *owner);

    bool card() const { return m_card; }
    void setCard(bool card);

signals:
    void cardChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QQuickItem> m_item;
    bool m_card = false;
};

class KeyboardNav : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("KeyboardNav is an attached property")
    QML_ATTACHED(KeyboardNavAttached)

public:
    static KeyboardNavAttached *qmlAttachedProperties(QObject *object) { return new KeyboardNavAttached(object); }

    // Scrolls each list and page that holds `item` just enough to show it whole, with a small margin.
    static void reveal(QQuickItem *item, qreal margin = 16);
    // The nearest card beside `item` in the direction of the arrow `key`, or nullptr.
    static QQuickItem *neighbour(QQuickItem *item, int key);
    static bool isCard(QQuickItem *item);
};

} // namespace lu

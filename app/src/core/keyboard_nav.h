// Keyboard use of card lists: a card that takes focus scrolls every list around it until it is in view, and the
// arrow keys move to the nearest card in that direction on screen (so right to left needs no special case).
// `followFocus` on a window (or an item in it) does the scrolling for whatever else takes focus from the keyboard
// or a screen reader: a field or button tabbed to below the fold comes into view.
//
//   PosterCard { activeFocusOnTab: true; KeyboardNav.card: true }
//   ApplicationWindow { KeyboardNav.followFocus: true }
#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

namespace lu {

class KeyboardNavAttached : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool card READ card WRITE setCard NOTIFY cardChanged)
    Q_PROPERTY(bool followFocus READ followFocus WRITE setFollowFocus NOTIFY followFocusChanged)

public:
    explicit KeyboardNavAttached(QObject *owner);

    bool card() const { return m_card; }
    void setCard(bool card);
    bool followFocus() const { return m_follow; }
    void setFollowFocus(bool follow);

signals:
    void cardChanged();
    void followFocusChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindow();

    QPointer<QQuickItem> m_item;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_focusWatch;
    bool m_card = false;
    bool m_follow = false;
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

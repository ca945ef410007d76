/*
 * Scrolls focused items into view and moves focus between sibling cards with the arrow keys. The
 * attached object hooks its owner in two ways: as a card it filters the owner's key presses and
 * reveals it on focus; with follow-focus on, it watches the owner's window for other items taking
 * focus. Both paths end in reveal(), which climbs the parents and has bringIntoView() move each
 * flickable it meets. An arrow key asks neighbour() for a target, and the focus handed to that
 * card then triggers the card's own reveal.
 */
#include "core/keyboard_nav.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqml.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lu {

namespace {

// Property names for one direction of a flickable. Its C++ class is private to Qt Quick, so it is
// read and moved by name, and one routine serves both axes.
struct Axis
{
    const char *position;
    const char *origin;
    const char *extent;
    const char *leadMargin;
    const char *trailMargin;
};

constexpr Axis kHorizontal{"contentX", "originX", "contentWidth", "leftMargin", "rightMargin"};
constexpr Axis kVertical{"contentY", "originY", "contentHeight", "topMargin", "bottomMargin"};

// Moves one flickable along one axis so that [low, high] (content coordinates) is in view.
void bringIntoView(QQuickItem *flickable, const Axis &axis, qreal view, qreal low, qreal high, qreal margin)
{
    const qreal current = flickable->property(axis.position).toReal();
    const qreal origin = flickable->property(axis.origin).toReal();
    // The scroll range. With a view of 400, content of 1000, origin 0 and no margins it is 0 to
    // 600; an item at 500 to 580 with margin 16, seen from position 0, gives 580 + 16 - 400 = 196.
    // The origin has to be counted because a list view can shift it away from 0.
    const qreal least = origin - flickable->property(axis.leadMargin).toReal();
    const qreal most = origin + flickable->property(axis.extent).toReal()
        + flickable->property(axis.trailMargin).toReal() - view;
    if (most <= least)
        return; // it all fits: nothing to scroll
    qreal next = current;
    // An item too large for the view together with its margins is aligned by its start, so its
    // beginning is what shows.
    if (low - margin < current || high - low + 2 * margin > view)
        next = low - margin;
    else if (high + margin > current + view)
        next = high + margin - view;
    // The early return above guarantees least < most, which std::clamp needs.
    next = std::clamp(next, least, most);
    if (std::abs(next - current) > 0.5)
        flickable->setProperty(axis.position, next);
}

} // namespace

// The owner is an item or a window, so at least one of the two pointers is null. Card behaviour
// needs an item; follow-focus works with either.
KeyboardNavAttached::KeyboardNavAttached(QObject *owner)
    : QObject(owner), m_item(qobject_cast<QQuickItem *>(owner)), m_window(qobject_cast<QQuickWindow *>(owner))
{
}

void KeyboardNavAttached::setFollowFocus(bool follow)
{
    if (follow == m_follow)
        return;
    m_follow = follow;
    // An item may get its window later or move to another one, so the watch has to be renewed each
    // time. A window owner needs no such hook.
    if (m_item) {
        if (follow)
            connect(m_item, &QQuickItem::windowChanged, this, &KeyboardNavAttached::watchWindow);
        else
            disconnect(m_item, &QQuickItem::windowChanged, this, &KeyboardNavAttached::watchWindow);
    }
    watchWindow();
    emit followFocusChanged();
}

void KeyboardNavAttached::watchWindow()
{
    // Dropping the old connection first keeps at most one window watched, and is also how turning
    // followFocus off stops the watch.
    disconnect(m_focusWatch);
    QQuickWindow *window = m_item ? m_item->window() : m_window.data();
    if (!m_follow || !window)
        return;
    m_focusWatch = connect(window, &QQuickWindow::activeFocusItemChanged, this, [window] {
        QQuickItem *focused = window->activeFocusItem();
        // A click already shows what it lands on; cards bring themselves into view.
        if (!focused || QGuiApplication::mouseButtons() != Qt::NoButton || KeyboardNav::isCard(focused))
            return;
        KeyboardNav::reveal(focused);
    });
}

void KeyboardNavAttached::setCard(bool card)
{
    if (card == m_card || !m_item)
        return;
    m_card = card;
    if (card) {
        m_item->installEventFilter(this);
        connect(m_item, &QQuickItem::activeFocusChanged, this, [this](bool focused) {
            if (focused && m_card)
                KeyboardNav::reveal(m_item);
        });
    } else {
        m_item->removeEventFilter(this);
        // The lambda cannot be named, so a null slot removes it. The followFocus connection uses
        // another signal and survives.
        disconnect(m_item, &QQuickItem::activeFocusChanged, this, nullptr);
    }
    emit cardChanged();
}

bool KeyboardNavAttached::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || watched != m_item)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Arrow keys can carry the keypad modifier, on macOS even from the main keyboard, so it is
    // ignored. Combinations with Shift, Ctrl and the like stay with the item.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        break;
    default:
        return false;
    }
    // At the edge the key goes on to the page (which may scroll) instead.
    QQuickItem *next = KeyboardNav::neighbour(m_item, key->key());
    if (!next)
        return false;
    // The tab reason makes this count as keyboard focus, as if the card had been tabbed to.
    next->forceActiveFocus(Qt::TabFocusReason);
    key->accept();
    return true;
}

bool KeyboardNav::isCard(QQuickItem *item)
{
    // Passing false only looks the attached object up, so asking about an ordinary item does not
    // create one for it.
    auto *attached = qobject_cast<KeyboardNavAttached *>(qmlAttachedPropertiesObject<KeyboardNav>(item, false));
    return attached && attached->card();
}

void KeyboardNav::reveal(QQuickItem *item, qreal margin)
{
    if (!item)
        return;
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        auto *content = p->property("contentItem").value<QQuickItem *>();
        if (!content)
            continue;
        // Each list is moved in its own coordinates; an outer page then sees the item where the inner list left it.
        const QRectF r = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        bringIntoView(p, kHorizontal, p->width(), r.left(), r.right(), margin);
        bringIntoView(p, kVertical, p->height(), r.top(), r.bottom(), margin);
    }
}

// Compares centres in the parent's coordinates, so only siblings are candidates. The key must be
// an arrow: anything else would be treated as up.
QQuickItem *KeyboardNav::neighbour(QQuickItem *item, int key)
{
    QQuickItem *parent = item ? item->parentItem() : nullptr;
    if (!parent)
        return nullptr;
    const QPointF from = item->position() + QPointF(item->width() / 2, item->height() / 2);
    const bool horizontal = key == Qt::Key_Left || key == Qt::Key_Right;
    const qreal sign = key == Qt::Key_Right || key == Qt::Key_Down ? 1 : -1;
    QQuickItem *best = nullptr;
    qreal bestMain = std::numeric_limits<qreal>::max();
    qreal bestCross = std::numeric_limits<qreal>::max();
    for (QQuickItem *other : parent->childItems()) {
        if (other == item || !other->isVisible() || !other->isEnabled() || !isCard(other))
            continue;
        const QPointF to = other->position() + QPointF(other->width() / 2, other->height() / 2);
        // The sign makes distances ahead positive: for Left, a card centred at 50 seen from 150
        // gives 100. Cards behind or level come out below 1 and are skipped.
        const qreal main = sign * (horizontal ? to.x() - from.x() : to.y() - from.y());
        const qreal cross = std::abs(horizontal ? to.y() - from.y() : to.x() - from.x());
        if (main < 1)
            continue;
        // Sideways stays in the row; up and down go to the nearest row, then the nearest card in it.
        if (horizontal && cross >= item->height() / 2)
            continue;
        // Centres within a pixel count as one row, so rounding does not decide. Going down, a card
        // at 200 with cross 90 loses to one at 200.5 with cross 10.
        const bool closerRow = main < bestMain - 1;
        const bool sameRow = std::abs(main - bestMain) <= 1;
        if (!best || closerRow || (sameRow && cross < bestCross)) {
            best = other;
            bestMain = main;
            bestCross = cross;
        }
    }
    return best;
}

} // namespace lu

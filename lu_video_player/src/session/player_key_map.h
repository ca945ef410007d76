// What a key does in the player, before any state is consulted (the lock is the session's business). One table:
// the session's key handler and whoever lists the player's keys (LuPlayerKeys) read the same rows.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <Qt>

namespace lu {

enum class PlayerKeyAction {
    None,
    TogglePlay,
    SeekForward,
    SeekBack,
    VolumeUp,
    VolumeDown,
    ToggleFullscreen,
    ToggleMute,
    ToggleMini,
    Back,
};

struct PlayerKeyBinding {
    int key;
    PlayerKeyAction action;
    // The keypad's Enter is another key: it stays with whatever has focus.
    bool notOnKeypad = false;
};

// In the order a list of keys shows them.
const QList<PlayerKeyBinding> &playerKeyBindings();
PlayerKeyAction playerKeyAction(int key, Qt::KeyboardModifiers modifiers);
// "togglePlay", "seekForward", ...: the name a caller finds its text by.
QString playerKeyActionName(PlayerKeyAction action);

// The player's keys for a caller to show: one entry per action, in table order, {action: name, keys: [Qt key
// codes]}.
class LuPlayerKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList bindings READ bindings CONSTANT)

public:
    using QObject::QObject;
    QVariantList bindings() const;
};

} // namespace lu

/*
 * Maps key codes to player actions and also lists the keys for display, both from one constant
 * table. A press is resolved by scanning the rows in order; the list comes from grouping the same
 * rows by action name. A new row thus reaches both at once, while a new action also needs its own
 * case in the name switch.
 */
#include "session/player_key_map.h"

#include <QVariantMap>

#include <algorithm>

namespace lu {

const QList<PlayerKeyBinding> &playerKeyBindings()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const QList<PlayerKeyBinding> table{
        {Qt::Key_Space, PlayerKeyAction::TogglePlay},
        {Qt::Key_Return, PlayerKeyAction::TogglePlay, true},
        {Qt::Key_MediaTogglePlayPause, PlayerKeyAction::TogglePlay},
        {Qt::Key_Select, PlayerKeyAction::TogglePlay},
        // Arrows keep their sides in right-to-left layouts: right is later in the video.
        {Qt::Key_Right, PlayerKeyAction::SeekForward},
        {Qt::Key_Left, PlayerKeyAction::SeekBack},
        {Qt::Key_Up, PlayerKeyAction::VolumeUp},
        {Qt::Key_Down, PlayerKeyAction::VolumeDown},
        {Qt::Key_M, PlayerKeyAction::ToggleMute},
        {Qt::Key_F, PlayerKeyAction::ToggleFullscreen},
        // Only where the caller offers a small player; elsewhere the key is left to others.
        {Qt::Key_I, PlayerKeyAction::ToggleMini},
        {Qt::Key_Escape, PlayerKeyAction::Back},
    };
    return table;
}

PlayerKeyAction playerKeyAction(int key, Qt::KeyboardModifiers modifiers)
{
    for (const PlayerKeyBinding &b : playerKeyBindings()) {
        if (b.key != key)
            continue;
        // The first row with this key decides: a Return with the keypad modifier ends the search
        // here, so a later row for the same key would not be tried.
        if (b.notOnKeypad && (modifiers & Qt::KeypadModifier))
            return PlayerKeyAction::None;
        return b.action;
    }
    return PlayerKeyAction::None;
}

QString playerKeyActionName(PlayerKeyAction action)
{
    switch (action) {
    case PlayerKeyAction::TogglePlay:
        return QStringLiteral("togglePlay");
    case PlayerKeyAction::SeekForward:
        return QStringLiteral("seekForward");
    case PlayerKeyAction::SeekBack:
        return QStringLiteral("seekBack");
    case PlayerKeyAction::VolumeUp:
        return QStringLiteral("volumeUp");
    case PlayerKeyAction::VolumeDown:
        return QStringLiteral("volumeDown");
    case PlayerKeyAction::ToggleFullscreen:
        return QStringLiteral("toggleFullscreen");
    case PlayerKeyAction::ToggleMute:
        return QStringLiteral("toggleMute");
    case PlayerKeyAction::ToggleMini:
        return QStringLiteral("toggleMini");
    case PlayerKeyAction::Back:
        return QStringLiteral("back");
    case PlayerKeyAction::None:
        break;
    }
    // None ends here and gives a null string.
    return {};
}

QVariantList LuPlayerKeys::bindings() const
{
    QVariantList out;
    for (const PlayerKeyBinding &b : playerKeyBindings()) {
        const QString name = playerKeyActionName(b.action);
        // Rows of one action need not be adjacent, so the entries made so far are searched by
        // name. Space creates the togglePlay entry; Return, MediaTogglePlayPause and Select then
        // join it, giving four keys in table order.
        auto existing = std::find_if(out.begin(), out.end(),
                                     [&](const QVariant &v) { return v.toMap().value(QStringLiteral("action")) == name; });
        if (existing == out.end()) {
            out.append(QVariantMap{{QStringLiteral("action"), name}, {QStringLiteral("keys"), QVariantList{b.key}}});
            continue;
        }
        // toMap and toList return copies: the longer list must go back into the map, and the map
        // into the list element, or the added key is lost.
        QVariantMap entry = existing->toMap();
        QVariantList keys = entry.value(QStringLiteral("keys")).toList();
        keys.append(b.key);
        entry.insert(QStringLiteral("keys"), keys);
        *existing = entry;
    }
    return out;
}

} // namespace lu

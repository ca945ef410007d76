#include "session/player_key_map.h"

namespace lu {

PlayerKeyAction playerKeyAction(int key, Qt::KeyboardModifiers modifiers)
{
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_Select:
        return PlayerKeyAction::TogglePlay;
    case Qt::Key_Return:
        // The keypad's Enter stays with whatever has focus.
        return modifiers & Qt::KeypadModifier ? PlayerKeyAction::None : PlayerKeyAction::TogglePlay;
    case Qt::Key_Right:
        return PlayerKeyAction::SeekForward;
    case Qt::Key_Left:
        return PlayerKeyAction::SeekBack;
    case Qt::Key_Up:
        return PlayerKeyAction::VolumeUp;
    case Qt::Key_Down:
        return PlayerKeyAction::VolumeDown;
    case Qt::Key_F:
        return PlayerKeyAction::ToggleFullscreen;
    case Qt::Key_M:
        return PlayerKeyAction::ToggleMute;
    case Qt::Key_Escape:
        return PlayerKeyAction::Back;
    default:
        return PlayerKeyAction::None;
    }
}

} // namespace lu

// What a key does in the player, before any state is consulted (the lock is the session's business).
#pragma once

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
    Back,
};

PlayerKeyAction playerKeyAction(int key, Qt::KeyboardModifiers modifiers);

} // namespace lu

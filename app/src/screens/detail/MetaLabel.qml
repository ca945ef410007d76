import QtQuick
import Lumora

// Plain small text of the title's facts line.
AppText {
    color: AppTheme.palette.textMuted
    font.pixelSize: 14
}
